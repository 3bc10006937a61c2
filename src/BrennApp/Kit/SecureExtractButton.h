// The suspicious-files sheet's button that extracts while leaving the suspicious
// files out; one drawn look in every state, stretched to fill the button.
#pragma once

#include "VQDrawnButton.h"

class SecureExtractButton : public VQDrawnButton
{
    Q_OBJECT
public:
    using VQDrawnButton::VQDrawnButton;

    /// Text key of the title; also its English text where the key is a text.
    static constexpr const char* titleKey = "Secure Extract";

    QSize sizeHint() const override { return QSize(140, 35); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
