/*
 * Paints a tree of layers and blends the animated values into each pass. Setters store their value
 * and call setNeedsDisplay(), which climbs to the root, whose signal asks the host for a repaint.
 * The host then calls render() on the root, which places the layer, lays down its shadow and
 * reaches paintLayer() for background, content, sublayers and border, so the recursion runs
 * through the sublayers. Colours and opacity are read through presentationValue(), where an
 * animation registered under the key wins over the stored value.
 */
#include "VQLayer.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <vector>

namespace {

// Counts open transactions instead of keeping a flag, so that the end of an inner one leaves the
// outer one in force. It is a plain int shared by all layers, so transactions belong on one
// thread.
int g_disableActions = 0;

// Compares at 16 bits per channel rather than with QColor's own operator, so a colour given as HSV
// matches the same colour given as RGB. A key with nothing stored matches no colour.
bool sameColor(const QVariant& a, const QColor& b)
{
    if (!a.isValid() || a.typeId() != QMetaType::QColor)
        return false;
    const QColor c = a.value<QColor>();
    return c.isValid() == b.isValid() && c.rgba64() == b.rgba64();
}

/// One pass of a box blur over the alpha channel, along rows or columns.
void blurAlphaPass(QImage& image, int radius, bool horizontal)
{
    // A running sum over 2 * radius + 1 pixels makes the cost independent of the radius. With
    // radius 1, a line of alphas 0 0 255 0 0 becomes 0 85 85 85 0. Pixels beyond the ends count as
    // 0, so edges fade out.
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    std::vector<int> source(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb& {
            const int x = horizontal ? i : line, y = horizontal ? line : i;
            return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
        };
        // The line is copied first, because the loop below overwrites pixels that the window still
        // has to subtract later.
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = qAlpha(pixel(i));
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            const int a = sum / window;
            // The colour is dropped to black, which is valid premultiplied data for any alpha;
            // render() tints the result afterwards.
            pixel(i) = qRgba(0, 0, 0, a);
            const int out = i - radius, in = i + radius + 1;
            sum -= (out >= 0) ? source[size_t(out)] : 0;
            sum += (in < length) ? source[size_t(in)] : 0;
        }
    }
}

} // namespace

VQLayerTransaction::VQLayerTransaction()
{
    ++g_disableActions;
}

VQLayerTransaction::~VQLayerTransaction()
{
    --g_disableActions;
}

bool VQLayerTransaction::disableActions()
{
    return g_disableActions > 0;
}

VQLayer::VQLayer(QObject* parent)
    : QObject(parent)
{
    // Opacity is stored from the start, because render() would read a missing value as 0 and skip
    // the layer.
    m_values.insert(QString::fromLatin1(opacityKey), qreal(1));
}

VQLayer::~VQLayer()
{
    // Both directions of the link are cut before the members go. The old superlayer repaints, and
    // surviving sublayers become roots of their own. Those that are also QObject children are
    // deleted later by the base class and then no longer reach back into this layer.
    removeFromSuperlayer();
    for (const QPointer<VQLayer>& sublayer : std::as_const(m_sublayers)) {
        if (sublayer)
            sublayer->m_superlayer = nullptr;
    }
}

void VQLayer::setBounds(const QRectF& bounds)
{
    m_bounds = bounds;
    setNeedsDisplay();
}

void VQLayer::setPosition(const QPointF& position)
{
    m_position = position;
    setNeedsDisplay();
}

void VQLayer::setAnchorPoint(const QPointF& anchorPoint)
{
    m_anchorPoint = anchorPoint;
    setNeedsDisplay();
}

void VQLayer::setRotation(qreal degrees)
{
    m_rotation = degrees;
    setNeedsDisplay();
}

QRectF VQLayer::frame() const
{
    // Inverse of setFrame(): with position (100, 50), anchor (0.5, 0.5) and a size of 40 by 20,
    // the origin is (80, 40). Rotation is left out.
    const QPointF origin(m_position.x() - m_anchorPoint.x() * m_bounds.width(),
                         m_position.y() - m_anchorPoint.y() * m_bounds.height());
    return QRectF(origin, m_bounds.size());
}

