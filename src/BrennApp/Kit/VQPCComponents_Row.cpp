// The task row's action icons and markers: fixed-size pictures centred in whatever frame
// the row gives them, snapped to whole or fixed fractional points so they stay sharp.
#include "VQPCComponents.h"

#include "VQPCPaths.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QtMath>

#include <cmath>

using namespace VQPCPaths;

namespace {

/// Fills a path and outlines it with the thinnest line, so that small shapes keep their
/// full extent at any scale.
void fillAndHairline(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, 0);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(1);
    painter.setPen(pen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

QPainterPath magnifierIcon()
{
    QPainterPath path = evenOddPath();
    const QPointF centre(7.04, 7.04);
    const qreal outer = 7.04, inner = 4.87;
    addCircle(path, centre, outer);
    addCircle(path, centre, inner);

    // The handle starts on the lens's outer edge, following its curve, so that it never
    // overlaps the ring (which even-odd would cut out); its round end stops at the
    // box's bottom-right corner.
    const qreal halfWidth = 1.3;
    const QPointF u(M_SQRT1_2, M_SQRT1_2), v(-M_SQRT1_2, M_SQRT1_2);
    const qreal start = std::sqrt(outer * outer - halfWidth * halfWidth);
    const qreal length = (18.95 - centre.x() - halfWidth) * M_SQRT2;
    const QPointF endCentre = centre + u * length;
    const qreal edgeAngle = qRadiansToDegrees(std::atan2(halfWidth, start));
    path.moveTo(centre + u * start - v * halfWidth);
    path.lineTo(endCentre - v * halfWidth);
    path.arcTo(
        QRectF(endCentre.x() - halfWidth, endCentre.y() - halfWidth, 2 * halfWidth, 2 * halfWidth),
        45, -180);
    path.lineTo(centre + u * start + v * halfWidth);
    // Back along the lens from the handle's lower edge to its upper edge (Qt angles: the
    // handle's axis points at -45 degrees).
    path.arcTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer),
               -45 - edgeAngle, 2 * edgeAngle);
    path.closeSubpath();
    return path;
}

QPainterPath newLettersIcon()
{
    QPainterPath path = evenOddPath();
    addPolygon(path,
               {{0, 24},
                {1.6, 24},
                {4.9, 29.4},
                {4.9, 24},
                {6.5, 24},
                {6.5, 32},
                {4.9, 32},
                {1.6, 26.6},
                {1.6, 32},
                {0, 32}});
    addPolygon(path,
               {{8.5, 24},
                {14, 24},
                {14, 25.5},
                {10.1, 25.5},
                {10.1, 27.25},
                {13.5, 27.25},
                {13.5, 28.75},
                {10.1, 28.75},
                {10.1, 30.5},
                {14, 30.5},
                {14, 32},
                {8.5, 32}});
    addPolygon(path,
               {{15.5, 24},
                {17.1, 24},
                {18.2, 29.3},
                {19.0, 24},
                {20.0, 24},
                {20.8, 29.3},
                {21.9, 24},
                {23.5, 24},
                {21.6, 32},
                {20.2, 32},
                {19.5, 27.5},
                {18.8, 32},
                {17.4, 32}});
    return path;
}

QPainterPath errorIcon()
{
    QPainterPath path = evenOddPath();
    addCircle(path, QPointF(10, 10), 10);
    addCircle(path, QPointF(10, 10), 8);
    path.addRect(QRectF(QPointF(9, 5), QPointF(11, 11)));
    path.addRect(QRectF(QPointF(9, 13), QPointF(11, 15)));
    return path;
}

QPainterPath pendingIcon()
{
    QPainterPath path = evenOddPath();
    const qreal c = 21.67 / 2;
    addCircle(path, QPointF(c, c), c);
    addCircle(path, QPointF(c, c), 17.33 / 2);
    // Two joined hands, 1.63 wide: one up to 5.42 below the top, one toward (15.9, 14.7).
    const qreal half = 1.63 / 2;
    const QPointF centre(c, c), end(15.9, 14.7);
    const QPointF d = (end - centre) / std::hypot(end.x() - centre.x(), end.y() - centre.y());
    const QPointF n(-d.y(), d.x());
    const qreal length = std::hypot(end.x() - centre.x(), end.y() - centre.y());
    const QPointF upper = centre - n * half, lower = centre + n * half;
    // Where the vertical hand's sides meet the slanted hand's edges.
    const qreal tRight = (c + half - upper.x()) / d.x();
    const qreal tLeft = (c - half - lower.x()) / d.x();
    addPolygon(path,
               {{c - half, 5.42},
                {c + half, 5.42},
                upper + d * tRight,
                upper + d * length,
                lower + d * length,
                lower + d * tLeft});
    return path;
}

} // namespace

void VQPCComponents::drawRingWithArrow(QPainter& painter, const QPointF& origin,
                                       const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, 2.2);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(origin, QSizeF(20, 20)));

    // The arrow is what a fill of the square shows through the arrow-shaped clip; filling
    // the outline itself paints the same pixels with smooth edges.
    QPainterPath arrow = evenOddPath();
    addPolygon(arrow, {{15, 10}, {10, 5}, {10, 8}, {6, 8}, {6, 12}, {10, 12}, {10, 15}});
    painter.setPen(Qt::NoPen);
    painter.fillPath(arrow.translated(origin), color);
    painter.restore();
}

void VQPCComponents::drawPreviewArchiveActionWithFrame(QPainter& painter, const QRectF& frame,
                                                       const QColor& actionButtonTint)
{
    const QPointF box(frame.left() + std::floor((frame.width() - 18.95) * 0.49747 + 0.25) + 0.25,
                      frame.top() + std::floor((frame.height() - 18.95) * 0.50681 - 0.18) + 0.68);
    fillAndHairline(painter, magnifierIcon().translated(box), actionButtonTint);
}

void VQPCComponents::drawRealCompressedFileActionWithFrame(QPainter& painter, const QRectF& frame,
                                                           const QColor& actionButtonTint)
{
    const QPointF box(frame.left() + std::floor((frame.width() - 23.5) * 0.50239) + 0.5,
                      frame.top() + std::floor((frame.height() - 32) * 0.7 + 0.5));
    drawRingWithArrow(painter, box + QPointF(1.5, 0), actionButtonTint);
    fillAndHairline(painter, newLettersIcon().translated(box), actionButtonTint);
}

void VQPCComponents::drawReavalExtractedActionWithFrame(QPainter& painter, const QRectF& frame,
                                                        const QColor& actionButtonTint)
{
    const QPointF box(frame.left() + std::floor((frame.width() - 20) * 0.5 + 0.5),
                      frame.top() + std::floor((frame.height() - 20) * 0.5 + 0.5));
    drawRingWithArrow(painter, box, actionButtonTint);
}

void VQPCComponents::drawErrorFileActionWithFrame(QPainter& painter, const QRectF& frame)
{
    const QPointF box(frame.left() + std::floor((frame.width() - 20) * 0.5 + 0.5),
                      frame.top() + std::floor((frame.height() - 20) * 0.5 + 0.5));
    fillIcon(painter, errorIcon().translated(box), red());
}

void VQPCComponents::drawPendingOperationActionWithFrame(QPainter& painter, const QRectF& frame)
{
    const QPointF box(frame.left() + std::floor((frame.width() - 21.67) * 0.5 + 0.33) + 0.17,
                      frame.top() + std::floor((frame.height() - 21.67) * 0.5 + 0.33) + 0.17);
    fillIcon(painter, pendingIcon().translated(box), amber());
}
