/*
 * Turns the flat listing of an archive into a tree of items that is built folder by folder as it
 * is asked for. setupRootFileAttributes() registers a listing under its archive path for the whole
 * process and comes first, since an item made before it finds no record and settles as a file.
 * rootItemWithPath() then makes roots, which are remembered for the calling thread only, and
 * children() makes the level below an item from the registered listing. The registry and each item
 * have their own mutex. Children point to their parent weakly, so whoever uses a subtree has to
 * hold the items above it.
 */
#include "VQLAArchiveFileItem.h"

#include "VQDispatch.h"
#include "VQLAArchiveListing.h"
#include "VQLAArchivePath.h"

#include <QMimeData>
#include <QtDebug>

namespace {

const QString kPlainText = QStringLiteral("text/plain");

// Listings of all registered archives by archive path, and the one registered last. mutex guards
// both members. latest is also in archiveInfos under its own path, so overwriting it never frees a
// listing.
struct Registry
{
    QMutex mutex;
    QHash<QString, VQLAArchiveListingPtr> archiveInfos;
    VQLAArchiveListingPtr latest;
};

Registry& registry()
{
    static Registry* shared = new Registry; // lives until exit, items may outlive statics
    return *shared;
}

// The roots a thread made since its latest registration.
struct ThreadRoots
{
    QList<VQLAArchiveFileItemPtr> items;
    std::weak_ptr<VQLAArchiveFileItem> last;
};

// Roots made on one thread are not seen by getItemArray(), takeItemArray() or rootItem() on
// another.
ThreadRoots& threadRoots()
{
    thread_local ThreadRoots roots;
    return roots;
}

// Changes of any item's rootPath, relativePath or parent, counted from 1. Trees are read
// far more often than changed: an item made with its full path as rootPath answers
// fullPath without asking its ancestors for as long as this does not move.
std::atomic<quint64> pathEdits{1};

// Whether entry is folder joined with name, without making the joined text.
bool isJoined(QStringView entry, QStringView folder, QStringView name)
{
    // The sizes are compared first, which also keeps entry.at(folder.size()) in range. Folder "a"
    // and name "b" need 1 + 1 + 1 = 3 characters, so "a/b" passes and "a//b" with 4 does not;
    // folder "a/" already brings its slash and needs 2 + 0 + 1.
    if (folder.isEmpty())
        return entry == name;
    const qsizetype slash = folder.endsWith(QLatin1Char('/')) ? 0 : 1;
    return entry.size() == folder.size() + slash + name.size() && entry.startsWith(folder) &&
        (slash == 0 || entry.at(folder.size()) == QLatin1Char('/')) && entry.endsWith(name);
}

} // namespace

// std::make_shared constructs from outside the class, so the constructor has to be reachable
// there; its Private argument marks make() as the way to create an item. Items must be held by
// shared pointers, because children() calls shared_from_this().
struct VQLAArchiveFileItem::Private
{ };

const QString VQLAArchiveFileItem::TempShortPath = QStringLiteral("TempShortPath");
const QString VQLAArchiveFileItem::TempFileEntries = QStringLiteral("TempFileEntries");

// A missing key only causes a warning: the value is then empty, and an empty part of the listing
// still replaces what was registered for archivePath. Items made earlier keep the listing they
// hold.
void VQLAArchiveFileItem::setupRootFileAttributes(const QVariantMap& fileAttributes,
                                                  const QString& archivePath)
{
    if (!fileAttributes.contains(TempShortPath) || !fileAttributes.contains(TempFileEntries))
        qWarning() << "setupRootFileAttributes: the listing lacks its paths or records";
    auto listing = std::make_shared<const VQLAArchiveListing>(
        fileAttributes.value(TempShortPath).toStringList(),
        fileAttributes.value(TempFileEntries).value<VQLAEntryRecords>());
    // Declared outside the locked block so that the old listing is still held when the mutex is
    // released; otherwise insert() could free it while other threads wait.
    VQLAArchiveListingPtr replaced;
    {
        Registry& shared = registry();
        QMutexLocker lock(&shared.mutex);
        replaced = shared.archiveInfos.value(archivePath);
        shared.archiveInfos.insert(archivePath, listing);
        shared.latest = std::move(listing);
    }
    // A listing replaced here may be the last hold on a large one: freeing it is left to
    // another thread.
    if (replaced)
        VQArchiveKit::dispatchGlobal([replaced = std::move(replaced)] {});
    ThreadRoots& roots = threadRoots();
    roots.items = QList<VQLAArchiveFileItemPtr>();
    roots.last.reset();
}

