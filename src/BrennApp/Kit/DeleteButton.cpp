/*
 * Draws the delete button with the kit's own routine for it, fed with toolbar colours, the title
 * and the hover state.
 */
#include "DeleteButton.h"

#include "VQNamedColors.h"
#include "VQPCComponents.h"

void DeleteButton::drawButton(QPainter& painter, const QRectF& frame)
{
    VQPCComponents::drawDeleteFilesWithFrame(
        painter, frame, VQNamedColors::color(VQNamedColors::toolbarBgColorNormal),
        VQNamedColors::color(VQNamedColors::toolbarBgColorHighlighted),
        VQNamedColors::color(VQNamedColors::toolbarTextColor), isMoseHovering(), buttonTitle());
}
