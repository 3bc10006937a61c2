#include "VQEngineHelperSpare.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <poll.h>

extern char** environ;

namespace {

// The next helper starts a little after a run took the waiting one: its start would only
// compete with that run's first steps, and a program that ends after one run needs none.
constexpr std::chrono::milliseconds kReplaceAfter{100};
// How long a run waits for a helper being started for it (its start returns once the
// program runs, within milliseconds).
constexpr std::chrono::milliseconds kStartWait{1000};
// How long a started helper has to say it has loaded. A run does not wait for this: one
// that comes while the helper loads waits kStartWait at most, then starts its own.
constexpr std::chrono::milliseconds kReadyWait{10000};

// What the next helper is started with.
struct Wanted
{
    /// Empty: the helper program as found when it is started.
    QString program;
    quint64 memory = 0;
    QByteArrayList environment;
    bool operator==(const Wanted&) const = default;
};

// The helpers are started by a thread of their own that lives as long as the program: a
// helper dies with the thread that started it, and a run may take it on any thread.
class Spare
{
public:
    static Spare& instance()
    {
        // Never destroyed: the launcher may still be starting a helper while the program's
        // globals go; at the program's end the helper dies with the launcher.
        static Spare* spare = new Spare;
        return *spare;
    }

    void want(Wanted wanted)
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_enabled = true;
        m_wanted = std::move(wanted);
        if (!m_launcher) {
            m_launcher = true;
            std::thread([this] { launch(); }).detach();
        }
        m_wake.notify_all();
    }

    std::shared_ptr<VQEngineHelperSession> take(const Wanted& wanted)
    {
        std::shared_ptr<VQEngineHelperSession> taken;
        std::shared_ptr<VQEngineHelperSession> stale;
        {
            std::unique_lock lock(m_mutex);
            if (!m_enabled || m_closed)
                return nullptr;
            // One being started for this run's kind is nearly there: far sooner than
            // another one would be.
            m_wake.wait_for(lock, kStartWait, [this, &wanted] {
                return m_closed || !m_starting || !(m_startingFor == wanted);
            });
            if (m_waiting && m_waitingFor == wanted)
                taken = std::move(m_waiting);
            else
                stale = std::move(m_waiting);
            m_waiting.reset();
            m_wanted = wanted;
            m_startAt = std::chrono::steady_clock::now() + kReplaceAfter;
            m_wake.notify_all();
        }
        end(stale);
        // It may have ended meanwhile (killed from outside): the run starts its own.
        if (taken && !taken->child.isRunning())
            taken.reset();
        return taken;
    }

    void shutdown()
    {
        std::shared_ptr<VQEngineHelperSession> waiting;
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            waiting = std::move(m_waiting);
            m_wake.notify_all();
        }
        // Quitting does not wait while the system takes it down.
        if (waiting)
            waiting->child.abandon();
    }

    pid_t waitingPid()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting ? m_waiting->child.pid() : -1;
    }

private:
    static void end(const std::shared_ptr<VQEngineHelperSession>& session)
    {
        if (!session)
            return;
        // Closing the socket ends a helper that waits for its first request; the kill is
        // for one that is slow to see it.
        session->child.kill();
        session->child.waitFor(std::chrono::seconds(1));
    }

    void launch()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_closed || !m_waiting; });
            if (m_closed)
                return;
            if (std::chrono::steady_clock::now() < m_startAt) {
                m_wake.wait_until(lock, m_startAt, [this] { return m_closed; });
                continue;
            }
            const Wanted asked = m_wanted;
            Wanted wanted = asked;
            if (wanted.program.isEmpty()) {
                lock.unlock();
                wanted.program = VQEngineHelperRun::program();
                lock.lock();
                if (m_closed || !(m_wanted == asked))
                    continue;
            }
            m_starting = true;
            m_startingFor = wanted;
            lock.unlock();
            std::shared_ptr<VQEngineHelperSession> started = start(wanted);
            lock.lock();
            m_starting = false;
            m_wake.notify_all();
            if (!started) {
                // No helper to start (missing, or no resources): runs start their own
                // and report why; try again when one is taken or wanted anew.
                m_wake.wait(lock, [this, &asked] { return m_closed || !(m_wanted == asked); });
                continue;
            }
            // A run that waited for it has asked for the same under the program's name.
            if (m_closed || !(m_wanted == asked || m_wanted == wanted)) {
                lock.unlock();
                end(started);
                lock.lock();
                continue;
            }
            m_waiting = std::move(started);
            m_waitingFor = wanted;
        }
    }

    static std::shared_ptr<VQEngineHelperSession> start(const Wanted& wanted)
    {
        QString error;
        std::shared_ptr<VQEngineHelperSession> session = VQEngineHelperRun::startHelper(
            wanted.program, wanted.memory, wanted.environment, &error);
        if (!session)
            return nullptr;
        session->anyThread = true;
        // Offered once it has loaded: the run that takes it then pays nothing of its
        // start, and one that cannot load (or says something else) is never offered.
        if (!ready(*session)) {
            end(session);
            return nullptr;
        }
        return session;
    }

    static bool ready(VQEngineHelperSession& session)
    {
        using namespace std::chrono;
        const auto until = steady_clock::now() + kReadyWait;
        for (;;) {
            VQEngineProtocol::Frame type;
            QByteArray payload;
            const VQEngineProtocol::FrameReader::Status status =
                session.reader->next(&type, &payload);
            if (status == VQEngineProtocol::FrameReader::Ready)
                return type == VQEngineProtocol::Frame::Ready && payload.isEmpty();
            if (status != VQEngineProtocol::FrameReader::More)
                return false;
            const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{session.socket, POLLIN, 0};
            if (::poll(&p, 1, int(left)) < 0 && errno != EINTR)
                return false;
            if (session.reader->fill() == VQEngineProtocol::FrameReader::Closed)
                return false;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_enabled = false;
    bool m_launcher = false;
    bool m_closed = false;
    Wanted m_wanted;
    std::shared_ptr<VQEngineHelperSession> m_waiting;
    Wanted m_waitingFor;
    bool m_starting = false;
    Wanted m_startingFor;
    std::chrono::steady_clock::time_point m_startAt;
};

} // namespace

void VQEngineHelperSpare::enable()
{
    // Where the program is, the launcher looks up: not the caller, often the GUI thread.
    Spare::instance().want({QString(), VQEngineHelperRun::limits().memory, currentEnvironment()});
}

std::shared_ptr<VQEngineHelperSession>
VQEngineHelperSpare::take(const QString& program, quint64 memory, const QByteArrayList& environment)
{
    return Spare::instance().take({program, memory, environment});
}

void VQEngineHelperSpare::shutdown()
{
    Spare::instance().shutdown();
}

pid_t VQEngineHelperSpare::waitingPid()
{
    return Spare::instance().waitingPid();
}

QByteArrayList VQEngineHelperSpare::currentEnvironment()
{
    QByteArrayList variables;
    for (char** entry = environ; entry && *entry; ++entry)
        variables.append(QByteArray(*entry));
    return variables;
}
