#include "RevealExtractedButton.h"

#include "VQPCComponents.h"

#include <QPainter>

void RevealExtractedButton::paintEvent(QPaintEvent*)
{
    // Drawn into the whole bounds whatever part is repainted; no state changes the look.
    QPainter painter(this);
    VQPCComponents::drawReavalExtractedActionWithFrame(painter, QRectF(rect()), tintColor());
}
