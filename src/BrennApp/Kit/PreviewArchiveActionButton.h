// A task row's action that opens the archive's preview: a magnifier in the row
// action tint, centred in the button; the row connects clicked().
#pragma once

#include "VQRowActionButton.h"

class PreviewArchiveActionButton : public VQRowActionButton
{
    Q_OBJECT
public:
    using VQRowActionButton::VQRowActionButton;

    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
