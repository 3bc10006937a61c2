// Small path builders shared by the drawing kit's files: polygons, circles and rectangles
// with their own corner radii, all added as closed subpaths of one even-odd path.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <initializer_list>

namespace VQPCPaths {

inline void addPolygon(QPainterPath& path, std::initializer_list<QPointF> points)
{
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    path.closeSubpath();
}

inline void addCircle(QPainterPath& path, const QPointF& centre, qreal radius)
{
    path.addEllipse(centre, radius, radius);
}

/// A rectangle whose corners have their own radii (0 for a sharp corner), clockwise from
/// the top-left corner in y-down coordinates.
inline void addRoundedRect(QPainterPath& path, const QRectF& r, qreal topLeft, qreal topRight,
                           qreal bottomRight, qreal bottomLeft)
{
    path.moveTo(r.left() + topLeft, r.top());
    path.lineTo(r.right() - topRight, r.top());
    if (topRight > 0)
        path.arcTo(QRectF(r.right() - 2 * topRight, r.top(), 2 * topRight, 2 * topRight), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    if (bottomRight > 0)
        path.arcTo(QRectF(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight,
                          2 * bottomRight, 2 * bottomRight),
                   0, -90);
    path.lineTo(r.left() + bottomLeft, r.bottom());
    if (bottomLeft > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft),
                   270, -90);
    path.lineTo(r.left(), r.top() + topLeft);
    if (topLeft > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * topLeft, 2 * topLeft), 180, -90);
    path.closeSubpath();
}

inline QPainterPath evenOddPath()
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

} // namespace VQPCPaths
