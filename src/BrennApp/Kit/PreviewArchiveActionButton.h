// A task row's action that opens the archive's preview: a magnifier in the row
// action tint, centred in the button; the row connects clicked().
#pragma once

#include <QPushButton>

class PreviewArchiveActionButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
