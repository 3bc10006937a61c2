#include "VQEngineProtocol.h"

#include <QIODevice>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VQEngineProtocol {

namespace {

constexpr QDataStream::Version kVersion = QDataStream::Qt_6_4;

template<typename T>
void writeOptional(QDataStream& out, const std::optional<T>& value)
{
    out << value.has_value() << (value ? *value : T{});
}

template<typename T>
std::optional<T> readOptional(QDataStream& in)
{
    bool has = false;
    T value{};
    in >> has >> value;
    return has ? std::optional<T>(value) : std::nullopt;
}

// A list written as a count and its items. QDataStream's own list reading reserves the
// count it reads, which a hostile peer could set to billions.
constexpr quint32 kMaxListed = 100000;

void writeList(QDataStream& out, const QStringList& list)
{
    out << quint32(list.size());
    for (const QString& item : list)
        out << item;
}

QStringList readList(QDataStream& in)
{
    quint32 count = 0;
    in >> count;
    QStringList list;
    if (count > kMaxListed) {
        in.setStatus(QDataStream::ReadCorruptData);
        return list;
    }
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString item;
        in >> item;
        list.append(item);
    }
    return list;
}

} // namespace

QDataStream& operator<<(QDataStream& out, const RunState& s)
{
    out << s.destination << s.overwrite << s.rename << s.skip << s.metadata << s.permissions
        << s.enclosing << s.copyArchiveTime << s.resetSoloDate << s.subArchives << s.readAhead
        << s.forkStyle << s.hasPassword << s.password << s.passwordEncoding << s.hasGuess
        << s.guessEncoding << s.guessConfidence << s.detectorSample << s.detectorComplete
        << s.parsed << s.parseComplete << s.encryptionUnsupported << s.parsedCount << s.parsedSize
        << s.extractedCount;
    writeList(out, s.consumed);
    return out;
}

QDataStream& operator>>(QDataStream& in, RunState& s)
{
    in >> s.destination >> s.overwrite >> s.rename >> s.skip >> s.metadata >> s.permissions >>
        s.enclosing >> s.copyArchiveTime >> s.resetSoloDate >> s.subArchives >> s.readAhead >>
        s.forkStyle >> s.hasPassword >> s.password >> s.passwordEncoding >> s.hasGuess >>
        s.guessEncoding >> s.guessConfidence >> s.detectorSample >> s.detectorComplete >>
        s.parsed >> s.parseComplete >> s.encryptionUnsupported >> s.parsedCount >> s.parsedSize >>
        s.extractedCount;
    s.consumed = readList(in);
    return in;
}

void writeString(QDataStream& out, const VQEngineString& string)
{
    out << string.bytes() << string.encoding() << string.confidence() << string.decidedEncoding();
}

VQEngineString readString(QDataStream& in)
{
    QByteArray bytes;
    quint64 guess = 0;
    double confidence = 0;
    quint64 decided = 0;
    in >> bytes >> guess >> confidence >> decided;
    VQEngineString string(bytes, guess, confidence);
    string.setDecidedEncoding(decided);
    return string;
}

void writeEntry(QDataStream& out, const VQEngineEntry& e)
{
    out << bool(e.fileName);
    if (e.fileName)
        writeString(out, *e.fileName);
    writeOptional(out, e.size);
    writeOptional(out, e.compressedSize);
    writeOptional(out, e.isDirectory);
    writeOptional(out, e.isResourceFork);
    out << e.index << e.path << e.isUnsafe << e.isEncrypted << e.isSymlink << e.linkTarget
        << e.isHardlink;
}

VQEngineEntry readEntry(QDataStream& in)
{
    VQEngineEntry e;
    bool hasName = false;
    in >> hasName;
    if (hasName)
        e.fileName = std::make_shared<VQEngineString>(readString(in));
    e.size = readOptional<qint64>(in);
    e.compressedSize = readOptional<qint64>(in);
    e.isDirectory = readOptional<bool>(in);
    e.isResourceFork = readOptional<bool>(in);
    in >> e.index >> e.path >> e.isUnsafe >> e.isEncrypted >> e.isSymlink >> e.linkTarget >>
        e.isHardlink;
    return e;
}

void prepare(QDataStream& stream)
{
    stream.setVersion(kVersion);
}

QByteArray payload(const std::function<void(QDataStream&)>& fill)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kVersion);
    fill(out);
    return bytes;
}

void appendFrame(QByteArray& out, Frame type, const QByteArray& payload)
{
    const quint32 length = quint32(payload.size());
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out.append(char(type));
    out.append(payload);
}

bool writeAll(int fd, const QByteArray& bytes, int timeoutMs)
{
    int waited = 0;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent > 0) {
            done += sent;
        } else if (sent < 0 && errno == EAGAIN) {
            if (timeoutMs >= 0 && waited >= timeoutMs)
                return false;
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
            waited += 50;
        } else if (!(sent < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

bool writeFrame(int fd, Frame type, const QByteArray& payload, int timeoutMs)
{
    QByteArray frame;
    frame.reserve(payload.size() + 5);
    appendFrame(frame, type, payload);
    return writeAll(fd, frame, timeoutMs);
}

FrameReader::Status FrameReader::fill()
{
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    char chunk[64 * 1024];
    ssize_t got;
    do {
        got = ::read(m_fd, chunk, sizeof chunk);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        return Closed;
    if (got < 0)
        return errno == EAGAIN ? More : Closed;
    m_buffer.append(chunk, got);
    return More;
}

FrameReader::Status FrameReader::next(Frame* type, QByteArray* payload)
{
    const qsizetype available = m_buffer.size() - m_start;
    if (available < 5)
        return More;
    quint32 length = 0;
    std::memcpy(&length, m_buffer.constData() + m_start, sizeof length);
    if (length > kMaxFrame)
        return Garbage;
    if (available < qsizetype(length) + 5)
        return More;
    *type = Frame(quint8(m_buffer.at(m_start + 4)));
    *payload = m_buffer.mid(m_start + 5, length);
    m_start += qsizetype(length) + 5;
    // Keep the buffer from growing with what was read.
    if (m_start > 1024 * 1024) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    return Ready;
}

FrameReader::Status FrameReader::waitNext(Frame* type, QByteArray* payload)
{
    for (;;) {
        const Status status = next(type, payload);
        if (status != More)
            return status;
        if (fill() == Closed)
            return Closed;
    }
}

} // namespace VQEngineProtocol
