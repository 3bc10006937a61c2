// The progress overlay's own spinner: the fin ring in one colour, without a determinate
// form. ProgressHUD creates it for every overlay it shows.
#pragma once

#include "FinSpinnerLayer.h"

class ProgressIndicatorLayer : public FinSpinnerLayer
{
    Q_OBJECT
public:
    explicit ProgressIndicatorLayer(QObject* parent = nullptr, int numFins = defaultFinCount);
    ~ProgressIndicatorLayer() override;

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

private:
    QColor m_color = Qt::black;
};
