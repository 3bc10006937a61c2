/*
 * Runs unpacking passes for an application at the other end of a socket. serve() takes request
 * frames one by one, runPass() copies a request's state onto the unpacker and runs it on this
 * thread, and the unpacker calls back into the delegate methods here, which turn its calls into
 * frames. Calls that need a decision send their frame at once and block in awaitAnswer(); plain
 * notices may gather in m_out first. A stop frame only sets m_stop, which the delegate methods
 * hand to the unpacker at its next question.
 */
#include "VQEngineHelperServer.h"

#include "VQArchiveKit/engine/VQEngineError.h"
#include "VQArchiveKit/engine/VQEngineHelperRun.h"
#include "VQArchiveKit/engine/VQEngineUnpacker.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <poll.h>
#include <unistd.h>

using VQEngineProtocol::Frame;

namespace {

// The parent is gone or speaks nonsense: nothing more to do for anybody.
[[noreturn]] void lost(const char* why)
{
    // _exit() skips destructors and exit handlers, and whatever still waits in m_out is dropped.
    std::fprintf(stderr, "brenn-engine: %s\n", why);
    ::_exit(1);
}

#ifdef BRENN_ENGINE_TEST_HOOKS
[[noreturn]] void spinForever()
{
    // volatile makes each turn a visible effect; without it the compiler may assume that the loop
    // ends and remove it.
    volatile quint64 turns = 0;
    for (;;)
        turns = turns + 1;
}
#endif

constexpr qsizetype kBatchBytes = 64 * 1024;
// No timer stands behind this limit: it is looked at when a frame is sent, so a waiting notice
// leaves with a later send or flush.
constexpr std::chrono::milliseconds kBatchTime{20};
constexpr std::chrono::milliseconds kStopLook{5};
// The application answers most questions at once (its delegate decides from the entry).
constexpr std::chrono::microseconds kAnswerSpin{150};
// A next pass usually follows within milliseconds (an extraction after its parse); a
// helper that waits longer gives its free memory back.
constexpr int kTrimAfterMs = 50;

} // namespace

// Reader and writer share the one descriptor, which this class does not open and, outside the test
// hook, does not close.
VQEngineHelperServer::VQEngineHelperServer(int socket)
    : m_socket(socket)
    , m_reader(socket)
{ }

void VQEngineHelperServer::send(Frame type, const QByteArray& payload, bool notice)
{
    // Frames join the buffer in the order they were sent, so a question that is flushed at once
    // takes the earlier notices out ahead of it.
    VQEngineProtocol::appendFrame(m_out, type, payload);
    flushIfDue(notice);
}

void VQEngineHelperServer::send(Frame type,
                                const std::function<void(VQEngineProtocol::Writer&)>& fill,
                                bool notice)
{
    VQEngineProtocol::appendFrame(m_out, type, fill);
    flushIfDue(notice);
}

void VQEngineHelperServer::flushIfDue(bool notice)
{
    // Progress must keep moving on the application's side while a long entry is written.
    const auto now = std::chrono::steady_clock::now();
    // For example, a 300-byte notice 5 ms after the last flush waits, while one 20 ms after it
    // goes out with all that has gathered. A frame that is no notice goes at once, since the
    // application could not answer a question still held here.
    if (!notice || m_out.size() >= kBatchBytes || now - m_flushed >= kBatchTime)
        flush();
}

void VQEngineHelperServer::flush()
{
    if (m_out.isEmpty())
        return;
    // main() ignores SIGPIPE, so writing to a closed socket fails here instead of killing the
    // process by signal.
    if (!VQEngineProtocol::writeAll(m_socket, m_out))
        lost("the application is gone");
    // Keeps its room for the next batch.
    m_out.resize(0);
    // Taken after the write, so time spent blocked on a slow reader does not count towards the
    // next batch.
    m_flushed = std::chrono::steady_clock::now();
}

