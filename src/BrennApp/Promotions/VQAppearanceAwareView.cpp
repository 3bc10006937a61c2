/*
 * Fills the view with the colour its subclass gives for the current appearance. The colour is
 * asked for at each paint, so a palette change needs only a repaint.
 */
#include "VQAppearanceAwareView.h"

#include "BrennApp/Common/VQUtil.h"

#include <QEvent>
#include <QPainter>

void VQAppearanceAwareView::refreshUIWithSender(QObject* sender)
{
    Q_UNUSED(sender)
    update();
}

void VQAppearanceAwareView::removeFromSuperview()
{
    hide();
    setParent(nullptr);
    // Deferred, because the caller may be handling a signal from one of the view's children.
    deleteLater();
}

void VQAppearanceAwareView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor(VQUtil::isDarkMode()));
}

void VQAppearanceAwareView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        refreshUIWithSender(this);
}
