#include "ThumbnailOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace ThumbnailOutput {

QString write(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    // The new file is made with O_EXCL under a name of its own, so nothing planted in the
    // folder can redirect it; the thumbnail cache wants it private (0600), as it is made.
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.vqthumbnail-XXXXXX"));
    if (!file.open())
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    if (::fsync(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // rename(2) replaces the entry at path, a link included, and never writes through it.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    file.setAutoRemove(false);
    return QString();
}

} // namespace ThumbnailOutput
