// The flat button's own click handling: the state flips at the press, a momentary button
// flips back at the release, and leaving the button during a press abandons the click.
#include "FlatButton.h"

#include <QMouseEvent>

void FlatButton::flipState()
{
    m_state = isOn() ? stateOff : stateOn;
}

void FlatButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_mouseDown = true;
    flipState();
    animateColor(isOn());
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_mouseDown || event->button() != Qt::LeftButton)
        return;
    m_mouseDown = false;
    if (m_momentary) {
        flipState();
        animateColor(isOn());
    }
    emit clicked(isOn());
}

void FlatButton::mouseMoveEvent(QMouseEvent* event)
{
    // The pointer is grabbed during a press, so leaving is seen here as well.
    if (m_mouseDown && !rect().contains(event->position().toPoint()))
        mouseExited();
}

void FlatButton::enterEvent(QEnterEvent*)
{
    mouseEntered();
}

void FlatButton::leaveEvent(QEvent*)
{
    mouseExited();
}

void FlatButton::mouseEntered()
{
    if (!m_mouseDown)
        return;
    flipState();
    animateColor(isOn());
}

void FlatButton::mouseExited()
{
    if (!m_mouseDown)
        return;
    flipState();
    animateColor(isOn());
    m_mouseDown = false;
}
