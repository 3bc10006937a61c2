#include "VQPreviewProcessFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("p-");
const QString kLockSuffix = QStringLiteral(".lock");

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A folder is removed with its content; a link found in it is removed itself, never
// what it leads to.
void removeTree(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

} // namespace

std::unique_ptr<VQPreviewProcessFolder> VQPreviewProcessFolder::create(const QString& parent)
{
    if (parent.isEmpty() || !QFileInfo(parent).isDir())
        return nullptr;
    removeStaleFolders(parent);
    // The lock exists, locked, before its folder: a starting previewer that looks at the
    // folders meanwhile never takes ours for a stale one. It is locked under a name that
    // no one looks at, then renamed (the lock goes with the file).
    QByteArray hidden = native(parent + QStringLiteral("/.lock-XXXXXX"));
    const int fd = ::mkostemp(hidden.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::unlink(hidden.constData());
        ::close(fd);
        return nullptr;
    }
    const QString name = kPrefix + QFile::decodeName(hidden).right(6);
    const QString folder = parent + QLatin1Char('/') + name;
    if (::rename(hidden.constData(), native(folder + kLockSuffix).constData()) != 0 ||
        ::mkdir(native(folder).constData(), 0700) != 0) {
        ::unlink(hidden.constData());
        ::unlink(native(folder + kLockSuffix).constData());
        ::rmdir(native(folder).constData());
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<VQPreviewProcessFolder>(new VQPreviewProcessFolder(folder, fd));
}

VQPreviewProcessFolder::VQPreviewProcessFolder(QString path, int lockDescriptor)
    : m_path(std::move(path))
    , m_lock(lockDescriptor)
{ }

VQPreviewProcessFolder::~VQPreviewProcessFolder()
{
    removeCache();
    if (m_lock >= 0)
        ::close(m_lock);
}

void VQPreviewProcessFolder::removeCache() const
{
    const QStringList names = QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String(dragFolderPrefix)))
            removeTree(m_path + QLatin1Char('/') + name);
    }
}

int VQPreviewProcessFolder::removeStaleFolders(const QString& parent)
{
    int removed = 0;
    const QStringList names = QDir(parent).entryList(
        {kPrefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const bool isLock = name.endsWith(kLockSuffix);
        const QString folder =
            parent + QLatin1Char('/') + (isLock ? name.chopped(kLockSuffix.size()) : name);
        const QString lock = folder + kLockSuffix;
        if (!isLock) {
            // A folder is only ever made after its lock; without one its owner is gone.
            if (!QFileInfo(lock).exists() && !QFileInfo(lock).isSymLink()) {
                removeTree(folder);
                ++removed;
            }
            continue;
        }
        const int fd = ::open(native(lock).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            QFile::remove(lock); // a link or something else that is no lock of ours
            continue;
        }
        // Held by a living previewer, the lock cannot be taken.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            removeTree(folder);
            ::unlink(native(lock).constData());
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}
