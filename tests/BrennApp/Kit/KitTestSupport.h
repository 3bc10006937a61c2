// Rendering helpers of the kit's tests: ARGB images at device pixel ratio 2 (so that half
// points fall on whole pixels), the box of the pixels a drawing painted, and sample points
// in points rather than pixels.
#pragma once

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace KitTest {

constexpr qreal kRatio = 2;

/// A transparent image of the size in points, painted by draw at ratio 2.
inline QImage render(const QSizeF& size, const std::function<void(QPainter&)>& draw,
                     const QColor& background = Qt::transparent)
{
    QImage image(qCeil(size.width() * kRatio), qCeil(size.height() * kRatio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRatio);
    image.fill(background);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image;
}

/// A widget painted into an image at ratio 2, without any window background.
inline QImage grab(QWidget& widget)
{
    QImage image(widget.size() * kRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRatio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

/// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

/// The pixel at a point given in points.
inline QColor at(const QImage& image, qreal x, qreal y)
{
    return image.pixelColor(int(x * kRatio), int(y * kRatio));
}

/// Box, in device pixels, of the pixels for which the predicate holds; empty when none.
inline QRect pixelBox(const QImage& image, const std::function<bool(QRgb)>& wanted)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (!wanted(line[x]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

/// Box of every pixel with any paint.
inline QRect paintedBox(const QImage& image)
{
    return pixelBox(image, [](QRgb p) { return qAlpha(p) > 0; });
}

/// The device-pixel box that a rectangle in points covers.
inline QRect deviceBox(const QRectF& points)
{
    const QRectF d(points.topLeft() * kRatio, points.size() * kRatio);
    return QRect(QPoint(qFloor(d.left()), qFloor(d.top())),
                 QPoint(qCeil(d.right()) - 1, qCeil(d.bottom()) - 1));
}

/// Whether two device boxes agree within tolerance pixels on each edge.
inline bool closeTo(const QRect& actual, const QRect& expected, int tolerance = 1)
{
    return std::abs(actual.left() - expected.left()) <= tolerance &&
        std::abs(actual.top() - expected.top()) <= tolerance &&
        std::abs(actual.right() - expected.right()) <= tolerance &&
        std::abs(actual.bottom() - expected.bottom()) <= tolerance;
}

/// Whether the colours agree within a few units per channel.
inline bool sameColor(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
        std::abs(a.green() - b.green()) <= tolerance &&
        std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace KitTest
