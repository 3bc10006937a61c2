/*
 * Draws a push button from a small tree of layers instead of the widget style: a root with body
 * and border, a container that carries the glow, and in it the icon, the alternate icon and the
 * title. Setters store a value and then call either animateColor, which moves the layers to the
 * colours of the current state, or positionTitleAndImage, which lays out icon and title. The root
 * layer's needsDisplay signal schedules a repaint, and paintEvent renders the tree. Size, font and
 * enabled changes arrive as widget events and lead back to the same helpers.
 */
#include "FlatButton.h"

#include "VQLayer.h"
#include "VQTextLayer.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

qreal roundHalfAway(qreal value)
{
    return std::round(value);
}

} // namespace

FlatButton::FlatButton(QWidget* parent)
    : QPushButton(parent)
    , m_layer(new VQLayer(this))
    , m_containerLayer(new VQLayer(this))
    , m_iconLayer(new VQLayer(this))
    , m_alternateIconLayer(new VQLayer(this))
    , m_titleLayer(new VQTextLayer(this))
{
    setupLayers();
    // Connected once the layers are set up, so the setup itself requests no repaints through this
    // signal.
    connect(m_layer, &VQLayer::needsDisplay, this, qOverload<>(&QWidget::update));
}

FlatButton::~FlatButton() = default;

void FlatButton::setupLayers()
{
    // The layers show what they hold at once: nothing here should fade in.
    VQLayerTransaction noActions;
    m_layer->setMasksToBounds(false);
    m_layer->setCornerRadius(4);
    m_layer->setBorderWidth(1);
    m_layer->setFrame(QRectF(rect()));

    // The glow is the container's shadow and has to reach past its edges, so the container must
    // not clip; the icon layers do.
    m_containerLayer->setMasksToBounds(false);
    m_iconLayer->setMasksToBounds(true);
    m_alternateIconLayer->setMasksToBounds(true);
    m_containerLayer->setShadowOffset(QPointF(0, 0));
    m_containerLayer->setShadowColor(Qt::transparent);
    m_containerLayer->setFrame(QRectF(0, 0, width(), height()));

    m_containerLayer->addSublayer(m_iconLayer);
    m_containerLayer->addSublayer(m_alternateIconLayer);
    m_containerLayer->addSublayer(m_titleLayer);
    m_layer->addSublayer(m_containerLayer);

    setupTitle();
    setupImage();
}

void FlatButton::setupTitle()
{
    // The layer needs its own copy of the text and font, and the layout measures the same two, so
    // both are refreshed before positioning.
    m_titleLayer->setString(title());
    m_titleLayer->setFont(font());
    positionTitleAndImage();
}

void FlatButton::setupImage()
{
    // Without a normal image nothing is applied. An alternate image set first waits in its field
    // until setImage comes through here again, so the two can be set in either order.
    if (m_image.isNull())
        return;
    const QRectF iconRect(QPointF(0, 0), m_image.deviceIndependentSize());
    m_iconLayer->setFrame(iconRect);
    // The image only gives the shape; the visible colour is the layer's background, which
    // animateColor sets.
    m_iconLayer->setMask(m_image);
    if (!m_alternateImage.isNull()) {
        const QRectF alternateRect(QPointF(0, 0), m_alternateImage.deviceIndependentSize());
        m_alternateIconLayer->setFrame(alternateRect);
        m_alternateIconLayer->setMask(m_alternateImage);
    }
    positionTitleAndImage();
}

