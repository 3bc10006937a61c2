#include "VQFolderListing.h"

#include "VQMonitorArchiveType.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What browsers and download tools put beside a name they are still writing: Firefox a
// ".part" file next to an empty placeholder, Chromium ".crdownload", others ".download",
// aria2 its ".aria2" control file next to the growing download.
constexpr QByteArrayView kPartialSuffixes[] = {".part", ".crdownload", ".download", ".aria2"};

// A name that is not valid UTF-8 cannot be shown or handed on faithfully: it is left out.
bool toUtf8Name(QByteArrayView bytes, QString* name)
{
    *name = QString::fromUtf8(bytes);
    return name->toUtf8() == bytes;
}

} // namespace

VQFolderListing::~VQFolderListing()
{
    if (m_dir)
        ::closedir(m_dir);
}

bool VQFolderListing::list(const QString& folder, const VQMonitorArchiveType& types)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !(m_dir = ::fdopendir(fd))) {
        m_error = errno;
        ::close(fd);
        return false;
    }
    m_identity = {info.st_dev, info.st_ino};
    errno = 0;
    while (const dirent* entry = ::readdir(m_dir)) {
        const QByteArrayView bytes(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        if (bytes == "." || bytes == "..")
            continue;
        QString name;
        if (types.matchesName(bytes)) {
            if (toUtf8Name(bytes, &name))
                m_archiveNames.append(name);
            continue;
        }
        for (QByteArrayView suffix : kPartialSuffixes) {
            if (bytes.size() > suffix.size() && bytes.endsWith(suffix)) {
                if (toUtf8Name(bytes.chopped(suffix.size()), &name))
                    m_partialTargets.insert(name);
                break;
            }
        }
    }
    if (errno != 0) {
        // A listing cut short says nothing reliable about what is missing from it.
        m_error = errno;
        m_archiveNames.clear();
        return false;
    }
    return true;
}

bool VQFolderListing::hasPartialSibling(const QString& name) const
{
    return m_partialTargets.contains(name);
}

VQFolderListing::Observation VQFolderListing::observe(const QString& name) const
{
    Observation seen;
    struct stat info;
    if (!m_dir ||
        ::fstatat(::dirfd(m_dir), QFile::encodeName(name).constData(), &info,
                  AT_SYMLINK_NOFOLLOW) != 0)
        return seen;
    if (S_ISREG(info.st_mode))
        seen.kind = Observation::Kind::regular;
    else if (S_ISDIR(info.st_mode))
        seen.kind = Observation::Kind::folder;
    else
        seen.kind = Observation::Kind::other;
    seen.inode = info.st_ino;
    seen.size = info.st_size;
    seen.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return seen;
}

bool VQFolderListing::identityOf(const QString& folder, Identity* identity)
{
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    *identity = {info.st_dev, info.st_ino};
    return true;
}
