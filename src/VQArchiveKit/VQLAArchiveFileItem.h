// A node of an archive's entry tree, for outline views of the preview window and the
// preview companion. The roots come from a listing (VQLAPreviewWrapper); a folder item
// makes its children the first time they are asked for, from the listing registered
// under its archive path. Items live in std::shared_ptr; a child holds its parent weakly.
#pragma once

#include "VQArchiveKitExport.h"
#include "VQLAEntryRecords.h"
#include "engine/VQEngineEntry.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

class QMimeData;
class VQLAArchiveListing;
class VQLAArchiveFileItem;

using VQLAArchiveFileItemPtr = std::shared_ptr<VQLAArchiveFileItem>;

class VQARCHIVEKIT_EXPORT VQLAArchiveFileItem
    : public std::enable_shared_from_this<VQLAArchiveFileItem>
{
    struct Private;

public:
    /// Keys of the listing dictionary: the entry paths (QStringList) and the engine's
    /// records at the same positions (VQLAEntryRecords).
    static const QString TempShortPath;
    static const QString TempFileEntries;

    /// One registered listing: the two lists, shared with the registry.
    struct ArchiveInfo
    {
        QStringList paths;
        VQLAEntryRecords entries;
    };

    // The process-wide registry of listings, keyed by archive path. Registration and
    // look-ups are serialised; every listing stays as it was registered.

    /// Registers a listing dictionary under the archive path, replacing an earlier one,
    /// and starts a new, empty list of roots for the calling thread.
    static void setupRootFileAttributes(const QVariantMap& fileAttributes,
                                        const QString& archivePath);
    /// A new root item; it is appended to the calling thread's list of roots.
    static VQLAArchiveFileItemPtr rootItemWithPath(const QString& path, const QString& archivePath);
    /// The roots made on the calling thread since its latest registration. Concurrent
    /// listings run on different threads, so each one gets only its own roots.
    static QList<VQLAArchiveFileItemPtr> getItemArray();
    /// getItemArray(), after which the calling thread forgets the list (a worker thread
    /// then keeps no tree alive).
    static QList<VQLAArchiveFileItemPtr> takeItemArray();
    /// The root made last on the calling thread, while it is alive.
    static VQLAArchiveFileItemPtr rootItem();
    /// The lists of the latest registration, on any thread.
    static QStringList allPaths();
    static VQLAEntryRecords allFileEntries();
    static QHash<QString, ArchiveInfo> archiveInfos();

    /// An item for path under parent (none for a root). Its record is the first one
    /// registered for its fullPath() under the archive path, if any.
    static VQLAArchiveFileItemPtr initWithPath(const QString& path,
                                               const VQLAArchiveFileItemPtr& parent,
                                               const QString& archivePath);
    VQLAArchiveFileItem(const Private&);
    ~VQLAArchiveFileItem();
    VQLAArchiveFileItem(const VQLAArchiveFileItem&) = delete;
    VQLAArchiveFileItem& operator=(const VQLAArchiveFileItem&) = delete;

    /// The items directly inside a folder item, made on the first call and kept; none
    /// for an item whose record is not a folder.
    std::optional<QList<VQLAArchiveFileItemPtr>> children();
    /// The number of children; -1 for an item that has none (a file).
    qsizetype numberOfChildren();
    /// The child at index, 0 <= index < numberOfChildren().
    VQLAArchiveFileItemPtr childAtIndex(qsizetype index);

    /// The parent's fullPath joined with relativePath; rootPath for a root.
    QString fullPath() const;
    QString relativePath() const;
    void setRelativePath(const QString& path);
    QString rootPath() const;
    void setRootPath(const QString& path);
    VQLAArchiveFileItemPtr parent() const;
    void setParent(const VQLAArchiveFileItemPtr& parent);
    void setChildren(std::optional<QList<VQLAArchiveFileItemPtr>> children);
    /// The engine's record of the entry; none when the listing has no such path.
    std::optional<VQEngineEntry> fileEntry() const;
    void setFileEntry(std::optional<VQEngineEntry> entry);
    QString archivePath() const;
    void setArchivePath(const QString& path);
    qint64 fileSize() const { return m_fileSize; }
    void setFileSize(qint64 size) { m_fileSize = size; }

    // Flags and a list for the caller; the library never reads them.
    bool expandState() const { return m_expandState; }
    void setExpandState(bool value) { m_expandState = value; }
    bool temporary() const { return m_temporary; }
    void setTemporary(bool value) { m_temporary = value; }
    bool toRemove() const { return m_toRemove; }
    void setToRemove(bool value) { m_toRemove = value; }
    QVariantList actions() const;
    void setActions(const QVariantList& actions);

    /// The registered entry paths of the item's archive whose parent path is path.
    QStringList contentsOfDirectoryAtPath(const QString& path) const;
    /// Whether some registered path of the item's archive lies below path (whole path
    /// components compared).
    bool fileAtPathIsDirectory(const QString& path) const;
    /// Whether the other item lies below this one (whole path components compared).
    bool checkSubItem(const VQLAArchiveFileItem& other) const;
    /// Recomputes fileSize of a folder item with children: the sum of the sizes of every
    /// entry below it in the listing registered under archivePath.
    void getItemSize(const QString& archivePath);
    /// The compressed size of a file item, or the sum over a folder item's children.
    static double getCompressedSizeOfSubItems(VQLAArchiveFileItem& item);

    // Pasteboard: an item is written as its fullPath in plain text.
    QStringList writableTypesForPasteboard() const;
    static QStringList readableTypesForPasteboard();
    int writingOptionsForType(const QString& type) const;
    QString pasteboardPropertyListForType(const QString& type) const;
    /// Mime data of the items (their full paths, one a line); the caller owns it.
    static QMimeData* mimeDataForItems(const QList<VQLAArchiveFileItemPtr>& items);

private:
    using Listing = std::shared_ptr<const VQLAArchiveListing>;
    static VQLAArchiveFileItemPtr make(const QString& path, const VQLAArchiveFileItemPtr& parent,
                                       const QString& archivePath, Listing listing, qint32 position,
                                       bool pathIsFull);
    static Listing registeredListing(const QString& archivePath);
    bool isFolderRecord() const;
    bool isFolderRecordLocked() const; // with m_mutex held
    std::optional<qint64> recordCompressedSize() const;

    mutable QMutex m_mutex; // guards the texts, the parent, the record and the children
    QString m_rootPath;
    /// Set only when a caller sets it; otherwise the last component of rootPath.
    std::unique_ptr<QString> m_relativePath;
    std::weak_ptr<VQLAArchiveFileItem> m_parent;
    QList<VQLAArchiveFileItemPtr> m_children;
    Listing m_listing;
    std::unique_ptr<VQEngineEntry> m_ownEntry;
    std::unique_ptr<QVariantList> m_actions;
    QString m_archivePath;
    std::atomic<qint64> m_fileSize{0};
    /// The path edits of all items when this one was made with a rootPath that is its
    /// full path; 0 when it was not. While no item's path changes, fullPath is rootPath.
    quint64 m_fullPathAtEdit = 0;
    qint32 m_position = -1;
    bool m_childrenMade = false;
    bool m_hasChildren = false;
    std::atomic<bool> m_expandState{false};
    std::atomic<bool> m_temporary{false};
    std::atomic<bool> m_toRemove{false};
};
