// The main window's toolbar button that opens the feedback choices.
// Its owner sets buttonTitle and connects clicked(); the look comes from the drawing kit
// in the toolbar's named colours, highlighted while the pointer rests on it.
#pragma once

#include "MouseHoverSensitiveButton.h"

class FeedbackButton : public MouseHoverSensitiveButton
{
    Q_OBJECT
public:
    using MouseHoverSensitiveButton::MouseHoverSensitiveButton;

protected:
    void drawButton(QPainter& painter, const QRectF& frame) override;
};
