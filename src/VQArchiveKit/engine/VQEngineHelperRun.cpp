#include "VQEngineHelperRun.h"

#include "VQEngineError.h"
#include "VQEngineHelperSpare.h"
#include "VQEngineUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

using namespace std::chrono;
using VQEngineProtocol::Frame;

namespace {

const char kProgramName[] = "brenn-engine";
const char kProgramVariable[] = "BRENN_ENGINE_PROGRAM";
// How often a running pass looks at the stop request and the watchdog.
constexpr milliseconds kTick{25};
constexpr int kWriteTimeoutMs = 1000;
constexpr microseconds kNextFrameSpin{300};
constexpr milliseconds kReuseWithin{VQEngineHelperRun::kIdleMs * 2 / 5};

QMutex g_mutex;
VQEngineHelperRun::Limits g_limits;

// ".VQEngine-" and a UUID in lower-case hex, as a pass names its staging folder.
bool isStagingName(const QString& name)
{
    constexpr QLatin1StringView prefix(".VQEngine-");
    if (name.size() != prefix.size() + 36 || !name.startsWith(prefix))
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || c == QLatin1Char('-');
    });
}

QString runningProgramFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

VQEngineHelperRun::Limits VQEngineHelperRun::limits()
{
    QMutexLocker lock(&g_mutex);
    return g_limits;
}

void VQEngineHelperRun::setLimits(const Limits& limits)
{
    QMutexLocker lock(&g_mutex);
    g_limits = limits;
}

quint64 VQEngineHelperRun::defaultMemoryLimit()
{
#ifdef BRENN_SANITIZE
    return 0;
#else
    const quint64 gib = 1ULL << 30;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    const quint64 memory = pages > 0 && size > 0 ? quint64(pages) * quint64(size) : 4 * gib;
    return std::clamp<quint64>(memory / 4, gib, 4 * gib);
#endif
}

QString VQEngineHelperRun::program()
{
    const QString folder = runningProgramFolder();
    const QString beside = folder + QLatin1Char('/') + QLatin1String(kProgramName);
#ifdef BRENN_ENGINE_BUILD_PROGRAM
    // Programs of the build tree (tests, benchmarks, the application before it is
    // installed) use the helper built there, or the one a test names; an installed
    // program never looks there and ignores the variable.
    const QString root = QStringLiteral(BRENN_ENGINE_BUILD_ROOT);
    if ((folder + QLatin1Char('/')).startsWith(root + QLatin1Char('/'))) {
        const QString named = qEnvironmentVariable(kProgramVariable);
        if (!named.isEmpty())
            return named;
        if (!QFileInfo::exists(beside))
            return QStringLiteral(BRENN_ENGINE_BUILD_PROGRAM);
    }
#endif
    return beside;
}

VQEngineHelperSession::~VQEngineHelperSession()
{
    // An idle helper has said all it had to say: nobody waits for its end.
    child.abandon();
    if (socket >= 0)
        ::close(socket);
}

VQEngineHelperRun::VQEngineHelperRun(VQEngineUnpacker& unpacker,
                                     std::shared_ptr<VQEngineHelperSession>& session)
    : m_unpacker(unpacker)
    , m_limits(limits())
    , m_session(session)
{ }

bool VQEngineHelperRun::reuse()
{
    // Well before the helper gives up waiting; and never a helper of another thread,
    // which could die with that thread in the middle of this pass.
    const auto now = steady_clock::now();
    if (!m_session || !m_session->idle ||
        (!m_session->anyThread && m_session->thread != std::this_thread::get_id()) ||
        now - m_session->idleSince >= kReuseWithin || !m_session->child.isRunning())
        return false;
    m_session->idle = false;
    return true;
}

std::shared_ptr<VQEngineHelperSession>
VQEngineHelperRun::startHelper(const QString& program, quint64 memory,
                               const std::optional<QByteArrayList>& environment, QString* error)
{
    auto session = std::make_shared<VQEngineHelperSession>();
    session->thread = std::this_thread::get_id();
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    VQEngineChildProcess::Options options;
    options.program = program;
    options.descriptors.emplace_back(3, pair[1]);
    // The helper's own messages go where ours go.
    options.descriptors.emplace_back(2, STDERR_FILENO);
    options.addressSpaceLimit = memory;
    options.environmentBytes = environment;
    const bool started = session->child.start(options, error);
    ::close(pair[1]);
    if (!started) {
        ::close(pair[0]);
        *error = QStringLiteral("%1: %2").arg(program, *error);
        return nullptr;
    }
    session->socket = pair[0];
    session->reader.emplace(pair[0]);
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    return session;
}