// The question must have been sent as no notice before this call, or both sides would wait for
// each other.
QByteArray VQEngineHelperServer::awaitAnswer(Frame wanted)
{
    for (;;) {
        Frame type;
        QByteArray payload;
        if (m_reader.waitNext(&type, &payload, kAnswerSpin) != VQEngineProtocol::FrameReader::Ready)
            lost("the application is gone");
        // A stop does not take the place of the answer. The loop goes on until the answer has been
        // read too, so that it cannot turn up later as an unexpected frame.
        if (type == Frame::Stop)
            m_stop = true;
        else if (type == wanted)
            return payload;
        else
            lost("an answer came that was not asked for");
    }
}

// Call this only while no answer is awaited: any frame but a stop ends the process here.
void VQEngineHelperServer::readStops()
{
    // Asked before every entry: a look at the socket every few milliseconds is enough,
    // and costs a listing of many small entries nothing.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_stopsRead < kStopLook)
        return;
    m_stopsRead = now;
    pollfd p{m_socket, POLLIN, 0};
    // A timeout of 0 makes this a look without waiting. poll() also reports a hangup as an event,
    // so a closed socket reaches fill() and is noticed.
    while (::poll(&p, 1, 0) > 0) {
        if (m_reader.fill() == VQEngineProtocol::FrameReader::Closed)
            lost("the application is gone");
        Frame type;
        QByteArray payload;
        VQEngineProtocol::FrameReader::Status status;
        // One fill() may bring several frames; take them until next() has no further one ready.
        while ((status = m_reader.next(&type, &payload)) == VQEngineProtocol::FrameReader::Ready) {
            if (type != Frame::Stop)
                lost("a frame came that was not asked for");
            m_stop = true;
        }
        if (status == VQEngineProtocol::FrameReader::Garbage)
            lost("the application's frames make no sense");
    }
}

// Returns 0 when the application closes the socket between passes or sends nothing for the idle
// time, and kExitBadRequest when a request cannot be read.
int VQEngineHelperServer::serve()
{
    // One pass per request; between them the unpacker keeps what it learned (the
    // directory, the names' encoding) for the next pass on its archive.
    std::shared_ptr<VQEngineUnpacker> unpacker;
    // A helper started ahead is offered to runs from now on.
    send(Frame::Ready);
    // The first request is awaited without the idle limit, and a socket closed before it counts as
    // a bad request rather than a normal end.
    for (bool first = true;; first = false) {
        if (!first) {
            pollfd p{m_socket, POLLIN, 0};
            int ready = ::poll(&p, 1, kTrimAfterMs);
            if (ready == 0) {
                ::malloc_trim(0);
                // The first 50 ms of the idle time are already spent, so only the rest is waited
                // for and the total stays kIdleMs.
                ready = ::poll(&p, 1, VQEngineHelperRun::kIdleMs - kTrimAfterMs);
            }
            // Zero means the idle time ran out, a negative value that poll() failed.
            if (ready <= 0)
                return 0;
        }
        Frame type;
        QByteArray payload;
        const auto status = m_reader.waitNext(&type, &payload);
        if (!first && status == VQEngineProtocol::FrameReader::Closed)
            return 0;
        if (status != VQEngineProtocol::FrameReader::Ready || type != Frame::Request)
            return VQEngineHelperRun::kExitBadRequest;
        // The fields must be read in the order the application writes them. The rule goes into a
        // member because the delegate call for each entry needs it during the pass.
        VQEngineProtocol::Reader in(payload);
        quint8 operation = 0;
        QString path;
        VQEngineProtocol::RunState state;
        in >> operation >> path >> state >> m_rule;
        if (!in.ok())
            return VQEngineHelperRun::kExitBadRequest;
        // Only a request for the same path finds the earlier unpacker; another path replaces it
        // and gives up what it had learned.
        if (!unpacker || unpacker->archivePath() != path) {
            qint32 refused = VQEngineError::None;
            unpacker = VQEngineUnpacker::unpackerForPath(path, &refused);
            if (!unpacker) {
                // The state goes back as it came because no pass ran. The helper stays up for a
                // further request.
                send(Frame::Done, VQEngineProtocol::payload([&](VQEngineProtocol::Writer& out) {
                         out << refused << state;
                     }));
                continue;
            }
        }
        const qint32 result = runPass(*unpacker, operation, state);
        // runPass() has replaced state by now, so the frame carries the state after the pass. It
        // also flushes the last notices ahead of itself.
        send(Frame::Done, VQEngineProtocol::payload([&](VQEngineProtocol::Writer& out) {
                 out << result << state;
             }));
    }
}

