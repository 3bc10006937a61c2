/*
 * Starts the library's zip creation, gathers what its callbacks report, and lets a test block
 * until the completion has come. Both callbacks hold the same ZipState and write to it under its
 * mutex, while waitZip polls that state and hands back a copy. The remaining helpers lay down
 * fixtures with a chosen mode and time, compute the DOS fields a zip entry should carry, list
 * folders and run outside tools.
 */
#include "VQZipTestHelpers.h"

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQLAWrapper.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace VQZipTest {

namespace {

// In the C locale Info-ZIP's zip rewrites non-ASCII names it copies into escapes; the
// tools run in a UTF-8 locale, as on a desktop. Set before main, while no thread runs.
const bool toolsInUtf8 = [] {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    return true;
}();

} // namespace

// Owned jointly by the caller and both callbacks, so a late callback still has somewhere to write
// after a wait has timed out.
struct ZipState
{
    std::mutex mutex;
    ZipOutcome outcome;
    QString desPath;
};

std::shared_ptr<ZipState> startZip(const ZipCall& call)
{
    auto state = std::make_shared<ZipState>();
    state->desPath = call.desPath;
    auto wrapper = std::make_shared<VQLAWrapper>();
    wrapper->archiveZipFile(
        call.files, call.desPath, call.desName, call.pwd, call.level, call.useAES, call.volumeSize,
        [state](double fraction, VQLAWrapper*) {
            std::lock_guard lock(state->mutex);
            state->outcome.progress.push_back(fraction);
            // Once one report has come on the main thread the flag stays true, whatever later
            // reports do.
            state->outcome.progressOnMainThread =
                state->outcome.progressOnMainThread || VQArchiveKit::isMainThread();
        },
        [state](bool success, bool cancelled, const QString& path, VQLABaseWrapper* wrapper) {
            std::lock_guard lock(state->mutex);
            ZipOutcome& o = state->outcome;
            o.success = success;
            o.cancelled = cancelled;
            o.path = path;
            o.completionOnMainThread = VQArchiveKit::isMainThread();
            // Reading the wrapper shows it is still alive although the caller let it go.
            o.wrapperGiven = wrapper != nullptr && !wrapper->isCancel();
            o.finished = true;
        });
    return state;
}

ZipOutcome waitZip(const std::shared_ptr<ZipState>& state)
{
    const bool finished = VQTest::waitUntil(
        [&] {
            // Locked anew for each poll, so the callbacks can get in between two looks.
            std::lock_guard lock(state->mutex);
            return state->outcome.finished;
        },
        120000);
    // A timeout fails the test but does not stop it: the outcome is returned as it stands, with
    // finished false.
    EXPECT_TRUE(finished) << "no completion for " << state->desPath.toStdString();
    std::lock_guard lock(state->mutex);
    return state->outcome;
}

ZipOutcome createZip(const ZipCall& call)
{
    return waitZip(startZip(call));
}

void setModified(const QString& path, std::time_t modified)
{
    // Zero means keep the time the file system gave, not the epoch.
    if (modified == 0)
        return;
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

void makeFile(const QString& path, const QByteArray& bytes, int mode, std::time_t modified)
{
    ASSERT_TRUE(VQTest::writeFile(path, bytes)) << path.toStdString();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    // Comes after the write, which would otherwise replace the time with the current one.
    setModified(path, modified);
}

void makeFolder(const QString& path, int mode, std::time_t modified)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    setModified(path, modified);
}

std::time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Minus one lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void expectedDos(std::time_t time, std::uint16_t* dosTime, std::uint16_t* dosDate)
{
    std::tm tm{};
    // DOS time counts seconds in twos and years from 1980. For 13:45:30 the time is 13<<11 | 45<<5
    // | 15 = 0x6DAF; for 5 March 2024 the date is 44<<9 | 3<<5 | 5 = 0x5865. An odd second is
    // rounded down.
    localtime_r(&time, &tm);
    *dosTime = static_cast<std::uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    *dosDate =
        static_cast<std::uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

int tool(const QString& program, const QStringList& arguments, QByteArray* output,
         const QString& workingDirectory)
{
    QByteArray text;
    const int code = VQTest::runTool(program, arguments, workingDirectory, &text);
    if (output)
        *output = text;
    return code;
}

} // namespace VQZipTest
