// The 7z engine's extraction: the delegate chooses the entries, the program writes them
// into a fresh hidden folder inside the destination, and only what passes the engine's
// rules (no link leading out, no set-id bit, no special file, no partial file of an entry
// that failed) is moved into place.
#include "VQEngine7z_p.h"

#include "VQEngine7zHeadStart.h"
#include "VQEngine7zProcess.h"
#include "VQEngineError.h"
#include "VQEnginePaths.h"
#include "VQEngineUnpacker.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QUuid>
#include <QtDebug>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names on the command line up to this many bytes; more go through a list file.
constexpr qsizetype kMaxNameArguments = 64 * 1024;

QString join(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

QStringList children(const QByteArray& folder)
{
    QStringList names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

struct VQEngine7z::Pass
{
    std::shared_ptr<const VQEngine7zListing> listing;
    std::vector<VQEngineEntry> records;
    std::vector<char> accepted;
    /// The error each entry was reported with; reported entries are told once.
    std::vector<qint32> errors;
    std::vector<char> reported;
    QHash<QString, qsizetype> byName;
    QHash<QString, qsizetype> byPath;
    /// What the program wrote, by the names the listing shows.
    QSet<QString> written;
    QString destination;
    QString staging;
    QString stagingReal;
    qint64 total = 0;
    int lastPercent = -1;
    qint32 firstError = VQEngineError::None;
    std::atomic<qint32>* extracted = nullptr;
    mode_t umask = 022;
};

qsizetype VQEngine7z::indexForSubject(const Pass& pass, const QString& subject) const
{
    if (const auto found = pass.byName.constFind(subject); found != pass.byName.cend())
        return *found;
    // "name : target" for a refused link: the longest name that fits.
    for (qsizetype at = subject.lastIndexOf(QLatin1String(" : ")); at > 0;
         at = subject.lastIndexOf(QLatin1String(" : "), at - 1)) {
        if (const auto found = pass.byName.constFind(subject.left(at)); found != pass.byName.cend())
            return *found;
    }
    // A path where the program could not write: below the hidden folder.
    const QString prefix = pass.staging + QLatin1Char('/');
    if (subject.startsWith(prefix))
        return pass.byPath.value(subject.mid(prefix.size()), -1);
    return -1;
}

void VQEngine7z::reportEntry(Pass& pass, qsizetype index, qint32 error)
{
    if (index < 0 || size_t(index) >= pass.records.size() || pass.reported[size_t(index)])
        return;
    pass.reported[size_t(index)] = 1;
    pass.errors[size_t(index)] = error;
    const VQEngineEntry& record = pass.records[size_t(index)];
    if (error == VQEngineError::None)
        pass.extracted->fetch_add(1);
    else if (pass.firstError == VQEngineError::None)
        pass.firstError = error;
    if (VQEngineUnpackerDelegate* delegate = m_unpacker.delegate())
        delegate->engine(&m_unpacker, record, join(pass.destination, record.path), error);
}

void VQEngine7z::handleMessage(Pass& pass, const QString& subject, qint32 error)
{
    const qsizetype index = indexForSubject(pass, subject);
    if (index < 0) {
        if (pass.firstError == VQEngineError::None)
            pass.firstError = error;
        return;
    }
    // Only the first word about an entry counts (a wrong password also fails its CRC).
    if (!pass.reported[size_t(index)])
        reportEntry(pass, index, error);
}

void VQEngine7z::reportProgress(Pass& pass, int percent, const QString& name)
{
    VQEngineUnpackerDelegate* delegate = m_unpacker.delegate();
    if (!delegate || percent == pass.lastPercent)
        return;
    pass.lastPercent = percent;
    const qsizetype index = pass.byName.value(name, -1);
    const VQEngineEntry record = index >= 0 ? pass.records[size_t(index)] : VQEngineEntry();
    const qint64 entrySize = record.size.value_or(0);
    if (pass.total > 0)
        delegate->engine(&m_unpacker, record, 0, entrySize, pass.total * percent / 100, pass.total);
    else
        delegate->engine(&m_unpacker, record, 0.0, percent / 100.0);
}

QStringList VQEngine7z::extractSwitches(const QString& staging)
{
    // Wildcards off: every name is the name of one entry, "*", "?" and "[" included. In
    // the fresh folder only two entries of one name meet: the later takes a free name.
    return {QStringLiteral("x"),     QStringLiteral("-y"),          QStringLiteral("-aou"),
            QStringLiteral("-spd"),  QStringLiteral("-sccUTF-8"),   QStringLiteral("-scsUTF-8"),
            QStringLiteral("-bso1"), QStringLiteral("-bse1"),       QStringLiteral("-bsp1"),
            QStringLiteral("-bb0"),  QStringLiteral("-o") + staging};
}

QString VQEngine7z::newStaging(const QString& destination)
{
    return destination + QStringLiteral("/.VQEngine7z-") +
        QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The listing decides which entries are written, yet it rarely changes anything: a
// delegate that wants every entry but resource forks, of an archive that needs no
// password, mostly ends with the extraction of everything. That one starts at once and
// is kept only if the listing shows that it is what the pass runs.
std::unique_ptr<VQEngine7zHeadStart> VQEngine7z::startHeadStart()
{
    VQEngineUnpackerDelegate* delegate = m_unpacker.delegate();
    if (!delegate || !m_unpacker.password().isNull())
        return nullptr;
    {
        QMutexLocker lock(&m_shared->mutex);
        if (m_shared->listing || !m_shared->failedPassword.isNull())
            return nullptr;
    }
    if (delegate->engineExtractionRule(&m_unpacker).kind !=
        VQEngineExtractionRule::AllButResourceForks)
        return nullptr;
    const QString destination = QDir::cleanPath(m_unpacker.destination());
    if (destination.isEmpty())
        return nullptr;
    const QString archive = m_unpacker.archiveFiles().first();
    return VQEngine7zHeadStart::start(
        program(), destination, newStaging(destination), [archive](const QString& staging) {
            return extractSwitches(staging) + QStringList{QStringLiteral("--"), archive};
        });
}

bool VQEngine7z::keepsHeadStart(const Pass& pass, qsizetype accepted, qsizetype candidates,
                                const VQEngine7zHeadStart& headStart) const
{
    // Exactly the run the pass would start: every candidate wanted, none refused before
    // the run, no password, into the same destination; and from a thread that outlives it.
    return accepted > 0 && accepted == candidates && !pass.listing->anyEncrypted &&
        !pass.listing->headersEncrypted && m_unpacker.password().isNull() &&
        headStart.destination() == pass.destination && headStart.startedOnThisThread();
}

qint32 VQEngine7z::extract(std::atomic<qint32>* extracted, Counts* counts)
{
    Pass pass;
    pass.extracted = extracted;
    pass.umask = currentUmask();
    std::unique_ptr<VQEngine7zHeadStart> headStart = std::move(m_unpacker.m_sevenZipHeadStart);
    if (!headStart)
        headStart = startHeadStart();
    const qint32 listed = list(&pass.listing, false, &headStart);
    if (listed != VQEngineError::None)
        return listed;
    counts->entries = qint32(pass.listing->entries.size());
    counts->size = pass.listing->totalSize;
    pass.records = records(*pass.listing);
    pass.accepted.assign(pass.records.size(), 0);
    pass.errors.assign(pass.records.size(), VQEngineError::None);
    pass.reported.assign(pass.records.size(), 0);
    pass.destination = QDir::cleanPath(m_unpacker.destination());
    return runExtraction(pass, headStart);
}

qint32 VQEngine7z::runExtraction(Pass& pass, std::unique_ptr<VQEngine7zHeadStart>& headStart)
{
    VQEngineUnpackerDelegate* delegate = m_unpacker.delegate();
    qsizetype acceptedCount = 0;
    qsizetype candidates = 0;
    QStringList names;
    qsizetype nameBytes = 0;
    for (size_t i = 0; i < pass.records.size(); ++i) {
        if (shouldStop(false))
            return pass.firstError != VQEngineError::None ? pass.firstError
                                                          : VQEngineError::Stopped;
        const VQEngineEntry& record = pass.records[i];
        const VQEngine7zListing::Entry& entry = pass.listing->entries.at(qsizetype(i));
        pass.byName.insert(entry.path, qsizetype(i));
        if (!record.path.isEmpty())
            pass.byPath.insert(record.path, qsizetype(i));
        if (record.path.isEmpty() && !record.isUnsafe && !record.name().isEmpty())
            continue; // "." or "/": the destination itself
        ++candidates;
        if (record.isUnsafe) {
            reportEntry(pass, qsizetype(i), VQEngineError::UnsafePath);
            continue;
        }
        if (record.path.isEmpty()) {
            reportEntry(pass, qsizetype(i), VQEngineError::Damaged);
            continue;
        }
        if (delegate && !delegate->engine(&m_unpacker, record, join(pass.destination, record.path)))
            continue;
        if (entry.special) {
            reportEntry(pass, qsizetype(i), VQEngineError::SpecialFile);
            continue;
        }
        pass.accepted[i] = 1;
        pass.total += record.size.value_or(0);
        ++acceptedCount;
        names.append(entry.path);
        nameBytes += entry.path.size() + 1;
    }
    if (headStart && !keepsHeadStart(pass, acceptedCount, candidates, *headStart))
        headStart.reset();
    if (acceptedCount == 0)
        return pass.firstError;
    std::unique_ptr<VQEngine7zProcess> running;
    if (headStart) {
        pass.staging = headStart->staging();
        running = headStart->takeOver();
    } else {
        if (pass.destination.isEmpty() || !QDir().mkpath(pass.destination))
            return VQEngineError::Output;
        // A fresh folder of our own: whatever is in it after the run, the program wrote.
        pass.staging = newStaging(pass.destination);
        if (::mkdir(QFile::encodeName(pass.staging).constData(), 0700) != 0)
            return VQEngineError::Output;
    }
    VQFileControl& files = VQFileControl::sharedInstance();
    const auto dropStaging = [&] {
        running.reset(); // ended first: it writes into the folder
        files.deleteFile(pass.staging);
    };
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(pass.staging).constData(), resolved)) {
        dropStaging();
        return VQEngineError::Output;
    }
    pass.stagingReal = QFile::decodeName(resolved);

    QStringList arguments = extractSwitches(pass.staging);
    QString listFile;
    const bool everything = acceptedCount == candidates;
    if (!everything && nameBytes > kMaxNameArguments) {
        listFile = pass.staging + QStringLiteral(".names");
        QSaveFile file(listFile);
        if (!file.open(QIODevice::WriteOnly)) {
            dropStaging();
            return VQEngineError::Output;
        }
        file.write(names.join(QLatin1Char('\n')).toUtf8() + '\n');
        if (!file.commit()) {
            dropStaging();
            return VQEngineError::Output;
        }
        arguments << QStringLiteral("-i@") + listFile;
    }
    arguments << QStringLiteral("--") << m_unpacker.archiveFiles().first();
    if (!everything && listFile.isEmpty())
        arguments << names;

    Run run(false);
    run.onOutput = [this, &pass, &run] {
        for (const VQEngine7zOutput::Progress& progress : run.output.takeProgress())
            reportProgress(pass, progress.percent, progress.name);
        for (const VQEngine7zOutput::Message& message : run.output.takeMessages()) {
            if (!message.subject.isEmpty())
                handleMessage(pass, message.subject, message.error);
        }
    };
    qint32 ran = VQEngineError::None;
    if (running) {
        // The time it waited for the listing and the delegate is no silence of its own.
        running->pauseWatchdog();
        ran = driveProgram(*running, run);
    } else {
        ran = runProgram(arguments, run);
    }
    if (!listFile.isEmpty())
        QFile::remove(listFile);
    if (ran == VQEngineError::WrongPassword) {
        // Nobody gave a password: the first encrypted entry tells the delegate so.
        for (size_t i = 0; i < pass.records.size(); ++i) {
            if (pass.accepted[i] && pass.records[i].isEncrypted) {
                reportEntry(pass, qsizetype(i), VQEngineError::WrongPassword);
                break;
            }
        }
    }
    if (ran != VQEngineError::None) {
        dropStaging();
        if (ran == VQEngineError::Stopped && pass.firstError != VQEngineError::None)
            return pass.firstError;
        return pass.firstError == VQEngineError::WrongPassword ? pass.firstError : ran;
    }
    qint32 archiveError = run.output.archiveError();
    if (archiveError == VQEngineError::None && run.exitCode != 0 && run.exitCode != 1 &&
        pass.firstError == VQEngineError::None)
        archiveError = VQEngine7zOutput::errorForExitCode(run.exitCode);
    if (archiveError != VQEngineError::None) {
        dropStaging();
        if (m_unpacker.isVolumeSet() && archiveError == VQEngineError::Truncated)
            return VQEngineError::Input;
        return pass.firstError != VQEngineError::None ? pass.firstError : archiveError;
    }
    const qint32 landed = land(pass);
    dropStaging();
    if (landed != VQEngineError::None && pass.firstError == VQEngineError::None)
        pass.firstError = landed;

    if (delegate && pass.total > 0 && pass.firstError == VQEngineError::None)
        delegate->engine(&m_unpacker, VQEngineEntry(), 0, 0, pass.total, pass.total);
    for (size_t i = 0; i < pass.records.size(); ++i) {
        if (pass.accepted[i])
            reportEntry(pass, qsizetype(i), VQEngineError::None);
    }
    return pass.firstError;
}

// Walks what the program wrote, below the hidden folder, never following a link.
void VQEngine7z::checkTree(Pass& pass, const QString& relative, const QString& listedRelative)
{
    const QByteArray folder = QFile::encodeName(join(pass.staging, relative));
    const bool permissions = m_unpacker.preservesPermissions();
    for (const QString& name : children(folder)) {
        const QString path = join(relative, name);
        // The listing shows control characters of names as "_".
        QString listedName = name;
        for (QChar& c : listedName) {
            if (c.unicode() < 0x20)
                c = QLatin1Char('_');
        }
        const QString listed = join(listedRelative, listedName);
        pass.written.insert(listed);
        const QByteArray native = QFile::encodeName(join(pass.staging, path));
        const qsizetype index = pass.byPath.value(listed, -1);
        const bool unwanted =
            index >= 0 && (!pass.accepted[size_t(index)] || pass.errors[size_t(index)]);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            mode_t mode = (st.st_mode & 0777) | 0700;
            if (!permissions)
                mode = (mode & ~pass.umask) | 0700;
            ::chmod(native.constData(), mode);
            checkTree(pass, path, listed);
            // A folder that was not asked for stays only for what it holds.
            if (index >= 0 && !pass.accepted[size_t(index)])
                ::rmdir(native.constData());
        } else if (S_ISLNK(st.st_mode)) {
            char buffer[PATH_MAX];
            const ssize_t length = ::readlink(native.constData(), buffer, sizeof buffer);
            const QString target =
                length > 0 ? QFile::decodeName(QByteArray(buffer, int(length))) : QString();
            if (unwanted) {
                ::unlink(native.constData());
            } else if (!VQEnginePaths::linkStaysInside(pass.stagingReal, path, target)) {
                qWarning().noquote() << QStringLiteral("Removed a link that leads outside: %1")
                                            .arg(join(pass.destination, path));
                ::unlink(native.constData());
                if (index >= 0)
                    reportEntry(pass, index, VQEngineError::UnsafePath);
                else if (pass.firstError == VQEngineError::None)
                    pass.firstError = VQEngineError::UnsafePath;
            }
        } else if (S_ISREG(st.st_mode)) {
            if (unwanted) {
                // What an entry that failed left of itself, or one nobody asked for.
                ::unlink(native.constData());
                continue;
            }
            // Never a set-id or sticky bit from an archive; the owner keeps the right to
            // read and remove what was extracted.
            mode_t mode = (st.st_mode & 0777) | 0600;
            if (!permissions)
                mode = (mode & ~pass.umask) | 0600;
            if (mode != (st.st_mode & 07777))
                ::chmod(native.constData(), mode);
        } else {
            ::unlink(native.constData());
            if (index >= 0)
                reportEntry(pass, index, VQEngineError::SpecialFile);
            else if (pass.firstError == VQEngineError::None)
                pass.firstError = VQEngineError::SpecialFile;
        }
    }
}

