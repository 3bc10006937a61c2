/*
 * Keeps an optional background colour and, on each paint, fills only the area that needs
 * repainting with it.
 */
#include "DarkAwareView.h"

#include <QPaintEvent>
#include <QPainter>

DarkAwareView::DarkAwareView(QWidget* parent)
    : QWidget(parent)
{ }

void DarkAwareView::setBgColor(const std::optional<QColor>& color)
{
    m_bgColor = color;
    update();
}

void DarkAwareView::paintEvent(QPaintEvent* event)
{
    if (!m_bgColor)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), *m_bgColor);
}
