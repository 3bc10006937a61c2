#include "VQDrawnButton.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

VQDrawnButton::VQDrawnButton(QWidget* parent)
    : VQDrawnButton(QString(), parent)
{ }

VQDrawnButton::VQDrawnButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void VQDrawnButton::paintFocusRing(QPainter& painter, qreal radius) const
{
    if (!hasFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2.0));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

void VQDrawnButton::keyPressEvent(QKeyEvent* event)
{
    // A push button outside a dialog lets Return pass by; these buttons are the window's
    // commands, so Return and Enter press the one that has the focus. Inside a dialog the
    // dialog's own rule for its default button stays.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain && !qobject_cast<QDialog*>(window())) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
