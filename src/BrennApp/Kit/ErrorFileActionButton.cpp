#include "ErrorFileActionButton.h"

#include "VQPCComponents.h"

#include <QPainter>

void ErrorFileActionButton::paintEvent(QPaintEvent*)
{
    // Drawn into the whole bounds whatever part is repainted; no state changes the look.
    QPainter painter(this);
    VQPCComponents::drawErrorFileActionWithFrame(painter, QRectF(rect()));
}
