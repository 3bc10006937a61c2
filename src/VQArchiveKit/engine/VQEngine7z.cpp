// The 7z engine's runs of the program and its listing: finding the program, the
// password answered on standard input, and the entry records the delegate sees.
#include "VQEngine7z_p.h"

#include "VQEngine7zHeadStart.h"
#include "VQEngine7zProcess.h"
#include "VQEngineError.h"
#include "VQEngineInput.h"
#include "VQEnginePaths.h"
#include "VQEngineUnpacker.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

#include <unistd.h>

namespace {

constexpr int kReadSliceMs = 100;
const char kSignature[] = {'7', 'z', '\xBC', '\xAF', '\x27', '\x1C'};

QMutex gProgramMutex;
std::optional<QString> gProgramOverride;

bool startsLike7z(const QString& path)
{
    const int fd = VQEngineInput::openRegular(QFile::encodeName(path));
    if (fd < 0)
        return false;
    char head[sizeof kSignature] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    return n == ssize_t(sizeof head) && memcmp(head, kSignature, sizeof head) == 0;
}

} // namespace

QString VQEngine7z::program()
{
    {
        QMutexLocker lock(&gProgramMutex);
        if (gProgramOverride)
            return QFile::exists(*gProgramOverride) ? *gProgramOverride : QString();
    }
    static const QString installed = QStandardPaths::findExecutable(QStringLiteral("7zz"));
    return installed;
}

void VQEngine7z::setProgramForTesting(const QString& path)
{
    QMutexLocker lock(&gProgramMutex);
    if (path.isEmpty())
        gProgramOverride.reset();
    else
        gProgramOverride = path;
}

bool VQEngine7z::handles(const QStringList& files)
{
    return !files.isEmpty() && startsLike7z(files.first()) && !program().isEmpty();
}

VQEngine7z::VQEngine7z(VQEngineUnpacker& unpacker, std::shared_ptr<Shared> shared)
    : m_unpacker(unpacker)
    , m_shared(std::move(shared))
{ }

bool VQEngine7z::shouldStop(bool parsing) const
{
    VQEngineUnpackerDelegate* delegate = m_unpacker.delegate();
    if (!delegate)
        return false;
    return parsing ? delegate->engineShouldStopParsing(&m_unpacker)
                   : delegate->engineShouldStopExtraction(&m_unpacker);
}

