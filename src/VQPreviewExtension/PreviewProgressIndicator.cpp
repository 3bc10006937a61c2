/*
 * Paints a faint full ring and, over it, a turning arc or a filled part, as the indeterminate flag
 * chooses. The looping animation only supplies the arc's angle and asks for repaints: it depends
 * on neither the flag nor visibility, so the owner starts and stops it along with showing and
 * hiding.
 */
#include "PreviewProgressIndicator.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

PreviewProgressIndicator::PreviewProgressIndicator(QWidget* parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void PreviewProgressIndicator::setIndeterminate(bool indeterminate)
{
    m_indeterminate = indeterminate;
    update();
}

void PreviewProgressIndicator::setValue(double value)
{
    // NaN compares false with both bounds, so it is tested before the clamp.
    m_value = std::isnan(value) ? 0.0 : qBound(0.0, value, 1.0);
    update();
}

void PreviewProgressIndicator::startAnimation()
{
    m_turn->start();
}

void PreviewProgressIndicator::stopAnimation()
{
    m_turn->stop();
}

bool PreviewProgressIndicator::isAnimating() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void PreviewProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = 3;
    // The stroke is centred on the outline, so the ring is inset to keep it unclipped: a 30 pixel
    // widget gets a ring from 3 to 27.
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.15);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(palette().color(QPalette::Highlight), pen, Qt::SolidLine, Qt::RoundCap));
    // Angles in sixteenths of a degree, counter-clockwise from three o'clock.
    if (m_indeterminate) {
        // A growing value lowers the start angle, which turns the arc clockwise: value 0 starts at
        // 90 (twelve o'clock), value 90 at 0 (three o'clock).
        const int start = 90 - m_turn->currentValue().toInt();
        painter.drawArc(ring, start * 16, -100 * 16);
    } else if (m_value > 0) {
        // A negative span fills clockwise from twelve o'clock: 0.25 gives -1440, a quarter turn.
        painter.drawArc(ring, 90 * 16, -int(std::lround(m_value * 360 * 16)));
    }
}