qint32 VQEngine7z::land(Pass& pass)
{
    checkTree(pass, QString(), QString());
    // An entry asked for that the program did not write, without a word why (a name it
    // cannot match): never a success.
    for (size_t i = 0; i < pass.records.size(); ++i) {
        const VQEngineEntry& record = pass.records[i];
        if (pass.accepted[i] && !pass.reported[i] && !record.directory() &&
            !pass.written.contains(record.path))
            reportEntry(pass, qsizetype(i), VQEngineError::Unknown);
    }
    // Private while the program wrote; as any new folder once it may become the
    // enclosing folder of the result.
    ::chmod(QFile::encodeName(pass.staging).constData(), 0777 & ~pass.umask);
    if (m_unpacker.removesEnclosingFolderForSoloItems()) {
        m_unpacker.finishLayout(pass.staging);
        return VQEngineError::None;
    }
    qint32 error = VQEngineError::None;
    for (const QString& name : children(QFile::encodeName(pass.staging))) {
        const qint32 moved = moveInto(join(pass.staging, name), join(pass.destination, name));
        if (error == VQEngineError::None)
            error = moved;
    }
    return error;
}

qint32 VQEngine7z::moveInto(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat in;
    struct stat there;
    if (::lstat(source.constData(), &in) != 0)
        return VQEngineError::None;
    if (::lstat(target.constData(), &there) != 0)
        return ::rename(source.constData(), target.constData()) == 0 ? VQEngineError::None
                                                                     : VQEngineError::Output;
    if (S_ISDIR(in.st_mode) && S_ISDIR(there.st_mode)) {
        qint32 error = VQEngineError::None;
        for (const QString& name : children(source)) {
            const qint32 moved = moveInto(join(from, name), join(to, name));
            if (error == VQEngineError::None)
                error = moved;
        }
        return error;
    }
    VQFileControl& files = VQFileControl::sharedInstance();
    if (m_unpacker.alwaysSkipsFiles())
        return VQEngineError::None;
    if (m_unpacker.alwaysRenamesFiles() || !m_unpacker.alwaysOverwritesFiles()) {
        return files.moveItem(from, to) ? VQEngineError::None : VQEngineError::Output;
    }
    // Replacing: a folder in the way goes first (rename() replaces files and links).
    if (S_ISDIR(there.st_mode) && files.deleteFile(to).isNull())
        return VQEngineError::Output;
    return ::rename(source.constData(), target.constData()) == 0 ? VQEngineError::None
                                                                 : VQEngineError::Output;
}
