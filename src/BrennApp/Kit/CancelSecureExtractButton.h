// The suspicious-files sheet's cancel button; one drawn look in every state, stretched
// to fill the button.
#pragma once

#include <QPushButton>

class CancelSecureExtractButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    /// Text key of the title; also its English text where the key is a text.
    static constexpr const char* titleKey = "Cancel";

    QSize sizeHint() const override { return QSize(140, 35); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