bool VQEngineHelperRun::start(QString* error)
{
    const QString helper = program();
    m_session = VQEngineHelperSpare::take(helper, m_limits.memory,
                                          VQEngineHelperSpare::currentEnvironment());
    if (!m_session)
        m_session = startHelper(helper, m_limits.memory, std::nullopt, error);
    return m_session != nullptr;
}

bool VQEngineHelperRun::send(Frame type, const QByteArray& payload)
{
    // A helper waits for each answer it asks for, so its socket never fills up with them:
    // one that reads nothing while answers pile up is misbehaving.
    return VQEngineProtocol::writeFrame(m_session->socket, type, payload, kWriteTimeoutMs);
}

void VQEngineHelperRun::sendStop()
{
    m_stopping = true;
    m_stopDeadline = steady_clock::now() + m_limits.stopGrace;
    send(Frame::Stop);
}

bool VQEngineHelperRun::askStop()
{
    VQEngineUnpackerDelegate* delegate = m_unpacker.delegate();
    if (!delegate)
        return false;
    return m_operation == VQEngineProtocol::Operation::Parse
        ? delegate->engineShouldStopParsing(&m_unpacker)
        : delegate->engineShouldStopExtraction(&m_unpacker);
}

quint64 VQEngineHelperRun::ioCount() const
{
    // What the helper has read and written by any means: archive data, files, the socket.
    QFile io(QStringLiteral("/proc/%1/io").arg(m_session->child.pid()));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    quint64 sum = 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:") || line.startsWith("wchar:"))
            sum += line.mid(6).trimmed().toULongLong();
    }
    return sum;
}

qint32 VQEngineHelperRun::run(VQEngineProtocol::Operation operation)
{
    m_operation = operation;
    const QString archive = m_unpacker.archivePath();
    // A delegate whose answer follows from the entry alone lets the helper decide: no
    // round trip per entry.
    VQEngineExtractionRule rule;
    if (operation == VQEngineProtocol::Operation::Extract && m_unpacker.delegate())
        rule = m_unpacker.delegate()->engineExtractionRule(&m_unpacker);
    if (rule.paths.size() > qsizetype(VQEngineProtocol::kMaxListed))
        rule = VQEngineExtractionRule();
    const QByteArray request = VQEngineProtocol::payload([&](VQEngineProtocol::Writer& out) {
        out << quint8(operation) << archive << m_unpacker.runState() << rule;
    });
    // A waiting helper that went away all the same is replaced, once.
    if (!reuse() || !send(Frame::Request, request)) {
        QString error;
        if (!start(&error)) {
            qWarning().noquote() << "The archive engine cannot be started:" << error;
            return VQEngineError::EngineUnavailable;
        }
        send(Frame::Request, request);
    }

    VQEngineChildProcess& child = m_session->child;
    VQEngineProtocol::FrameReader& reader = *m_session->reader;
    Ending ending = Ending::None;
    quint64 io = ioCount();
    steady_clock::time_point ioChecked = steady_clock::now();
    m_lastActivity = steady_clock::now();
    bool open = true;
    while (ending == Ending::None) {
        if (!m_stopping && askStop())
            sendStop();
        const auto now = steady_clock::now();
        if (m_stopping && now >= m_stopDeadline) {
            ending = Ending::Stopped;
            break;
        }
        // The helper's counters are a file to read: once a tick is enough.
        if (now - ioChecked >= kTick) {
            ioChecked = now;
            const quint64 nowIo = ioCount();
            if (nowIo != io) {
                io = nowIo;
                m_lastActivity = now;
            }
        }
        if (now - m_lastActivity >= m_limits.watchdog) {
            ending = Ending::Watchdog;
            break;
        }

        pollfd fds[2] = {{m_session->socket, POLLIN, 0}, {child.endDescriptor(), POLLIN, 0}};
        const nfds_t count = child.endDescriptor() >= 0 ? 2 : 1;
        // Right after an answer the helper's next frame usually follows within
        // microseconds (one small entry written): look for it before sleeping.
        bool arrived = false;
        if (open && m_answered) {
            m_answered = false;
            const qsizetype before = reader.buffered();
            if (reader.spin(kNextFrameSpin) == VQEngineProtocol::FrameReader::Closed)
                open = false;
            arrived = reader.buffered() != before;
        }
        if (arrived) {
            fds[0].revents = POLLIN;
            fds[1].revents = 0;
        } else if (open) {
            ::poll(fds, count, int(kTick.count()));
        } else
            child.waitFor(kTick);
        const bool ended = !child.isRunning();
        if (open && (ended || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))) {
            // A helper that has ended has written all it will: read it to the end.
            do {
                if (reader.fill() == VQEngineProtocol::FrameReader::Closed)
                    open = false;
            } while (ended && open);
            ending = readFrames(reader);
            if (ending != Ending::None)
                break;
        }
        // The helper ended, or closed its end, without its last word.
        if (!open && (ended || !child.waitFor(milliseconds(200))))
            ending = Ending::Gone;
    }
    return result(ending);
}

