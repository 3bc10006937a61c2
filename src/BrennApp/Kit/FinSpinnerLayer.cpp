/*
 * Runs a ring of fin layers from a repeating timer: each tick moves on to the next fin, sets it to
 * full opacity at once and then lets it fade. The constructor fixes the rotation of the fins,
 * while setBounds gives them their size and place. Stopping leaves the position as it is, so a
 * later start goes on from there.
 */
#include "FinSpinnerLayer.h"

#include <QTimer>

FinSpinnerLayer::FinSpinnerLayer(int numFins, QObject* parent)
    : VQLayer(parent)
    , m_numFins(std::max(0, numFins))
{
    VQLayerTransaction noActions;
    for (int i = 0; i < m_numFins; ++i) {
        auto* fin = new VQLayer(this);
        // Twelve fins stand 30 degrees apart, so fin 3 is turned by 90.
        fin->setRotation(360.0 * i / m_numFins);
        fin->setOpacity(m_fadeDownOpacity);
        addSublayer(fin);
        m_finLayers.append(fin);
    }
}

FinSpinnerLayer::~FinSpinnerLayer()
{
    removeFins();
}

void FinSpinnerLayer::removeFins()
{
    stopAnimation();
    for (VQLayer* fin : std::as_const(m_finLayers))
        fin->removeFromSuperlayer();
}

void FinSpinnerLayer::startAnimation()
{
    // A second start keeps the running timer; another one beside it would step the ring twice as
    // fast.
    if (m_isRunning)
        return;
    m_isRunning = true;
    m_animationTimer = new QTimer(this);
    m_animationTimer->setInterval(stepIntervalMs);
    connect(m_animationTimer, &QTimer::timeout, this, &FinSpinnerLayer::advancePosition);
    m_animationTimer->start();
    setNeedsDisplay();
}

void FinSpinnerLayer::stopAnimation()
{
    m_isRunning = false;
    if (m_animationTimer) {
        m_animationTimer->stop();
        // Deleted later because a stop may come from within the timer's own timeout signal.
        m_animationTimer->deleteLater();
        m_animationTimer = nullptr;
    }
    setNeedsDisplay();
}

void FinSpinnerLayer::advancePosition()
{
    // A layer without fins has nothing to light.
    if (m_numFins <= 0 || m_finLayers.isEmpty())
        return;
    ++m_fposition;
    // With 12 fins, position 11 is followed by 0. A position set from outside beyond the last fin
    // also returns to 0.
    if (m_fposition >= m_numFins || m_fposition >= m_finLayers.size())
        m_fposition = 0;
    VQLayer* fin = m_finLayers.at(m_fposition);
    {
        VQLayerTransaction noActions;
        fin->setOpacity(1.0);
    }
    // Outside the transaction the change fades.
    fin->setOpacity(m_fadeDownOpacity);
    setNeedsDisplay();
}

void FinSpinnerLayer::setBounds(const QRectF& bounds)
{
    VQLayer::setBounds(bounds);
    const qreal w = bounds.width(), h = bounds.height();
    const qreal s = std::min(w, h);
    VQLayerTransaction noActions;
    for (VQLayer* fin : std::as_const(m_finLayers)) {
        // Sizes follow the shorter side: a layer of 100 by 60 gets fins 5.7 wide and 18 long, and
        // the corner radius of 2.85, half the width, rounds their ends.
        fin->setBounds(QRectF(0, 0, 0.095 * s, 0.3 * s));
        // The rotation point lies 0.63 fin lengths beyond the fin's inner end (y grows
        // downward, so the fin stands above the centre before its rotation).
        fin->setAnchorPoint(QPointF(0.5, 1.63));
        fin->setPosition(QPointF(w / 2, h / 2));
        fin->setCornerRadius(0.0475 * s);
    }
}

void FinSpinnerLayer::setFinColor(const QColor& color)
{
    VQLayerTransaction noActions;
    for (VQLayer* fin : std::as_const(m_finLayers))
        fin->setBackgroundColor(color);
}