VQLAArchiveFileItemPtr VQLAArchiveFileItem::rootItemWithPath(const QString& path,
                                                             const QString& archivePath)
{
    VQLAArchiveFileItemPtr item = initWithPath(path, nullptr, archivePath);
    ThreadRoots& roots = threadRoots();
    roots.items.append(item);
    roots.last = item;
    return item;
}

QList<VQLAArchiveFileItemPtr> VQLAArchiveFileItem::getItemArray()
{
    return threadRoots().items;
}

// Hands the roots over and forgets them, so rootItem() gives null until this thread makes another
// root. getItemArray() leaves them in place.
QList<VQLAArchiveFileItemPtr> VQLAArchiveFileItem::takeItemArray()
{
    ThreadRoots& roots = threadRoots();
    roots.last.reset();
    return std::exchange(roots.items, QList<VQLAArchiveFileItemPtr>());
}

VQLAArchiveFileItemPtr VQLAArchiveFileItem::rootItem()
{
    return threadRoots().last.lock();
}

// Answers for the archive registered last by any thread, which need not be the one the caller is
// working on.
QStringList VQLAArchiveFileItem::allPaths()
{
    Registry& shared = registry();
    QMutexLocker lock(&shared.mutex);
    return shared.latest ? shared.latest->paths() : QStringList();
}

VQLAEntryRecords VQLAArchiveFileItem::allFileEntries()
{
    Registry& shared = registry();
    QMutexLocker lock(&shared.mutex);
    return shared.latest ? shared.latest->records() : VQLAEntryRecords();
}

QHash<QString, VQLAArchiveFileItem::ArchiveInfo> VQLAArchiveFileItem::archiveInfos()
{
    Registry& shared = registry();
    QMutexLocker lock(&shared.mutex);
    QHash<QString, ArchiveInfo> infos;
    for (auto it = shared.archiveInfos.cbegin(); it != shared.archiveInfos.cend(); ++it)
        infos.insert(it.key(), {it.value()->paths(), it.value()->records()});
    return infos;
}

// Null for an unknown archive. The returned pointer keeps the listing alive after the lock is
// gone, even if another registration replaces it meanwhile; listings are const, so they are read
// without the mutex.
VQLAArchiveFileItem::Listing VQLAArchiveFileItem::registeredListing(const QString& archivePath)
{
    Registry& shared = registry();
    QMutexLocker lock(&shared.mutex);
    return shared.archiveInfos.value(archivePath);
}

VQLAArchiveFileItem::VQLAArchiveFileItem(const Private&) { }

VQLAArchiveFileItem::~VQLAArchiveFileItem() = default;

// Without a parent, path is taken as the full path. With one, only its last component counts:
// "x/a.txt" below "docs" is looked up as "docs/a.txt". An item whose path is not in the listing
// has no record and therefore no children.
VQLAArchiveFileItemPtr VQLAArchiveFileItem::initWithPath(const QString& path,
                                                         const VQLAArchiveFileItemPtr& parent,
                                                         const QString& archivePath)
{
    VQLAArchiveFileItemPtr item = make(path, parent, archivePath, nullptr, -1, !parent);
    if (Listing listing = registeredListing(archivePath)) {
        const qint32 position = listing->positionOf(item->fullPath());
        if (position >= 0) {
            item->m_fileSize = listing->records().sizeAt(position).value_or(0);
            item->m_listing = std::move(listing);
            item->m_position = position;
        }
    }
    return item;
}

