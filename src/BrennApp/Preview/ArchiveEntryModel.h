// The entry tree of a listed archive as an item model: one row per entry, in the order
// of the listing, in three columns (name with icon, size, kind). Rows are made when their
// folder is first looked into, and each row remembers its parent and its place, so that
// walking the tree never searches. The preview window and the previewer companion show it
// through ArchiveEntryFilterModel.
#pragma once

#include "FileFilterOptions.h"

#include "VQArchiveKit/VQLAArchiveFileItem.h"

#include <QAbstractItemModel>
#include <QList>

#include <memory>

class ArchiveEntryModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, SizeColumn = 1, TypeColumn = 2, ColumnCount = 3 };
    /// The identifiers of the three columns, as the cells of the outline know them.
    static constexpr const char* nameCellIdentifier = "NameCell";
    static constexpr const char* sizeCellIdentifier = "SizeCell";
    static constexpr const char* typeCellIdentifier = "TypeCell";
    /// The column identifier, asked of the header with Qt::UserRole.
    static constexpr int ColumnIdentifierRole = Qt::UserRole;

    explicit ArchiveEntryModel(QObject* parent = nullptr);
    ~ArchiveEntryModel() override;

    /// Shows a new listing (an empty list shows nothing).
    void setRootItems(const QList<VQLAArchiveFileItemPtr>& items);
    const QList<VQLAArchiveFileItemPtr>& rootItems() const { return m_rootItems; }

    /// The entry of a row of this model; none for an invalid index.
    VQLAArchiveFileItemPtr itemForIndex(const QModelIndex& index) const;
    /// What the filter reads of a row, without building anything.
    bool hasFileEntry(const QModelIndex& index) const;
    /// The entry's record says it is a folder.
    bool isDirectory(const QModelIndex& index) const;
    FileFilterOptions category(const QModelIndex& index) const;
    QString name(const QModelIndex& index) const;

    /// Whether the entry's record says it is a folder (no record: no folder).
    static bool isDirectoryItem(const VQLAArchiveFileItem& item);
    /// The size as the task list shows sizes; empty for a folder and a negative size.
    static QString sizeText(qint64 size);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    /// A folder with a record has children, even before they are made.
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node;
    Node* nodeOf(const QModelIndex& index) const;
    /// The rows below node, made on first use.
    Node* childrenOf(Node* node, int* count) const;

    QList<VQLAArchiveFileItemPtr> m_rootItems;
    std::unique_ptr<Node> m_root;
};
