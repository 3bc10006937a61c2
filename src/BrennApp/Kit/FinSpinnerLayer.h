// The common part of the spinning progress layers: a ring of fins (short bars with round
// ends) about the layer's centre, one lit at a time on a timer while the others fade.
// SpinningProgressIndicatorLayer and the progress overlay's ProgressIndicatorLayer add
// their colours and forms to it.
#pragma once

#include "VQLayer.h"

class QTimer;

class FinSpinnerLayer : public VQLayer
{
    Q_OBJECT
public:
    static constexpr int defaultFinCount = 12;
    static constexpr int stepIntervalMs = 50;

    /// Makes numFins fins, evenly rotated; zero gives a layer without fins.
    explicit FinSpinnerLayer(int numFins = defaultFinCount, QObject* parent = nullptr);
    ~FinSpinnerLayer() override;

    bool isRunning() const { return m_isRunning; }
    void startAnimation();
    void stopAnimation();
    /// One step: lights the next fin at full opacity and lets it fade down.
    void advancePosition();

    /// Lays the fins out for the new size.
    void setBounds(const QRectF& bounds) override;

    int fposition() const { return m_fposition; }
    void setFposition(int position) { m_fposition = position; }
    qreal fadeDownOpacity() const { return m_fadeDownOpacity; }
    int numFins() const { return m_numFins; }
    QList<VQLayer*> finLayers() const { return m_finLayers; }
    QTimer* animationTimer() const { return m_animationTimer; }

protected:
    /// Colours every fin.
    void setFinColor(const QColor& color);
    /// Stops the timer and takes the fins off the layer, for teardown.
    void removeFins();

private:
    bool m_isRunning = false;
    QTimer* m_animationTimer = nullptr;
    int m_fposition = 0;
    qreal m_fadeDownOpacity = 0;
    int m_numFins = 0;
    QList<VQLayer*> m_finLayers;
};
