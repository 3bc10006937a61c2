/*
 * Turns the values that the engine and its helper exchange into bytes and back, and moves them
 * over a socket in frames. A payload names none of its fields, so each writing function and its
 * reading partner must handle the same fields in the same order and widths. appendFrame puts
 * length and type before a payload and writeAll sends it; FrameReader gathers bytes with fill and
 * cuts whole frames out of them with next. A failed Reader stays failed, so a run of reads can be
 * checked once.
 */
#include "VQEngineProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VQEngineProtocol {

namespace {

template<typename T>
void writeOptional(Writer& out, const std::optional<T>& value)
{
    // A missing value still sends T{} after the false flag, so an optional takes the same room
    // either way: 9 bytes for a qint64.
    out << value.has_value() << (value ? *value : T{});
}

template<typename T>
std::optional<T> readOptional(Reader& in)
{
    bool has = false;
    T value{};
    in >> has >> value;
    return has ? std::optional<T>(value) : std::nullopt;
}

// A list is written as a count and its items; a count beyond reason fails the reader.
void writeList(Writer& out, const QStringList& list)
{
    out << quint32(list.size());
    for (const QString& item : list)
        out << item;
}

QStringList readList(Reader& in)
{
    quint32 count = 0;
    in >> count;
    QStringList list;
    if (count > kMaxListed) {
        in.fail();
        return list;
    }
    // Stopping at the first failure keeps a short payload with a large count from filling the list
    // with empty items.
    for (quint32 i = 0; i < count && in.ok(); ++i) {
        QString item;
        in >> item;
        list.append(item);
    }
    return list;
}

} // namespace

Writer& operator<<(Writer& out, const RunState& s)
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

Reader& operator>>(Reader& in, RunState& s)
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

Writer& operator<<(Writer& out, const VQEngineExtractionRule& rule)
{
    out << quint8(rule.kind);
    writeList(out, rule.paths);
    return out;
}

Reader& operator>>(Reader& in, VQEngineExtractionRule& rule)
{
    quint8 kind = 0;
    in >> kind;
    // Kinds above ChosenPaths are refused. The function still goes on: on a failed reader,
    // readList sees a count of 0 and returns no paths.
    if (kind > VQEngineExtractionRule::ChosenPaths)
        in.fail();
    rule = VQEngineExtractionRule();
    rule.kind = VQEngineExtractionRule::Kind(kind);
    rule.paths = readList(in);
    return in;
}

void writeString(Writer& out, const VQEngineString& string)
{
    // The arithmetic operator writes as many bytes as its argument's type has, so these return
    // types must match the widths of the locals in readString.
    out << string.bytes() << string.encoding() << string.confidence() << string.decidedEncoding();
}

VQEngineString readString(Reader& in)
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

