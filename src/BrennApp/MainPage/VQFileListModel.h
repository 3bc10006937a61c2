// The task list's rows as a table model: name, size, type, path and the status column
// (position 4, painted by the action cell). The rows are VQFile values kept here; the
// task list controller changes them and tells the table which cells to redraw.
#pragma once

#include "VQFile.h"

#include <QAbstractTableModel>
#include <QList>

class VQFileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        NameColumn = 0,
        SizeColumn = 1,
        TypeColumn = 2,
        PathColumn = 3,
        ActionsColumn = 4
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QList<VQFile>& files() const { return m_files; }
    /// Replaces every row (the table is reset when the number of rows changes).
    void setFiles(const QList<VQFile>& files);
    const VQFile& fileAt(int row) const { return m_files.at(row); }
    /// Changes a row's record without redrawing; reloadRow() redraws.
    void setFile(int row, const VQFile& file);
    void appendFiles(const QList<VQFile>& files);
    void removeFileAt(int row);
    /// Redraws the given columns of a row (all columns when none are given).
    void reloadRow(int row, const QList<int>& columns = {});

    /// The text of a cell, as the table shows it.
    static QString sizeText(const VQFile& file);

private:
    QList<VQFile> m_files;
};
