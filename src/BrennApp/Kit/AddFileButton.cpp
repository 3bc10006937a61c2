/*
 * Passes the frame, title and hover state to the drawing kit, which gets both toolbar backgrounds
 * and chooses by hover.
 */
#include "AddFileButton.h"

#include "VQNamedColors.h"
#include "VQPCComponents.h"

void AddFileButton::drawButton(QPainter& painter, const QRectF& frame)
{
    VQPCComponents::drawAddFilesWithFrame(
        painter, frame, VQNamedColors::color(VQNamedColors::toolbarBgColorNormal),
        VQNamedColors::color(VQNamedColors::toolbarBgColorHighlighted),
        VQNamedColors::color(VQNamedColors::toolbarTextColor), isMoseHovering(), buttonTitle());
}
