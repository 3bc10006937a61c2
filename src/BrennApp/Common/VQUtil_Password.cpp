#include "VQUtil.h"

#include <QTextBoundaryFinder>

namespace {

// Characters as the user sees them: one entry per grapheme cluster.
QStringList graphemes(const QString& text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

// The field reports its caret in UTF-16 units; count the clusters before it.
qsizetype clusterIndex(const QStringList& clusters, int caret)
{
    qsizetype units = 0;
    qsizetype index = 0;
    for (const QString& cluster : clusters) {
        if (units + cluster.size() > caret)
            break;
        units += cluster.size();
        ++index;
    }
    return index;
}

QString bullets(qsizetype count)
{
    return QString(count, VQUtil::kBullet);
}

} // namespace

VQUtil::MaskedPasswordEdit VQUtil::updateMaskedPassword(bool isSecure, const QString& oldText,
                                                        const QString& newText,
                                                        const QString& password, int caret)
{
    const QStringList next = graphemes(newText);
    if (!isSecure) {
        // The field shows the password itself; the masked text stays bullets so that
        // switching the field back to bullets never shows the password.
        return {newText, bullets(next.size())};
    }

    // Whatever the edit was (typing, deleting, pasting over a selection), the typed
    // characters are the non-bullets of the new text and end at the caret; the password
    // loses as many characters as make its length match the field's again.
    QStringList real = graphemes(password);
    const qsizetype passwordLength = real.size();
    QStringList typed;
    for (const QString& cluster : next) {
        if (cluster != QString(kBullet))
            typed.append(cluster);
    }
    const qsizetype typedCount = typed.size();
    qsizetype start = oldText.isEmpty() ? 0 : clusterIndex(next, caret) - typedCount;
    start = std::clamp<qsizetype>(start, 0, passwordLength);
    const qsizetype removed =
        std::clamp<qsizetype>(passwordLength - next.size() + typedCount, 0, passwordLength - start);
    real.remove(start, removed);
    for (qsizetype i = 0; i < typedCount; ++i)
        real.insert(start + i, typed.at(i));
    return {real.join(QString()), bullets(real.size())};
}