VQLAArchiveFileItemPtr VQLAArchiveFileItem::make(const QString& path,
                                                 const VQLAArchiveFileItemPtr& parent,
                                                 const QString& archivePath, Listing listing,
                                                 qint32 position, bool pathIsFull)
{
    auto item = std::make_shared<VQLAArchiveFileItem>(Private());
    item->m_rootPath = path;
    item->m_parent = parent;
    item->m_archivePath = archivePath;
    // Nothing renews this stamp: after the next path edit on any item, fullPath() goes through the
    // parents for good.
    if (pathIsFull)
        item->m_fullPathAtEdit = pathEdits;
    if (listing && position >= 0) {
        item->m_fileSize = listing->records().sizeAt(position).value_or(0);
        item->m_listing = std::move(listing);
        item->m_position = position;
    }
    return item;
}

bool VQLAArchiveFileItem::isFolderRecord() const
{
    QMutexLocker lock(&m_mutex);
    return isFolderRecordLocked();
}

// The caller must hold m_mutex. A record from a listing goes before an entry set by
// setFileEntry().
bool VQLAArchiveFileItem::isFolderRecordLocked() const
{
    if (m_listing)
        return m_listing->records().isDirectoryAt(m_position);
    return m_ownEntry && m_ownEntry->directory();
}

std::optional<qint64> VQLAArchiveFileItem::recordCompressedSize() const
{
    QMutexLocker lock(&m_mutex);
    if (m_listing)
        return m_listing->records().compressedSizeAt(m_position);
    return m_ownEntry ? m_ownEntry->compressedSize : std::nullopt;
}

// No value means the item is not a folder; an empty list means a folder with nothing in it. The
// answer is worked out once and then kept until setChildren() replaces it.
std::optional<QList<VQLAArchiveFileItemPtr>> VQLAArchiveFileItem::children()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_childrenMade)
            return m_hasChildren ? std::optional(m_children) : std::nullopt;
        // Most items are files: settled at once, under the one lock.
        if (!isFolderRecordLocked()) {
            m_childrenMade = true;
            m_hasChildren = false;
            return std::nullopt;
        }
    }
    // Made without the lock: a child asks this item for its full path.
    QList<VQLAArchiveFileItemPtr> made;
    {
        const QString path = fullPath();
        const QString archive = archivePath();
        const VQLAArchiveFileItemPtr self = shared_from_this();
        // This is the listing registered now, which may be newer than the one m_listing holds. If
        // none is registered, the folder settles with an empty list.
        if (Listing listing = registeredListing(archive)) {
            const QList<qint32> positions = listing->contentsOfDirectory(path);
            made.reserve(positions.size());
            for (const qint32 i : positions) {
                const QString& entry = listing->paths().at(i);
                const QStringView name = VQLAArchivePath::lastComponent(entry);
                // The child's full path is the entry's own path unless the listing
                // holds paths that are not in normal form ("a//b").
                const bool normal = isJoined(entry, path, name);
                const qint32 position = normal
                    ? listing->firstPosition(i)
                    : listing->positionOf(VQLAArchivePath::join(path, name));
                made.append(make(entry, self, archive, listing, position, normal));
            }
        }
    }
    QMutexLocker lock(&m_mutex);
    // Another thread may have made the list, or setChildren() set it, while the lock was free. The
    // first result stays, so that all callers get the same child items, and this one is dropped.
    if (!m_childrenMade) {
        m_childrenMade = true;
        m_hasChildren = true;
        m_children = std::move(made);
    }
    return m_hasChildren ? std::optional(m_children) : std::nullopt;
}

