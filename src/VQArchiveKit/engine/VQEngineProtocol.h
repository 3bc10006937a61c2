// The frames that the engine and its helper program exchange over their socket pair: a
// 32-bit length, a type byte and a QDataStream payload. The helper side is untrusted:
// every read is bounded and checked, and a frame that does not parse ends the run.
#pragma once

#include "VQEngineEntry.h"
#include "VQEngineString.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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
};

enum class Operation : quint8 { Parse = 1, Extract = 2 };

/// A frame's payload is at most this long; a longer one is garbage.
constexpr quint32 kMaxFrame = 64U << 20;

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

QDataStream& operator<<(QDataStream& out, const RunState& state);
QDataStream& operator>>(QDataStream& in, RunState& state);
void writeString(QDataStream& out, const VQEngineString& string);
VQEngineString readString(QDataStream& in);
void writeEntry(QDataStream& out, const VQEngineEntry& entry);
VQEngineEntry readEntry(QDataStream& in);

/// Sets the version both sides use on a stream over a payload.
void prepare(QDataStream& stream);
QByteArray payload(const std::function<void(QDataStream&)>& fill);

/// Appends a whole frame to bytes that go out later in one write.
void appendFrame(QByteArray& out, Frame type, const QByteArray& payload);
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
    /// Blocks until a whole frame is there: Ready, Closed or Garbage.
    Status waitNext(Frame* type, QByteArray* payload);

private:
    int m_fd;
    QByteArray m_buffer;
    qsizetype m_start = 0;
};

} // namespace VQEngineProtocol
