/*
 * Sets up a small flat button whose cross is a text character, not an icon.
 */
#include "VQCloseButton.h"

VQCloseButton::VQCloseButton(const QString& name, QWidget* parent)
    : QToolButton(parent)
{
    setText(QString(QChar(0x2715))); // a multiplication cross, "✕"
    setAutoRaise(true);
    setFixedSize(24, 24);
    setToolTip(name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
}