// Places icon and title from the current widget size, font metrics and icon size. The icon size is
// read back from its layer's frame, so setupImage must set that frame before it calls this.
void FlatButton::positionTitleAndImage()
{
    const qreal w = width(), h = height();
    const QSizeF titleSize = QFontMetricsF(font()).size(Qt::TextSingleLine, title());
    const qreal tw = titleSize.width(), th = titleSize.height();
    const qreal iw = m_iconLayer->frame().width(), ih = m_iconLayer->frame().height();
    // The free space is split in three: before the icon, between icon and title, and after the
    // title. A width of 120 with a 16 wide icon and a 60 wide title leaves 44, so gx is 15.
    const qreal gx = roundHalfAway((w - (iw + tw)) / 3);
    const qreal gy = roundHalfAway((h - (ih + th)) / 3);

    qreal ix = 0, iy = 0;
    qreal tx = roundHalfAway((w - tw) / 2), ty = roundHalfAway((h - th) / 2);
    switch (m_imagePosition) {
    case ImagePosition::imageLeft:
        ix = gx;
        iy = roundHalfAway((h - ih) / 2);
        // The title keeps a fixed margin of 6 from the right edge instead of using gx: in a width
        // of 120, a title of 60 starts at 54, and the icon from 15 to 31 stays clear of it.
        tx = w - tw - 6;
        break;
    case ImagePosition::imageRight:
        ix = w - iw - gx;
        iy = roundHalfAway((h - ih) / 2);
        tx = 2;
        break;
    case ImagePosition::imageBelow:
        ix = roundHalfAway((w - iw) / 2);
        // Measured up from the bottom edge: with a height of 60, an icon of 16 and a title of 14,
        // gy is 10 and the icon starts at 34, under the title at 2.
        iy = h - gy - ih;
        ty = 2;
        break;
    case ImagePosition::imageAbove:
        ix = roundHalfAway((w - iw) / 2);
        iy = gy;
        ty = h - th - 2;
        break;
    // Other positions keep the centred title and leave the icon in the top left corner.
    default:
        break;
    }
    // A new layout takes effect at once; without this the frames could glide to their places.
    VQLayerTransaction noActions;
    m_iconLayer->setFrame(QRectF(ix, iy, iw, ih));
    // The alternate icon takes the normal icon's rectangle, whatever its own size, so the two
    // change over in place.
    m_alternateIconLayer->setFrame(QRectF(ix, iy, iw, ih));
    m_titleLayer->setFrame(QRectF(tx, ty, tw, th));
}

void FlatButton::removeAnimations()
{
    m_layer->removeAllAnimations();
    for (VQLayer* sublayer : m_layer->sublayers())
        sublayer->removeAllAnimations();
}

// Moves the layers to the colours of the given state. The colour setters call it with the current
// state, so a colour changed while its state is showing becomes visible, and one for the other
// state waits in its field.
void FlatButton::animateColor(bool on)
{
    removeAnimations();
    // Switching on and switching off have separate durations, and one call uses the same one for
    // body, border, icon and glow.
    const double d = on ? m_onAnimationDuration : m_offAnimationDuration;
    const QColor body = on ? m_activeButtonColor : m_buttonColor;
    const QColor title = on ? m_activeTextColor : m_textColor;
    const QColor icon = on ? m_activeIconColor : m_iconColor;
    const QColor border = on ? m_activeBorderColor : m_borderColor;

    m_layer->animateLayerColor(body, VQLayer::backgroundColorKey, d);
    m_layer->animateLayerColor(border, VQLayer::borderColorKey, d);
    // The title's colour is set directly, without the duration used for the other parts.
    m_titleLayer->setForegroundColor(title);
    if (!m_alternateImage.isNull()) {
        // The on state shows the alternate icon in the active colour, the off state the
        // normal icon.
        m_iconLayer->animateLayerColor(on ? QColor(Qt::transparent) : m_iconColor,
                                       VQLayer::backgroundColorKey, d);
        m_alternateIconLayer->animateLayerColor(on ? m_activeIconColor : QColor(Qt::transparent),
                                                VQLayer::backgroundColorKey, d);
    } else {
        m_iconLayer->animateLayerColor(icon, VQLayer::backgroundColorKey, d);
    }
    // A glow needs both a radius and an opacity above zero. Its colour is the active icon colour
    // when on and transparent when off, so only the on state glows.
    if (m_glowRadius > 0 && m_glowOpacity > 0) {
        m_containerLayer->animateLayerColor(on ? m_activeIconColor : QColor(Qt::transparent),
                                            VQLayer::shadowColorKey, d);
    }
}

