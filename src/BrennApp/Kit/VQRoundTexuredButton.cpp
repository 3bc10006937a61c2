#include "VQRoundTexuredButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

VQRoundTexuredButton::VQRoundTexuredButton(QWidget* parent)
    : VQDrawnButton(parent)
{ }

VQRoundTexuredButton::VQRoundTexuredButton(const QString& text, QWidget* parent)
    : VQDrawnButton(text, parent)
{ }

void VQRoundTexuredButton::setBgColor(const QColor& color)
{
    m_bgColor = color;
    update();
}

void VQRoundTexuredButton::setTitleColor(const QColor& color)
{
    m_titleColor = color;
    update();
}

void VQRoundTexuredButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.fillPath(body, m_bgColor);

    // The title is painted here in its colour; the button's own text stays as the owner
    // set it (changing it from a paint routine would ask for another paint).
    const QString title = text();
    if (title.isEmpty()) {
        paintFocusRing(painter, 3);
        return;
    }
    const QFontMetricsF metrics(font(), this);
    const QSizeF size = metrics.size(Qt::TextSingleLine, title);
    const QRectF textRect(QPointF((width() - size.width()) * 0.5, (height() - size.height()) * 0.5),
                          size);
    painter.setFont(font());
    painter.setPen(m_titleColor);
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, title);
    paintFocusRing(painter, 3);
}
