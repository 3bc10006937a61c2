/*
 * Finds a free output path by testing candidates against a process-wide set of held paths, the
 * caller's own list and the disk. The chosen path enters the set before it is returned, so a
 * second request sees it even while no file exists there yet. Each hold lasts until release() is
 * called with the same text that reserve() returned.
 */
#include "VQOutputNameReservation.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace {

QSet<QString>& reserved()
{
    static QSet<QString> paths;
    return paths;
}

// A dangling link is something too: the writer would replace it.
bool somethingAt(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The writer names a set's volumes after the output without its extension: a.z01, ...
QString firstVolumeOf(const QString& path)
{
    // "/out/a.zip" gives "/out/a.z01". A dot in a folder name or at the start of the file name
    // does not count as an extension: "/out.d/a" gives "/out.d/a.z01".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash + 1 ? path.left(dot) : path;
    return stem + QStringLiteral(".z01");
}

bool isTaken(const QString& path, bool splitVolumes, const QStringList& alsoTaken)
{
    return reserved().contains(path) || alsoTaken.contains(path) || somethingAt(path) ||
        (splitVolumes && somethingAt(firstVolumeOf(path)));
}

} // namespace

QString VQOutputNameReservation::reserve(const QString& path, bool splitVolumes,
                                         const QStringList& alsoTaken)
{
    QString result = path;
    if (isTaken(path, splitVolumes, alsoTaken)) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        // Only the last extension counts: a.tar.gz gives "a.tar 2.gz".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A name that merely starts with a dot has no extension here, so ".zip" is followed by
        // ".zip 2".
        const QString base = dot > 0 ? name.left(dot) : name;
        const QString extension = dot > 0 ? name.mid(dot) : QString();
        const QString folder = info.path() + QLatin1Char('/');
        // With "a.zip" and "a 2.zip" taken, n = 2 fails and n = 3 yields "a 3.zip". Each candidate
        // passes the full test, including the first volume of a split set.
        for (qint64 n = 2;; ++n) {
            result = folder + base + QLatin1Char(' ') + QString::number(n) + extension;
            if (!isTaken(result, splitVolumes, alsoTaken))
                break;
        }
    }
    reserved().insert(result);
    return result;
}

void VQOutputNameReservation::release(const QString& path)
{
    reserved().remove(path);
}

bool VQOutputNameReservation::isReserved(const QString& path)
{
    return reserved().contains(path);
}