void FlatButton::setMomentary(bool momentary)
{
    m_momentary = momentary;
    animateColor(isOn());
}

void FlatButton::setGlowRadius(qreal radius)
{
    // The field is set before animateColor reads it. Radius and opacity may come in either order,
    // since whichever is set last finds both above zero and starts the glow.
    m_glowRadius = radius;
    m_containerLayer->setShadowRadius(radius);
    animateColor(isOn());
}

void FlatButton::setGlowOpacity(float opacity)
{
    m_glowOpacity = opacity;
    m_containerLayer->setShadowOpacity(opacity);
    animateColor(isOn());
}

void FlatButton::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    // The form of the body does not depend on the state, so the layer is updated without a pass
    // through animateColor.
    m_layer->setCornerRadius(radius);
}

void FlatButton::setBorderWidth(qreal width)
{
    m_borderWidth = width;
    m_layer->setBorderWidth(width);
}

void FlatButton::setBorderColor(const QColor& color)
{
    m_borderColor = color;
    animateColor(isOn());
}

void FlatButton::setActiveBorderColor(const QColor& color)
{
    m_activeBorderColor = color;
    animateColor(isOn());
}

void FlatButton::setButtonColor(const QColor& color)
{
    m_buttonColor = color;
    animateColor(isOn());
}

void FlatButton::setActiveButtonColor(const QColor& color)
{
    m_activeButtonColor = color;
    animateColor(isOn());
}

void FlatButton::setIconColor(const QColor& color)
{
    m_iconColor = color;
    animateColor(isOn());
}

void FlatButton::setActiveIconColor(const QColor& color)
{
    m_activeIconColor = color;
    animateColor(isOn());
}

void FlatButton::setTextColor(const QColor& color)
{
    m_textColor = color;
    animateColor(isOn());
}

void FlatButton::setActiveTextColor(const QColor& color)
{
    m_activeTextColor = color;
    animateColor(isOn());
}

void FlatButton::setTitle(const QString& title)
{
    // The text is stored first because setupTitle reads title() back to fill the layer and measure
    // it.
    setText(title);
    setupTitle();
}

void FlatButton::setImage(const QImage& image)
{
    m_image = image;
    setupImage();
}

void FlatButton::setAlternateImage(const QImage& image)
{
    // Goes through setupImage like the normal image, which also runs the layout again and so fits
    // the alternate icon to the normal one's place.
    m_alternateImage = image;
    setupImage();
}

void FlatButton::setImagePosition(ImagePosition position)
{
    m_imagePosition = position;
    positionTitleAndImage();
}

void FlatButton::setState(int state)
{
    m_state = state;
}

void FlatButton::setOn(bool on)
{
    const int wanted = on ? stateOn : stateOff;
    // Setting the state it already has returns early, so a fade under way is not started again.
    if (m_state == wanted)
        return;
    m_state = wanted;
    animateColor(isOn());
}

// The base class's paintEvent is not called, so nothing of the widget style's button appears under
// the layers.
void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_alpha);
    m_layer->render(painter);
}

void FlatButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // The frames follow the widget at once, so they do not trail behind while a window is being
    // resized.
    VQLayerTransaction noActions;
    m_layer->setFrame(QRectF(rect()));
    positionTitleAndImage();
}

void FlatButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // The dimming applies in paintEvent to the painter for the whole tree, so a disabled
        // button keeps its state colours at half opacity.
        m_alpha = isEnabled() ? 1.0 : 0.5;
        // A disabled button is not hit: clicks go to what lies under it.
        setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
        update();
    } else if (event->type() == QEvent::FontChange) {
        // Another font changes the measured title size, so the title is set up and placed again.
        setupTitle();
    }
}