bool VQEngine7z::answerPrompt(Run& run)
{
    // One answer per run: a second prompt means the program did not take the first.
    if (run.prompted)
        return false;
    run.prompted = true;
    QString text = m_unpacker.password();
    if (text.isNull()) {
        VQEngineUnpackerDelegate* delegate = m_unpacker.delegate();
        text = delegate ? delegate->engineNeedsPassword(&m_unpacker) : QString();
        m_unpacker.setPassword(text.isNull() ? QString(QLatin1String("")) : text);
    }
    // The program reads one line; a password with a line break in it cannot be given.
    if (text.isEmpty() || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return false;
    return true;
}

qint32 VQEngine7z::runProgram(const QStringList& arguments, Run& run)
{
    const QString executable = program();
    VQEngine7zProcess process;
    if (executable.isEmpty() || !process.start(executable, arguments)) {
        qWarning().noquote()
            << QStringLiteral("7-Zip's program could not be started: %1").arg(executable);
        return VQEngineError::Unreadable;
    }
    return driveProgram(process, run);
}

qint32 VQEngine7z::driveProgram(VQEngine7zProcess& process, Run& run)
{
    run.started = true;
    for (;;) {
        if (shouldStop(run.parsing)) {
            process.stop();
            run.stopped = true;
            break;
        }
        bool ended = false;
        const QByteArray bytes = process.read(kReadSliceMs, &ended);
        if (!bytes.isEmpty()) {
            if (run.collect)
                run.collected += bytes;
            run.output.feed(bytes);
        }
        if (ended)
            run.output.finish();
        if (run.output.takePasswordPrompt()) {
            if (run.onPrompt)
                run.onPrompt();
            if (answerPrompt(run)) {
                const QString text = m_unpacker.password();
                process.writeInput(text.toUtf8() + '\n');
            } else {
                // No password: the program ends as if interrupted.
                run.noPassword = true;
                process.closeInput();
            }
            process.pauseWatchdog(); // the question may have been open for a while
        }
        if (run.onOutput && (!bytes.isEmpty() || ended)) {
            run.onOutput();
            process.pauseWatchdog();
        }
        if (ended)
            break;
    }
    run.exitCode = process.exitCode();
    run.crashed = process.crashed();
    if (run.stopped)
        return VQEngineError::Stopped;
    if (process.timedOut())
        return VQEngineError::Unreadable;
    if (run.crashed) {
        qWarning().noquote()
            << QStringLiteral("7-Zip's program ended with signal %1").arg(run.exitCode);
        return VQEngineError::Unreadable;
    }
    if (run.noPassword)
        return VQEngineError::WrongPassword;
    if (run.exitCode != 0 && run.exitCode != 1) {
        qInfo().noquote() << QStringLiteral("7-Zip's program ended with %1: %2")
                                 .arg(run.exitCode)
                                 .arg(QString::fromUtf8(run.output.transcript().right(2048)));
    }
    return VQEngineError::None;
}

qint32 VQEngine7z::list(std::shared_ptr<const VQEngine7zListing>* listing, bool parsing,
                        std::unique_ptr<VQEngine7zHeadStart>* headStart)
{
    {
        QMutexLocker lock(&m_shared->mutex);
        if (m_shared->listing) {
            *listing = m_shared->listing;
            return VQEngineError::None;
        }
        // The same password fails the same way: no second run, no second report.
        if (!m_shared->failedPassword.isNull() && m_shared->failedPassword == m_unpacker.password())
            return VQEngineError::WrongPassword;
    }
    Run run(parsing);
    run.collect = true;
    // Encrypted names: the extraction started beside would need the password too. It
    // goes before anybody is asked for it.
    if (headStart)
        run.onPrompt = [headStart] { headStart->reset(); };
    // The archive is named by its absolute path, after "--": never read as a switch.
    const QStringList arguments = {QStringLiteral("l"),         QStringLiteral("-slt"),
                                   QStringLiteral("-sccUTF-8"), QStringLiteral("-bso1"),
                                   QStringLiteral("-bse1"),     QStringLiteral("-bsp0"),
                                   QStringLiteral("--"),        m_unpacker.archiveFiles().first()};
    qint32 ran = runProgram(arguments, run);
    if (ran == VQEngineError::None && run.output.archiveError() == VQEngineError::WrongPassword)
        ran = VQEngineError::WrongPassword;
    if (ran == VQEngineError::WrongPassword) {
        {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->failedPassword = m_unpacker.password();
        }
        reportUnreadableNames();
    }
    if (ran != VQEngineError::None)
        return ran;
    std::optional<VQEngine7zListing> parsed = VQEngine7zListing::parse(run.collected);
    qint32 error = run.output.archiveError();
    if (error == VQEngineError::None && run.exitCode != 0 && run.exitCode != 1)
        error = VQEngine7zOutput::errorForExitCode(run.exitCode);
    if (error == VQEngineError::None && !parsed)
        error = VQEngineError::NotAnArchive;
    if (error != VQEngineError::None) {
        if (m_unpacker.isVolumeSet() && error == VQEngineError::Truncated)
            return VQEngineError::Input;
        return error;
    }
    parsed->headersEncrypted = run.prompted;
    auto shared = std::make_shared<const VQEngine7zListing>(std::move(*parsed));
    QMutexLocker lock(&m_shared->mutex);
    m_shared->listing = shared;
    *listing = shared;
    return VQEngineError::None;
}

// Encrypted names that the password did not open: no entry can be named, so the archive
// itself is told as an entry whose password failed would be (the callers count on that
// to say "wrong password" and to forget a saved one).
void VQEngine7z::reportUnreadableNames()
{
    VQEngineUnpackerDelegate* delegate = m_unpacker.delegate();
    if (!delegate)
        return;
    VQEngineEntry archive;
    archive.fileName = std::make_shared<VQEngineString>(
        VQEngineString::fromString(QFileInfo(m_unpacker.archivePath()).fileName()));
    delegate->engine(&m_unpacker, archive, m_unpacker.destination(), VQEngineError::WrongPassword);
}

qint32 VQEngine7z::parse(Counts* counts)
{
    std::unique_ptr<VQEngine7zHeadStart> headStart = startHeadStart();
    std::shared_ptr<const VQEngine7zListing> listing;
    const qint32 error = list(&listing, true, &headStart);
    if (error != VQEngineError::None)
        return error;
    counts->entries = qint32(listing->entries.size());
    counts->size = listing->totalSize;
    // Kept for the extraction that follows (a second parse keeps the first one's); an
    // unpacker that never extracts drops it.
    if (headStart && !listing->anyEncrypted)
        m_unpacker.m_sevenZipHeadStart = std::move(headStart);
    return VQEngineError::None;
}

std::vector<VQEngineEntry> VQEngine7z::records(const VQEngine7zListing& listing) const
{
    std::vector<VQEngineEntry> records;
    records.reserve(size_t(listing.entries.size()));
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        const VQEngine7zListing::Entry& entry = listing.entries.at(i);
        VQEngineEntry record;
        record.index = qint32(i);
        // 7z keeps names as Unicode: nobody needs to be asked for their encoding.
        record.fileName = std::make_shared<VQEngineString>(VQEngineString::fromString(entry.path));
        record.isDirectory = entry.directory;
        record.size = entry.directory ? 0 : entry.size;
        if (entry.packedSize)
            record.compressedSize = entry.packedSize;
        record.isEncrypted = entry.encrypted;
        record.isSymlink = entry.symlink;
        const VQEnginePaths::Sanitized safe = VQEnginePaths::sanitize(entry.path, false);
        record.path = safe.path;
        record.isUnsafe = safe.unsafe;
        if (!record.path.isEmpty() && VQEnginePaths::isResourceFork(record.path))
            record.isResourceFork = true;
        records.push_back(std::move(record));
    }
    return records;
}
