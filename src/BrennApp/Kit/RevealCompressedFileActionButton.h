// A task row's action that shows the archive a compression made: a ring with an
// arrow over the word NEW, in the row action tint; the row connects clicked().
#pragma once

#include "VQRowActionButton.h"

class RevealCompressedFileActionButton : public VQRowActionButton
{
    Q_OBJECT
public:
    using VQRowActionButton::VQRowActionButton;

    QSize sizeHint() const override { return QSize(24, 32); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
