// The extraction pass: every entry the delegate accepts goes through the disk writer,
// with progress, stop queries, per-entry results and the enclosing-folder layout.
#include "VQEngineUnpacker_p.h"

#include "VQEngineEncodings.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <archive.h>
#include <archive_entry.h>

#include <climits>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

// How often a long entry's data stops to ask whether to go on.
constexpr qint64 kStopQueryBytes = 4 * 1024 * 1024;
// Progress reports per pass, at most (and no more often than every 256 KB).
constexpr qint64 kReportsPerPass = 1000;
constexpr qint64 kMinReportBytes = 256 * 1024;
// The longest link target a path can hold.
constexpr qsizetype kMaxLinkTarget = PATH_MAX - 1;

void setTimes(const QString& path, qint64 seconds)
{
    struct timeval times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ::lutimes(QFile::encodeName(path).constData(), times);
}

} // namespace

bool VQEngineUnpacker::shouldStopExtraction()
{
    return m_delegate && m_delegate->engineShouldStopExtraction(this);
}

qint32 VQEngineUnpacker::extractInProcess()
{
    m_extractedCount = 0;
    m_consumed.clear();
    if (m_archive->volumes.missingVolume)
        return VQEngineError::Input;
    ensureRarFacts();
    if (m_encryptionUnsupported)
        return VQEngineError::EncryptionUnsupported;

    Pass pass(m_archive->volumes.files);
    const qint32 opened = pass.reader.open();
    if (opened != VQEngineError::None)
        return inSet(opened);
    // Reading ahead never asks for a password (the delegate is asked on this thread only).
    const bool ahead = mayReadAhead();
    if (!ahead)
        pass.reader.setPassphraseProvider([this, &pass] { return passphrase(pass); });
    pass.totalSize = m_parseComplete ? m_parsedSize.load() : 0;
    const qint64 unit = pass.totalSize > 0 ? pass.totalSize : pass.reader.totalBytes();
    pass.step = qMax(kMinReportBytes, unit / kReportsPerPass);
    pass.writeRoot = m_destination;
    if (m_enclosing && !m_destination.isEmpty()) {
        pass.staging = m_destination + QStringLiteral("/.VQEngine-") +
            QUuid::createUuid().toString(QUuid::WithoutBraces);
        pass.writeRoot = pass.staging;
        if (m_stagingObserver)
            m_stagingObserver(pass.staging);
    }

    if (ahead)
        pass.source.readAhead();
    const qint32 result = runExtraction(pass);
    pass.source.finish();
    if (pass.writer) {
        pass.writer->close();
        finishLayout(pass.staging);
    }
    m_consumed = pass.reader.consumedVolumes();
    return result;
}

qint32 VQEngineUnpacker::runExtraction(Pass& pass)
{
    qint32 passError = VQEngineError::None;
    bool stopped = false;
    bool complete = false;
    QString targetRoot = QDir::cleanPath(pass.writeRoot);
    if (!targetRoot.endsWith(QLatin1Char('/')))
        targetRoot += QLatin1Char('/');
    for (;;) {
        if (shouldStopExtraction()) {
            stopped = true;
            break;
        }
        // The index is that of the header being read: a password asked for while
        // libarchive reads it belongs to this entry.
        pass.entryIndex = pass.seen;
        archive_entry* entry = nullptr;
        bool end = false;
        bool fatal = false;
        const qint32 header = pass.source.nextHeader(&entry, &end, &fatal);
        if (end) {
            complete = true;
            break;
        }
        if (header != VQEngineError::None) {
            if (fatal) {
                passError = inSet(header);
                break;
            }
            if (pass.firstError == VQEngineError::None)
                pass.firstError = inSet(header);
            continue;
        }
        if (pass.seen == 0)
            beginPass(pass);
        ++pass.seen;
        if (archive_entry_is_encrypted(entry) && pass.reader.isUndecryptableFormat()) {
            // One clear ending, and no question about "continuing" on every entry.
            m_encryptionUnsupported = true;
            passError = VQEngineError::EncryptionUnsupported;
            break;
        }

        const qint32 spannedError =
            pass.spanned ? applySpannedFacts(pass, entry) : VQEngineError::None;
        // Asking for a password would not help: libarchive cannot decrypt the entry.
        const bool undecryptable = pass.zip && archive_entry_is_encrypted(entry) &&
            pass.zip->undecryptableNames.contains(QByteArray(archive_entry_pathname(entry)));
        VQEngineEntry record;
        makeRecord(pass, entry, record);
        if (archive_entry_size_is_set(entry))
            pass.seenSize += archive_entry_size(entry);
        if (record.path.isEmpty() && !record.isUnsafe && !record.name().isEmpty())
            continue; // "." or "/": the destination itself
        // A sanitised path is in normal form already; only a refused name needs cleaning.
        const QString target = record.path.isEmpty()
            ? QDir::cleanPath(pass.writeRoot + QLatin1Char('/') + record.name())
            : targetRoot + record.path;
        qint32 error = VQEngineError::None;
        if (record.isUnsafe) {
            error = VQEngineError::UnsafePath;
        } else if (record.path.isEmpty()) {
            error = VQEngineError::Damaged; // an entry without a name
        } else {
            if (m_delegate && !m_delegate->engine(this, record, target))
                continue;
            if (undecryptable)
                error = VQEngineError::Unsupported;
            else if (spannedError != VQEngineError::None)
                error = spannedError;
            else
                error = extractEntry(pass, entry, record);
            if (error == VQEngineDiskWriter::Skipped)
                continue;
            if (error == VQEngineError::Stopped) {
                stopped = true; // asked in the middle of a long entry
                break;
            }
        }
        if (error == VQEngineError::None)
            ++m_extractedCount;
        else if (pass.firstError == VQEngineError::None)
            pass.firstError = error;
        if (m_delegate)
            m_delegate->engine(this, record, target, error);
        if (error == VQEngineError::OutOfMemory || pass.source.isFatal()) {
            passError = error != VQEngineError::None ? error : VQEngineError::Damaged;
            break;
        }
    }

    if (pass.reported || m_extractedCount > 0) {
        // A pass read to its end is done, entries it left out (forks) included.
        if (complete && passError == VQEngineError::None && !stopped)
            pass.done = qMax(pass.done, pass.totalSize);
        VQEngineEntry last;
        reportProgress(pass, last, 0, true);
    }
    if (complete && !m_parseComplete) {
        // A stream has now been read to its end: its entries are known.
        m_parsedCount = pass.seen;
        m_parsedSize = pass.seenSize;
        m_parseComplete = true;
    }
    if (passError != VQEngineError::None)
        return passError;
    if (stopped)
        return pass.firstError != VQEngineError::None ? pass.firstError : VQEngineError::Stopped;
    return pass.firstError;
}

