/*
 * Draws each icon with strokes and fills on a transparent pixmap, so no image files are needed.
 * image() checks the name against names(), then has draw() paint the picture once for each of two
 * device pixel ratios. draw() sets up the scaling and picks a helper by name; the helpers know
 * only their fixed grid. Colours are read from the application palette while painting, so an icon
 * already made keeps its old ones after a palette change.
 */
#include "PreviewImages.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace PreviewImages {

namespace {

QColor accent()
{
    return QApplication::palette().color(QPalette::Highlight);
}

QColor ink()
{
    return QApplication::palette().color(QPalette::WindowText);
}

// Everything is drawn on a 20 x 20 grid and scaled.
void drawMagnifier(QPainter& p, const QColor& color)
{
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8.5, 8.5), 5, 5);
    p.drawLine(QPointF(12.2, 12.2), QPointF(16.5, 16.5));
}

void drawFilterLines(QPainter& p, const QColor& color)
{
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 5.5), QPointF(16.5, 5.5));
    p.drawLine(QPointF(6, 10), QPointF(14, 10));
    p.drawLine(QPointF(8.5, 14.5), QPointF(11.5, 14.5));
}

void drawSelectedBackground(QPainter& p)
{
    QColor fill = accent();
    // Faint, so that the sign drawn over it in the full accent colour stands out.
    fill.setAlphaF(0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 4, 4);
}

// The checked mark is a filled box and returns early; disabled and unchecked share the outline
// below. Any other name would come out as an unchecked box, which is why image() tests names
// first.
void drawCheckBox(QPainter& p, const QString& name)
{
    const QRectF box(3, 3, 14, 14);
    if (name == QLatin1String(filterCheckChecked)) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent());
        p.drawRoundedRect(box, 3, 3);
        QPainterPath tick;
        tick.moveTo(6.2, 10.2);
        tick.lineTo(8.8, 12.8);
        tick.lineTo(13.8, 7.2);
        p.setPen(QPen(QApplication::palette().color(QPalette::HighlightedText), 1.8, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        return;
    }
    QColor border = ink();
    border.setAlphaF(name == QLatin1String(filterCheckDisabled) ? 0.35 : 0.6);
    p.setPen(QPen(border, 1.2));
    p.setBrush(Qt::NoBrush);
    // A stroke lies half on each side of its line. With a pen of 1.2, moving the box in by 0.6
    // puts the outer edge at 3 and 17, level with the filled box.
    p.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 3, 3);
    if (name == QLatin1String(filterCheckDisabled)) {
        // Some types are off: a dash, as a check box that is partly on.
        p.setPen(QPen(border, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
    }
}

QPixmap draw(const QString& name, int size, qreal ratio)
{
    // Counted in pixels: size 20 at ratio 2 makes a 40 x 40 pixmap. The ratio is set before the
    // painter opens, so painting still works in points.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the grid to points: at size 30 the factor is 1.5, and grid point 10 lands at 15.
    p.scale(size / 20.0, size / 20.0);
    if (name == QLatin1String(searchNormal)) {
        drawMagnifier(p, ink());
    } else if (name == QLatin1String(searchSelected)) {
        drawSelectedBackground(p);
        drawMagnifier(p, accent());
    } else if (name == QLatin1String(filterListNormal)) {
        drawFilterLines(p, ink());
    } else if (name == QLatin1String(filterListSelected)) {
        drawSelectedBackground(p);
        drawFilterLines(p, accent());
    } else {
        drawCheckBox(p, name);
    }
    return pixmap;
}

} // namespace

QStringList names()
{
    return {QString::fromLatin1(searchNormal),        QString::fromLatin1(searchSelected),
            QString::fromLatin1(filterListNormal),    QString::fromLatin1(filterListSelected),
            QString::fromLatin1(filterCheckDisabled), QString::fromLatin1(filterCheckChecked),
            QString::fromLatin1(filterCheckUnchecked)};
}

QIcon image(const QString& name, int size)
{
    if (!names().contains(name))
        return QIcon();
    QIcon icon;
    icon.addPixmap(draw(name, size, 1));
    icon.addPixmap(draw(name, size, 2));
    return icon;
}

} // namespace PreviewImages
