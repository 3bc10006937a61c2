// A task row's marker for a failed task: a red ring round an exclamation mark. It is
// a button only for its place in the row; no action is connected.
#pragma once

#include <QPushButton>

class ErrorFileActionButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