// The unpacker may come from an earlier pass, so each setting is written again, also those that
// are off.
qint32 VQEngineHelperServer::runPass(VQEngineUnpacker& u, quint8 operation,
                                     VQEngineProtocol::RunState& state)
{
    u.setDestination(state.destination);
    u.setAlwaysOverwritesFiles(state.overwrite);
    u.setAlwaysRenamesFiles(state.rename);
    u.setAlwaysSkipsFiles(state.skip);
    u.setPropagatesRelevantMetadata(state.metadata);
    u.setPreservesPermissions(state.permissions);
    u.setRemovesEnclosingFolderForSoloItems(state.enclosing);
    u.setCopiesArchiveModificationTimeToEnclosingFolder(state.copyArchiveTime);
    u.setResetsDateForSoloItem(state.resetSoloDate);
    u.setExtractsSubArchives(state.subArchives);
    u.setReadsAhead(state.readAhead);
    u.setResourceForkStyle(state.forkStyle);
    u.applyRunState(state);
    u.setDelegate(this);
    // A stop belongs to one pass; left set, it would end the next one at its first question.
    m_stop = false;
    // A pass without a destination writes nothing: it lists. Its entries stream to the
    // application without waiting for answers.
    m_listing = state.destination.isEmpty();
    // Sent at once, not as a notice. The captured this stays valid because the unpacker lives
    // inside serve() and goes before the server does.
    u.m_stagingObserver = [this](const QString& folder) {
        send(Frame::Staging,
             VQEngineProtocol::payload([&](VQEngineProtocol::Writer& out) { out << folder; }));
    };
    // Any operation number other than Parse extracts.
    const qint32 result = operation == quint8(VQEngineProtocol::Operation::Parse)
        ? u.parseInProcess()
        : u.extractInProcess();
    state = u.runState();
    return result;
}

bool VQEngineHelperServer::engineShouldStopExtraction(VQEngineUnpacker*)
{
    // This may return without a look at the socket, but a stop once seen stays in m_stop until the
    // next pass.
    readStops();
    return m_stop;
}

bool VQEngineHelperServer::engineShouldStopParsing(VQEngineUnpacker*)
{
    readStops();
    return m_stop;
}

// Decides whether an entry is extracted, in one of three ways: a listing reports it and declines,
// a rule other than Ask decides here without a round trip, and otherwise the application is asked.
bool VQEngineHelperServer::engine(VQEngineUnpacker*, const VQEngineEntry& shouldExtractEntry,
                                  const QString& to)
{
    testHook(shouldExtractEntry);
    if (!m_listing && m_rule.kind != VQEngineExtractionRule::Ask)
        return !m_stop && m_rule.allows(shouldExtractEntry);
    const auto entry = [&](VQEngineProtocol::Writer& out) {
        VQEngineProtocol::writeEntry(out, shouldExtractEntry);
        out << to;
    };
    if (m_listing) {
        send(Frame::Listed, entry, true);
        return false;
    }
    send(Frame::Offer, entry, false);
    VQEngineProtocol::Reader in(awaitAnswer(Frame::Answer));
    bool yes = false;
    in >> yes;
    // A stop that came ahead of the answer overrides a yes.
    return yes && !m_stop;
}

void VQEngineHelperServer::engine(VQEngineUnpacker*, const VQEngineEntry& progressForEntry,
                                  qint64 fileProgress, qint64 of, qint64 totalProgress,
                                  qint64 totalOf)
{
    // The payload is written straight into m_out, which spares a temporary array for a frame sent
    // this often.
    send(
        Frame::Progress,
        [&](VQEngineProtocol::Writer& out) {
            VQEngineProtocol::writeEntry(out, progressForEntry);
            out << fileProgress << of << totalProgress << totalOf;
        },
        true);
}

