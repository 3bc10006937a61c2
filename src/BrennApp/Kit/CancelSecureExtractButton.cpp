#include "CancelSecureExtractButton.h"

#include "VQPCComponents.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QPainter>

void CancelSecureExtractButton::paintEvent(QPaintEvent*)
{
    // Drawn into the whole bounds whatever part is repainted; only the keyboard focus (a
    // ring) changes the look.
    QPainter painter(this);
    VQPCComponents::drawCancelSecureExtractButtonWithFrame(
        painter, QRectF(rect()), VQPCComponents::ResizingBehavior::stretchToTarget,
        localized(QString::fromLatin1(titleKey)));
    paintFocusRing(painter);
}
