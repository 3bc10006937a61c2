/*
 * Holds the geometry and painting steps that the kit's drawings share: fitting one rectangle into
 * another, laying out a title and filling a path in one colour. A toolbar button paints its
 * background, then its title, then its icon, each over the one before. Text is measured with the
 * font, width and flags it is later drawn with, and that height centres it. Painter state is
 * changed between save and restore, so the caller's pen, font, clip and hints come back as they
 * were.
 */
#include "VQPCComponents.h"

#include "VQPCPaths.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal kTitleStripHeight = 18;
constexpr qreal kTitleRaise = 2;

constexpr int textFlags(Qt::Alignment alignment)
{
    // AlignTop leaves vertical centring to the callers, which shift the text rectangle by the
    // measured height. Measuring and drawing both take their flags from here, so the lines wrap at
    // the same places.
    return int(alignment) | Qt::AlignTop | Qt::TextWordWrap;
}

/// Height of the text laid out in a strip of the given width (any number of lines).
qreal measuredHeight(QPainter& painter, const QFont& font, qreal width, Qt::Alignment alignment,
                     const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(font, painter.device());
    // The height of 1e6 is just ample room: the width alone decides where lines break, and the
    // result grows by one line for each wrap.
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), textFlags(alignment), text).height();
}

void drawClippedText(QPainter& painter, const QRectF& clip, const QRectF& textRect,
                     const QFont& font, const QColor& color, Qt::Alignment alignment,
                     const QString& text)
{
    if (text.isEmpty())
        return;
    painter.save();
    // IntersectClip narrows a clip the caller has already set instead of replacing it. Wrapped
    // text can be taller than the strip, and what sticks out is cut off here.
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(textRect, textFlags(alignment), text);
    painter.restore();
}

} // namespace

QFont VQPCComponents::artworkFont(int pixelSize)
{
    // Font sizes are pixels of the drawing space (one per point), so they do not depend
    // on the screen's dots per inch.
    QFont font(QStringLiteral("Avenir Next"));
    font.setFamilies({QStringLiteral("Avenir Next"), QStringLiteral("Avenir")});
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Medium);
    font.setPixelSize(pixelSize);
    return font;
}

std::optional<VQPCComponents::ResizingBehavior> VQPCComponents::resizingBehavior(qint64 rawValue)
{
    // The range is checked before the cast because a value outside 0 to 3 would match no case of
    // the switch in resizedRect.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<ResizingBehavior>(rawValue);
}

QRectF VQPCComponents::resizedRect(ResizingBehavior behavior, const QRectF& rect,
                                   const QRectF& target)
{
    // An all-zero target returns rect at its own size and place instead of shrinking it to
    // nothing.
    if (rect == target || target == QRectF(0, 0, 0, 0))
        return rect;

    // A rectangle with a negative extent counts by its size and its true minimum corner.
    const QRectF standardTarget = target.normalized();
    // The extents of rect are divisors, so neither may be zero. For a 142 x 35 rect and a 284 x
    // 105 target, sx is 2 and sy is 3: fitting uses 2 for both and gives 284 x 70, filling uses 3
    // and gives 426 x 105.
    qreal sx = std::abs(target.width() / rect.width());
    qreal sy = std::abs(target.height() / rect.height());
    switch (behavior) {
    case ResizingBehavior::fitProportionally:
        sx = sy = std::min(sx, sy);
        break;
    case ResizingBehavior::fillProportionally:
        sx = sy = std::max(sx, sy);
        break;
    case ResizingBehavior::stretchToTarget:
        break;
    case ResizingBehavior::centerUnscaled:
        sx = sy = 1;
        break;
    }

    QRectF result = rect.normalized();
    result.setWidth(result.width() * sx);
    result.setHeight(result.height() * sy);
    // Half the leftover space goes on each side. In the example above fitting moves y by (105 -
    // 70) * 0.5 = 17.5, while filling moves x by (284 - 426) * 0.5 = -71, so the overflow is split
    // evenly too.
    result.moveTo(standardTarget.x() + (standardTarget.width() - result.width()) * 0.5,
                  standardTarget.y() + (standardTarget.height() - result.height()) * 0.5);
    return result;
}

QColor VQPCComponents::green()
{
    return QColor::fromRgbF(0.4f, 0.733f, 0.416f, 1);
}

QColor VQPCComponents::red()
{
    return QColor::fromRgbF(0.898f, 0.451f, 0.451f, 1);
}

