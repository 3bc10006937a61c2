#include "URLNonExisting.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {
// A dangling link is something too: writing there would follow it.
bool somethingAt(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}
} // namespace

QUrl nonExistingURL(const QUrl& url)
{
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !somethingAt(path))
        return url;
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Only the last extension counts: a.tar.gz gives "a.tar 2.gz".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    const QString folder = info.path();
    for (qint64 n = 2;; ++n) {
        QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!extension.isEmpty())
            candidate += QLatin1Char('.') + extension;
        const QString candidatePath = folder + QLatin1Char('/') + candidate;
        if (!somethingAt(candidatePath))
            return QUrl::fromLocalFile(candidatePath);
    }
}
