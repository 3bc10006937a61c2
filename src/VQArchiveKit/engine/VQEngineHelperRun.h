// One pass of an unpacker run in the helper program "brenn-engine": starts it, hands it
// the pass over a socket pair, turns its frames into the unpacker's delegate calls on the
// calling thread, and ends it: at a stop (killed when it has not ended within a grace
// time), by the watchdog when it reads and writes nothing, at its memory limit, or when
// it crashes. Every ending is a result number; none takes the application with it.
#pragma once

#include "VQEngineChildProcess.h"
#include "VQEngineProtocol.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

class VQEngineUnpacker;

/// A helper kept between the passes of one unpacker (a parse, then the extraction, on one
/// thread): the second pass pays no start and finds what the first one learned.
struct VQEngineHelperSession
{
    VQEngineChildProcess child;
    int socket = -1;
    std::optional<VQEngineProtocol::FrameReader> reader;
    /// The thread that started it: the helper dies with that thread.
    std::thread::id thread;
    /// Started by a thread that lives as long as the program: any thread may use it.
    bool anyThread = false;
    /// It said its last word on a pass and waits for the next one (for a while).
    bool idle = false;
    std::chrono::steady_clock::time_point idleSince;
    ~VQEngineHelperSession();
};

class VQEngineHelperRun
{
public:
    /// Exit status of a helper that ran out of memory under its limit.
    static constexpr int kExitOutOfMemory = 3;
    /// Exit status of a helper whose request made no sense.
    static constexpr int kExitBadRequest = 4;
    /// A helper waits this long for the next pass of its unpacker, then ends.
    static constexpr int kIdleMs = 5000;

    struct Limits
    {
        /// A helper that reads and writes nothing this long while no question is open
        /// is killed.
        std::chrono::milliseconds watchdog{30000};
        /// How long a stopped helper has to end by itself.
        std::chrono::milliseconds stopGrace{1000};
        /// Address-space limit of the helper in bytes; 0 sets none.
        quint64 memory = defaultMemoryLimit();
    };
    static Limits limits();
    static void setLimits(const Limits& limits);
    /// A quarter of the machine's memory, between 1 and 4 GiB (none in sanitizer builds,
    /// whose shadow memory needs terabytes of address space).
    static quint64 defaultMemoryLimit();

    /// The helper program: next to the running program. Programs of the build tree use
    /// the build tree's one, or the one that BRENN_ENGINE_PROGRAM names (tests: a helper
    /// with test hooks).
    static QString program();

    /// Starts a helper with its socket pair: with this memory limit, and this environment
    /// (none: this process's). Null on failure, the reason in error.
    static std::shared_ptr<VQEngineHelperSession>
    startHelper(const QString& program, quint64 memory,
                const std::optional<QByteArrayList>& environment, QString* error);

    /// A pass of the unpacker in the session's helper when it still waits, else in a new
    /// one that becomes the session.
    VQEngineHelperRun(VQEngineUnpacker& unpacker, std::shared_ptr<VQEngineHelperSession>& session);
    qint32 run(VQEngineProtocol::Operation operation);

private:
    enum class Ending { None, Done, Stopped, Watchdog, Garbage, Gone };

    bool start(QString* error);
    bool reuse();
    bool askStop();
    void sendStop();
    Ending readFrames(VQEngineProtocol::FrameReader& reader);
    /// Handles one frame; false when it makes no sense.
    bool dispatch(VQEngineProtocol::Frame type, const QByteArray& payload);
    bool send(VQEngineProtocol::Frame type, const QByteArray& payload = {});
    quint64 ioCount() const;
    qint32 result(Ending ending);
    void removeStaging();

    VQEngineUnpacker& m_unpacker;
    VQEngineProtocol::Operation m_operation = VQEngineProtocol::Operation::Parse;
    Limits m_limits;
    std::shared_ptr<VQEngineHelperSession>& m_session;
    bool m_done = false;
    qint32 m_result = 0;
    QString m_staging;
    std::chrono::steady_clock::time_point m_lastActivity;
    bool m_stopping = false;
    bool m_answered = false;
    // A question (password, encoding) was answered for the entry the helper is on: that
    // entry's result is the delegate's news even when a stop went out meanwhile.
    bool m_entryAsked = false;
    std::chrono::steady_clock::time_point m_stopDeadline;
};
