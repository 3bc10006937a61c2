#include "MouseHoverSensitiveView.h"

MouseHoverSensitiveView::MouseHoverSensitiveView(QWidget* parent)
    : QWidget(parent)
{ }

void MouseHoverSensitiveView::setIsMoseHovering(bool hovering)
{
    m_isMoseHovering = hovering;
    update();
}

void MouseHoverSensitiveView::enterEvent(QEnterEvent*)
{
    // Hover looks belong to the window the user works in.
    if (isActiveWindow())
        setIsMoseHovering(true);
}

void MouseHoverSensitiveView::leaveEvent(QEvent*)
{
    setIsMoseHovering(false);
}
