/*
 * Finds a free name by trying numbers upwards from 2 until nothing is at the candidate path.
 */
#include "URLNonExisting.h"

#include "VQArchiveKit/VQFileControl.h"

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
    // A URL that is not a local file has an empty path here and comes back unchanged.
    if (path.isEmpty() || !somethingAt(path))
        return url;
    const QFileInfo info(path);
    const QString folder = info.path();
    for (qint64 n = 2;; ++n) {
        const QString candidatePath =
            folder + QLatin1Char('/') + VQFileControl::numberedName(info.fileName(), n);
        if (!somethingAt(candidatePath))
            return QUrl::fromLocalFile(candidatePath);
    }
}
