// One helper program started by the engine: an argument list executed directly (never
// through a shell), chosen descriptors mapped into it, every other one closed, dying with
// its parent and unable to gain privileges, under an optional memory limit. The engine's
// runs own one each; the owner ends it (kill, or terminate with a deadline) and reaps it
// without blocking. Not thread-safe: one thread drives an object.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

class VQEngineChildProcess
{
public:
    struct Options
    {
        /// The program's path (absolute, or relative to the working folder); no search
        /// of PATH is made.
        QString program;
        /// Arguments after the program's name (argv[1...]).
        QStringList arguments;
        /// {descriptor in the child, descriptor of the parent}: the parent's descriptor
        /// appears in the child under that number. Standard input, output and error not
        /// named here are /dev/null; every other descriptor is closed. The parent keeps
        /// its own descriptors (and closes them when it likes).
        std::vector<std::pair<int, int>> descriptors;
        /// RLIMIT_AS and RLIMIT_DATA in bytes; 0 leaves the limit as it is.
        quint64 addressSpaceLimit = 0;
        quint64 dataLimit = 0;
        /// Environment as "NAME=value" entries; none inherits the parent's.
        std::optional<QStringList> environment;
        /// The same as bytes, taken as they are (an environment copied from this process);
        /// it wins over environment.
        std::optional<QByteArrayList> environmentBytes;
    };

    /// How the child ended.
    struct Ending
    {
        enum Kind { Running, Exited, Signalled };
        Kind kind = Running;
        int exitCode = 0; // Exited
        int signal = 0; // Signalled
        /// True when the signal came from kill() or a terminate deadline of this object.
        bool killedByOwner = false;
    };

    VQEngineChildProcess() = default;
    /// Kills a child still running and reaps it.
    ~VQEngineChildProcess();
    VQEngineChildProcess(const VQEngineChildProcess&) = delete;
    VQEngineChildProcess& operator=(const VQEngineChildProcess&) = delete;

    /// Starts the program. False when it could not be started (no such file, not
    /// executable, no process), with the reason in error; nothing is left running then.
    /// The death signal follows the thread that calls start(): call it from a thread that
    /// lives at least as long as the child should.
    bool start(const Options& options, QString* error = nullptr);

    pid_t pid() const { return m_pid; }
    /// A descriptor that becomes readable when the child ends (a pidfd), for poll()
    /// beside the child's socket; -1 where the kernel has none (then poll with a timeout
    /// and call reap()). Owned by this object.
    int endDescriptor() const { return m_pidfd; }

    /// Sends SIGKILL now (nothing when it has ended).
    void kill();
    /// Sends SIGKILL now and leaves collecting the child to a thread of the library, for
    /// a child whose ending nobody needs to hear: the caller does not wait while the
    /// system takes the process down. The object is then as if never started.
    void abandon();
    /// Sends SIGTERM now; a child still running once the deadline has passed is sent
    /// SIGKILL by the next reap() or waitFor().
    void terminate(std::chrono::milliseconds deadline);
    /// Collects the child's status without blocking (and applies a passed terminate
    /// deadline). True once it has ended.
    bool reap();
    /// Waits up to timeout for the end (killing at a terminate deadline on the way).
    /// True once it has ended.
    bool waitFor(std::chrono::milliseconds timeout);
    bool isRunning() { return m_pid > 0 && !reap(); }
    Ending ending() const { return m_ending; }

private:
    void collect(int status);
    void killAtDeadline();

    pid_t m_pid = -1;
    int m_pidfd = -1;
    Ending m_ending;
    bool m_killed = false;
    std::optional<std::chrono::steady_clock::time_point> m_killAt;
};
