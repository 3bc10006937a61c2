#include "PendingOperationView.h"

#include "VQPCComponents.h"

#include <QPainter>

void PendingOperationView::paintEvent(QPaintEvent*)
{
    // Drawn into the whole bounds whatever part is repainted; no state changes the look.
    QPainter painter(this);
    VQPCComponents::drawPendingOperationActionWithFrame(painter, QRectF(rect()));
}
