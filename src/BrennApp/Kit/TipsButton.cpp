/*
 * Paints the tips button with the shared toolbar drawing; background and text colours come from
 * the named colours, hover state and title from the button itself.
 */
#include "TipsButton.h"

#include "VQNamedColors.h"
#include "VQPCComponents.h"

void TipsButton::drawButton(QPainter& painter, const QRectF& frame)
{
    VQPCComponents::drawTipsWithFrame(
        painter, frame, VQNamedColors::color(VQNamedColors::toolbarBgColorNormal),
        VQNamedColors::color(VQNamedColors::toolbarBgColorHighlighted),
        VQNamedColors::color(VQNamedColors::toolbarTextColor),
        VQNamedColors::color(VQNamedColors::toolbarTextColor), isMoseHovering(), buttonTitle());
}
