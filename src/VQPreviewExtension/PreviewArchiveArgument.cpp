#include "PreviewArchiveArgument.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace PreviewArchiveArgument {

QString refusal(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("no archive given");
    // stat() looks without opening: opening a FIFO would block until someone writes.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder, not an archive");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    return QString();
}

} // namespace PreviewArchiveArgument