void VQLayer::setFrame(const QRectF& frame)
{
    m_position = QPointF(frame.x() + m_anchorPoint.x() * frame.width(),
                         frame.y() + m_anchorPoint.y() * frame.height());
    // Through setBounds(), so that layers that lay out their sublayers see the new size.
    setBounds(QRectF(m_bounds.topLeft(), frame.size()));
}

void VQLayer::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    setNeedsDisplay();
}

void VQLayer::setBorderWidth(qreal width)
{
    m_borderWidth = width;
    setNeedsDisplay();
}

void VQLayer::setMasksToBounds(bool masks)
{
    m_masksToBounds = masks;
    setNeedsDisplay();
}

void VQLayer::setHidden(bool hidden)
{
    m_hidden = hidden;
    setNeedsDisplay();
}

void VQLayer::setMask(const QImage& mask)
{
    m_mask = mask;
    setNeedsDisplay();
}

void VQLayer::setShadowRadius(qreal radius)
{
    m_shadowRadius = radius;
    setNeedsDisplay();
}

void VQLayer::setShadowOpacity(qreal opacity)
{
    m_shadowOpacity = opacity;
    setNeedsDisplay();
}

void VQLayer::setShadowOffset(const QPointF& offset)
{
    m_shadowOffset = offset;
    setNeedsDisplay();
}

QVariant VQLayer::value(const QString& keyPath) const
{
    return m_values.value(keyPath);
}

void VQLayer::setValue(const QString& keyPath, const QVariant& value)
{
    // Read before the insert, since without an animation the stored value is what shows. A fade
    // interrupted at 0.4 therefore continues from 0.4 without a jump.
    const QVariant old = presentationValue(keyPath);
    m_values.insert(keyPath, value);
    if (keyPath == QLatin1String(opacityKey) && !VQLayerTransaction::disableActions()) {
        // Opacity fades from what is on screen, like the platform's implicit animation.
        auto* fade = new QVariantAnimation;
        fade->setStartValue(old.isValid() ? old.toReal() : qreal(1));
        fade->setEndValue(value.toReal());
        fade->setDuration(implicitAnimationMs);
        // The stored value is already the target here, so opacity() answers the end of the fade
        // while presentationValue() follows it.
        addAnimation(fade, keyPath);
        return;
    }
    // A value set directly shows at once, also over an animation that held its end.
    removeAnimationForKey(keyPath);
    setNeedsDisplay();
}

QVariant VQLayer::presentationValue(const QString& keyPath) const
{
    if (QVariantAnimation* animation = m_animations.value(keyPath)) {
        const QVariant shown = animation->currentValue();
        if (shown.isValid())
            return shown;
    }
    return m_values.value(keyPath);
}

void VQLayer::addAnimation(QVariantAnimation* animation, const QString& key)
{
    // The old animation has to leave first: the insert below would overwrite its entry and leave
    // it running with nothing to remove it by.
    removeAnimationForKey(key);
    animation->setParent(this);
    m_animations.insert(key, animation);
    connect(animation, &QVariantAnimation::valueChanged, this, &VQLayer::setNeedsDisplay);
    // The animation stays after it ends, so that its end value keeps showing.
    animation->start();
    setNeedsDisplay();
}

QVariantAnimation* VQLayer::animationForKey(const QString& key) const
{
    return m_animations.value(key);
}

QStringList VQLayer::animationKeys() const
{
    return m_animations.keys();
}

void VQLayer::removeAnimationForKey(const QString& key)
{
    // Afterwards the stored value shows again, so removing a fade in progress jumps to its target.
    // Disconnecting before the stop keeps the old animation from asking for more repaints, and
    // deleteLater() keeps it valid if the removal was reached from one of its own signals.
    if (QVariantAnimation* animation = m_animations.take(key)) {
        animation->disconnect(this);
        animation->stop();
        animation->deleteLater();
        setNeedsDisplay();
    }
}