void VQEngineUnpacker::beginPass(Pass& pass)
{
    pass.backslashSeparators = pass.reader.isWindowsFormat();
    if ((pass.reader.formatCode() & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP)
        return;
    if (m_archive->volumes.files.size() > 1)
        pass.spanned = VQEngineSpannedZip::open(m_archive->volumes.files);
    pass.zip = zipFacts();
    // A zip made on Unix (ours among them) may hold "\" in a name.
    if (pass.zip && !pass.zip->anyWindowsHost)
        pass.backslashSeparators = false;
}

std::optional<VQEngineZipDirectory::Facts> VQEngineUnpacker::zipFacts()
{
    {
        QMutexLocker lock(&m_archive->mutex);
        if (m_archive->zip)
            return m_archive->zip;
    }
    // No parse has read the directory yet.
    std::optional<VQEngineZipDirectory::Summary> summary =
        VQEngineZipDirectory::read(m_archive->volumes.files, 0);
    if (!summary)
        return std::nullopt;
    QMutexLocker lock(&m_archive->mutex);
    m_archive->zip = summary->facts;
    return m_archive->zip;
}

bool VQEngineUnpacker::mayReadAhead()
{
    // One file (sets are read on this thread), and no entry that could need a password:
    // a zip's directory says so; the other formats with encryption are refused before
    // their data is read (7z and RAR).
    if (!m_readAhead || m_archive->volumes.files.size() != 1)
        return false;
    if (!VQEngineZipDirectory::startsLikeZip(m_archive->volumes.files.first()))
        return true;
    const std::optional<VQEngineZipDirectory::Facts> facts = zipFacts();
    return facts && !facts->anyEncrypted;
}

// libarchive streams a zip spread over several disks (it reads the directory only of a
// zip on one disk), and what it makes of a local header has default modes and no links.
// The directory's facts make the entry what it would be in a single-file zip.
qint32 VQEngineUnpacker::applySpannedFacts(Pass& pass, archive_entry* entry)
{
    const std::optional<VQEngineSpannedZip::Facts> facts = pass.spanned->factsFor(entry);
    if (!facts)
        return VQEngineError::None;
    // The disk writer keeps its own rules on these bits (no set-id or sticky bit).
    archive_entry_set_perm(entry, facts->permissions);
    if (!facts->symlink)
        return VQEngineError::None;

    // The target is the entry's data; one longer than a path can be is no target.
    QByteArray target(kMaxLinkTarget + 1, Qt::Uninitialized);
    qsizetype length = 0;
    while (length < target.size()) {
        const qint64 n =
            pass.reader.readData(target.data() + length, size_t(target.size() - length));
        if (n < 0)
            return inSet(pass.reader.errorFor(int(n), archive_entry_is_encrypted(entry)));
        if (n == 0)
            break;
        length += qsizetype(n);
    }
    target.truncate(length);
    if (length > kMaxLinkTarget || target.isEmpty() || target.contains('\0'))
        return VQEngineError::Damaged;
    if (archive_entry_size_is_set(entry) && length < archive_entry_size(entry))
        return inSet(VQEngineError::Truncated);
    pass.done += length;
    archive_entry_set_filetype(entry, AE_IFLNK);
    archive_entry_copy_symlink(entry, target.constData());
    archive_entry_set_size(entry, 0);
    return VQEngineError::None;
}

qint32 VQEngineUnpacker::extractEntry(Pass& pass, archive_entry* entry, const VQEngineEntry& record)
{
    if (!pass.writer) {
        if (pass.writeRoot.isEmpty())
            return VQEngineError::Output; // nowhere to write
        VQEngineDiskWriter::Options options;
        options.restoreTimes = m_metadata;
        options.restorePermissions = m_permissions;
        options.overwriteExisting = m_overwrite;
        options.renameExisting = m_rename;
        options.skipExisting = m_skip;
        pass.writer = std::make_unique<VQEngineDiskWriter>(options);
        const qint32 opened = pass.writer->open(pass.writeRoot);
        if (opened != VQEngineError::None) {
            pass.writer.reset();
            return opened;
        }
    }
    QString relative = record.path;
    const qint32 begun = pass.writer->begin(entry, record, &relative);
    if (begun != VQEngineError::None)
        return begun;
    qint32 error = VQEngineError::None;
    if (!record.directory() && !record.isSymlink)
        error = copyData(pass, record);
    const qint32 finished = pass.writer->finish(error == VQEngineError::None);
    return error != VQEngineError::None ? error : finished;
}

qint32 VQEngineUnpacker::copyData(Pass& pass, const VQEngineEntry& record)
{
    qint64 end = 0;
    qint64 entryDone = 0;
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        qint64 offset = 0;
        qint32 readError = VQEngineError::None;
        const int r = pass.source.readDataBlock(&block, &size, &offset, &readError);
        if (r == ARCHIVE_EOF)
            break;
        // A checksum that does not match is only a warning to libarchive (zip).
        if (r < ARCHIVE_OK)
            return inSet(readError);
        if (size > 0) {
            const qint32 written = pass.writer->write(block, size, offset);
            if (written != VQEngineError::None)
                return written;
        }
        entryDone += qint64(size);
        end = qMax(end, qint64(offset) + qint64(size));
        pass.done += qint64(size);
        reportProgress(pass, record, entryDone, false);
        pass.sinceStopQuery += qint64(size);
        if (pass.sinceStopQuery >= kStopQueryBytes) {
            pass.sinceStopQuery = 0;
            if (shouldStopExtraction())
                return VQEngineError::Stopped;
        }
    }
    // RAR data that ends before the entry's size (a volume that is not there reads as a
    // clean end) would be padded with zeros by the disk writer. Other readers report
    // short data themselves, and a clean early end from them is a hole: sparse tar
    // entries, and zisofs files of an ISO 9660 image that end in zeros.
    const int base = pass.reader.formatCode() & ARCHIVE_FORMAT_BASE_MASK;
    const bool rar = base == ARCHIVE_FORMAT_RAR || base == ARCHIVE_FORMAT_RAR_V5;
    if (rar && record.size && end < *record.size && !record.isHardlink)
        return m_archive->volumes.isVolumeSet ? VQEngineError::Input : VQEngineError::Truncated;
    return VQEngineError::None;
}

