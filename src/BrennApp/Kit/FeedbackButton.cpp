/*
 * Draws the feedback button through the kit, whose routine takes two foreground colours here; both
 * are given the toolbar's text colour.
 */
#include "FeedbackButton.h"

#include "VQNamedColors.h"
#include "VQPCComponents.h"

void FeedbackButton::drawButton(QPainter& painter, const QRectF& frame)
{
    VQPCComponents::drawFeedbackWithFrame(
        painter, frame, VQNamedColors::color(VQNamedColors::toolbarBgColorNormal),
        VQNamedColors::color(VQNamedColors::toolbarBgColorHighlighted),
        VQNamedColors::color(VQNamedColors::toolbarTextColor),
        VQNamedColors::color(VQNamedColors::toolbarTextColor), isMoseHovering(), buttonTitle());
}
