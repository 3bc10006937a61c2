/*
 * Turns each version text into a list of numbers and compares the lists from the left, the first
 * difference deciding.
 */
#include "VQVersionCompare.h"

#include <QList>
#include <QStringList>

namespace {

QList<qulonglong> partsOf(const QString& version)
{
    QList<qulonglong> parts;
    const QString text = version.trimmed();
    if (text.isEmpty())
        return parts;
    for (const QString& part : text.split(QLatin1Char('.'))) {
        qulonglong number = 0;
        for (const QChar c : part) {
            // Reading stops at the first character that is no digit, so "3rc1" gives 3 and "v2"
            // gives 0.
            if (c < u'0' || c > u'9')
                break;
            // A run of digits too long for a number stops growing rather than wrapping.
            if (number > (~0ULL - 9) / 10)
                break;
            number = number * 10 + (c.unicode() - '0');
        }
        parts.append(number);
    }
    // With trailing zeros gone, "1.0.0" and "1" both become the list {1}, and "0.0" the same empty
    // list as a blank text.
    while (!parts.isEmpty() && parts.last() == 0)
        parts.removeLast();
    return parts;
}

} // namespace

int VQCompareVersions(const QString& left, const QString& right)
{
    const QList<qulonglong> a = partsOf(left);
    const QList<qulonglong> b = partsOf(right);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qulonglong x = i < a.size() ? a.at(i) : 0;
        const qulonglong y = i < b.size() ? b.at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
