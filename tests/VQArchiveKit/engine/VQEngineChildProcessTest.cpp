// Starting a helper program: what the child is given (descriptors, limits, no new
// privileges), how a failed start is told, and each way it can end, with real processes.
#include "VQArchiveKit/engine/VQEngineChildProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

QByteArray readAll(int fd)
{
    QByteArray all;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, got);
    return all;
}

// Runs a shell line with its standard output on a pipe; returns what it printed.
QByteArray runShell(const QString& line, VQEngineChildProcess::Options options = {},
                    VQEngineChildProcess::Ending* ending = nullptr)
{
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    options.program = QStringLiteral("/bin/sh");
    options.arguments = {QStringLiteral("-c"), line};
    options.descriptors.emplace_back(1, out[1]);
    VQEngineChildProcess child;
    QString error;
    EXPECT_TRUE(child.start(options, &error)) << qPrintable(error);
    ::close(out[1]);
    const QByteArray printed = readAll(out[0]);
    ::close(out[0]);
    EXPECT_TRUE(child.waitFor(5s));
    if (ending)
        *ending = child.ending();
    return printed;
}

} // namespace

TEST(EngineChildProcess, ChildGetsOnlyItsDescriptorsAndNoNewPrivileges)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // A descriptor of the parent without close-on-exec must not leak into the child.
    const int leaky = ::dup(pair[0]);
    ASSERT_GE(leaky, 0);

    VQEngineChildProcess::Options options;
    options.descriptors.emplace_back(3, pair[1]);
    options.addressSpaceLimit = 1ULL << 32;
    options.dataLimit = 1ULL << 31;
    const QByteArray printed =
        // The shell's own descriptors, listed without a pipe: a pipe's ends would be the
        // shell's too while the listing runs.
        runShell(QStringLiteral("echo hello >&3; ls /proc/$$/fd; "
                                "readlink /proc/$$/fd/0; grep ^NoNewPrivs /proc/$$/status; "
                                "ulimit -v; ulimit -d"),
                 options);
    EXPECT_EQ(printed,
              "0\n1\n2\n3\n/dev/null\nNoNewPrivs:\t1\n" + QByteArray::number(1 << 22) + "\n" +
                  QByteArray::number(1 << 21) + "\n");
    ::close(pair[1]);
    char hello[7] = {};
    EXPECT_EQ(::read(pair[0], hello, 6), 6);
    EXPECT_STREQ(hello, "hello\n");
    ::close(pair[0]);
    ::close(leaky);
}

TEST(EngineChildProcess, FailedStartIsToldAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    for (const QString& program : {dir.filePath(QStringLiteral("missing")), dir.path(), plain}) {
        VQEngineChildProcess child;
        QString error;
        VQEngineChildProcess::Options options;
        options.program = program;
        EXPECT_FALSE(child.start(options, &error)) << qPrintable(program);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(child.pid(), -1);
        EXPECT_FALSE(child.isRunning());
    }
}

TEST(EngineChildProcess, EndingsAreTold)
{
    using Kind = VQEngineChildProcess::Ending::Kind;
    struct Case
    {
        const char* line;
        int action; // 0 wait, 1 kill, 2 terminate
        Kind kind;
        int value; // exit code or signal
        bool byOwner;
    };
    const Case cases[] = {
        {"exit 3", 0, Kind::Exited, 3, false},
        {"kill -SEGV $$", 0, Kind::Signalled, SIGSEGV, false},
        {"exec sleep 30", 1, Kind::Signalled, SIGKILL, true},
        {"exec sleep 30", 2, Kind::Signalled, SIGTERM, true},
        // A child that ignores the request is killed at the deadline.
        {"trap '' TERM; while :; do :; done", 2, Kind::Signalled, SIGKILL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        VQEngineChildProcess child;
        VQEngineChildProcess::Options options;
        options.program = QStringLiteral("/bin/sh");
        options.arguments = {QStringLiteral("-c"), QString::fromLatin1(c.line)};
        ASSERT_TRUE(child.start(options));
        if (c.action != 0) {
            EXPECT_FALSE(child.reap()); // does not block on a running child
            // Let the shell reach its trap before the request comes.
            std::this_thread::sleep_for(100ms);
        }
        if (c.action == 1)
            child.kill();
        if (c.action == 2)
            child.terminate(200ms);
        ASSERT_TRUE(child.waitFor(5s));
        const auto ending = child.ending();
        EXPECT_EQ(ending.kind, c.kind);
        EXPECT_EQ(c.kind == Kind::Exited ? ending.exitCode : ending.signal, c.value);
        EXPECT_EQ(ending.killedByOwner, c.byOwner);
    }
}

TEST(EngineChildProcess, ChildDiesWithItsParent)
{
    // Orphans come back to this process, so the helper's ending can be read.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t middle = ::fork();
    ASSERT_GE(middle, 0);
    if (middle == 0) {
        VQEngineChildProcess child;
        VQEngineChildProcess::Options options;
        options.program = QStringLiteral("/bin/sleep");
        options.arguments = {QStringLiteral("30")};
        pid_t pid = child.start(options) ? child.pid() : -1;
        [[maybe_unused]] ssize_t n = ::write(report[1], &pid, sizeof pid);
        ::_exit(0); // without the destructor's kill
    }
    ::close(report[1]);
    pid_t helper = -1;
    ASSERT_EQ(::read(report[0], &helper, sizeof helper), ssize_t(sizeof helper));
    ::close(report[0]);
    ASSERT_GT(helper, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(middle, &status, 0), middle);
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}