void VQEngineHelperServer::engine(VQEngineUnpacker*, const VQEngineEntry& estimatedProgressForEntry,
                                  double fileProgress, double totalProgress)
{
    send(
        Frame::Estimate,
        [&](VQEngineProtocol::Writer& out) {
            VQEngineProtocol::writeEntry(out, estimatedProgressForEntry);
            out << fileProgress << totalProgress;
        },
        true);
}

void VQEngineHelperServer::engine(VQEngineUnpacker* engine, const VQEngineEntry& didExtractEntry,
                                  const QString& to, qint32 error)
{
    // A success is a notice and may wait. A failure goes out at once, because the application must
    // reply to it below before the engine goes on.
    send(
        Frame::Extracted,
        [&](VQEngineProtocol::Writer& out) {
            VQEngineProtocol::writeEntry(out, didExtractEntry);
            out << to << error;
        },
        error == VQEngineError::None);
    if (error == VQEngineError::None)
        return;
    // The application's delegate may have withdrawn the password of a failed entry.
    VQEngineProtocol::Reader in(awaitAnswer(Frame::Sync));
    // The flag travels beside the text so that a null password stays distinct from an empty one.
    bool null = true;
    QString password;
    QString encoding;
    in >> null >> password >> encoding;
    engine->setPassword(null ? QString() : password);
    engine->setPasswordEncoding(encoding);
}

QString VQEngineHelperServer::engineNeedsPassword(VQEngineUnpacker* engine)
{
    send(Frame::NeedsPassword);
    VQEngineProtocol::Reader in(awaitAnswer(Frame::PasswordAnswer));
    bool null = true;
    QString text;
    QString encoding;
    in >> null >> text >> encoding;
    // Set before returning, so the engine already has the encoding when it receives the password.
    engine->setPasswordEncoding(encoding);
    return null ? QString() : text;
}

QString VQEngineHelperServer::engine(VQEngineUnpacker*,
                                     const VQEngineString& encodingNameForEntryName)
{
    send(Frame::EncodingQuestion, VQEngineProtocol::payload([&](VQEngineProtocol::Writer& out) {
             VQEngineProtocol::writeString(out, encodingNameForEntryName);
         }));
    VQEngineProtocol::Reader in(awaitAnswer(Frame::EncodingAnswer));
    bool null = true;
    QString name;
    in >> null >> name;
    // A null name is kept apart from an empty one, as with passwords.
    return null ? QString() : name;
}

void VQEngineHelperServer::testHook([[maybe_unused]] const VQEngineEntry& entry)
{
#ifdef BRENN_ENGINE_TEST_HOOKS
    // "what:index": misbehave as a hostile archive makes libarchive misbehave, at the
    // entry of that index. Only the test build of the helper has this.
    static const QByteArray hook = qgetenv("BRENN_ENGINE_TEST_HOOK");
    // With "crash:3" the colon is at 5 and the hook acts at the entry with index 3. Text that is
    // no number reads as 0 and so means the first index.
    const qsizetype colon = hook.indexOf(':');
    if (colon < 0 || hook.mid(colon + 1).toInt() != entry.index)
        return;
    const QByteArray what = hook.left(colon);
    if (what == "spin") {
        spinForever();
    } else if (what == "grow") {
        for (int i = 0; i < 1024; ++i) {
            char* block = new char[64 << 20];
            // Writing to the block makes the system really provide its pages; allocation alone
            // might not. All 1024 blocks of 64 MiB would come to 64 GiB.
            std::memset(block, int(i), 64 << 20);
        }
        spinForever();
    } else if (what == "crash") {
        ::raise(SIGSEGV);
    } else if (what == "garbage") {
        const char junk[] = "\x10\x00\x00\x00\x63nonsense-frame!!";
        // Written directly to the socket, past m_out and its framing. The size leaves out the
        // string's closing zero.
        [[maybe_unused]] ssize_t n = ::write(m_socket, junk, sizeof junk - 1);
        spinForever();
    } else if (what == "close") {
        ::close(m_socket);
        // Keeps the process alive, so the application meets a closed socket while the helper still
        // runs.
        spinForever();
    }
#endif
}
