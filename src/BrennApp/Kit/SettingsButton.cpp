/*
 * Paints the settings button through the shared toolbar drawing, looking the named colours up at
 * every paint and passing the hover state and title along.
 */
#include "SettingsButton.h"

#include "VQNamedColors.h"
#include "VQPCComponents.h"

void SettingsButton::drawButton(QPainter& painter, const QRectF& frame)
{
    VQPCComponents::drawSettingsWithFrame(
        painter, frame, VQNamedColors::color(VQNamedColors::toolbarBgColorNormal),
        VQNamedColors::color(VQNamedColors::toolbarBgColorHighlighted),
        VQNamedColors::color(VQNamedColors::toolbarTextColor),
        VQNamedColors::color(VQNamedColors::toolbarTextColor), isMoseHovering(), buttonTitle());
}
