/*
 * Delegates the whole look to the drawing kit; the hover flag and title are read at paint time,
 * and the toolbar text colour goes in twice.
 */
#include "PasswordButton.h"

#include "VQNamedColors.h"
#include "VQPCComponents.h"

void PasswordButton::drawButton(QPainter& painter, const QRectF& frame)
{
    VQPCComponents::drawPasswordWithFrame(
        painter, frame, VQNamedColors::color(VQNamedColors::toolbarBgColorNormal),
        VQNamedColors::color(VQNamedColors::toolbarBgColorHighlighted),
        VQNamedColors::color(VQNamedColors::toolbarTextColor),
        VQNamedColors::color(VQNamedColors::toolbarTextColor), isMoseHovering(), buttonTitle());
}
