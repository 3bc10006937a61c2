#include "VQLocalItems.h"

#include <QFile>

#include <sys/stat.h>

namespace VQLocalItems {

bool isRegularFileOrFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info = {};
    // lstat first: nothing is opened, and a link is followed only by stat.
    if (::lstat(native.constData(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode) && ::stat(native.constData(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
}

} // namespace VQLocalItems
