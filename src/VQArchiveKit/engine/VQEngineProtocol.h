// The frames that the engine and its helper program exchange over their socket pair: a
// 32-bit length, a type byte and a payload of plain values in the machine's byte order
// (both ends are one machine). The helper side is untrusted: every read is bounded and
// checked, and a frame that does not parse ends the run.
#pragma once

#include "VQEngineEntry.h"
#include "VQEngineString.h"
#include "VQEngineUnpackerDelegate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <type_traits>

namespace VQEngineProtocol {

enum class Frame : quint8 {
    // To the helper
    Request = 1,
    Stop = 2,
    Answer = 3, // bool: should the offered entry be extracted
    PasswordAnswer = 4, // null flag, text, encoding
    EncodingAnswer = 5, // encoding name
    Sync =
        6, // after a failed entry: the password as the delegate left it (null flag, text, encoding)
    // From the helper
    Offer = 20, // entry, target: a question, answered by Answer
    Listed = 21, // entry, target: a listing pass's entry, no answer
    Progress = 22,
    Estimate = 23,
    Extracted = 24, // entry, target, error; answered by Sync when the error is not 0
    NeedsPassword = 25, // answered by PasswordAnswer
    EncodingQuestion = 26, // a name; answered by EncodingAnswer
    Staging = 27, // a folder the pass writes into that the engine removes on a kill
    Done = 28, // result and state
    Ready = 29, // the helper has loaded and waits for its first request
};

enum class Operation : quint8 { Parse = 1, Extract = 2 };

/// A frame's payload is at most this long; a longer one is garbage.
constexpr quint32 kMaxFrame = 64U << 20;
/// A list in a frame has at most this many items; a longer one is garbage.
constexpr quint32 kMaxListed = 100000;

/// What a pass needs to know of its unpacker, and what it hands back: the same fields
/// both ways (the switches only count on the way in).
struct RunState
{
    // Switches
    QString destination;
    bool overwrite = true, rename = false, skip = false, metadata = true, permissions = false;
    bool enclosing = false, copyArchiveTime = false, resetSoloDate = false;
    bool subArchives = false, readAhead = false;
    qint32 forkStyle = 0;
    // The archive shared by unpackers on it
    bool hasPassword = false;
    QString password;
    QString passwordEncoding;
    bool hasGuess = false;
    quint64 guessEncoding = 0;
    double guessConfidence = 0;
    QByteArray detectorSample;
    bool detectorComplete = false;
    // Outcome of passes
    bool parsed = false, parseComplete = false, encryptionUnsupported = false;
    qint32 parsedCount = 0;
    qint64 parsedSize = 0;
    qint32 extractedCount = 0;
    QStringList consumed;
};

/// A payload being written. A value is a copy into room made ahead, not a call into the
/// byte array: a listing writes some twenty values for each of its entries.
class Writer
{
public:
    Writer() = default;
    /// Goes on writing after what bytes hold (a batch of frames).
    explicit Writer(QByteArray&& bytes);
    template<typename T>
    requires std::is_arithmetic_v<T> Writer& operator<<(T value)
    {
        put(&value, sizeof value);
        return *this;
    }
    Writer& operator<<(const QByteArray& value);
    Writer& operator<<(const QString& value);

    qsizetype size() const { return m_size; }
    /// Overwrites bytes written before (a length known only afterwards).
    void patch(qsizetype at, const void* data, qsizetype size)
    {
        std::memcpy(m_data + at, data, size_t(size));
    }
    /// What was written; the writer is empty afterwards.
    QByteArray take();

private:
    void put(const void* data, qsizetype size)
    {
        if (m_room - m_size < size)
            grow(size);
        std::memcpy(m_data + m_size, data, size_t(size));
        m_size += size;
    }
    void grow(qsizetype size);

    // Sized to all its room; only the first m_size bytes are written.
    QByteArray m_bytes;
    char* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_room = 0;
};

/// A payload being read: a read past its end, or a length beyond it, fails the reader
/// (and every read after it gives zeros).
class Reader
{
public:
    /// Holds the payload (shared, not copied), so that a temporary one may be passed.
    explicit Reader(const QByteArray& payload)
        : m_payload(payload)
        , m_at(m_payload.constData())
        , m_end(m_payload.constData() + m_payload.size())
    { }
    template<typename T>
    requires std::is_arithmetic_v<T> Reader& operator>>(T& value)
    {
        value = T{};
        if (take(sizeof value))
            std::memcpy(&value, m_at - sizeof value, sizeof value);
        return *this;
    }
    Reader& operator>>(bool& value);
    Reader& operator>>(QByteArray& value);
    Reader& operator>>(QString& value);
    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

private:
    bool take(size_t size);
    QByteArray m_payload;
    const char* m_at;
    const char* m_end;
    bool m_ok = true;
};

Writer& operator<<(Writer& out, const RunState& state);
Reader& operator>>(Reader& in, RunState& state);
Writer& operator<<(Writer& out, const VQEngineExtractionRule& rule);
/// An unknown kind fails the reader.
Reader& operator>>(Reader& in, VQEngineExtractionRule& rule);
void writeString(Writer& out, const VQEngineString& string);
VQEngineString readString(Reader& in);
void writeEntry(Writer& out, const VQEngineEntry& entry);
VQEngineEntry readEntry(Reader& in);

QByteArray payload(const std::function<void(Writer&)>& fill);

/// Appends a whole frame to bytes that go out later in one write.
void appendFrame(QByteArray& out, Frame type, const QByteArray& payload);
/// Appends a whole frame whose payload fill writes in place: no payload of its own to
/// allocate and copy, which counts for a listing of many entries.
void appendFrame(QByteArray& out, Frame type, const std::function<void(Writer&)>& fill);
/// Writes bytes, waiting while the socket is full (at most timeoutMs in all, or for ever
/// with -1); false when the peer is gone or reads nothing for that long.
bool writeAll(int fd, const QByteArray& bytes, int timeoutMs = -1);
/// Writes a whole frame, waiting while the socket is full (at most timeoutMs in all, or
/// for ever with -1); false when the peer is gone or reads nothing for that long.
bool writeFrame(int fd, Frame type, const QByteArray& payload = {}, int timeoutMs = -1);

/// Frames from a socket, read in pieces as data arrives.
class FrameReader
{
public:
    enum Status { Ready, More, Closed, Garbage };
    explicit FrameReader(int fd)
        : m_fd(fd)
    { }
    /// Reads what the socket has (one read, blocking when the socket blocks): Closed
    /// at the end of the stream, More otherwise.
    Status fill();
    /// The next whole frame when there is one (Ready), More while it is incomplete,
    /// Garbage for a length out of bounds.
    Status next(Frame* type, QByteArray* payload);
    /// Blocks until a whole frame is there: Ready, Closed or Garbage. It first looks at
    /// the socket without sleeping for up to spin: an answer expected within microseconds
    /// then costs no sleep and no wake-up of either process.
    Status waitNext(Frame* type, QByteArray* payload,
                    std::chrono::microseconds spin = std::chrono::microseconds(0));
    /// Looks at the socket without sleeping for up to spin: More when data came (or none
    /// did), Closed at the end of the stream.
    Status spin(std::chrono::microseconds spin);
    qsizetype buffered() const { return m_buffer.size() - m_start; }

private:
    int m_fd;
    QByteArray m_buffer;
    qsizetype m_start = 0;
};

} // namespace VQEngineProtocol
