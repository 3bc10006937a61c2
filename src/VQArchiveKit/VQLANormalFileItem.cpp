/*
 * Builds a tree over a disk folder step by step: children() reads one folder and makes an item for
 * each name, and those items read their own folders when asked. Paths are not stored whole;
 * fullPath() joins the names from the root down through the parents. Each item has its own mutex,
 * which is released before the disk is read or a parent is asked.
 */
#include "VQLANormalFileItem.h"

#include "VQLAArchivePath.h"

#include <QDir>
#include <QFileInfo>

VQLANormalFileItemPtr VQLANormalFileItem::rootItemWithPath(const QString& path)
{
    return initWithPath(path, nullptr);
}

VQLANormalFileItemPtr VQLANormalFileItem::initWithPath(const QString& path,
                                                       const VQLANormalFileItemPtr& parent)
{
    auto item = std::make_shared<VQLANormalFileItem>(Private());
    // For a child this is just its name, not a full path, so fullPath() falls back to the bare
    // name once the parent is gone.
    item->m_rootPath = path;
    item->m_relativePath = VQLAArchivePath::lastComponent(path).toString();
    item->m_parent = parent;
    return item;
}

std::optional<QList<VQLANormalFileItemPtr>> VQLANormalFileItem::children()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_childrenMade)
            return m_hasChildren ? std::optional(m_children) : std::nullopt;
    }
    std::optional<QList<VQLANormalFileItemPtr>> made;
    // Called without the lock, since fullPath() takes the same non-recursive mutex and would
    // deadlock.
    const QString path = fullPath();
    const QFileInfo info(path);
    if (info.exists() && info.isDir()) {
        made.emplace();
        // Leaving out "." and ".." matters: they would put the folder and its parent into the tree
        // again, without end.
        const QStringList names = QDir(path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        // Works only for an item already owned by a shared_ptr, which initWithPath() ensures.
        const VQLANormalFileItemPtr self = shared_from_this();
        for (const QString& name : names)
            made->append(initWithPath(name, self));
    }
    QMutexLocker lock(&m_mutex);
    // Two threads may both have read the folder; the first to get here stores its list and the
    // other list is dropped, so all callers see the same items.
    if (!m_childrenMade) {
        m_childrenMade = true;
        m_hasChildren = made.has_value();
        if (made)
            m_children = *made;
    }
    return m_hasChildren ? std::optional(m_children) : std::nullopt;
}

qsizetype VQLANormalFileItem::numberOfChildren()
{
    const auto list = children();
    // An empty folder gives 0, anything that is not a folder gives -1.
    return list ? list->size() : -1;
}

VQLANormalFileItemPtr VQLANormalFileItem::childAtIndex(qsizetype index)
{
    // Called for its side effect of filling m_children before the index is used.
    children();
    QMutexLocker lock(&m_mutex);
    Q_ASSERT(index >= 0 && index < m_children.size());
    // Where the assertion is compiled out, an index out of range gives a null pointer.
    return m_children.value(index);
}

QString VQLANormalFileItem::fullPath() const
{
    VQLANormalFileItemPtr parentItem;
    QString relative;
    {
        QMutexLocker lock(&m_mutex);
        parentItem = m_parent.lock();
        if (!parentItem)
            return m_rootPath;
        relative = m_relativePath;
    }
    // Recurses up to the root with no lock held here: a root "/x/a" and a child "b" give "/x/a/b".
    return VQLAArchivePath::join(parentItem->fullPath(), relative);
}

VQLANormalFileItemPtr VQLANormalFileItem::parent() const
{
    QMutexLocker lock(&m_mutex);
    return m_parent.lock();
}

void VQLANormalFileItem::setParent(const VQLANormalFileItemPtr& parent)
{
    QMutexLocker lock(&m_mutex);
    m_parent = parent;
}

QString VQLANormalFileItem::relativePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_relativePath;
}

void VQLANormalFileItem::setRelativePath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // Changes the fullPath() of this item and those below only while it has a parent; children
    // already made are kept, not read again.
    m_relativePath = path;
}

QString VQLANormalFileItem::rootPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_rootPath;
}

void VQLANormalFileItem::setRootPath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // Has no effect on fullPath() while the parent is alive.
    m_rootPath = path;
}

QStringList VQLANormalFileItem::filterPaths() const
{
    QMutexLocker lock(&m_mutex);
    return m_filterPaths;
}

void VQLANormalFileItem::setFilterPaths(const QStringList& paths)
{
    QMutexLocker lock(&m_mutex);
    m_filterPaths = paths;
}
