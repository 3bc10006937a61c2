// Layout and drawing of the progress overlay. The layout is worked out with y growing
// upward from the overlay's bottom edge, as the box's placement rules are stated that
// way, and flipped into widget coordinates at the end.
#include "ProgressHUD.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. updateLayout() and boxRect() must
// round alike, or the contents could shift by a pixel against the box.
qreal roundHalfAway(qreal value)
{
    return std::round(value);
}

// The modes whose indicator paintEvent() draws itself; updateLayout() reserves a height of one
// spinner size for them.
bool hasIconArea(ProgressHUD::Mode mode)
{
    return mode == ProgressHUD::Mode::determinate || mode == ProgressHUD::Mode::info ||
        mode == ProgressHUD::Mode::success || mode == ProgressHUD::Mode::error;
}

} // namespace

QColor ProgressHUD::boxColor() const
{
    switch (m_style.kind) {
    case ProgressHUDStyle::Kind::light:
        return Qt::white;
    case ProgressHUDStyle::Kind::dark:
        return Qt::black;
    case ProgressHUDStyle::Kind::custom:
        return m_style.backgroud;
    }
    return Qt::white;
}

QColor ProgressHUD::foregroundColor() const
{
    switch (m_style.kind) {
    case ProgressHUDStyle::Kind::light:
        return Qt::black;
    case ProgressHUDStyle::Kind::dark:
        return QColor::fromHsvF(0, 0, 0.95f, 1);
    case ProgressHUDStyle::Kind::custom:
        return m_style.foreground;
    }
    return Qt::black;
}

// The result is subtracted from a y-up coordinate, so a negative value raises the box: in an
// overlay 600 high, top gives -120 and lifts it by 120.
qreal ProgressHUD::verticalOffset() const
{
    const qreal h = height();
    switch (m_position) {
    case ProgressHUDPosition::top:
        return -h / 5;
    case ProgressHUDPosition::center:
        return 0;
    case ProgressHUDPosition::bottom:
        return h / 5;
    }
    return 0;
}

// The y of a y-up rectangle is its bottom edge, that of a widget rectangle its top edge, so the
// height is subtracted too: y 120 with height 120 in an overlay 600 high becomes 360.
QRectF ProgressHUD::flipped(const QRectF& yUp) const
{
    return QRectF(yUp.x(), height() - yUp.y() - yUp.height(), yUp.width(), yUp.height());
}

// Stacks the text below the indicator and stores the resulting box size in m_size, from which
// boxRect() works; paintEvent() therefore calls this before it draws.
void ProgressHUD::updateLayout()
{
    const QRect frame = parentWidget() ? parentWidget()->rect() : QRect();
    if (geometry() != frame)
        setGeometry(frame);
    const qreal w = width(), h = height();
    const qreal m = m_margin, p = m_padding, s = m_spinnerSize;
    const qreal maxW = w - 4 * m;

    qreal iW = m_indicator ? m_indicator->width() : 0;
    qreal iH = m_indicator ? m_indicator->height() : 0;
    if (hasIconArea(m_mode))
        iH = s;
    const QString text = m_statusLabel->text();
    QSizeF textSize(0, 0);
    if (!text.isEmpty())
        textSize = QFontMetricsF(m_font).size(0, text);
    const qreal tW = textSize.width(), tH = textSize.height();

    const bool both = iH > 0 && tH > 0;
    // With an icon 60 high, text 16 high and the default margin and padding, hudH is 60 + 4 + 16 +
    // 4 + 36 = 120. Centred in 600, base is then 18 + 240 = 258, one margin above the box's bottom
    // edge.
    const qreal hudH = iH + (iH > 0 ? p : 0) + tH + (both ? p : 0) + 2 * m;
    const qreal base = m + roundHalfAway((h - hudH) / 2) - verticalOffset();

    const qreal iW2 = std::min(maxW, iW);
    // In the same example iY is 258 + 4 + 20 = 282, so the indicator's top is at 342, one margin
    // below the box's top edge at 360.
    const qreal iY = base + (iH > 0 ? p : 0) + (both ? p + tH : 0);
    if (m_indicator)
        m_indicator->setGeometry(
            flipped(QRectF(roundHalfAway((w - iW2) / 2), iY, iW2, iH)).toRect());

    // Text gets 10 units of slack in width; empty text keeps a width of zero and so does not widen
    // the box.
    const qreal lW = tW > 0 ? tW + 10 : tW;
    const qreal lW2 = std::min(maxW, lW);
    // With both parts this comes to base - p, here 282 - 8 - 20 = 254, which leaves 3 * p = 12
    // between text and indicator. With text alone it is simply base.
    const qreal lY = iY - (iH > 0 ? 2 * p : 0) - (both ? p + tH : 0);
    // toAlignedRect() grows the rectangle outward to whole pixels, so a fractional text height is
    // not cut off.
    m_statusLabel->setGeometry(
        flipped(QRectF(roundHalfAway((w - lW2) / 2), lY, lW2, tH)).toAlignedRect());

    const qreal hudW = std::max(std::max(qreal(0), iW2), lW2) + 2 * m;
    m_size = QSizeF(hudW, hudH);
}

