/*
 * Looks up the toolbar colours anew at each drawing and hands them to the kit with the frame,
 * hover state and title.
 */
#include "ExtractSelectedButton.h"

#include "VQNamedColors.h"
#include "VQPCComponents.h"

void ExtractSelectedButton::drawButton(QPainter& painter, const QRectF& frame)
{
    VQPCComponents::drawExtractSelectedWithFrame(
        painter, frame, VQNamedColors::color(VQNamedColors::toolbarBgColorNormal),
        VQNamedColors::color(VQNamedColors::toolbarBgColorHighlighted),
        VQNamedColors::color(VQNamedColors::toolbarTextColor), isMoseHovering(), buttonTitle());
}