void VQEngineUnpacker::reportProgress(Pass& pass, const VQEngineEntry& record, qint64 entryDone,
                                      bool force)
{
    if (!m_delegate)
        return;
    const qint64 position = pass.totalSize > 0 ? pass.done : pass.reader.bytesConsumed();
    if (!force && position - pass.lastReported < pass.step)
        return;
    pass.lastReported = position;
    pass.reported = true;
    const qint64 entrySize = record.size.value_or(0);
    if (pass.totalSize > 0) {
        m_delegate->engine(this, record, entryDone, entrySize, qMin(pass.done, pass.totalSize),
                           pass.totalSize);
        return;
    }
    const qint64 total = pass.reader.totalBytes();
    const double fileFraction = entrySize > 0 ? double(entryDone) / double(entrySize) : 0.0;
    const double totalFraction = total > 0 ? qMin(1.0, double(position) / double(total)) : 0.0;
    m_delegate->engine(this, record, qMin(1.0, fileFraction), totalFraction);
}

void VQEngineUnpacker::finishLayout(const QString& staging)
{
    if (staging.isEmpty())
        return;
    const QStringList items = QDir(staging).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot);
    VQFileControl& files = VQFileControl::sharedInstance();
    bool moved = true;
    if (items.size() == 1) {
        const QString wanted = m_destination + QLatin1Char('/') + items.first();
        const QString target = files.updateDesFilePathWhenExist(wanted);
        moved = files.moveItem(staging + QLatin1Char('/') + items.first(), wanted);
        if (moved && m_resetSoloDate)
            setTimes(target, QDateTime::currentSecsSinceEpoch());
    } else if (items.size() > 1) {
        const QString wanted =
            m_destination + QLatin1Char('/') + VQEngineVolumes::baseName(m_archive->path);
        const QString target = files.updateDesFilePathWhenExist(wanted);
        moved = files.moveItem(staging, wanted);
        if (moved && m_copyArchiveTime)
            setTimes(target, QFileInfo(m_archive->path).lastModified().toSecsSinceEpoch());
    }
    // A staging folder whose contents could not be moved keeps them.
    if (moved)
        files.deleteFile(staging);
}
