// Paints the task list's status column with one VQActionCell set up for each row in
// turn, and turns a click on the painted buttons into a click of the cell's real button,
// so that the cell's actions reach the task list with the row they belong to.
#pragma once

#include "VQActionCell.h"

#include <QStyledItemDelegate>

class QAbstractButton;
class VQFileListModel;

class VQActionCellItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    VQActionCellItemDelegate(VQFileListModel* model, VQActionCellDelegate* cellDelegate,
                             QObject* parent = nullptr);
    ~VQActionCellItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    /// The cell as it stands for that row in a rectangle of that size (tests look at it).
    VQActionCell* cellFor(int row, const QSize& size) const;
    /// The button of the cell for that row at a point of the cell, or null.
    QAbstractButton* buttonAt(int row, const QSize& size, const QPoint& position) const;

private:
    VQFileListModel* const m_model;
    VQActionCell* const m_cell;
};
