/*
 * Draws the status column and finds its buttons with a single hidden widget, which cellFor() fills
 * anew before each use. Painting and hit testing both pass it the row and the size of the item's
 * rectangle, so a click is tested against the layout that was painted. As the widget is shared,
 * the pointer cellFor() returns describes its row only until the next call.
 */
#include "VQActionCellItemDelegate.h"

#include "VQFileListModel.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>

VQActionCellItemDelegate::VQActionCellItemDelegate(VQFileListModel* model,
                                                   VQActionCellDelegate* cellDelegate,
                                                   QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_cell(new VQActionCell)
{
    m_cell->setDelegate(cellDelegate);
    // Never on screen: it is rendered into the table and hit-tested there. "Shown" all
    // the same, so that the style animates its busy bars.
    m_cell->setAttribute(Qt::WA_DontShowOnScreen);
    // A shown widget without a parent counts as a window, and would otherwise keep the program
    // running after the last real window closes.
    m_cell->setAttribute(Qt::WA_QuitOnClose, false);
    m_cell->show();
}

VQActionCellItemDelegate::~VQActionCellItemDelegate()
{
    // The cell has no parent, so no object tree deletes it.
    delete m_cell;
}

VQActionCell* VQActionCellItemDelegate::cellFor(int row, const QSize& size) const
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    m_cell->setRow(row);
    if (m_cell->size() != size)
        m_cell->resize(size);
    m_cell->configure(m_model->fileAt(row));
    // Laid out at once, because rendering or childAt() follows before control returns to the event
    // loop.
    m_cell->layoutViews();
    return m_cell;
}

void VQActionCellItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    // The base class reads the index again; the model has no text or icon for this column, so only
    // background and selection appear.
    QStyledItemDelegate::paint(painter, background, index);

    VQActionCell* cell = cellFor(index.row(), option.rect.size());
    if (!cell)
        return;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    // Set on every paint, since the shared cell still holds the previous row's colour; an invalid
    // colour means not selected.
    cell->setSelectedTextColor(option.state & QStyle::State_Selected
                                   ? option.palette.color(group, QPalette::HighlightedText)
                                   : QColor());
    painter->save();
    painter->translate(option.rect.topLeft());
    // Children only, as the cell's own background would cover the selection just painted.
    cell->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->restore();
}

QSize VQActionCellItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(150, 44));
}

QAbstractButton* VQActionCellItemDelegate::buttonAt(int row, const QSize& size,
                                                    const QPoint& position) const
{
    VQActionCell* cell = cellFor(row, size);
    if (!cell)
        return nullptr;
    // childAt() gives the deepest child, which may lie inside a button, so the search climbs
    // towards the cell.
    for (QWidget* hit = cell->childAt(position); hit && hit != cell; hit = hit->parentWidget()) {
        if (auto* button = qobject_cast<QAbstractButton*>(hit))
            return button->isVisibleTo(cell) && button->isEnabled() ? button : nullptr;
    }
    return nullptr;
}

bool VQActionCellItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option,
                                           const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The mouse position is relative to the view: (210, 95) in a rectangle starting at
            // (200, 88) becomes (10, 7).
            const QPoint inCell = mouse->position().toPoint() - option.rect.topLeft();
            if (QAbstractButton* button = buttonAt(index.row(), option.rect.size(), inCell)) {
                button->click();
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