// Gives -1 for an item that is not a folder and 0 for an empty folder.
qsizetype VQLAArchiveFileItem::numberOfChildren()
{
    const auto list = children();
    return list ? list->size() : -1;
}

VQLAArchiveFileItemPtr VQLAArchiveFileItem::childAtIndex(qsizetype index)
{
    // Called only so that m_children is filled. Where assertions are off, an index out of range
    // gives null.
    children();
    QMutexLocker lock(&m_mutex);
    Q_ASSERT(index >= 0 && index < m_children.size());
    return m_children.value(index);
}

// Settles the question for children(), which will not consult the listing afterwards. The parent
// of the given items is not changed.
void VQLAArchiveFileItem::setChildren(std::optional<QList<VQLAArchiveFileItemPtr>> children)
{
    QMutexLocker lock(&m_mutex);
    m_childrenMade = true;
    m_hasChildren = children.has_value();
    m_children = children.value_or(QList<VQLAArchiveFileItemPtr>());
}

QString VQLAArchiveFileItem::fullPath() const
{
    VQLAArchiveFileItemPtr parentItem;
    QString relative;
    {
        QMutexLocker lock(&m_mutex);
        if (m_fullPathAtEdit == pathEdits)
            return m_rootPath;
        // With no parent, or one that no longer exists, the root path stands as the full path and
        // a relative path that was set is ignored.
        parentItem = m_parent.lock();
        if (!parentItem)
            return m_rootPath;
        relative = m_relativePath ? *m_relativePath
                                  : VQLAArchivePath::lastComponent(m_rootPath).toString();
    }
    // The parent is asked after this item's lock is released, so a walk up the tree holds one
    // item's mutex at a time.
    return VQLAArchivePath::join(parentItem->fullPath(), relative);
}

QString VQLAArchiveFileItem::relativePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_relativePath ? *m_relativePath : VQLAArchivePath::lastComponent(m_rootPath).toString();
}

void VQLAArchiveFileItem::setRelativePath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // The count is shared by all items because a change here also alters the full path of
    // everything below, and those items are not told.
    ++pathEdits;
    m_relativePath = std::make_unique<QString>(path);
}

QString VQLAArchiveFileItem::rootPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_rootPath;
}

void VQLAArchiveFileItem::setRootPath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    ++pathEdits;
    m_rootPath = path;
}

VQLAArchiveFileItemPtr VQLAArchiveFileItem::parent() const
{
    QMutexLocker lock(&m_mutex);
    return m_parent.lock();
}

void VQLAArchiveFileItem::setParent(const VQLAArchiveFileItemPtr& parent)
{
    QMutexLocker lock(&m_mutex);
    ++pathEdits;
    m_parent = parent;
}

std::optional<VQEngineEntry> VQLAArchiveFileItem::fileEntry() const
{
    QMutexLocker lock(&m_mutex);
    if (m_listing)
        return m_listing->records().at(m_position);
    if (m_ownEntry)
        return *m_ownEntry;
    return std::nullopt;
}

// Lets go of the listing, so that the own entry, or no record at all, answers from now on. A list
// of children already made stays.
void VQLAArchiveFileItem::setFileEntry(std::optional<VQEngineEntry> entry)
{
    QMutexLocker lock(&m_mutex);
    m_listing.reset();
    m_position = -1;
    m_ownEntry = entry ? std::make_unique<VQEngineEntry>(std::move(*entry)) : nullptr;
}

QString VQLAArchiveFileItem::archivePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_archivePath;
}

// Does not count as a path edit, since fullPath() never uses the archive path. The record already
// held stays; later look-ups go to the new archive's listing.
void VQLAArchiveFileItem::setArchivePath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_archivePath = path;
}

QVariantList VQLAArchiveFileItem::actions() const
{
    QMutexLocker lock(&m_mutex);
    return m_actions ? *m_actions : QVariantList();
}

