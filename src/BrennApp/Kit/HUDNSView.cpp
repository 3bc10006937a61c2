/*
 * Fills a rounded rectangle and re-centres itself when its parent is resized. event() moves an
 * event filter from the old parent to the new one, and eventFilter() answers the watched parent's
 * resizes with placeInHost().
 */
#include "HUDNSView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMinimumWidth = 500;
constexpr int kMinimumHeight = 50;

} // namespace

HUDNSView::HUDNSView(QWidget* parent)
    : QWidget(parent)
{ }

void HUDNSView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void HUDNSView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void HUDNSView::placeInHost()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    const QSize hint = sizeHint();
    const int w = std::max(kMinimumWidth, hint.width());
    const int h = std::max(kMinimumHeight, hint.height());
    // In a host 800 wide, a 500-wide banner lands at x = 150; in one 400 wide, x is -50 and both
    // ends overhang equally.
    setGeometry((host->width() - w) / 2, 0, w, h);
}

void HUDNSView::paintEvent(QPaintEvent*)
{
    if (!m_backgroundColor.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(body, m_backgroundColor);
}

bool HUDNSView::event(QEvent* event)
{
    // parentWidget() is still the old parent at ParentAboutToChange and already the new one at
    // ParentChange.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    else if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    return QWidget::event(event);
}

bool HUDNSView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placeInHost();
    return QWidget::eventFilter(watched, event);
}
