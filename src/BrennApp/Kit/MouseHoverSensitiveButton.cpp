#include "MouseHoverSensitiveButton.h"

#include "VQPCComponents.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

MouseHoverSensitiveButton::MouseHoverSensitiveButton(QWidget* parent)
    : VQDrawnButton(parent)
{ }

void MouseHoverSensitiveButton::setButtonTitle(const QString& title)
{
    m_buttonTitle = title;
    updateGeometry();
    update();
}

void MouseHoverSensitiveButton::setIsMoseHovering(bool hovering)
{
    m_isMoseHovering = hovering;
    update();
}

QSize MouseHoverSensitiveButton::sizeHint() const
{
    const QSize design = designSize();
    const QFontMetricsF metrics(VQPCComponents::artworkFont(VQPCComponents::labelFontSize));
    const int textWidth = int(std::ceil(metrics.horizontalAdvance(m_buttonTitle))) + 12;
    return QSize(std::max(design.width(), textWidth), design.height());
}

void MouseHoverSensitiveButton::drawButton(QPainter&, const QRectF&) { }

void MouseHoverSensitiveButton::paintEvent(QPaintEvent*)
{
    // The whole bounds, not the region being repainted: the artwork is laid out for the
    // full frame and a partial repaint must not squeeze it. The clip keeps the rest.
    QPainter painter(this);
    drawButton(painter, QRectF(rect()));
    paintFocusRing(painter);
}

void MouseHoverSensitiveButton::enterEvent(QEnterEvent*)
{
    if (isActiveWindow())
        setIsMoseHovering(true);
}

void MouseHoverSensitiveButton::leaveEvent(QEvent*)
{
    setIsMoseHovering(false);
}