void VQLayer::removeAllAnimations()
{
    // Works on a copy of the keys, because each removal changes the hash.
    const QStringList keys = m_animations.keys();
    for (const QString& key : keys)
        removeAnimationForKey(key);
}

void VQLayer::animateLayerColor(const QColor& color, const QString& keyPath, double duration)
{
    // Starts from the stored colour, not the one on screen, and does not look at
    // VQLayerTransaction, so it animates inside a transaction too.
    const QVariant current = value(keyPath);
    if (sameColor(current, color))
        return;
    auto* animation = new QVariantAnimation;
    // An absent colour fades in from the same colour fully transparent.
    QColor from = current.value<QColor>();
    if (!current.isValid() || !from.isValid()) {
        // Keeping the channels and clearing only the alpha avoids a dark tinge: red runs from
        // (255, 0, 0, 0) to (255, 0, 0, 255) instead of starting at transparent black.
        from = color;
        from.setAlpha(0);
    }
    animation->setStartValue(from);
    animation->setEndValue(color);
    // Seconds to whole milliseconds: 0.25 becomes 250.
    animation->setDuration(int(std::lround(duration * 1000)));
    m_values.insert(keyPath, color);
    addAnimation(animation, keyPath);
}

void VQLayer::addSublayer(VQLayer* layer)
{
    if (!layer || layer == this)
        return;
    // Also covers a layer that is already in this list: it is taken out and appended again, which
    // moves it to the top without a duplicate entry.
    layer->removeFromSuperlayer();
    m_sublayers.append(layer);
    layer->m_superlayer = this;
    setNeedsDisplay();
}

void VQLayer::removeFromSuperlayer()
{
    if (!m_superlayer)
        return;
    // Remembered because the link is cleared before the repaint request. The request must go to
    // the old tree, where the layer has just vanished.
    VQLayer* super = m_superlayer;
    super->m_sublayers.removeAll(QPointer<VQLayer>(this));
    m_superlayer = nullptr;
    super->setNeedsDisplay();
}

QList<VQLayer*> VQLayer::sublayers() const
{
    QList<VQLayer*> result;
    for (const QPointer<VQLayer>& sublayer : m_sublayers) {
        if (sublayer)
            result.append(sublayer.data());
    }
    return result;
}

void VQLayer::setNeedsDisplay()
{
    if (m_superlayer)
        m_superlayer->setNeedsDisplay();
    else
        emit needsDisplay();
}

void VQLayer::drawInContext(QPainter&) const { }

void VQLayer::render(QPainter& painter) const
{
    const qreal opacity = presentationValue(opacityKey).toReal();
    if (m_hidden || opacity <= 0)
        return;
    painter.save();
    // The order matters: the origin moves to position, the rotation turns about it, and only then
    // is the anchor point brought there. Subtracting the bounds' origin as well leaves the painter
    // in bounds coordinates.
    painter.translate(m_position);
    painter.rotate(m_rotation);
    painter.translate(-m_anchorPoint.x() * m_bounds.width() - m_bounds.x(),
                      -m_anchorPoint.y() * m_bounds.height() - m_bounds.y());
    // Multiplied so that a superlayer's fade also dims its sublayers.
    painter.setOpacity(painter.opacity() * opacity);

    const QColor shadow = presentationValue(shadowColorKey).value<QColor>();
    if (m_shadowOpacity > 0 && shadow.isValid() && shadow.alpha() > 0) {
        // The shadow follows the alpha of everything the layer paints, blurred.
        const qreal margin = std::ceil(2 * m_shadowRadius) + 1;
        QImage image = renderToImage(painter, margin);
        const qreal scale = image.devicePixelRatio();
        const int radius = std::max(1, int(std::lround(m_shadowRadius * scale / 2)));
        // Three box blurs in each direction come close to a Gaussian blur.
        for (int pass = 0; pass < 3; ++pass) {
            blurAlphaPass(image, radius, true);
            blurAlphaPass(image, radius, false);
        }
        QPainter tint(&image);
        // SourceIn keeps the blurred alpha as a stencil and takes the colour from the fill, whose
        // alpha already includes the shadow opacity.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor colour = shadow;
        colour.setAlphaF(float(shadow.alphaF() * m_shadowOpacity));
        tint.fillRect(QRectF(QPointF(), QSizeF(image.size()) / scale), colour);
        tint.end();
        painter.drawImage(QPointF(m_bounds.x() - margin, m_bounds.y() - margin) + m_shadowOffset,
                          image);
    }
    renderContent(painter);
    painter.restore();
}

