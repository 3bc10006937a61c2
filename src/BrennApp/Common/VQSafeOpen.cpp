#include "VQSafeOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>

namespace VQSafeOpen {

namespace {

// Scripts in most languages are kinds of application/x-executable in the desktop's
// type list.
const char* const kLaunchableTypes[] = {
    "application/x-desktop",     "application/x-executable",        "application/x-sharedlib",
    "application/x-shellscript", "application/x-ms-dos-executable", "application/x-msi",
};

bool isLaunchableType(const QMimeType& type)
{
    if (!type.isValid())
        return false;
    for (const char* name : kLaunchableTypes) {
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    }
    return false;
}

} // namespace

bool isLaunchable(const QString& path)
{
    const QFileInfo info(path);
    // Links are judged by what they point to; a dangling one is refused.
    const QString target = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (target.isEmpty() || !QFileInfo::exists(target))
        return true;
    const QFileInfo real(target);
    if (real.isDir())
        return false;
    const QFile::Permissions execute = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    if (real.permissions() & execute)
        return true;
    static const QMimeDatabase database;
    // By content, by name and by both: the desktop may go by either.
    return isLaunchableType(database.mimeTypeForFile(real)) ||
        isLaunchableType(database.mimeTypeForFile(real, QMimeDatabase::MatchContent)) ||
        isLaunchableType(
               database.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension)) ||
        isLaunchableType(database.mimeTypeForFile(real.fileName(), QMimeDatabase::MatchExtension));
}

bool openWithDefaultApplication(const QUrl& url)
{
    if (!url.isLocalFile() || isLaunchable(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace VQSafeOpen
