/*
 * Passes the frame, toolbar colours, hover flag and title to the drawing kit, looking the colours
 * up on every paint instead of keeping copies here.
 */
#include "MoreToolsButton.h"

#include "VQNamedColors.h"
#include "VQPCComponents.h"

void MoreToolsButton::drawButton(QPainter& painter, const QRectF& frame)
{
    VQPCComponents::drawMoreToolsWithFrame(
        painter, frame, VQNamedColors::color(VQNamedColors::toolbarBgColorNormal),
        VQNamedColors::color(VQNamedColors::toolbarBgColorHighlighted),
        VQNamedColors::color(VQNamedColors::toolbarTextColor),
        VQNamedColors::color(VQNamedColors::toolbarTextColor), isMoseHovering(), buttonTitle());
}
