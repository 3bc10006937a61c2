// The main window footer's compress button: one drawn look in every state, its
// title the localized compress text, stretched to fill the button.
#pragma once

#include <QPushButton>

class CompressButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    /// Text key of the title; also its English text where the key is a text.
    static constexpr const char* titleKey = "VQFooterViewController.footer.button.compress";

    QSize sizeHint() const override { return QSize(142, 35); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
