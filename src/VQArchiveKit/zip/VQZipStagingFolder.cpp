/*
 * Copies files and folders into a private folder tree, one addItem() call per item. The
 * constructor makes a unique root with the named folder inside; m_folder stays empty when either
 * step fails, and addItem() then refuses. copyTree() works recursively on encoded byte paths and
 * stops at the first failure, leaving what it has copied so far. The destructor hands the whole
 * root to VQFileControl for deletion.
 */
#include "VQZipStagingFolder.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kLinkTargetLimit = 4096;

bool keepTimes(const QByteArray& target, const struct stat& source)
{
    // AT_SYMLINK_NOFOLLOW stamps a link itself instead of the file it points to.
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    return ::utimensat(AT_FDCWD, target.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool copyTree(const QByteArray& from, const QByteArray& to)
{
    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(kLinkTargetLimit, Qt::Uninitialized);
        const ssize_t length = ::readlink(from.constData(), target.data(), target.size());
        // readlink() cuts a long target silently, so a result filling all 4096 bytes may be
        // incomplete and counts as a failure.
        if (length < 0 || length >= static_cast<ssize_t>(target.size()))
            return false;
        target.resize(length);
        return ::symlink(target.constData(), to.constData()) == 0 && keepTimes(to, st);
    }
    if (S_ISREG(st.st_mode)) {
        std::error_code error;
        std::filesystem::copy_file(from.toStdString(), to.toStdString(), error);
        return !error && keepTimes(to, st);
    }
    if (!S_ISDIR(st.st_mode))
        return true;

    if (::mkdir(to.constData(), 0700) != 0)
        return false;
    DIR* dir = ::opendir(from.constData());
    if (!dir)
        return false;
    // The names are gathered and the directory closed before recursing, so a deep tree does not
    // hold one open handle per level.
    std::vector<QByteArray> names;
    // readdir() returns null both at the end and on an error; only errno tells them apart, so it
    // must start at zero.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const bool listed = errno == 0;
    ::closedir(dir);
    if (!listed)
        return false;
    // Children come before the folder's own times, because creating them changes its modification
    // time.
    for (const QByteArray& name : names) {
        if (!copyTree(from + '/' + name, to + '/' + name))
            return false;
    }
    // Permissions last: a folder without write permission still received its contents.
    return ::chmod(to.constData(), st.st_mode & 07777) == 0 && keepTimes(to, st);
}

} // namespace

VQZipStagingFolder::VQZipStagingFolder(const QString& parent, const QString& name)
{
    // The program's temporary folder may have been emptied since it was made.
    ::mkdir(QFile::encodeName(parent).constData(), 0700);
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/zip-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return;
    m_root = QFile::decodeName(pattern);
    const QString folder = m_root + QLatin1Char('/') + name;
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)
        m_folder = folder;
}

VQZipStagingFolder::~VQZipStagingFolder()
{
    // m_root is set even when making the inner folder failed, so an invalid object still removes
    // its root.
    if (!m_root.isEmpty())
        VQFileControl::sharedInstance().deleteFile(m_root);
}

bool VQZipStagingFolder::addItem(const QString& path)
{
    if (!isValid())
        return false;
    // Cleaning drops a trailing slash: "/a/docs/" becomes "/a/docs" and yields "docs". The path
    // "/" has no last component and is refused below.
    const QString clean = QDir::cleanPath(path);
    const QString name = QFileInfo(clean).fileName();
    if (name.isEmpty())
        return false;
    const VQFileControl& control = VQFileControl::sharedInstance();
    const QString wanted = m_folder + QLatin1Char('/') + name;
    const QString target = control.checkIsDir(clean) ? control.updateDesFolderPathWhenExist(wanted)
                                                     : control.updateDesFilePathWhenExist(wanted);
    if (control.checkFilePathExist(target))
        return false;
    return copyTree(QFile::encodeName(clean), QFile::encodeName(target));
}
