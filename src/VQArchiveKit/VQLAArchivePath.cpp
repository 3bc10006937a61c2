/*
 * Cuts, joins and compares "/"-separated paths as plain text, without touching the disk. The
 * cutting functions return views into the caller's text, so that text must outlive the result;
 * join alone builds a new string.
 */
#include "VQLAArchivePath.h"

namespace {

// Stops at one character, so "/" and "//" both end as "/" rather than as an empty path.
QStringView withoutTrailingSlashes(QStringView path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

namespace VQLAArchivePath {

QStringView parentPath(QStringView path)
{
    path = withoutTrailingSlashes(path);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringView();
    if (slash == 0)
        return path.left(1);
    // Trimmed again because of doubled slashes: "a//b" is cut to "a/" and then to "a".
    return withoutTrailingSlashes(path.left(slash));
}

QStringView lastComponent(QStringView path)
{
    path = withoutTrailingSlashes(path);
    if (path == QLatin1String("/"))
        return path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString join(QStringView first, QStringView second)
{
    if (first.isEmpty())
        return second.toString();
    QString joined;
    joined.reserve(first.size() + 1 + second.size());
    joined.append(first);
    if (!first.endsWith(QLatin1Char('/')))
        joined.append(QLatin1Char('/'));
    joined.append(second);
    return joined;
}

bool isSameOrBelow(QStringView path, QStringView folder)
{
    if (folder.isEmpty())
        return true;
    if (!path.startsWith(folder))
        return false;
    // For folder "a", "ab" fails here because its character 1 is "b", while "a/b" passes. The size
    // test comes first and keeps at() in range.
    return path.size() == folder.size() || folder.endsWith(QLatin1Char('/')) ||
        path.at(folder.size()) == QLatin1Char('/');
}

bool isContained(QStringView path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    qsizetype start = 0;
    // The end position itself is visited too, so "a/" yields an empty last component and is
    // refused.
    while (start <= path.size()) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        const QStringView component = path.mid(start, end - start);
        if (component.isEmpty() || component == QLatin1String(".") ||
            component == QLatin1String(".."))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace VQLAArchivePath