// Repeats the rounding and offset of updateLayout(), which puts the bottom edge exactly one margin
// below base there. The result is current only if m_size was computed for the present size.
QRectF ProgressHUD::boxRect() const
{
    const qreal w = width(), h = height();
    const QRectF yUp(roundHalfAway((w - m_size.width()) / 2),
                     roundHalfAway((h - m_size.height()) / 2) - verticalOffset(), m_size.width(),
                     m_size.height());
    return flipped(yUp);
}

void ProgressHUD::paintEvent(QPaintEvent* event)
{
    updateLayout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    switch (m_maskType.kind) {
    case ProgressHUDMaskType::Kind::black:
        painter.fillRect(event->rect(), QColor::fromRgbF(0, 0, 0, 0.6f));
        break;
    case ProgressHUDMaskType::Kind::custom:
        painter.fillRect(event->rect(), m_maskType.color);
        break;
    case ProgressHUDMaskType::Kind::none:
    case ProgressHUDMaskType::Kind::clear:
        break;
    }

    const QRectF box = boxRect();
    QColor fill = boxColor();
    // The opacity scales the alpha the colour already has: a custom colour at 0.5 with the default
    // 0.9 is filled at 0.45.
    fill.setAlphaF(float(fill.alphaF() * m_opacity));
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    painter.fillPath(boxPath, fill);

    if (!hasIconArea(m_mode))
        return;
    // The indicator square's centre sits 0.9 spinner sizes below the box's top edge.
    const qreal s = m_spinnerSize;
    const QPointF centre(box.x() + m_size.width() / 2, box.top() + 0.9 * s);
    const QRectF square(centre.x() - s / 2, centre.y() - s / 2, s, s);
    const QColor foreground = foregroundColor();
    switch (m_mode) {
    case Mode::determinate: {
        QPen pen(foreground, 4);
        pen.setCapStyle(Qt::RoundCap);
        // A faint full ring under the progress arc shows how far it has to go.
        QColor track = foreground;
        track.setAlphaF(track.alphaF() * 0.2f);
        QPen trackPen = pen;
        trackPen.setColor(track);
        painter.setPen(trackPen);
        painter.drawEllipse(centre, s / 2, s / 2);
        painter.setPen(pen);
        const double fraction = std::clamp(m_progress, 0.0, 1.0);
        // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. The
        // start is therefore the top, and the negative span runs clockwise: a progress of 0.25
        // gives -1440.
        painter.drawArc(square, 90 * 16, -int(std::lround(fraction * 360 * 16)));
        break;
    }
    case Mode::info:
        drawInfoIcon(painter, square);
        break;
    case Mode::success:
        drawSuccessIcon(painter, square);
        break;
    case Mode::error:
        drawErrorIcon(painter, square);
        break;
    default:
        break;
    }
}

void ProgressHUD::drawInfoIcon(QPainter& painter, const QRectF& square) const
{
    const QColor colour = foregroundColor();
    painter.save();
    // The ring is 58 wide whatever the spinner size; at the default 60 the inset is 1. The glyph's
    // points below are likewise fixed distances from the square's top-left corner.
    const qreal inset = std::floor((square.width() - 58) / 2 + 0.5);
    painter.setPen(QPen(colour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(square.x() + inset, square.y() + inset, 58, 58));

    QPainterPath glyph;
    glyph.setFillRule(Qt::WindingFill);
    glyph.addEllipse(QPointF(30.3, 12.75), 2.5, 2.5);
    glyph.moveTo(24.52, 23.3);
    glyph.lineTo(28.28, 21.98);
    glyph.lineTo(32.33, 21.98);
    glyph.lineTo(32.33, 44.12);
    glyph.lineTo(28.28, 44.12);
    glyph.lineTo(28.28, 24.71);
    glyph.lineTo(24.52, 24.71);
    glyph.closeSubpath();
    glyph.addRect(QRectF(QPointF(24.86, 44.12), QPointF(35.73, 45)));
    painter.fillPath(glyph.translated(square.topLeft()), colour);
    painter.restore();
}

void ProgressHUD::drawSuccessIcon(QPainter& painter, const QRectF& square) const
{
    // The points are fractions of the square measured from its lower-left corner.
    auto point = [&square](qreal fx, qreal fy) {
        return QPointF(square.left() + fx * square.width(), square.bottom() - fy * square.height());
    };
    painter.save();
    QPen pen(foregroundColor(), 4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Being fractions, these points scale with the spinner size: at 60 the tick's lowest point
    // lies about 18.9 from the left and 11.5 above the bottom.
    QPainterPath check;
    check.moveTo(point(0.05833, 0.48377));
    check.lineTo(point(0.31429, 0.19167));
    check.lineTo(point(0.93333, 0.80833));
    painter.drawPath(check);
    painter.restore();
}

void ProgressHUD::drawErrorIcon(QPainter& painter, const QRectF& square) const
{
    painter.save();
    QPen pen(foregroundColor(), 4);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // The strokes use fixed points, 8 to 52, which centre the cross in a square of 60.
    const QPointF o = square.topLeft();
    painter.drawLine(o + QPointF(8, 52), o + QPointF(52, 8));
    painter.drawLine(o + QPointF(52, 52), o + QPointF(8, 8));
    painter.restore();
}
