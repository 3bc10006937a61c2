/*
 * Builds the list of items a zip will hold, either by walking a folder or from given paths. The
 * walk goes depth first over open descriptors and appends to one vector, so a folder's record
 * stands before its contents and learns whether it was empty only when the recursion returns.
 * Given paths are not walked: each yields one item, and the names used so far are collected so
 * that a repeated one gets a counter.
 */
#include "VQZipItemList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxUniqueCounter = 9999;

void fill(VQZipItem* item, const struct stat& st)
{
    item->mode = st.st_mode;
    // Only regular files carry a size, so links, folders and devices add nothing to a sum of
    // sizes.
    item->size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    item->modified = st.st_mtim.tv_sec;
    item->device = st.st_dev;
    item->inode = st.st_ino;
    if (S_ISLNK(st.st_mode))
        item->type = VQZipItem::Type::Link;
    else if (S_ISDIR(st.st_mode))
        item->type = VQZipItem::Type::Directory;
    else if (S_ISREG(st.st_mode))
        item->type = VQZipItem::Type::File;
    else
        item->type = VQZipItem::Type::Special;
}

// Lists one folder through its descriptor, so that a folder swapped for a link while
// we list cannot lead us elsewhere. Returns false when a folder cannot be read.
bool listInto(int dirFd, const QByteArray& path, const QByteArray& prefix,
              std::vector<VQZipItem>* items, bool* empty)
{
    // On success the stream owns dirFd and closedir releases it; only after a failure is it still
    // ours to close.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    std::vector<QByteArray> names;
    // readdir returns null both at the end and on an error, and errno alone tells them apart, so
    // it is cleared first.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const bool readFailed = errno != 0;
    std::sort(names.begin(), names.end());
    *empty = names.empty();
    bool ok = !readFailed;
    for (const QByteArray& name : names) {
        if (!ok)
            break;
        VQZipItem item;
        item.path = path + '/' + name;
        item.name = prefix.isEmpty() ? name : prefix + '/' + name;
        struct stat st;
        if (::fstatat(::dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        fill(&item, st);
        // The recursion appends to the same vector and may reallocate it, so the folder's record
        // is reached again by index rather than by reference.
        const std::size_t index = items->size();
        items->push_back(item);
        if (item.type != VQZipItem::Type::Directory)
            continue;
        const int childFd = ::openat(::dirfd(dir), name.constData(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        bool childEmpty = false;
        // listInto closes childFd itself, whatever it returns. A failure below stops the walk at
        // every level, while items listed before it stay in the vector.
        if (childFd < 0 || !listInto(childFd, item.path, item.name, items, &childEmpty))
            ok = false;
        (*items)[index].emptyDirectory = childEmpty;
    }
    ::closedir(dir);
    return ok;
}

// "a.tar.gz" splits into "a.tar" and "gz". A name with no dot, or with its only dot in front as in
// ".profile", is all base.
void splitName(const QByteArray& name, QByteArray* base, QByteArray* extension)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0) {
        *base = name;
        extension->clear();
        return;
    }
    *base = name.left(dot);
    *extension = name.mid(dot + 1);
}

QByteArray lastComponent(const QString& path)
{
    // cleanPath drops a trailing slash, without which the file name of "/x/dir/" would be empty.
    return QFile::encodeName(QFileInfo(QDir::cleanPath(path)).fileName());
}

} // namespace

VQZipItem VQZipItemList::describe(const QByteArray& path, const QByteArray& name)
{
    VQZipItem item;
    item.path = path;
    item.name = name;
    struct stat st;
    if (::lstat(path.constData(), &st) == 0)
        fill(&item, st);
    return item;
}

bool VQZipItemList::listFolder(const QString& folder, bool keepFolderName,
                               std::vector<VQZipItem>* items)
{
    const QString clean = QDir::cleanPath(folder);
    const QByteArray path = QFile::encodeName(clean);
    const QByteArray ownName = keepFolderName ? lastComponent(clean) : QByteArray();
    // The folder itself may be reached through a link; what lies below it is not.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    bool empty = false;
    // listInto puts a slash before each name, so the root goes in as an empty path: that gives
    // "/etc" and not "//etc".
    if (!listInto(fd, path == "/" ? QByteArray() : path, ownName, items, &empty))
        return false;
    // An empty folder has no child whose entry name would carry its own, so it needs a record to
    // appear in the zip at all.
    if (empty && !ownName.isEmpty()) {
        VQZipItem self;
        self.path = path;
        self.name = ownName;
        fill(&self, st);
        self.emptyDirectory = true;
        items->push_back(self);
    }
    return true;
}

QByteArray VQZipItemList::freeName(const QByteArray& name, const std::set<QByteArray>& taken)
{
    const auto isTaken = [&](const QByteArray& candidate) { return taken.count(candidate) > 0; };
    if (!isTaken(name))
        return name;
    QByteArray base, extension;
    splitName(name, &base, &extension);
    const bool keepExtension = !extension.isEmpty() && name.contains('.') && base != extension;
    // With "a.txt" and "a(1).txt" taken, counter 1 fails and counter 2 gives "a(2).txt". Without
    // an extension the counter goes at the end: "notes" becomes "notes(1)".
    for (int i = 1; i <= kMaxUniqueCounter; ++i) {
        const QByteArray counter = '(' + QByteArray::number(i) + ')';
        const QByteArray candidate =
            keepExtension ? base + counter + '.' + extension : name + counter;
        if (!isTaken(candidate))
            return candidate;
    }
    return name;
}

std::vector<VQZipItem> VQZipItemList::listFiles(const QStringList& files)
{
    std::vector<VQZipItem> items;
    std::set<QByteArray> taken;
    for (const QString& file : files) {
        const QByteArray name = freeName(lastComponent(file), taken);
        // Recorded at once, so that "x/a.txt", "y/a.txt" and "z/a.txt" become "a.txt", "a(1).txt"
        // and "a(2).txt".
        taken.insert(name);
        items.push_back(describe(QFile::encodeName(QDir::cleanPath(file)), name));
    }
    return items;
}
