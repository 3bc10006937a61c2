/*
 * Runs one child program with three pipe ends between them and turns its life into a stream of
 * chunks and one ending. start() makes the pipes and the child. The caller then calls read() until
 * it reports the end, and may write to the input in between. Both read() and stop() record the
 * exit through finish(), which takes effect once. Silence is measured from m_lastActivity, which
 * output, moving I/O counters and pauseWatchdog() all push forward.
 */
#include "VQEngine7zProcess.h"

#include <QFile>
#include <QMutex>
#include <QtDebug>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kStopGrace = 1000ms;
constexpr qint64 kReadChunk = 64 * 1024;
// A share of the machine's memory, between these bounds.
constexpr quint64 kMinMemory = 1ull << 30;
constexpr quint64 kMaxMemory = 4ull << 30;

QMutex gLimitsMutex;
VQEngine7zProcess::Limits gLimits;

quint64 defaultMemoryLimit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGE_SIZE);
    const quint64 physical = pages > 0 && size > 0 ? quint64(pages) * quint64(size) : kMaxMemory;
    return qBound(kMinMemory, physical / 2, kMaxMemory);
}

// Bytes the program read and wrote so far (archive, output files, pipes).
quint64 ioCount(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/io").arg(pid));
    // With the counters unreadable the sum stays 0, so only output on the pipe then counts as
    // activity.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    quint64 total = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("rchar:") || line.startsWith("wchar:"))
            total += line.mid(6).trimmed().toULongLong();
    }
    return total;
}

} // namespace

VQEngine7zProcess::Limits VQEngine7zProcess::limits()
{
    QMutexLocker lock(&gLimitsMutex);
    return gLimits;
}

void VQEngine7zProcess::setLimits(const Limits& limits)
{
    QMutexLocker lock(&gLimitsMutex);
    gLimits = limits;
}

VQEngine7zProcess::~VQEngine7zProcess()
{
    // The program is ended before its pipes are closed.
    if (!m_finished && m_child.pid() > 0)
        stop();
    if (m_output >= 0)
        ::close(m_output);
    if (m_input >= 0)
        ::close(m_input);
}

bool VQEngine7zProcess::start(const QString& program, const QStringList& arguments)
{
    // A copy for this run: a later setLimits() does not change it.
    m_limits = limits();
    int output[2];
    int input[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(input, O_CLOEXEC) != 0) {
        ::close(output[0]);
        ::close(output[1]);
        return false;
    }
    VQEngineChildProcess::Options options;
    options.program = program;
    options.arguments = arguments;
    // Output and errors share one pipe end, so they arrive in the order they were written.
    options.descriptors = {{0, input[0]}, {1, output[1]}, {2, output[1]}};
    options.addressSpaceLimit = m_limits.memory ? m_limits.memory : defaultMemoryLimit();
    // Names are read and written as UTF-8 whatever the user's locale; nothing else of
    // the caller's environment reaches the program (a password never travels there).
    QStringList environment = {QStringLiteral("LC_ALL=C.UTF-8"),
                               QStringLiteral("PATH=/usr/bin:/bin")};
    if (const char* zone = std::getenv("TZ"))
        environment.append(QStringLiteral("TZ=") + QString::fromLocal8Bit(zone));
    options.environment = environment;
    QString error;
    // The child's ends are closed here whether or not it started; while this process held the
    // write end, read() would never see the end of the output.
    const bool started = m_child.start(options, &error);
    ::close(input[0]);
    ::close(output[1]);
    // Stored before the result is checked, so the destructor closes both after a failed start too.
    m_output = output[0];
    m_input = input[1];
    ::fcntl(m_output, F_SETFL, ::fcntl(m_output, F_GETFL) | O_NONBLOCK);
    if (!started) {
        qWarning().noquote() << QStringLiteral("7-Zip's program did not start: %1").arg(error);
        m_finished = true;
        return false;
    }
    m_lastActivity = std::chrono::steady_clock::now();
    return true;
}

bool VQEngine7zProcess::idleTooLong()
{
    const auto now = std::chrono::steady_clock::now();
    const quint64 io = ioCount(m_child.pid());
    // Any change counts as activity, which spares a long silent stretch of unpacking.
    if (io != m_lastIo) {
        m_lastIo = io;
        m_lastActivity = now;
        return false;
    }
    return now - m_lastActivity > m_limits.watchdog;
}

void VQEngine7zProcess::pauseWatchdog()
{
    m_lastActivity = std::chrono::steady_clock::now();
}

QByteArray VQEngine7zProcess::read(int timeoutMs, bool* ended)
{
    *ended = false;
    if (m_finished) {
        *ended = true;
        return {};
    }
    QByteArray bytes;
    if (!m_outputDone) {
        pollfd descriptor{m_output, POLLIN, 0};
        const int ready = ::poll(&descriptor, 1, timeoutMs);
        if (ready > 0) {
            QByteArray chunk(kReadChunk, Qt::Uninitialized);
            const ssize_t n = ::read(m_output, chunk.data(), size_t(chunk.size()));
            if (n > 0) {
                chunk.truncate(qsizetype(n));
                bytes = chunk;
                m_lastActivity = std::chrono::steady_clock::now();
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                m_outputDone = true; // every writer has closed the pipe
            }
        }
    } else {
        // A pipe at its end makes poll() return at once, so the wait moves to the child; otherwise
        // the caller's loop would spin.
        m_child.waitFor(std::chrono::milliseconds(timeoutMs));
    }
    if (bytes.isEmpty() && idleTooLong()) {
        qWarning().noquote() << QStringLiteral("7-Zip's program read and wrote nothing for %1 ms")
                                    .arg(m_limits.watchdog.count());
        m_timedOut = true;
        m_child.kill();
    }
    // The end is told only with an empty result, so the last chunk is never lost to a caller that
    // stops at ended. After a timeout the pipe need not have closed.
    if (bytes.isEmpty() && (m_outputDone || m_timedOut) && m_child.reap()) {
        finish();
        *ended = true;
    }
    return bytes;
}

bool VQEngine7zProcess::writeInput(const QByteArray& bytes)
{
    if (m_input < 0)
        return false;
    // A password is far smaller than a pipe holds: this never waits.
    qsizetype done = 0;
    // write() may take only part of the bytes; on false, some may already have gone out.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_input, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += qsizetype(n);
    }
    return true;
}

void VQEngine7zProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    // Prevents a second close() of a number the system may have reused, and makes later
    // writeInput() calls return false.
    m_input = -1;
}

void VQEngine7zProcess::stop()
{
    if (m_finished || m_child.pid() <= 0)
        return;
    m_child.terminate(kStopGrace);
    // Repeats in rounds of a second without an upper bound, since the ending is read only once the
    // child is gone.
    while (!m_child.waitFor(kStopGrace)) { }
    finish();
}

void VQEngine7zProcess::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    const VQEngineChildProcess::Ending ending = m_child.ending();
    m_crashed = ending.kind == VQEngineChildProcess::Ending::Signalled;
    // One field, two meanings: signal 9 gives crashed with 9, a plain exit 2 gives 2, so crashed()
    // must be asked first.
    m_exitCode = m_crashed ? ending.signal : ending.exitCode;
    // What the memory limit ends, the program reports itself as out of memory (exit 8)
    // or dies of (a signal): both are the run's end, not the archive's fault.
}