qint32 VQEngineHelperRun::result(Ending ending)
{
    if (ending == Ending::Done) {
        // It waits for the unpacker's next pass.
        m_session->idle = true;
        m_session->idleSince = steady_clock::now();
        return m_result;
    }
    m_session->child.kill();
    m_session->child.waitFor(seconds(5));
    const VQEngineChildProcess::Ending end = m_session->child.ending();
    m_session.reset();

    removeStaging();
    switch (ending) {
    case Ending::Stopped:
        return VQEngineError::Stopped;
    case Ending::Watchdog:
        qWarning().noquote() << "The archive engine did nothing for" << m_limits.watchdog.count()
                             << "ms and was ended:" << m_unpacker.archivePath();
        return VQEngineError::Unreadable;
    case Ending::Garbage:
        qWarning().noquote() << "The archive engine said something that makes no sense:"
                             << m_unpacker.archivePath();
        return VQEngineError::Unreadable;
    default:
        break;
    }
    if (end.kind == VQEngineChildProcess::Ending::Exited && end.exitCode == kExitOutOfMemory) {
        qWarning().noquote() << "The archive engine reached its memory limit:"
                             << m_unpacker.archivePath();
        return VQEngineError::OutOfMemory;
    }
    qWarning().noquote() << "The archive engine ended unexpectedly"
                         << (end.kind == VQEngineChildProcess::Ending::Signalled
                                 ? QStringLiteral("(signal %1):").arg(end.signal)
                                 : QStringLiteral("(status %1):").arg(end.exitCode))
                         << m_unpacker.archivePath();
    return VQEngineError::Unreadable;
}

void VQEngineHelperRun::removeStaging()
{
    if (!m_staging.isEmpty())
        QDir(m_staging).removeRecursively();
}

VQEngineHelperRun::Ending VQEngineHelperRun::readFrames(VQEngineProtocol::FrameReader& reader)
{
    Frame type;
    QByteArray payload;
    for (;;) {
        switch (reader.next(&type, &payload)) {
        case VQEngineProtocol::FrameReader::Ready:
            m_lastActivity = steady_clock::now();
            if (!dispatch(type, payload))
                return Ending::Garbage;
            if (m_done)
                return Ending::Done;
            break;
        case VQEngineProtocol::FrameReader::Garbage:
            return Ending::Garbage;
        default:
            return Ending::None;
        }
    }
}

