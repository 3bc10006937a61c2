/*
 * Snapshots an archive's absolute path, name and size at one moment; an empty path, missing file
 * or folder gives nothing.
 */
#include "ArchivePreviewFile.h"

#include <QFileInfo>

std::optional<ArchivePreviewFile> ArchivePreviewFile::fromPath(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return std::nullopt;
    ArchivePreviewFile file;
    file.m_path = info.absoluteFilePath();
    file.m_name = info.fileName();
    file.m_size = info.size();
    return file;
}
