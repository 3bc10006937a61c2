// A node of a tree over a plain folder on disk, shown by the previews in the same way as
// an archive's entries. A folder item lists its folder the first time its children are
// asked for. Items live in std::shared_ptr; a child holds its parent weakly.
#pragma once

#include "VQArchiveKitExport.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class VQLANormalFileItem;
using VQLANormalFileItemPtr = std::shared_ptr<VQLANormalFileItem>;

class VQARCHIVEKIT_EXPORT VQLANormalFileItem
    : public std::enable_shared_from_this<VQLANormalFileItem>
{
    struct Private
    { };

public:
    static VQLANormalFileItemPtr rootItemWithPath(const QString& path);
    static VQLANormalFileItemPtr initWithPath(const QString& path,
                                              const VQLANormalFileItemPtr& parent);
    explicit VQLANormalFileItem(const Private&) { }

    /// The items of the folder at fullPath (an empty list when it cannot be read); none
    /// when fullPath is no folder. Made on the first call and kept.
    std::optional<QList<VQLANormalFileItemPtr>> children();
    qsizetype numberOfChildren();
    VQLANormalFileItemPtr childAtIndex(qsizetype index);

    QString fullPath() const;
    VQLANormalFileItemPtr parent() const;
    void setParent(const VQLANormalFileItemPtr& parent);
    QString relativePath() const;
    void setRelativePath(const QString& path);
    QString rootPath() const;
    void setRootPath(const QString& path);
    /// Paths a caller may keep with the item; the tree never consults them.
    QStringList filterPaths() const;
    void setFilterPaths(const QStringList& paths);

private:
    mutable QMutex m_mutex;
    std::weak_ptr<VQLANormalFileItem> m_parent;
    QList<VQLANormalFileItemPtr> m_children;
    bool m_childrenMade = false;
    bool m_hasChildren = false;
    QStringList m_filterPaths;
    QString m_relativePath;
    QString m_rootPath;
};
