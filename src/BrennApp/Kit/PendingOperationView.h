// A task row's marker for a task waiting its turn: an amber clock face. A plain view;
// it takes no clicks.
#pragma once

#include <QWidget>

class PendingOperationView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
