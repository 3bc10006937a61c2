/*
 * Shows a tree of archive items to Qt's views as rows of name, size and type. Rows are made
 * lazily: index() and rowCount() go through childrenOf, which builds a folder's block of nodes on
 * first request and keeps it until setRootItems resets the model. Each index carries a bare
 * pointer to its node, so nodes may neither move nor be freed outside a reset. Flags and filter
 * category are worked out once per node; icons and type texts are cached per extension.
 */
#include "ArchiveEntryModel.h"

#include "BrennApp/Common/FileTypeClassifier.h"
#include "BrennApp/Common/StringLocalized.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QHash>
#include <QIcon>
#include <QLocale>

#include <vector>

namespace {

// Directory is set only together with HasEntry, so a folder's flags are 3 and a plain file's 1.
enum NodeFlag : quint8 {
    HasEntry = 1 << 0,
    Directory = 1 << 1,
};

// Folders nested deeper than this are shown closed: no real path is this deep (a Linux
// path has at most 4096 bytes), and the views walk such chains recursively.
constexpr int kMaxDepth = 1024;

const QString kFolderType = QStringLiteral("inode/directory");
const QString kGenericType = QStringLiteral("application/octet-stream");

} // namespace

// One row and the block of rows below it, which it owns. The parent pointer and row number let
// parent() build an index without searching.
struct ArchiveEntryModel::Node
{
    // May be null: the row then exists but shows nothing.
    VQLAArchiveFileItemPtr item;
    Node* parent = nullptr;
    std::unique_ptr<Node[]> children;
    int row = 0;
    /// -1 until the rows below were made.
    int childCount = -1;
    quint16 depth = 0;
    quint8 flags = 0;
    // Folders and rows without an item keep this value; childrenOf sets it for the others.
    FileFilterOptions category = FileFilterOptions::others;

    bool expandable() const
    {
        // A folder at depth 1023 opens, its subfolders at 1024 do not. The root has no entry and
        // so answers false, which is why callers test for it separately.
        return (flags & HasEntry) && (flags & Directory) && depth < kMaxDepth;
    }
};

namespace {

// Caches of what every row of a type shows alike: one look-up per extension.
struct TypeFacts
{
    QIcon icon;
    QString description;
};

// The reference points into the cache and may not outlive the next insertion; data() copies the
// field it needs at once.
TypeFacts& factsForName(const QString& name)
{
    static QHash<QString, TypeFacts> cache;
    const QString extension = FileTypeClassifier::pathExtension(name);
    auto found = cache.find(extension);
    if (found == cache.end()) {
        TypeFacts facts;
        // A name without extension gets the generic facts: looking names up one by one
        // would keep a pair for every such entry of a large archive.
        const QString probe =
            extension.isEmpty() ? QStringLiteral("x") : QStringLiteral("x.") + extension;
        // For "report.txt" the probe is "x.txt", so all files of that extension share one icon and
        // one description.
        facts.icon = VQFileControl::iconForFilePath(probe);
        facts.description = VQFileControl::humanReadableFileTypeForFileName(probe);
        if (facts.description.isEmpty())
            facts.description = VQFileControl::typeDescriptionFor(kGenericType);
        found = cache.insert(extension, facts);
    }
    return *found;
}

const QString& folderDescription()
{
    static const QString description = [] {
        const QString text = VQFileControl::typeDescriptionFor(kFolderType);
        // A null text is kept as an empty one, so folder rows never show a null string.
        return text.isNull() ? QString(QLatin1String("")) : text;
    }();
    return description;
}

const QIcon& folderIcon()
{
    static const QIcon icon = VQFileControl::folderIcon();
    return icon;
}

} // namespace

// The root node exists from the start, so nodeOf can answer an invalid index without a null check.
ArchiveEntryModel::ArchiveEntryModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<Node>())
{ }

namespace {

// Takes a tree apart without recursion: a chain of folders may be very deep.
template<class NodeT>
void releaseTree(std::unique_ptr<NodeT> root)
{
    // Blocks still to be freed, each with its length, since a bare array does not know its own.
    std::vector<std::pair<std::unique_ptr<NodeT[]>, int>> pending;
    if (root && root->children)
        pending.emplace_back(std::move(root->children), root->childCount);
    while (!pending.empty()) {
        // Moved out before anything is pushed, because a push may reallocate the vector.
        auto [block, count] = std::move(pending.back());
        pending.pop_back();
        for (int i = 0; i < count; ++i) {
            // Taking the grandchildren away first leaves this block with nothing below it when it
            // is freed at the end of the round, so no destructor recurses.
            if (block[i].children)
                pending.emplace_back(std::move(block[i].children), block[i].childCount);
        }
    }
}

} // namespace

ArchiveEntryModel::~ArchiveEntryModel()
{
    releaseTree(std::move(m_root));
}

void ArchiveEntryModel::setRootItems(const QList<VQLAArchiveFileItemPtr>& items)
{
    // Must come before the nodes are freed: the views still hold indexes pointing at them. The new
    // root gets its rows when a view first asks.
    beginResetModel();
    releaseTree(std::move(m_root));
    m_root = std::make_unique<Node>();
    m_rootItems = items;
    endResetModel();
}

