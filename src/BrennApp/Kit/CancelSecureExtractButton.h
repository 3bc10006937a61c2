// The suspicious-files sheet's cancel button; one drawn look in every state, stretched
// to fill the button.
#pragma once

#include "VQDrawnButton.h"

class CancelSecureExtractButton : public VQDrawnButton
{
    Q_OBJECT
public:
    using VQDrawnButton::VQDrawnButton;

    /// Text key of the title; also its English text where the key is a text.
    static constexpr const char* titleKey = "Cancel";

    QSize sizeHint() const override { return QSize(140, 35); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