void writeEntry(Writer& out, const VQEngineEntry& e)
{
    // Unlike the optionals below, a missing name sends only its false flag, and readEntry reads a
    // string only after a true one.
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

VQEngineEntry readEntry(Reader& in)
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

QByteArray payload(const std::function<void(Writer&)>& fill)
{
    Writer out;
    fill(out);
    return out.take();
}

Writer::Writer(QByteArray&& bytes)
    : m_bytes(std::move(bytes))
    , m_size(m_bytes.size())
{
    // The written size is noted first; stretching the array over its spare capacity then lets put
    // fill that room without reallocating.
    m_bytes.resize(m_bytes.capacity());
    m_data = m_bytes.data();
    m_room = m_bytes.size();
}

void Writer::grow(qsizetype size)
{
    // Doubling keeps reallocations rare, and a large value gets just what it needs. With 250 of
    // 256 bytes used, 10 more give 512 bytes and 1000 more give 1250.
    m_bytes.resize(std::max({m_room * 2, m_size + size, qsizetype(256)}));
    m_data = m_bytes.data();
    m_room = m_bytes.size();
}

QByteArray Writer::take()
{
    m_bytes.resize(m_size);
    m_data = nullptr;
    m_size = m_room = 0;
    return std::move(m_bytes);
}

Writer& Writer::operator<<(const QByteArray& value)
{
    *this << quint32(value.size());
    put(value.constData(), value.size());
    return *this;
}

Writer& Writer::operator<<(const QString& value)
{
    // A null text stays null: the delegate's answers tell "no answer" from "".
    *this << value.isNull() << quint32(value.size());
    put(value.constData(), value.size() * qsizetype(sizeof(QChar)));
    return *this;
}

bool Reader::take(size_t size)
{
    // Compares with what is left before advancing, so a huge size cannot carry m_at past m_end. On
    // success the taken bytes lie just before m_at, where the callers copy them from.
    if (!m_ok || size_t(m_end - m_at) < size) {
        m_ok = false;
        return false;
    }
    m_at += size;
    return true;
}

Reader& Reader::operator>>(bool& value)
{
    // Read as a byte first, since copying anything but 0 or 1 into a bool is undefined.
    quint8 byte = 0;
    *this >> byte;
    value = byte != 0;
    return *this;
}

Reader& Reader::operator>>(QByteArray& value)
{
    quint32 size = 0;
    *this >> size;
    value.clear();
    if (take(size))
        value = QByteArray(m_at - size, qsizetype(size));
    return *this;
}

Reader& Reader::operator>>(QString& value)
{
    bool null = false;
    quint32 size = 0;
    *this >> null >> size;
    value = QString();
    // The size counts UTF-16 units and is bounded before it is doubled. Bytes are taken even when
    // the null flag is set, to stay in step with the payload.
    if (size > kMaxFrame / 2 || !take(size_t(size) * 2))
        m_ok = false;
    else if (!null && size == 0)
        value = QString(QLatin1String("")); // empty, not null
    else if (!null) {
        // The bytes need not be aligned for UTF-16 units: copied, not pointed at.
        value = QString(qsizetype(size), Qt::Uninitialized);
        std::memcpy(value.data(), m_at - size_t(size) * 2, size_t(size) * 2);
    }
    return *this;
}

void appendFrame(QByteArray& out, Frame type, const QByteArray& payload)
{
    const quint32 length = quint32(payload.size());
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out.append(char(type));
    out.append(payload);
}

void appendFrame(QByteArray& out, Frame type, const std::function<void(Writer&)>& fill)
{
    // The batch moves into the writer and back at the end, so fill must write through its argument
    // and leave out alone.
    Writer writer(std::move(out));
    const qsizetype start = writer.size();
    writer << quint32(0) << quint8(type);
    fill(writer);
    // With a start of 100 and a size of 125 afterwards, the payload is 20 bytes; this replaces the
    // zero written as a placeholder.
    const quint32 length = quint32(writer.size() - start - 5);
    writer.patch(start, &length, sizeof length);
    out = writer.take();
}

bool writeAll(int fd, const QByteArray& bytes, int timeoutMs)
{
    int waited = 0;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE. A send may
        // take only part of the bytes.
        const ssize_t sent =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent > 0) {
            done += sent;
        } else if (sent < 0 && errno == EAGAIN) {
            // Each round on a full socket counts as 50 ms, even when poll returns sooner, and
            // progress does not reset the count. With a timeoutMs of 100, the third such round
            // gives up.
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
        m_buffer.resize(0); // keeps its room
        m_start = 0;
    }
    // Read straight into the buffer's end: no copy of every byte through the stack.
    constexpr qsizetype kChunk = 64 * 1024;
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kChunk);
    ssize_t got;
    do {
        got = ::read(m_fd, m_buffer.data() + had, size_t(kChunk));
    } while (got < 0 && errno == EINTR);
    // Trims the chunk to what arrived: with 100 bytes held, a read of 20 leaves 120 and a failed
    // one leaves 100.
    m_buffer.resize(had + qMax<ssize_t>(got, 0));
    if (got == 0)
        return Closed;
    if (got < 0)
        return errno == EAGAIN ? More : Closed;
    return More;
}

FrameReader::Status FrameReader::next(Frame* type, QByteArray* payload)
{
    const qsizetype available = m_buffer.size() - m_start;
    if (available < 5)
        return More;
    quint32 length = 0;
    std::memcpy(&length, m_buffer.constData() + m_start, sizeof length);
    // Tested before waiting for the payload; otherwise a bad length would keep the buffer growing.
    // m_start stays put, so asking again gives Garbage again.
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

FrameReader::Status FrameReader::spin(std::chrono::microseconds spin)
{
    // poll() looks at the queue without the socket's lock, which the peer's send needs.
    const auto end = std::chrono::steady_clock::now() + spin;
    do {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0)
            return fill();
    } while (std::chrono::steady_clock::now() < end);
    return More;
}

FrameReader::Status FrameReader::waitNext(Frame* type, QByteArray* payload,
                                          std::chrono::microseconds spinFor)
{
    bool spun = spinFor.count() <= 0;
    for (;;) {
        // One read can bring several frames, so the buffer is searched before anything waits on
        // the socket.
        const Status status = next(type, payload);
        if (status != More)
            return status;
        if (!spun) {
            spun = true;
            if (spin(spinFor) == Closed)
                return Closed;
            // The spin may have completed the frame, so next looks again before fill can block.
            continue;
        }
        // The sleep happens in this read, so it relies on a blocking descriptor.
        if (fill() == Closed)
            return Closed;
    }
}

} // namespace VQEngineProtocol