ArchiveEntryModel::Node* ArchiveEntryModel::nodeOf(const QModelIndex& index) const
{
    // An invalid index stands for the root, so callers that mean a real row must check validity
    // themselves.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

// Makes the rows below node on first use, although const, and returns the block with its length;
// null and 0 when there are none.
ArchiveEntryModel::Node* ArchiveEntryModel::childrenOf(Node* node, int* count) const
{
    if (node->childCount < 0) {
        QList<VQLAArchiveFileItemPtr> items;
        if (node == m_root.get())
            items = m_rootItems;
        else if (node->expandable())
            items = node->item->children().value_or(QList<VQLAArchiveFileItemPtr>());
        const int made = int(items.size());
        // Allocated once at full length and never grown, which keeps the node pointers inside
        // indexes valid.
        if (made > 0)
            node->children = std::make_unique<Node[]>(size_t(made));
        for (int i = 0; i < made; ++i) {
            Node& child = node->children[i];
            child.item = items.at(i);
            child.parent = node;
            child.row = i;
            // Capped so that the 16-bit depth cannot wrap.
            child.depth = quint16(qMin(int(node->depth) + 1, int(kMaxDepth)));
            // A null item keeps its place, so row numbers match positions in the list.
            if (!child.item)
                continue;
            if (const std::optional<VQEngineEntry> entry = child.item->fileEntry()) {
                child.flags |= HasEntry;
                if (entry->isDirectory.value_or(false))
                    child.flags |= Directory;
            }
            if (!(child.flags & Directory))
                child.category = fileFilterCategory(child.item->relativePath());
        }
        // Also set to 0 for an empty or closed node, so its item is not asked again.
        node->childCount = made;
    }
    *count = node->childCount;
    return node->children.get();
}

VQLAArchiveFileItemPtr ArchiveEntryModel::itemForIndex(const QModelIndex& index) const
{
    return index.isValid() ? nodeOf(index)->item : nullptr;
}

bool ArchiveEntryModel::hasFileEntry(const QModelIndex& index) const
{
    return index.isValid() && (nodeOf(index)->flags & HasEntry);
}

bool ArchiveEntryModel::isDirectory(const QModelIndex& index) const
{
    return index.isValid() && (nodeOf(index)->flags & Directory);
}

FileFilterOptions ArchiveEntryModel::category(const QModelIndex& index) const
{
    return index.isValid() ? nodeOf(index)->category : FileFilterOptions::others;
}

QString ArchiveEntryModel::name(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return index.isValid() && node->item ? node->item->relativePath() : QString();
}

bool ArchiveEntryModel::isDirectoryItem(const VQLAArchiveFileItem& item)
{
    const std::optional<VQEngineEntry> entry = item.fileEntry();
    return entry && entry->isDirectory.value_or(false);
}

// Counts in steps of 1000 with one decimal: 1500000 reads "1.5 MB" in an English locale. A
// negative size gives an empty text.
QString ArchiveEntryModel::sizeText(qint64 size)
{
    if (size < 0)
        return QString();
    return QLocale().formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

QModelIndex ArchiveEntryModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only the first column has children, as Qt's tree views expect; rowCount and hasChildren keep
    // the same rule.
    if (column < 0 || column >= ColumnCount || row < 0 || parent.column() > 0)
        return QModelIndex();
    int count = 0;
    Node* children = childrenOf(nodeOf(parent), &count);
    if (row >= count)
        return QModelIndex();
    return createIndex(row, column, &children[row]);
}

QModelIndex ArchiveEntryModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    Node* parent = nodeOf(child)->parent;
    // Top-level rows report no parent, since the root has no index of its own.
    if (!parent || parent == m_root.get())
        return QModelIndex();
    return createIndex(parent->row, 0, parent);
}

int ArchiveEntryModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    Node* node = nodeOf(parent);
    if (node != m_root.get() && !node->expandable())
        return 0;
    int count = 0;
    childrenOf(node, &count);
    return count;
}

int ArchiveEntryModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool ArchiveEntryModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    if (!parent.isValid())
        return !m_rootItems.isEmpty();
    // Answers without making the rows, so a folder can be opened in the view before its content is
    // read, even if it then proves empty.
    return nodeOf(parent)->expandable();
}

QVariant ArchiveEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Node* node = nodeOf(index);
    if (!node->item)
        return QVariant();
    const bool folder = node->flags & Directory;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NameColumn:
            return node->item->relativePath();
        case SizeColumn:
            // Folders show no size, whatever their item reports.
            return folder ? QString() : sizeText(node->item->fileSize());
        case TypeColumn:
            return folder ? folderDescription()
                          : factsForName(node->item->relativePath()).description;
        default:
            return QVariant();
        }
    }
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return folder ? folderIcon() : factsForName(node->item->relativePath()).icon;
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant ArchiveEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    // The size column is titled by the file-path key and the kind column by the size key:
    // the string tables hold the texts under these keys.
    static const char* const titles[] = {
        "ArchivePreviewViewController.NameColumn.Title",
        "ArchivePreviewViewController.FilePathTableColumn.Title",
        "ArchivePreviewViewController.SizeTableColumn.Title",
    };
    // Unlike the titles, these follow what the column shows: section 1 gives sizeCellIdentifier.
    static const char* const identifiers[] = {nameCellIdentifier, sizeCellIdentifier,
                                              typeCellIdentifier};
    if (section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return localized(titles[section]);
    if (role == ColumnIdentifierRole)
        return QString::fromLatin1(identifiers[section]);
    return QVariant();
}

Qt::ItemFlags ArchiveEntryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Entries are dragged out of the outline; nothing is dropped on it.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}
