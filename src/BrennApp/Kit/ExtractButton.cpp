#include "ExtractButton.h"

#include "VQPCComponents.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QPainter>

void ExtractButton::paintEvent(QPaintEvent*)
{
    // Drawn into the whole bounds whatever part is repainted; only the keyboard focus (a
    // ring) changes the look.
    QPainter painter(this);
    VQPCComponents::drawExtractButtonWithFrame(painter, QRectF(rect()),
                                               VQPCComponents::ResizingBehavior::stretchToTarget,
                                               localized(QString::fromLatin1(titleKey)));
    paintFocusRing(painter);
}
