/*
 * Turns both URLs into lists of path components and tests whether the parent's list is a proper
 * prefix of the child's. Comparing whole components keeps /a/bc from counting as inside /a/b.
 */
#include "IsURLInside.h"

#include <QDir>
#include <QFileInfo>

namespace {

QStringList components(const QUrl& url)
{
    QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    // The deepest existing folder is resolved; the part below it is taken as it is.
    QString existing = path;
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        const QFileInfo info(existing);
        // Names are put in front as the walk climbs: for /tmp/x/y with only /tmp existing, rest
        // becomes "y", then "x/y".
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        existing = info.path();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (!canonical.isEmpty())
        path = rest.isEmpty() ? canonical : canonical + QLatin1Char('/') + rest;
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

bool isURL(const QUrl& url, const QUrl& inside)
{
    if (!url.isLocalFile() || !inside.isLocalFile())
        return false;
    const QStringList child = components(url);
    const QStringList parent = components(inside);
    // Equal locations end here, and the loop below can index child without a bounds check.
    if (parent.size() >= child.size())
        return false;
    for (qsizetype i = 0; i < parent.size(); ++i) {
        if (parent.at(i) != child.at(i))
            return false;
    }
    return true;
}
