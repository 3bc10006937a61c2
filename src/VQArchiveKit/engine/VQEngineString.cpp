/*
 * Keeps a name's stored bytes untouched and turns them into text anew on each request. The strict
 * path, string(), takes the first encoding that reads every byte and otherwise escapes, while
 * stringWithEncoding() accepts replacement characters for a non-zero encoding. Setting another
 * decided encoding therefore changes later results without altering the bytes.
 */
#include "VQEngineString.h"

#include "VQEngineEncodings.h"

VQEngineString::VQEngineString(QByteArray bytes, quint64 guessedEncoding, double confidence)
    : m_bytes(std::move(bytes))
    , m_guess(guessedEncoding)
    , m_confidence(qBound(0.0, confidence, 1.0))
{ }

VQEngineString VQEngineString::fromString(const QString& text)
{
    return fromUtf8(text.toUtf8());
}

VQEngineString VQEngineString::fromUtf8(const QByteArray& bytes)
{
    // The bytes are not checked here; string() validates them again and escapes invalid ones.
    VQEngineString string(bytes, VQEngineEncodings::UTF8, 1.0);
    string.m_decided = VQEngineEncodings::UTF8;
    return string;
}

bool VQEngineString::isUtf8() const
{
    return VQEngineEncodings::isValidUtf8(m_bytes);
}

bool VQEngineString::canDecodeWithEncoding(quint64 encoding) const
{
    if (encoding == VQEngineEncodings::UTF8)
        return isUtf8();
    const QString name = VQEngineEncodings::nameForEncoding(encoding);
    return !name.isNull() && VQEngineEncodings::decode(m_bytes, name, true).has_value();
}

QString VQEngineString::stringWithEncoding(quint64 encoding) const
{
    if (encoding == 0)
        return string();
    const QString name = VQEngineEncodings::nameForEncoding(encoding);
    if (!name.isNull()) {
        if (std::optional<QString> text = VQEngineEncodings::decode(m_bytes, name, false))
            return *text;
    }
    // Reached when the encoding has no name or decode() returns nothing; invalid bytes become
    // U+FFFD, so different names can look equal.
    return QString::fromUtf8(m_bytes);
}

namespace {

std::optional<QString> strictly(const QByteArray& bytes, quint64 encoding)
{
    if (encoding == 0)
        return std::nullopt;
    // Validated first because QString::fromUtf8() replaces bad bytes instead of failing.
    if (encoding == VQEngineEncodings::UTF8) {
        if (!VQEngineEncodings::isValidUtf8(bytes))
            return std::nullopt;
        return QString::fromUtf8(bytes);
    }
    const QString name = VQEngineEncodings::nameForEncoding(encoding);
    return name.isNull() ? std::nullopt : VQEngineEncodings::decode(bytes, name, true);
}

} // namespace

QString VQEngineString::string() const
{
    // With nothing decided, "caf" plus byte E9 fails as UTF-8, then a Latin-1 guess gives "café".
    for (const quint64 encoding : {m_decided, quint64(VQEngineEncodings::UTF8), m_guess}) {
        if (std::optional<QString> text = strictly(m_bytes, encoding))
            return *text;
    }
    return VQEngineEncodings::escapedUtf8(m_bytes);
}
