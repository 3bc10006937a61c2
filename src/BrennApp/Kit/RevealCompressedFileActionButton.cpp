#include "RevealCompressedFileActionButton.h"

#include "VQPCComponents.h"

#include <QPainter>

void RevealCompressedFileActionButton::paintEvent(QPaintEvent*)
{
    // Drawn into the whole bounds whatever part is repainted; no state changes the look.
    QPainter painter(this);
    VQPCComponents::drawRealCompressedFileActionWithFrame(painter, QRectF(rect()), tintColor());
}
