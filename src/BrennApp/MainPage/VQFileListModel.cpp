/*
 * Holds the task list's rows and serves them to a table view. Text and icon come from the
 * placeholder when a row has one, otherwise from the file; the last column has no data here, as
 * VQActionCellItemDelegate paints it from the row itself. The changing methods tell the views what
 * changed, except setFile(), which stores silently and leaves the notice to reloadRow().
 */
#include "VQFileListModel.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QLocale>

int VQFileListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children; without this check a view could see the whole list nested under each
    // cell.
    return parent.isValid() ? 0 : int(m_files.size());
}

int VQFileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QString VQFileListModel::sizeText(const VQFile& file)
{
    if (file.tmpArchiveObject)
        return file.tmpArchiveObject->size();
    if (file.fileObject.isDirectory())
        return QStringLiteral("--");
    if (file.fileObject.size() < 0)
        return QString();
    // One decimal in powers of 1000: 1500000 bytes read "1.5 MB" in an English locale.
    return QLocale().formattedDataSize(file.fileObject.size(), 1, QLocale::DataSizeSIFormat);
}

QVariant VQFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return QVariant();
    const VQFile& file = m_files.at(index.row());
    const auto& placeholder = file.tmpArchiveObject;
    if (role == Qt::ToolTipRole) {
        // Reuses the column's display text, so the last column, which has none, gets no tip.
        const QString text = data(index, Qt::DisplayRole).toString();
        // Tool tips guess rich text; a file named like markup must show as it is named.
        return text.isEmpty()
            ? QVariant()
            : QVariant(
                  QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()));
    }
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NameColumn:
            return placeholder ? placeholder->name() : file.fileObject.name();
        case SizeColumn:
            return sizeText(file);
        case TypeColumn:
            return placeholder ? placeholder->type() : file.fileTypeDescription();
        case PathColumn:
            return placeholder ? placeholder->path() : file.fileObject.path();
        default:
            return QVariant();
        }
    }
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return placeholder ? placeholder->icon() : file.fileIcon();
    if (role == Qt::TextAlignmentRole && index.column() == SizeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant VQFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // The size column carries the key named after the path and the type column the key
    // named after the size; the texts behind them say what the columns hold.
    switch (section) {
    case NameColumn:
        return localized("VQFileListViewController.NameColumn.Title");
    case SizeColumn:
        return localized("VQFileListViewController.FilePathTableColumn.Title");
    case TypeColumn:
        return localized("VQFileListViewController.SizeTableColumn.Title");
    case PathColumn:
        return localized("VQFileListViewController.PathTableColumn.Title");
    case ActionsColumn:
        return localized("VQFileListViewController.ActionsTableColumn.Title");
    default:
        return QVariant();
    }
}

Qt::ItemFlags VQFileListModel::flags(const QModelIndex& index) const
{
    // The invalid index is the area outside the rows, so a drop goes to the list as a whole and
    // not onto a row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void VQFileListModel::setFiles(const QList<VQFile>& files)
{
    // A reset makes views drop their selection, so it is kept for a changed row count; three rows
    // replaced by three are only announced as changed data.
    if (files.size() != m_files.size()) {
        beginResetModel();
        m_files = files;
        endResetModel();
        return;
    }
    m_files = files;
    // An empty list has no last row to name: its number would be -1.
    if (!m_files.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_files.size()) - 1, ActionsColumn));
}

void VQFileListModel::setFile(int row, const VQFile& file)
{
    // No signal is sent here, so views learn of the change through a following reloadRow().
    if (row >= 0 && row < m_files.size())
        m_files[row] = file;
}

void VQFileListModel::appendFiles(const QList<VQFile>& files)
{
    // With nothing to add, the last row announced would lie before the first, which
    // beginInsertRows() does not allow.
    if (files.isEmpty())
        return;
    const int first = int(m_files.size());
    // Both ends are included: two files added to three rows announce rows 3 to 4.
    beginInsertRows(QModelIndex(), first, first + int(files.size()) - 1);
    m_files.append(files);
    endInsertRows();
}

void VQFileListModel::removeFileAt(int row)
{
    if (row < 0 || row >= m_files.size())
        return;
    // Must precede the removal, while the row still exists for the views.
    beginRemoveRows(QModelIndex(), row, row);
    m_files.removeAt(row);
    endRemoveRows();
}

void VQFileListModel::reloadRow(int row, const QList<int>& columns)
{
    if (row < 0 || row >= m_files.size())
        return;
    if (columns.isEmpty()) {
        emit dataChanged(index(row, 0), index(row, ActionsColumn));
        return;
    }
    // One signal for each column, since the columns need not be adjacent; a single range would
    // also refresh those between, and the name and type columns look at the disk.
    for (int column : columns)
        emit dataChanged(index(row, column), index(row, column));
}
