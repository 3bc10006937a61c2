// An entry name as the archive stores it: the raw bytes, the engine's guess of their
// encoding with a confidence, and decoding with any encoding of VQEngineEncodings.
// The engine hands one to its delegate for each name whose encoding is not evident,
// and keeps it in the entry's record under the name key.
#pragma once

#include "VQArchiveKit/VQArchiveKitExport.h"

#include <QByteArray>
#include <QString>

#include <memory>

class VQARCHIVEKIT_EXPORT VQEngineString
{
public:
    VQEngineString() = default;
    /// bytes as stored; guessedEncoding 0 when the engine has no guess; confidence 0..1.
    VQEngineString(QByteArray bytes, quint64 guessedEncoding, double confidence);
    /// A name that is text already (UTF-8, evident).
    static VQEngineString fromString(const QString& text);
    /// The same from bytes known to be valid UTF-8.
    static VQEngineString fromUtf8(const QByteArray& bytes);

    const QByteArray& bytes() const { return m_bytes; }
    /// The engine's guess for the bytes' encoding; 0 when there is none.
    quint64 encoding() const { return m_guess; }
    double confidence() const { return m_confidence; }
    /// Whether the bytes are valid UTF-8 (then nobody needs to be asked).
    bool isUtf8() const;

    /// Whether every byte sequence of the name has a meaning in the encoding.
    bool canDecodeWithEncoding(quint64 encoding) const;
    /// The name in the encoding; bytes without a meaning there become U+FFFD.
    /// Encoding 0 gives string().
    QString stringWithEncoding(quint64 encoding) const;

    /// The encoding the engine decided on for this name (0 while undecided).
    quint64 decidedEncoding() const { return m_decided; }
    void setDecidedEncoding(quint64 encoding) { m_decided = encoding; }
    /// The name as the engine reads it, never with a byte lost (two names must never
    /// become one): in the decided encoding when it reads every byte, else as UTF-8 when
    /// it is valid UTF-8, else in the guessed encoding when that reads every byte, else
    /// as UTF-8 with every other byte escaped as "%XX".
    QString string() const;

private:
    QByteArray m_bytes;
    quint64 m_guess = 0;
    double m_confidence = 0;
    quint64 m_decided = 0;
};

using VQEngineStringPtr = std::shared_ptr<VQEngineString>;
