/*
 * Leaves the drawing to the kit and supplies what varies: the frame, the named toolbar colours,
 * the hover state and the title.
 */
#include "ExtractAllButton.h"

#include "VQNamedColors.h"
#include "VQPCComponents.h"

void ExtractAllButton::drawButton(QPainter& painter, const QRectF& frame)
{
    VQPCComponents::drawExtractAllWithFrame(
        painter, frame, VQNamedColors::color(VQNamedColors::toolbarBgColorNormal),
        VQNamedColors::color(VQNamedColors::toolbarBgColorHighlighted),
        VQNamedColors::color(VQNamedColors::toolbarTextColor), isMoseHovering(), buttonTitle());
}
