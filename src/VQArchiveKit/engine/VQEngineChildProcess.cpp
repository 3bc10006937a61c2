#include "VQEngineChildProcess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

#ifndef CLOSE_RANGE_CLOEXEC
constexpr unsigned closeRangeCloexec = 1U << 2;
#else
constexpr unsigned closeRangeCloexec = CLOSE_RANGE_CLOEXEC;
#endif

// Everything the child needs, made before fork(): after it only async-signal-safe calls
// are allowed, since another thread of the parent may have held the allocator's lock.
struct Prepared
{
    QByteArray program;
    std::vector<QByteArray> argStore;
    std::vector<char*> argv;
    std::vector<QByteArray> envStore;
    std::vector<char*> envp;
    std::vector<std::pair<int, int>> descriptors;
    int high = 3;
    rlimit as{};
    rlimit data{};
    bool limitAs = false;
    bool limitData = false;
};

[[noreturn]] void fail(int fd, int code)
{
    const int value = code;
    [[maybe_unused]] ssize_t n = ::write(fd, &value, sizeof value);
    ::_exit(127);
}

[[noreturn]] void runChild(const Prepared& p, int errorPipe, int nullFd, pid_t parent)
{
    // Keep the two descriptors of our own above every number the child is given, so that
    // mapping can overwrite none of them.
    const int error = ::fcntl(errorPipe, F_DUPFD_CLOEXEC, p.high);
    if (error < 0)
        ::_exit(127);
    const int null = ::fcntl(nullFd, F_DUPFD_CLOEXEC, p.high);
    if (null < 0)
        fail(error, errno);

    int moved[64];
    const size_t count = std::min<size_t>(p.descriptors.size(), 64);
    for (size_t i = 0; i < count; ++i) {
        moved[i] = ::fcntl(p.descriptors[i].second, F_DUPFD_CLOEXEC, p.high);
        if (moved[i] < 0)
            fail(error, errno);
    }
    for (size_t i = 0; i < count; ++i) {
        if (::dup2(moved[i], p.descriptors[i].first) < 0)
            fail(error, errno);
    }
    for (int fd = 0; fd < p.high; ++fd) {
        bool mapped = false;
        for (size_t i = 0; i < count; ++i)
            mapped = mapped || p.descriptors[i].first == fd;
        if (mapped)
            continue;
        if (fd <= 2) {
            if (::dup2(null, fd) < 0)
                fail(error, errno);
        } else {
            ::close(fd);
        }
    }
    // Everything from `high` up closes at exec; the error pipe with it, which tells the
    // parent that exec worked.
    if (::syscall(SYS_close_range, p.high, ~0U, closeRangeCloexec) != 0) {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        const rlim_t last = std::min<rlim_t>(files.rlim_cur, 1 << 20);
        for (rlim_t fd = p.high; fd < last; ++fd)
            ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }

    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        fail(error, errno);
    // The parent may have died before the death signal was armed.
    if (::getppid() != parent)
        ::_exit(127);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        fail(error, errno);
    if (p.limitAs && ::setrlimit(RLIMIT_AS, &p.as) != 0)
        fail(error, errno);
    if (p.limitData && ::setrlimit(RLIMIT_DATA, &p.data) != 0)
        fail(error, errno);

    // A thread of the parent may block signals or ignore SIGPIPE; the child starts clean.
    struct sigaction standard
    { };
    standard.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    ::execve(p.program.constData(), p.argv.data(), p.envp.data());
    fail(error, errno);
    ::_exit(127);
}

struct ChildStart
{
    const Prepared* prepared;
    int errorPipe;
    int nullFd;
    pid_t parent;
};

#ifndef BRENN_SANITIZE
int startChild(void* argument)
{
    const auto* start = static_cast<const ChildStart*>(argument);
    runChild(*start->prepared, start->errorPipe, start->nullFd, start->parent);
}
#endif

// The child shares our memory until it has started the program, and this thread waits
// until then: nothing of our memory is copied (fork() copies the page tables of the whole
// process, and its threads then fault on pages written in common), so a large
// application starts a program as quickly as a small one. The child has a stack of its
// own, signals stay blocked until it has set every handler back to the default (a
// handler of ours must not run in it), and it only makes system calls. Sanitizer builds
// fork, whose runtime follows forks but not a child that borrows the parent's memory.
pid_t startProcess(ChildStart& start)
{
#ifdef BRENN_SANITIZE
    const pid_t pid = ::fork();
    if (pid == 0)
        runChild(*start.prepared, start.errorPipe, start.nullFd, start.parent);
    return pid;
#else
    constexpr size_t kStack = 64 * 1024;
    void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return -1;
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::clone(startChild, static_cast<char*>(stack) + kStack,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    const int code = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::munmap(stack, kStack);
    errno = code;
    return pid;
#endif
}

// Collects abandoned children one after the other; it lives as long as the program (at
// its end the system collects what is left).
class Reaper
{
public:
    static Reaper& instance()
    {
        static Reaper* reaper = new Reaper;
        return *reaper;
    }

    static void collect(pid_t pid)
    {
        Reaper* reaper = &instance();
        std::lock_guard lock(reaper->m_mutex);
        reaper->m_children.push_back(pid);
        if (!reaper->m_running) {
            reaper->m_running = true;
            std::thread([] { instance().run(); }).detach();
        }
        reaper->m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_children.empty(); });
            const pid_t pid = m_children.front();
            m_children.pop_front();
            lock.unlock();
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<pid_t> m_children;
    bool m_running = false;
};