QImage VQLayer::renderToImage(QPainter& painter, qreal margin) const
{
    // The square root of the determinant is the linear scale: a painter scaled by 2 has
    // determinant 4 and gets 2 pixels per unit. Rotation leaves it unchanged, and it never drops
    // below 1.
    const qreal scale =
        std::max(qreal(1), std::sqrt(std::abs(painter.deviceTransform().determinant())));
    const QSizeF size = m_bounds.size() + QSizeF(2 * margin, 2 * margin);
    QImage image(std::max(1, int(std::ceil(size.width() * scale))),
                 std::max(1, int(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter inner(&image);
    inner.setRenderHints(painter.renderHints());
    inner.translate(margin - m_bounds.x(), margin - m_bounds.y());
    // The new painter starts at full opacity. The layer's own opacity is applied once, when the
    // caller draws the image with the outer painter.
    paintLayer(inner);
    inner.end();
    return image;
}

void VQLayer::renderContent(QPainter& painter) const
{
    if (m_mask.isNull()) {
        paintLayer(painter);
        return;
    }
    // The mask's alpha cuts everything the layer paints, like a stencil over its bounds.
    QImage image = renderToImage(painter, 0);
    QPainter stencil(&image);
    stencil.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // DestinationIn multiplies what is painted by the mask's alpha. As the image has no margin,
    // anything outside the bounds is lost too.
    stencil.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    stencil.drawImage(QRectF(QPointF(), m_bounds.size()), m_mask);
    stencil.end();
    painter.drawImage(m_bounds.topLeft(), image);
}

void VQLayer::paintLayer(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = m_bounds;
    QPainterPath shape;
    shape.addRoundedRect(box, m_cornerRadius, m_cornerRadius);

    const QColor background = presentationValue(backgroundColorKey).value<QColor>();
    if (background.isValid() && background.alpha() > 0)
        painter.fillPath(shape, background);

    // This inner save limits the clip to content and sublayers, so the border drawn after its
    // restore is not cut by it.
    painter.save();
    if (m_masksToBounds)
        painter.setClipPath(shape, Qt::IntersectClip);
    painter.save();
    // Content is drawn with the bounds' top left corner as origin. The restore comes before the
    // sublayers, whose positions are in bounds coordinates.
    painter.translate(box.topLeft());
    drawInContext(painter);
    painter.restore();
    // List order is stacking order; the last one added is painted on top.
    for (const QPointer<VQLayer>& sublayer : m_sublayers) {
        if (sublayer)
            sublayer->render(painter);
    }
    painter.restore();

    // The border lies inside the bounds, over the content.
    const QColor border = presentationValue(borderColorKey).value<QColor>();
    if (m_borderWidth > 0 && border.isValid() && border.alpha() > 0) {
        // A pen is centred on its path, so the path moves in by half the width. With width 2 and
        // corner radius 6 it is inset by 1 and rounded by 5, and the outer edge keeps radius 6.
        const qreal inset = m_borderWidth / 2;
        QPen pen(border, m_borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal radius = std::max(qreal(0), m_cornerRadius - inset);
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
    }
    painter.restore();
}
