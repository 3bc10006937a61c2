/*
 * Gathers names into one newline-separated sample and guesses a single encoding for all of it.
 * detect() takes uchardet's answer, looks up how sure ICU is of it, and for a doubtful single-byte
 * answer compares how text-like the sample reads in the table's single-byte encodings. It changes
 * no member, so it can be called again after more names were added.
 */
#include "VQEngineNameDetector.h"

#include "VQEngineEncodings.h"

#include <QList>

#include <uchardet/uchardet.h>
#include <unicode/ucsdet.h>

#include <climits>
#include <utility>

namespace {
constexpr qsizetype kMaxSample = 64 * 1024;
// The confidence from which the wrappers take a guess without asking.
constexpr double kConfident = 0.8;
} // namespace

void VQEngineNameDetector::addName(const QByteArray& name)
{
    if (isFull() || name.isEmpty())
        return;
    // The last name is cut to the room left. At 65,530 bytes a 20-byte name keeps 6, and the
    // newline then takes the sample to 65,537, one past the limit; hence isFull() tests with >=.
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
        // The charset name belongs to the detector, so it is converted before the delete below.
        guess.encoding =
            VQEngineEncodings::encodingForName(QString::fromLatin1(uchardet_get_charset(detector)));
    }
    uchardet_delete(detector);
    if (guess.encoding == 0 || guess.encoding == VQEngineEncodings::UTF8)
        return VQEngineNameGuess();

    // ICU's detector: its confidence in each encoding it considers.
    QList<std::pair<quint64, double>> confidences;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* icu = ucsdet_open(&status);
    if (U_SUCCESS(status)) {
        ucsdet_setText(icu, m_sample.constData(), int32_t(m_sample.size()), &status);
        int32_t count = 0;
        const UCharsetMatch** matches = ucsdet_detectAll(icu, &count, &status);
        // ICU calls do nothing once status holds an error, so a failed ucsdet_setText() leaves
        // count at 0 and confidences empty.
        for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
            UErrorCode matchStatus = U_ZERO_ERROR;
            const char* name = ucsdet_getName(matches[i], &matchStatus);
            const int32_t confidence = ucsdet_getConfidence(matches[i], &matchStatus);
            // ICU rates from 0 to 100; kConfident is on a scale from 0 to 1.
            if (U_SUCCESS(matchStatus))
                confidences.append({VQEngineEncodings::encodingForName(QString::fromLatin1(name)),
                                    confidence / 100.0});
        }
        ucsdet_close(icu);
    }
    // Related encodings count as agreement: matches of 0.3 and 0.6 in the same family give 0.6.
    // With no related match the result is 0.
    const auto confidenceIn = [&](quint64 encoding) {
        double best = 0;
        for (const auto& [number, confidence] : std::as_const(confidences)) {
            if (VQEngineEncodings::sameFamily(number, encoding))
                best = qMax(best, confidence);
        }
        return best;
    };
    guess.confidence = confidenceIn(guess.encoding);
    // A multi-byte guess is returned even with low confidence; the comparison below is between
    // single-byte encodings only.
    if (guess.confidence >= kConfident || !VQEngineEncodings::isSingleByte(guess.encoding))
        return guess;

    // On a few short names the detectors mistake one code page for another (DOS ones
    // for Windows or Mac ones above all). Of the single-byte readings of all the names,
    // the one that looks most like text wins.
    const auto score = [this](quint64 encoding) {
        const std::optional<QString> text =
            VQEngineEncodings::decode(m_sample, VQEngineEncodings::nameForEncoding(encoding), true);
        // A reading that cannot be decoded gets the lowest score, so it never replaces the current
        // guess.
        return text ? VQEngineEncodings::plausibility(*text) : INT_MIN;
    };
    int bestScore = score(guess.encoding);
    for (const VQEngineEncodingInfo& info : VQEngineEncodings::table()) {
        if (!VQEngineEncodings::isSingleByte(info.number) || info.number == guess.encoding)
            continue;
        const int candidate = score(info.number);
        // Strictly greater: on a tie uchardet's guess stays, or else the earlier table entry.
        if (candidate > bestScore) {
            bestScore = candidate;
            guess.encoding = info.number;
        }
    }
    // The encoding may have changed, so its confidence is looked up anew; it can still be 0.
    guess.confidence = confidenceIn(guess.encoding);
    return guess;
}
