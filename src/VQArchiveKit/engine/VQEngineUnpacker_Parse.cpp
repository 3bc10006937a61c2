// The parse: entry count, sizes, the sample of foreign names, encryption that cannot be
// decrypted and missing volumes, read as cheaply as the format allows.
#include "VQEngineUnpacker_p.h"

#include "VQEngineEncodings.h"
#include "VQEngineInput.h"
#include "VQEngineZipDirectory.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

namespace {

constexpr qsizetype kNameSample = 64 * 1024;

} // namespace

// Takes the totals from a zip's directory when that can be read, without asking the delegate
// whether to stop; anything else goes through libarchive header by header.
qint32 VQEngineUnpacker::parseInProcess()
{
    m_parsed = true;
    // Until this is true again, an extraction takes the total size as unknown and reports
    // estimated progress.
    m_parseComplete = false;
    m_parsedCount = 0;
    m_parsedSize = 0;

    ensureRarFacts();
    qint32 result = VQEngineError::None;
    const QStringList& files = m_archive->volumes.files;
    std::optional<VQEngineZipDirectory::Summary> zip;
    if (VQEngineZipDirectory::startsLikeZip(files.first()))
        zip = VQEngineZipDirectory::read(files, kNameSample);
    if (zip) {
        m_parsedCount = zip->count;
        m_parsedSize = zip->totalSize;
        m_parseComplete = true;
        // The facts stay with the archive so that zipFacts() need not read the directory again
        // during extraction.
        QMutexLocker lock(&m_archive->mutex);
        m_archive->zip = std::move(zip->facts);
        // A second parse must not add the same names to the detector again.
        if (!m_archive->detectorComplete) {
            for (const QByteArray& name : std::as_const(zip->foreignNames))
                m_archive->detector.addName(name);
            m_archive->detectorComplete = true;
        }
    } else {
        result = parseWithLibarchive();
    }

    // These two outrank the parse's own result: a set with a volume missing returns Input even if
    // reading it ended as Stopped or with another error.
    if (m_encryptionUnsupported)
        return VQEngineError::EncryptionUnsupported;
    if (m_archive->volumes.missingVolume)
        return VQEngineError::Input;
    return result;
}

qint32 VQEngineUnpacker::parseWithLibarchive()
{
    VQEngineReader reader(m_archive->volumes.files);
    qint32 result = reader.open();
    if (result != VQEngineError::None)
        return inSet(result);

    // Names and totals are gathered locally and handed over only after a full pass, so a stopped
    // or broken parse leaves no partial counts behind.
    VQEngineNameDetector detector;
    qint32 count = 0;
    qint64 size = 0;
    bool complete = false;
    for (;;) {
        if (m_delegate && m_delegate->engineShouldStopParsing(this)) {
            result = VQEngineError::Stopped;
            break;
        }
        archive_entry* entry = nullptr;
        bool end = false;
        bool fatal = false;
        const qint32 header = reader.nextHeader(&entry, &end, &fatal);
        if (end) {
            complete = true;
            break;
        }
        if (header != VQEngineError::None) {
            // The first error is kept while later headers are still read. A good header, a bad one
            // that is not fatal and another good one give a count of 2, complete totals and the
            // error of the second.
            if (result == VQEngineError::None)
                result = inSet(header);
            if (fatal)
                break;
            continue;
        }
        ++count;
        if (archive_entry_size_is_set(entry))
            size += archive_entry_size(entry);
        // Counting goes on, so the totals are still filled in although parseInProcess() will
        // return EncryptionUnsupported.
        if (archive_entry_is_encrypted(entry) && reader.isUndecryptableFormat())
            m_encryptionUnsupported = true;
        if (const char* raw = archive_entry_pathname(entry)) {
            const QByteArray name(raw);
            if (!VQEngineEncodings::isValidUtf8(name))
                detector.addName(name);
        }
        // Reaching the next header of a compressed stream means decompressing all data
        // before it; the extraction will count as it goes.
        if (reader.isStreamed())
            break;
    }

    // For a compressed stream the totals stay unset here; runExtraction() fills them in once it
    // has read to the end.
    if (complete && !reader.isStreamed()) {
        m_parsedCount = count;
        m_parsedSize = size;
        m_parseComplete = true;
        QMutexLocker lock(&m_archive->mutex);
        if (!m_archive->detectorComplete) {
            m_archive->detector = detector;
            m_archive->detectorComplete = true;
        }
    }
    // An encrypted 7z or RAR header stops libarchive before the first entry.
    if (result == VQEngineError::EncryptionUnsupported)
        m_encryptionUnsupported = true;
    return result;
}

qint32 VQEngineUnpacker::parseWith7z()
{
    m_parsed = true;
    m_parseComplete = false;
    m_parsedCount = 0;
    m_parsedSize = 0;
    // Checked before the 7z reader is started; the totals then stay 0 and incomplete.
    if (m_archive->volumes.missingVolume)
        return VQEngineError::Input;
    VQEngine7z::Counts counts;
    const qint32 result = VQEngine7z(*this, m_archive->sevenZip).parse(&counts);
    if (result == VQEngineError::None) {
        m_parsedCount = counts.entries;
        m_parsedSize = counts.size;
        m_parseComplete = true;
    }
    return result;
}

qint32 VQEngineUnpacker::extractWith7z()
{
    m_extractedCount = 0;
    m_consumed.clear();
    if (m_archive->volumes.missingVolume)
        return VQEngineError::Input;
    VQEngine7z::Counts counts;
    const qint32 result =
        VQEngine7z(*this, m_archive->sevenZip).extract(&m_extractedCount, &counts);
    // An extraction that failed may still have learned the counts, so they are taken whatever the
    // result. Totals from an earlier complete parse are kept.
    if (counts.entries > 0 && !m_parseComplete) {
        m_parsedCount = counts.entries;
        m_parsedSize = counts.size;
        m_parseComplete = true;
    }
    // The whole set counts as consumed after success, a stop or at least one extracted entry; a
    // failure before the first one leaves the list empty.
    if (result == VQEngineError::None || result == VQEngineError::Stopped || m_extractedCount > 0)
        m_consumed = m_archive->volumes.files;
    return result;
}
