// A text cell for item views that centres its text vertically in the title rectangle, in
// drawing and in editing alike, so that a one-line text sits in the middle of a tall row
// and does not jump when the editor opens.
#pragma once

#include <QStyledItemDelegate>

class VerticalAlignTextFieldCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// The title rectangle cut to the text's height and centred in it vertically; a text
    /// taller than the rectangle reaches beyond it equally above and below.
    static QRectF centredRect(const QRectF& titleRect, qreal textHeight);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    /// The title rectangle of the cell and the height of its text, as painted.
    QRectF titleRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    qreal textHeight(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