QColor VQPCComponents::white()
{
    return QColor::fromRgbF(1, 1, 1, 1);
}

QColor VQPCComponents::lightGrey()
{
    return QColor::fromRgbF(0.961f, 0.961f, 0.961f, 1);
}

QColor VQPCComponents::greyBlue()
{
    return QColor::fromRgbF(0.69f, 0.745f, 0.773f, 1);
}

QColor VQPCComponents::amber()
{
    return QColor::fromRgbF(0.996f, 0.796f, 0.325f, 1);
}

void VQPCComponents::drawToolbarBackground(QPainter& painter, const QRectF& frame,
                                           const QColor& fill, qreal radiusFraction,
                                           qreal insetFraction)
{
    const qreal minX = frame.left(), minY = frame.top(), maxX = frame.right(),
                maxY = frame.bottom();
    const qreal w = frame.width(), h = frame.height();
    // Horizontal corner measures follow the width and vertical ones the height. With the fractions
    // from drawToolbarButton a 63 x 45 frame gets rx and ry of about 5 and cx and cy of about
    // 2.24, a nearly circular corner; other proportions make it elliptical.
    const qreal rx = radiusFraction * w, cx = insetFraction * w;
    const qreal ry = 0.11111 * h, cy = 0.04975 * h;

    QPainterPath path = VQPCPaths::evenOddPath();
    // The outline runs clockwise from the end of the top left corner. Each curve has its control
    // points on the two edges it joins, so it meets both without a kink.
    path.moveTo(minX + rx, minY);
    path.lineTo(maxX - rx, minY);
    path.cubicTo(maxX - cx, minY, maxX, minY + cy, maxX, minY + ry);
    path.lineTo(maxX, maxY - ry);
    path.cubicTo(maxX, maxY - cy, maxX - cx, maxY, maxX - rx, maxY);
    path.lineTo(minX + rx, maxY);
    path.cubicTo(minX + cx, maxY, minX, maxY - cy, minX, maxY - ry);
    path.lineTo(minX, minY + ry);
    path.cubicTo(minX, minY + cy, minX + cx, minY, minX + rx, minY);
    path.closeSubpath();
    fillIcon(painter, path, fill);
}

void VQPCComponents::drawToolbarTitle(QPainter& painter, const QRectF& strip,
                                      const QColor& titleColor, const QString& text)
{
    const QFont font = artworkFont(labelFontSize);
    const qreal h = measuredHeight(painter, font, strip.width(), Qt::AlignHCenter, text);
    // A text 14 high starts at (18 - 14) * 0.5 - 2 = 0, the top of the strip. Taller text gets a
    // negative offset and loses its top to the clip.
    const QRectF textRect(strip.left(), strip.top() + (kTitleStripHeight - h) * 0.5 - kTitleRaise,
                          strip.width(), h);
    drawClippedText(painter, strip, textRect, font, titleColor, Qt::AlignHCenter, text);
}

void VQPCComponents::drawToolbarButton(QPainter& painter, const QRectF& frame,
                                       const QColor& bgNormal, const QColor& bgHighlighted,
                                       const QColor& titleColor, bool highlighted,
                                       const QString& text, const QPainterPath& icon,
                                       const QColor& iconColor)
{
    drawToolbarBackground(painter, frame, highlighted ? bgHighlighted : bgNormal, 0.07937, 0.03553);
    drawToolbarTitle(
        painter,
        QRectF(frame.left(), frame.bottom() - kTitleStripHeight, frame.width(), kTitleStripHeight),
        titleColor, text);
    fillIcon(painter, icon, iconColor);
}

void VQPCComponents::drawTitleBlock(QPainter& painter, const QRectF& textRect, int pixelSize,
                                    const QColor& color, Qt::Alignment alignment, qreal raise,
                                    const QString& text)
{
    const QFont font = artworkFont(pixelSize);
    const qreal h = measuredHeight(painter, font, textRect.width(), alignment, text);
    const QRectF drawn(textRect.left(), textRect.top() + (textRect.height() - h) * 0.5 - raise,
                       textRect.width(), h);
    drawClippedText(painter, textRect, drawn, font, color, alignment, text);
}

void VQPCComponents::fillIcon(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // fillPath takes the fill rule from the path and ignores the painter's pen, so holes depend on
    // how the path was built.
    painter.fillPath(path, color);
    painter.restore();
}
