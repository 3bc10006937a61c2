#include "VQDropTargeButton.h"

#include "VQNamedColors.h"
#include "VQPCComponents.h"

#include "BrennApp/Common/StringLocalized.h"

VQDropTargeButton::VQDropTargeButton(QWidget* parent)
    : MouseHoverSensitiveButton(parent)
{
    // No drag handlers of its own: an ignored drag goes on to the parent, which decides.
    setAcceptDrops(true);
}

void VQDropTargeButton::drawButton(QPainter& painter, const QRectF& frame)
{
    VQPCComponents::drawDropAcceptViewWithFrame(
        painter, frame, VQPCComponents::ResizingBehavior::fitProportionally,
        VQNamedColors::color(VQNamedColors::dropTargetInstructionTextColor), isMoseHovering(),
        localized(QString::fromUtf8(instructionKey)));
}
