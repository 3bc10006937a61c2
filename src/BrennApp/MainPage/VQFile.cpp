/*
 * Looks up a row's icon and type from the file on disk at each call, and decides whether two rows
 * stand for the same item.
 */
#include "VQFile.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

QIcon VQFile::fileIcon() const
{
    const QFileInfo info(fileObject.path());
    // A file that has vanished since it was listed gets no icon rather than a generic one.
    if (!info.exists())
        return QIcon();
    static QFileIconProvider provider;
    return provider.icon(info);
}

QString VQFile::fileTypeDescription() const
{
    const QFileInfo info(fileObject.path());
    if (!info.exists())
        return QString();
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(info);
    return type.isValid() ? type.comment() : QString();
}

bool VQFile::operator==(const VQFile& other) const
{
    if (tmpArchiveObject && other.tmpArchiveObject)
        return *tmpArchiveObject == *other.tmpArchiveObject;
    if (!tmpArchiveObject && !other.tmpArchiveObject)
        return fileObject == other.fileObject;
    return false;
}
