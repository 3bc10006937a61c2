#include "VQEngineNameDetector.h"

#include "VQEngineEncodings.h"

#include <uchardet/uchardet.h>
#include <unicode/ucsdet.h>

namespace {
constexpr qsizetype kMaxSample = 64 * 1024;
}

void VQEngineNameDetector::addName(const QByteArray& name)
{
    if (isFull() || name.isEmpty())
        return;
    m_sample.append(name.left(kMaxSample - m_sample.size()));
    m_sample.append('\n');
}

bool VQEngineNameDetector::isFull() const
{
    return m_sample.size() >= kMaxSample;
}

VQEngineNameGuess VQEngineNameDetector::detect() const
{
    VQEngineNameGuess guess;
    if (m_sample.isEmpty())
        return guess;

    uchardet_t detector = uchardet_new();
    if (!detector)
        return guess;
    if (uchardet_handle_data(detector, m_sample.constData(), size_t(m_sample.size())) == 0) {
        uchardet_data_end(detector);
        guess.encoding =
            VQEngineEncodings::encodingForName(QString::fromLatin1(uchardet_get_charset(detector)));
    }
    uchardet_delete(detector);
    if (guess.encoding == 0 || guess.encoding == VQEngineEncodings::UTF8)
        return VQEngineNameGuess();

    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* icu = ucsdet_open(&status);
    if (U_FAILURE(status))
        return guess;
    ucsdet_setText(icu, m_sample.constData(), int32_t(m_sample.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(icu, &count, &status);
    for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
        UErrorCode matchStatus = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &matchStatus);
        const int32_t confidence = ucsdet_getConfidence(matches[i], &matchStatus);
        if (U_FAILURE(matchStatus))
            continue;
        const quint64 number = VQEngineEncodings::encodingForName(QString::fromLatin1(name));
        if (VQEngineEncodings::sameFamily(number, guess.encoding))
            guess.confidence = qMax(guess.confidence, confidence / 100.0);
    }
    ucsdet_close(icu);
    return guess;
}
