#include "PreviewArchiveActionButton.h"

#include "VQPCComponents.h"

#include <QPainter>

void PreviewArchiveActionButton::paintEvent(QPaintEvent*)
{
    // Drawn into the whole bounds whatever part is repainted; no state changes the look.
    QPainter painter(this);
    VQPCComponents::drawPreviewArchiveActionWithFrame(painter, QRectF(rect()), tintColor());
}