bool VQEngineHelperRun::dispatch(Frame type, const QByteArray& payload)
{
    VQEngineProtocol::Reader in(payload);
    VQEngineUnpackerDelegate* delegate = m_unpacker.delegate();
    auto questionAnswered = [this] { m_lastActivity = steady_clock::now(); };
    switch (type) {
    case Frame::Offer:
    case Frame::Listed: {
        const VQEngineEntry entry = VQEngineProtocol::readEntry(in);
        QString target;
        in >> target;
        if (!in.ok())
            return false;
        // Asked before each entry, as a pass in this process would be.
        if (!m_stopping && askStop())
            sendStop();
        const bool yes = !m_stopping && (!delegate || delegate->engine(&m_unpacker, entry, target));
        questionAnswered();
        m_answered = type == Frame::Offer;
        return type == Frame::Listed ||
            send(Frame::Answer,
                 VQEngineProtocol::payload([&](VQEngineProtocol::Writer& out) { out << yes; }));
    }
    case Frame::Progress: {
        const VQEngineEntry entry = VQEngineProtocol::readEntry(in);
        qint64 file = 0, of = 0, total = 0, totalOf = 0;
        in >> file >> of >> total >> totalOf;
        if (!in.ok())
            return false;
        if (delegate && !m_stopping)
            delegate->engine(&m_unpacker, entry, file, of, total, totalOf);
        return true;
    }
    case Frame::Estimate: {
        const VQEngineEntry entry = VQEngineProtocol::readEntry(in);
        double file = 0, total = 0;
        in >> file >> total;
        if (!in.ok())
            return false;
        if (delegate && !m_stopping)
            delegate->engine(&m_unpacker, entry, file, total);
        return true;
    }
    case Frame::Extracted: {
        const VQEngineEntry entry = VQEngineProtocol::readEntry(in);
        QString target;
        qint32 error = 0;
        in >> target >> error;
        if (!in.ok())
            return false;
        // Entries the helper wrote before it heard a stop are not the delegate's news:
        // a pass in this process would have stopped before them. The entry that asked a
        // question is: it had begun, and its ending (a cancelled password ends it as a
        // wrong one) is what the delegate resets its state by.
        const bool asked = std::exchange(m_entryAsked, false);
        if (!m_stopping || asked) {
            if (error == VQEngineError::None)
                ++m_unpacker.m_extractedCount;
            if (delegate)
                delegate->engine(&m_unpacker, entry, target, error);
            // Asked after each entry, as a pass in this process would be before the next
            // one: a stop from this very callback (the user's, a wrong password, no to
            // "continue") is sent before the helper goes on, when it waits for Sync.
            if (!m_stopping && askStop())
                sendStop();
        }
        if (error != VQEngineError::None) {
            // The delegate may have withdrawn the password (a wrong one): the next entry
            // must ask again.
            const QString password = m_unpacker.password();
            const QString encoding = m_unpacker.passwordEncoding();
            return send(Frame::Sync, VQEngineProtocol::payload([&](VQEngineProtocol::Writer& out) {
                            out << password.isNull() << password << encoding;
                        }));
        }
        return true;
    }
    case Frame::NeedsPassword: {
        const QString text = delegate ? delegate->engineNeedsPassword(&m_unpacker) : QString();
        questionAnswered();
        m_entryAsked = true;
        m_unpacker.setPassword(text.isNull() ? QString(QLatin1String("")) : text);
        const QString encoding = m_unpacker.passwordEncoding();
        return send(Frame::PasswordAnswer,
                    VQEngineProtocol::payload([&](VQEngineProtocol::Writer& out) {
                        out << text.isNull() << text << encoding;
                    }));
    }
    case Frame::EncodingQuestion: {
        const VQEngineString name = VQEngineProtocol::readString(in);
        if (!in.ok())
            return false;
        const QString answer = delegate ? delegate->engine(&m_unpacker, name) : QString();
        questionAnswered();
        m_entryAsked = true;
        return send(Frame::EncodingAnswer,
                    VQEngineProtocol::payload(
                        [&](VQEngineProtocol::Writer& out) { out << answer.isNull() << answer; }));
    }
    case Frame::Staging: {
        QString folder;
        in >> folder;
        // Only a hidden folder of the pass's own, right inside the destination, is ever
        // removed on its behalf.
        const QFileInfo info(folder);
        if (!in.ok() || m_unpacker.destination().isEmpty() ||
            QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(m_unpacker.destination()) ||
            !isStagingName(info.fileName()))
            return false;
        m_staging = folder;
        return true;
    }
    case Frame::Done: {
        qint32 result = 0;
        VQEngineProtocol::RunState state;
        in >> result >> state;
        if (!in.ok())
            return false;
        m_unpacker.applyRunState(state);
        // A helper that decides entries itself may finish before a stop reaches it; the
        // pass stopped all the same, as it would have in this process.
        if (m_stopping && result == VQEngineError::None)
            result = VQEngineError::Stopped;
        m_result = result;
        m_done = true;
        return true;
    }
    case Frame::Ready:
        // Read by the one who started it ahead; a run that started its own has no use
        // for it.
        return true;
    default:
        return false;
    }
}
