// The archive preview window's toolbar button that extracts the selected entries.
// Its owner sets buttonTitle and connects clicked(); the look comes from the drawing kit
// in the toolbar's named colours, highlighted while the pointer rests on it.
#pragma once

#include "MouseHoverSensitiveButton.h"

class ExtractSelectedButton : public MouseHoverSensitiveButton
{
    Q_OBJECT
public:
    using MouseHoverSensitiveButton::MouseHoverSensitiveButton;

protected:
    void drawButton(QPainter& painter, const QRectF& frame) override;
    QSize designSize() const override { return QSize(86, 45); }
};
