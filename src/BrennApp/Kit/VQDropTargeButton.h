// The main window's large drop area: a dashed border, a ring with a plus sign and the
// instruction to drop or add files, highlighted while the pointer rests on it. It accepts
// file drags so that they reach the window under it; a click is an ordinary click.
#pragma once

#include "MouseHoverSensitiveButton.h"

class VQDropTargeButton : public MouseHoverSensitiveButton
{
    Q_OBJECT
public:
    explicit VQDropTargeButton(QWidget* parent = nullptr);

    /// The instruction's text key; its English text is the text itself.
    static constexpr const char* instructionKey =
        "Drag and drop \xEF\xAC\x81les here or click to add \xEF\xAC\x81les";

protected:
    void drawButton(QPainter& painter, const QRectF& frame) override;
    QSize designSize() const override { return QSize(350, 260); }
};
