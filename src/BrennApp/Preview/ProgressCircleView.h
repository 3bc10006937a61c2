// A small round progress indicator for the preview window: spinning fins while the
// amount of work is unknown (the listing), a filling circle with a value from 0 to 1 (an
// entry extracted for viewing). It paints the interface kit's spinning layer.
#pragma once

#include <QWidget>

class SpinningProgressIndicatorLayer;

class ProgressCircleView : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressCircleView(QWidget* parent = nullptr);
    ~ProgressCircleView() override;

    bool isIndeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool indeterminate);
    double value() const { return m_value; }
    /// The fraction shown, from 0 to 1; a value that is no number shows 0.
    void setValue(double value);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;

    QSize sizeHint() const override { return QSize(30, 30); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SpinningProgressIndicatorLayer* m_layer;
    bool m_indeterminate = true;
    double m_value = 0;
};
