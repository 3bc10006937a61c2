// The main window footer's compress button: one drawn look in every state, its
// title the localized compress text, stretched to fill the button.
#pragma once

#include "VQDrawnButton.h"

class CompressButton : public VQDrawnButton
{
    Q_OBJECT
public:
    using VQDrawnButton::VQDrawnButton;

    /// Text key of the title; also its English text where the key is a text.
    static constexpr const char* titleKey = "VQFooterViewController.footer.button.compress";

    QSize sizeHint() const override { return QSize(142, 35); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
