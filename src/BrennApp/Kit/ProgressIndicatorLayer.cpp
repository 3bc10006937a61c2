/*
 * Keeps the stored colour and the fins' colour in step from construction on, and removes the fins
 * at destruction.
 */
#include "ProgressIndicatorLayer.h"

ProgressIndicatorLayer::ProgressIndicatorLayer(QObject* parent, int numFins)
    : FinSpinnerLayer(numFins, parent)
{
    setFinColor(m_color);
}

ProgressIndicatorLayer::~ProgressIndicatorLayer()
{
    removeFins();
}

void ProgressIndicatorLayer::setColor(const QColor& color)
{
    m_color = color;
    setFinColor(color);
    setNeedsDisplay();
}