void VQLAArchiveFileItem::setActions(const QVariantList& actions)
{
    QMutexLocker lock(&m_mutex);
    m_actions = std::make_unique<QVariantList>(actions);
}

QStringList VQLAArchiveFileItem::contentsOfDirectoryAtPath(const QString& path) const
{
    QStringList contents;
    if (Listing listing = registeredListing(archivePath())) {
        for (const qint32 i : listing->contentsOfDirectory(path))
            contents.append(listing->paths().at(i));
    }
    return contents;
}

// Judged by the entries below path and not by its record: with "a/b/c" listed, "a" and "a/b" are
// directories, while a folder without contents is not. Comparing the entry's parent keeps an entry
// from counting as its own content.
bool VQLAArchiveFileItem::fileAtPathIsDirectory(const QString& path) const
{
    const Listing listing = registeredListing(archivePath());
    if (!listing)
        return false;
    for (const QString& entry : listing->paths()) {
        if (VQLAArchivePath::isSameOrBelow(VQLAArchivePath::parentPath(entry), path))
            return true;
    }
    return false;
}

bool VQLAArchiveFileItem::checkSubItem(const VQLAArchiveFileItem& other) const
{
    const QString otherPath = other.fullPath();
    return VQLAArchivePath::isSameOrBelow(VQLAArchivePath::parentPath(otherPath), fullPath());
}

// Stores the sum in m_fileSize; files and empty folders keep the size they have. The flat listing
// is scanned, so deeper levels need no items: for "a", entries "a/b" of 10 and "a/c/d" of 5 give
// 15. An unknown size counts as 0.
void VQLAArchiveFileItem::getItemSize(const QString& archivePath)
{
    if (numberOfChildren() <= 0)
        return;
    qint64 total = 0;
    if (const Listing listing = registeredListing(archivePath)) {
        const QString path = fullPath();
        const QStringList& paths = listing->paths();
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (VQLAArchivePath::isSameOrBelow(VQLAArchivePath::parentPath(paths.at(i)), path))
                total += listing->records().sizeAt(i).value_or(0);
        }
    }
    m_fileSize = total;
}

// Adds up records from the bottom, making the lists of children on its way. A folder's own record
// is not counted: a file of 10 beside a folder holding 3 and 4 gives 17, and an empty folder gives
// 0.
double VQLAArchiveFileItem::getCompressedSizeOfSubItems(VQLAArchiveFileItem& item)
{
    const auto list = item.children();
    if (!list)
        return double(item.recordCompressedSize().value_or(0));
    if (list->size() == 1) {
        VQLAArchiveFileItem& only = *list->first();
        if (only.isFolderRecord())
            return getCompressedSizeOfSubItems(only);
        return double(only.recordCompressedSize().value_or(0));
    }
    double sum = 0;
    for (const VQLAArchiveFileItemPtr& child : *list)
        sum += getCompressedSizeOfSubItems(*child);
    return sum;
}

QStringList VQLAArchiveFileItem::writableTypesForPasteboard() const
{
    return {kPlainText};
}

QStringList VQLAArchiveFileItem::readableTypesForPasteboard()
{
    return {kPlainText};
}

int VQLAArchiveFileItem::writingOptionsForType(const QString&) const
{
    return 0;
}

QString VQLAArchiveFileItem::pasteboardPropertyListForType(const QString&) const
{
    return fullPath();
}

// One full path per line, with null items skipped. The caller takes over the returned object.
QMimeData* VQLAArchiveFileItem::mimeDataForItems(const QList<VQLAArchiveFileItemPtr>& items)
{
    QStringList lines;
    for (const VQLAArchiveFileItemPtr& item : items) {
        if (item)
            lines.append(item->pasteboardPropertyListForType(kPlainText));
    }
    auto* data = new QMimeData;
    data->setText(lines.join(QLatin1Char('\n')));
    return data;
}