QString describe(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

VQEngineChildProcess::~VQEngineChildProcess()
{
    if (m_pid > 0 && m_ending.kind == Ending::Running) {
        kill();
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    }
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool VQEngineChildProcess::start(const Options& options, QString* error)
{
    if (m_pid > 0) {
        if (error)
            *error = QStringLiteral("a program was started already");
        return false;
    }
    Prepared p;
    p.program = QFile::encodeName(options.program);
    p.argStore.push_back(p.program);
    for (const QString& argument : options.arguments)
        p.argStore.push_back(argument.toLocal8Bit());
    for (QByteArray& argument : p.argStore)
        p.argv.push_back(argument.data());
    p.argv.push_back(nullptr);
    if (options.environmentBytes) {
        p.envStore.assign(options.environmentBytes->begin(), options.environmentBytes->end());
        for (QByteArray& entry : p.envStore)
            p.envp.push_back(entry.data());
    } else if (options.environment) {
        for (const QString& entry : *options.environment)
            p.envStore.push_back(entry.toLocal8Bit());
        for (QByteArray& entry : p.envStore)
            p.envp.push_back(entry.data());
    } else {
        for (char** entry = environ; entry && *entry; ++entry)
            p.envp.push_back(*entry);
    }
    p.envp.push_back(nullptr);
    if (options.descriptors.size() > 64) {
        if (error)
            *error = QStringLiteral("too many descriptors");
        return false;
    }
    p.descriptors = options.descriptors;
    for (const auto& [child, parent] : p.descriptors) {
        if (child < 0 || parent < 0) {
            if (error)
                *error = QStringLiteral("a descriptor number is negative");
            return false;
        }
        p.high = std::max(p.high, child + 1);
    }
    if (options.addressSpaceLimit > 0) {
        p.limitAs = true;
        p.as.rlim_cur = p.as.rlim_max = options.addressSpaceLimit;
    }
    if (options.dataLimit > 0) {
        p.limitData = true;
        p.data.rlim_cur = p.data.rlim_max = options.dataLimit;
    }

    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int pipeFds[2];
    if (nullFd < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        const int code = errno;
        if (nullFd >= 0)
            ::close(nullFd);
        if (error)
            *error = describe(code);
        return false;
    }
    ChildStart childStart{&p, pipeFds[1], nullFd, ::getpid()};
    const pid_t pid = startProcess(childStart);
    const int forkError = errno;
    ::close(pipeFds[1]);
    ::close(nullFd);
    if (pid < 0) {
        ::close(pipeFds[0]);
        if (error)
            *error = describe(forkError);
        return false;
    }

    // The pipe closes at a successful exec; before that, the child writes why it failed.
    int code = 0;
    ssize_t got;
    do {
        got = ::read(pipeFds[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    if (got > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        if (error)
            *error = describe(code);
        return false;
    }

    m_pid = pid;
    m_ending = {};
    m_killed = false;
    m_killAt.reset();
#ifdef SYS_pidfd_open
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (m_pidfd >= 0)
        ::fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
#endif
    return true;
}

void VQEngineChildProcess::kill()
{
    if (m_pid <= 0 || m_ending.kind != Ending::Running)
        return;
    m_killed = true;
    ::kill(m_pid, SIGKILL);
}

void VQEngineChildProcess::abandon()
{
    if (m_pid <= 0)
        return;
    if (m_ending.kind == Ending::Running && !reap()) {
        ::kill(m_pid, SIGKILL);
        Reaper::collect(m_pid);
    }
    m_pid = -1;
    m_ending = {};
    if (m_pidfd >= 0) {
        ::close(m_pidfd);
        m_pidfd = -1;
    }
}

void VQEngineChildProcess::terminate(std::chrono::milliseconds deadline)
{
    if (m_pid <= 0 || m_ending.kind != Ending::Running)
        return;
    m_killed = true;
    ::kill(m_pid, SIGTERM);
    const auto at = std::chrono::steady_clock::now() + deadline;
    if (!m_killAt || at < *m_killAt)
        m_killAt = at;
}

void VQEngineChildProcess::killAtDeadline()
{
    if (m_killAt && std::chrono::steady_clock::now() >= *m_killAt) {
        m_killAt.reset();
        kill();
    }
}

void VQEngineChildProcess::collect(int status)
{
    if (WIFEXITED(status)) {
        m_ending.kind = Ending::Exited;
        m_ending.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_ending.kind = Ending::Signalled;
        m_ending.signal = WTERMSIG(status);
        m_ending.killedByOwner = m_killed;
    }
}

bool VQEngineChildProcess::reap()
{
    if (m_pid <= 0)
        return false;
    if (m_ending.kind != Ending::Running)
        return true;
    killAtDeadline();
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(m_pid, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == m_pid) {
        collect(status);
        return m_ending.kind != Ending::Running;
    }
    if (got < 0 && errno == ECHILD) {
        // Someone else reaped it (a SIGCHLD set to be ignored): it has ended, how is lost.
        m_ending.kind = Ending::Signalled;
        m_ending.killedByOwner = m_killed;
        return true;
    }
    return false;
}

bool VQEngineChildProcess::waitFor(std::chrono::milliseconds timeout)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + timeout;
    while (!reap()) {
        const auto now = steady_clock::now();
        if (now >= end)
            return false;
        auto until = end;
        if (m_killAt && *m_killAt < until)
            until = *m_killAt;
        const auto wait = std::max(milliseconds(1), duration_cast<milliseconds>(until - now));
        if (m_pidfd >= 0) {
            pollfd fd{m_pidfd, POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::min<qint64>(wait.count(), 1000)));
        } else {
            std::this_thread::sleep_for(std::min(wait, milliseconds(5)));
        }
    }
    return true;
}
