/*
 * Setters store their value and call setNeedsDisplay() even when it is unchanged; drawInContext()
 * reads the stored string, font and colour at paint time and draws nothing for an empty string.
 */
#include "VQTextLayer.h"

#include <QPainter>

void VQTextLayer::setString(const QString& string)
{
    m_string = string;
    setNeedsDisplay();
}

void VQTextLayer::setFont(const QFont& font)
{
    m_font = font;
    setNeedsDisplay();
}

void VQTextLayer::setForegroundColor(const QColor& color)
{
    m_foregroundColor = color;
    setNeedsDisplay();
}

void VQTextLayer::drawInContext(QPainter& painter) const
{
    if (m_string.isEmpty())
        return;
    painter.setFont(m_font);
    painter.setPen(m_foregroundColor);
    painter.drawText(QRectF(QPointF(0, 0), bounds().size()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_string);
}
