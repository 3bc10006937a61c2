#include "VQEngineString.h"

#include "VQEngineEncodings.h"

VQEngineString::VQEngineString(QByteArray bytes, quint64 guessedEncoding, double confidence)
    : m_bytes(std::move(bytes))
    , m_guess(guessedEncoding)
    , m_confidence(qBound(0.0, confidence, 1.0))
{ }

VQEngineString VQEngineString::fromString(const QString& text)
{
    VQEngineString string(text.toUtf8(), VQEngineEncodings::UTF8, 1.0);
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
    return QString::fromUtf8(m_bytes);
}

QString VQEngineString::string() const
{
    if (m_decided != 0)
        return stringWithEncoding(m_decided);
    if (isUtf8() || m_guess == 0)
        return QString::fromUtf8(m_bytes);
    return stringWithEncoding(m_guess);
}
