// A task row's action that shows what an extraction produced: a ring with an arrow
// in the row action tint; the row connects clicked().
#pragma once

#include "VQRowActionButton.h"

class RevealExtractedButton : public VQRowActionButton
{
    Q_OBJECT
public:
    using VQRowActionButton::VQRowActionButton;

    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
