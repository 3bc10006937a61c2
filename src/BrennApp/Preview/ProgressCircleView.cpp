/*
 * Wraps a layer that does the drawing and the animation in a widget. The setters hand their values
 * to the layer, its needsDisplay signal leads to a repaint, and paintEvent() lets it draw with the
 * widget's painter.
 */
#include "ProgressCircleView.h"

#include "BrennApp/Kit/SpinningProgressIndicatorLayer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ProgressCircleView::ProgressCircleView(QWidget* parent)
    : QWidget(parent)
    , m_layer(new SpinningProgressIndicatorLayer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_layer->setMaxValue(1.0);
    m_layer->setForeColor(palette().color(QPalette::WindowText));
    // update() only queues a repaint, so several changes in a row can merge into one.
    connect(m_layer, &VQLayer::needsDisplay, this, qOverload<>(&QWidget::update));
    resize(sizeHint());
}

ProgressCircleView::~ProgressCircleView() = default;

void ProgressCircleView::setIndeterminate(bool indeterminate)
{
    m_indeterminate = indeterminate;
    m_layer->setDeterminate(!indeterminate);
    update();
}

void ProgressCircleView::setValue(double value)
{
    // clamp() would hand a NaN back unchanged, since every comparison with it is false; hence the
    // test first. 1.4 becomes 1 and -0.2 becomes 0.
    m_value = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    m_layer->setDoubleValue(m_value);
}

void ProgressCircleView::startAnimation()
{
    m_layer->startAnimation();
}

void ProgressCircleView::stopAnimation()
{
    m_layer->stopAnimation();
}

bool ProgressCircleView::isAnimating() const
{
    return m_layer->isRunning();
}

void ProgressCircleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_layer->setBounds(QRectF(QPointF(0, 0), QSizeF(size())));
    // The position is the widget's centre: a 30 x 30 widget gives (15, 15).
    m_layer->setPosition(QPointF(width() / 2.0, height() / 2.0));
}

void ProgressCircleView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_layer->render(painter);
}
