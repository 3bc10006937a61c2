// A spinning progress layer with a determinate form: the fins while the amount of work
// is unknown, otherwise a circle that fills like a pie as the value approaches its
// maximum. It stands ready for windows that want an activity layer of their own.
#pragma once

#include "FinSpinnerLayer.h"

class SpinningProgressIndicatorLayer : public FinSpinnerLayer
{
    Q_OBJECT
public:
    explicit SpinningProgressIndicatorLayer(QObject* parent = nullptr,
                                            int numFins = defaultFinCount);
    ~SpinningProgressIndicatorLayer() override;

    bool isDeterminate() const { return m_isDeterminate; }
    /// The determinate form hides the fins and stops them.
    void setDeterminate(bool determinate);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    double doubleValue() const { return m_doubleValue; }
    void setDoubleValue(double value);
    /// Colour of the fins, the circle and the pie; absent draws no determinate form.
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color);

protected:
    void drawInContext(QPainter& painter) const override;

private:
    bool m_isDeterminate = false;
    double m_maxValue = 100;
    double m_doubleValue = 0;
    QColor m_foreColor = Qt::black;
};
