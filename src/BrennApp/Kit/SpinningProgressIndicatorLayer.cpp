/*
 * Switches between the inherited fins and a pie drawn by drawInContext(). setDeterminate() decides
 * which one shows, and the setters store their value and request a redraw, so values may be set in
 * either form. The fore colour serves both forms and is handed to the fins whenever it changes.
 */
#include "SpinningProgressIndicatorLayer.h"

#include <QPainter>
#include <QPainterPath>

SpinningProgressIndicatorLayer::SpinningProgressIndicatorLayer(QObject* parent, int numFins)
    : FinSpinnerLayer(numFins, parent)
{
    setFinColor(m_foreColor);
}

SpinningProgressIndicatorLayer::~SpinningProgressIndicatorLayer()
{
    m_foreColor = QColor();
    setFinColor(Qt::transparent);
    setNeedsDisplay();
    removeFins();
}

void SpinningProgressIndicatorLayer::setDeterminate(bool determinate)
{
    m_isDeterminate = determinate;
    // Only the stop happens here: going back to the spinning form unhides the fins but does not
    // start their animation.
    if (determinate)
        stopAnimation();
    for (VQLayer* fin : finLayers())
        fin->setHidden(determinate);
    setNeedsDisplay();
}

void SpinningProgressIndicatorLayer::setMaxValue(double value)
{
    m_maxValue = value;
    setNeedsDisplay();
}

void SpinningProgressIndicatorLayer::setDoubleValue(double value)
{
    m_doubleValue = value;
    setNeedsDisplay();
}

void SpinningProgressIndicatorLayer::setForeColor(const QColor& color)
{
    m_foreColor = color;
    // An invalid colour stays in m_foreColor, where drawInContext() tests for it, while the fins
    // receive a transparent one.
    setFinColor(color.isValid() ? color : QColor(Qt::transparent));
    setNeedsDisplay();
}

void SpinningProgressIndicatorLayer::drawInContext(QPainter& painter) const
{
    if (!m_isDeterminate || !m_foreColor.isValid())
        return;
    const qreal w = bounds().width(), h = bounds().height();
    const qreal s = std::min(w, h);
    const QPointF c(w / 2, h / 2);
    const qreal lw = 0.01 * s + 1;
    const qreal r = (s - lw) / 2.1;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(m_foreColor, lw));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, r, r);

    if (m_doubleValue > 0) {
        // A maximum of zero or less would divide by zero: any positive value fills it.
        const double fraction = m_maxValue > 0 ? std::min(1.0, m_doubleValue / m_maxValue) : 1.0;
        // For a side of 100, lw is 2, r about 46.7 and r2 about 42.7, so a gap stays between
        // circle and pie. A value of 25 out of 100 then sweeps -90 degrees.
        const qreal r2 = r - 2 * lw;
        QPainterPath pie;
        pie.setFillRule(Qt::WindingFill);
        pie.moveTo(c);
        pie.lineTo(c.x(), c.y() - r2);
        // Clockwise on screen from the top.
        pie.arcTo(QRectF(c.x() - r2, c.y() - r2, 2 * r2, 2 * r2), 90, -360 * fraction);
        pie.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_foreColor);
        painter.drawPath(pie);
    }
    painter.restore();
}
