/*
 * Paints an item's text centred vertically and places its editor over the same spot. paint() and
 * updateEditorGeometry() both take the style's text rectangle from titleRect(), measure the text
 * with textHeight() and pass the two to centredRect(), so a change to one of these helpers moves
 * drawing and editing together. The option is copied before initStyleOption() fills it, which
 * leaves the caller's as it was, and no state is kept between calls.
 */
#include "VerticalAlignTextFieldCell.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace {

QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

// With a rectangle at y 10 and 40 high, a text 16 high starts at 10 + (40 - 16) * 0.5 = 22; one 50
// high starts at 5, above the rectangle.
QRectF VerticalAlignTextFieldCell::centredRect(const QRectF& titleRect, qreal textHeight)
{
    return QRectF(titleRect.x(), titleRect.y() + (titleRect.height() - textHeight) * 0.5,
                  titleRect.width(), textHeight);
}

QRectF VerticalAlignTextFieldCell::titleRect(const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    return styleOf(opt)->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
}

qreal VerticalAlignTextFieldCell::textHeight(const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QFontMetricsF metrics(opt.font);
    if (!(opt.features & QStyleOptionViewItem::WrapText))
        return metrics.height();
    // Wrapped text is measured at the title's width, in a rectangle tall enough not to limit it,
    // so the height follows the column width.
    const QRectF title = titleRect(option, index);
    return metrics
        .boundingRect(QRectF(0, 0, title.width(), 1e6), Qt::TextWordWrap | Qt::AlignLeft, opt.text)
        .height();
}

void VerticalAlignTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Kept here because opt.text is emptied before the style draws, and the text is still needed
    // afterwards.
    const QString text = opt.text;
    const QRectF title = titleRect(option, index);
    const qreal h = textHeight(option, index);

    // The style draws background, selection, icon and focus; the text goes in the
    // centred rectangle.
    opt.text.clear();
    styleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRectF textRect = centredRect(title, h);
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (opt.state & QStyle::State_Active)                                ? QPalette::Normal
                                                                            : QPalette::Inactive;
    const QPalette::ColorRole role =
        (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    const int wrap = (opt.features & QStyleOptionViewItem::WrapText) ? int(Qt::TextWordWrap)
                                                                     : int(Qt::TextSingleLine);
    const Qt::Alignment horizontal = opt.displayAlignment & Qt::AlignHorizontal_Mask;
    // A single line is shortened to the width with the option's elide mode; wrapped text is passed
    // on whole.
    const QString shown = wrap == int(Qt::TextSingleLine)
        ? QFontMetricsF(opt.font).elidedText(text, opt.textElideMode, textRect.width())
        : text;
    painter->drawText(textRect, int(horizontal) | Qt::AlignTop | wrap, shown);
    painter->restore();
}

void VerticalAlignTextFieldCell::updateEditorGeometry(QWidget* editor,
                                                      const QStyleOptionViewItem& option,
                                                      const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // The editor takes the centred rectangle too, so that editing starts where the text is.
    const QRectF title = titleRect(option, index);
    // An editor that needs more height than the text gets it and stays centred: a text of 16 and a
    // minimum of 22 give 22.
    const qreal h = std::max(textHeight(option, index), qreal(editor->minimumSizeHint().height()));
    editor->setGeometry(centredRect(title, h).toAlignedRect());
}
