/*
 * Shows short messages as banners over a host widget and takes them away again. The free functions
 * only queue work on the application's thread; there a controller is filled with text and kind,
 * and showIn() builds the banner, copies the values into it and starts the fade in. The close
 * button and the optional timer both end in dismiss(), which fades out and then deletes the
 * banner. The controller is a child of its banner, so deleting the banner also ends the controller
 * and its pending timer.
 */
#include "VQMessageHUD.h"

#include "HUDNSView.h"
#include "VQNamedColors.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kIconSize = 22;

QPixmap drawIcon(HudType type)
{
    // Twice the pixels for sharp edges on dense screens: the pixmap is 44 by 44, while the drawing
    // below uses units of 0 to 22.
    constexpr qreal ratio = 2;
    QPixmap pixmap(int(kIconSize * ratio), int(kIconSize * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor white(Qt::white);
    const qreal c = kIconSize / 2.0;
    painter.setPen(QPen(white, 1.8));
    painter.setBrush(Qt::NoBrush);
    // The radius of 9.8 plus half the pen width of 1.8 ends at 10.7, just inside the 11 available.
    painter.drawEllipse(QPointF(c, c), c - 1.2, c - 1.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white);
    switch (type) {
    case HudType::Info:
        painter.drawEllipse(QPointF(c, 6.5), 1.4, 1.4);
        painter.drawRoundedRect(QRectF(c - 1.1, 9, 2.2, 8), 1, 1);
        break;
    case HudType::Warning:
        painter.drawRoundedRect(QRectF(c - 1.1, 5, 2.2, 8.5), 1, 1);
        painter.drawEllipse(QPointF(c, 16.2), 1.4, 1.4);
        break;
    case HudType::Error: {
        QPen cross(white, 2.2);
        cross.setCapStyle(Qt::RoundCap);
        painter.setPen(cross);
        // Both strokes run from 7.5 to 14.5, which centres the cross on 11.
        painter.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 14.5));
        painter.drawLine(QPointF(14.5, 7.5), QPointF(7.5, 14.5));
        break;
    }
    }
    painter.end();
    return pixmap;
}

} // namespace

std::optional<HudType> hudTypeFromRawValue(int rawValue)
{
    // The limits repeat the enum's values and have to grow with it. Without the check, 3 would
    // become a kind that no switch here handles, with an empty colour name.
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<HudType>(rawValue);
}

void showMessageHUD(QWidget* host, const QString& text, HudType type, bool autoDisappear)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !host)
        return;
    // Always queued, so that a hide and a show from one thread keep their order.
    QMetaObject::invokeMethod(
        app,
        [host = QPointer<QWidget>(host), text, type, autoDisappear] {
            // The host may have been destroyed between the call and its turn in the queue; the
            // message is then dropped.
            if (!host)
                return;
            // Created here and not in the caller, since widgets must live on the main thread. It
            // has no parent yet; view() hands it to the banner, so nothing has to delete it here.
            auto* hud = new VQMessageHUD;
            hud->setText(text);
            hud->setType(type);
            hud->setAutoDisappear(autoDisappear);
            hud->showIn(host);
        },
        Qt::QueuedConnection);
}

void hideMessageHUDs(QWidget* host)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !host)
        return;
    QMetaObject::invokeMethod(
        app,
        [host = QPointer<QWidget>(host)] {
            if (!host)
                return;
            // A copy of the list, because taking a banner out of the host changes the host's own
            // list during the loop.
            const QObjectList children = host->children();
            for (QObject* child : children) {
                if (auto* overlay = qobject_cast<HUDNSView*>(child)) {
                    // Gone from the host at once; its fades and timers go with it.
                    overlay->hide();
                    overlay->setParent(nullptr);
                    overlay->deleteLater();
                }
            }
        },
        Qt::QueuedConnection);
}

VQMessageHUD::VQMessageHUD(QObject* parent)
    : QObject(parent)
{ }

HUDNSView* VQMessageHUD::view()
{
    // The widgets are built and connected once; later calls return the same banner.
    if (m_view)
        return m_view;
    m_view = new HUDNSView;
    // The banner keeps its controller alive as long as it is shown.
    setParent(m_view);

    auto* outer = new QHBoxLayout(m_view);
    outer->setContentsMargins(0, 0, 0, 0);
    m_mainView = new QWidget(m_view);
    outer->addWidget(m_mainView);

    auto* row = new QHBoxLayout(m_mainView);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(10);
    m_iconImageView = new QLabel(m_mainView);
    m_iconImageView->setFixedSize(kIconSize, kIconSize);
    row->addWidget(m_iconImageView, 0, Qt::AlignVCenter);

    m_textView = new QLabel(m_mainView);
    m_textView->setWordWrap(true);
    // Messages are shown literally, so a text containing angle brackets is not taken for markup.
    m_textView->setTextFormat(Qt::PlainText);
    m_textView->setMaximumWidth(640);
    QFont font = m_textView->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    m_textView->setFont(font);
    QPalette palette = m_textView->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_textView->setPalette(palette);
    // The stretch gives the text the spare width and keeps the close button at the right end.
    row->addWidget(m_textView, 1, Qt::AlignVCenter);

    auto* closeButton = new QToolButton(m_mainView);
    closeButton->setAutoRaise(true);
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setToolTip(localized(QString::fromLatin1(closeKey)));
    closeButton->setPalette(palette);
    closeButton->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"));
    connect(closeButton, &QToolButton::clicked, this, &VQMessageHUD::close);
    row->addWidget(closeButton, 0, Qt::AlignVCenter);

    viewDidLoad();
    return m_view;
}

void VQMessageHUD::viewDidLoad()
{
    // The banner's body and its root coincide; the root paints the rounded body.
    m_view->setCornerRadius(6);
}

void VQMessageHUD::viewWillAppear()
{
    // The setters only store their values, and this is where they reach the widgets. Text and kind
    // must therefore be set before showIn(); a later change does not alter a banner already
    // showing.
    m_textView->setText(m_text);
    m_iconImageView->setPixmap(iconForType(m_type));
    m_view->setBackgroundColor(VQNamedColors::color(colorNameForType(m_type)));
}

void VQMessageHUD::viewDidAppear()
{
    // The time counts from the start of the fade in. With the defaults, a banner is fully visible
    // after 0.5 s, begins to fade at 3 s and is gone at about 3.5 s. With this as context, the
    // timer is dropped if the controller goes first.
    if (m_autoDisappear)
        QTimer::singleShot(m_disappearTime, this, &VQMessageHUD::dismiss);
}

void VQMessageHUD::showIn(QWidget* host)
{
    HUDNSView* banner = view();
    // The host comes first, as the banner is then placed within it. Changing the parent also hides
    // a widget, which is why show() has to follow.
    banner->setParent(host);
    viewWillAppear();
    m_fade = new QGraphicsOpacityEffect(banner);
    // Set to 0 before show(), so that the banner does not flash at full strength. The banner owns
    // the effect from here on.
    m_fade->setOpacity(0);
    banner->setGraphicsEffect(m_fade);
    banner->placeInHost();
    banner->raise();
    banner->show();
    viewDidAppear();

    auto* fadeIn = new QPropertyAnimation(m_fade, "opacity", banner);
    fadeIn->setDuration(fadeMs);
    // No start value is given, so the animation begins at the opacity the effect has when it
    // starts.
    fadeIn->setEndValue(1.0);
    m_fadeAnimation = fadeIn;
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}

void VQMessageHUD::dismiss()
{
    if (!m_view || !m_fade)
        return;
    // Two running animations would write the same opacity against each other. Starting from the
    // value reached, a banner closed at 0.4 fades from 0.4 to 0. A second call restarts the fade
    // the same way, over the full duration.
    if (m_fadeAnimation)
        m_fadeAnimation->stop();
    auto* fadeOut = new QPropertyAnimation(m_fade, "opacity", m_view);
    fadeOut->setDuration(fadeMs);
    fadeOut->setEndValue(0.0);
    // The fade belongs to the banner: once the banner is gone, so is its completion.
    connect(fadeOut, &QPropertyAnimation::finished, m_view, [banner = m_view] {
        if (!banner)
            return;
        banner->hide();
        banner->setParent(nullptr);
        // Deferred because this runs inside a signal of the animation, which is itself a child of
        // the banner.
        banner->deleteLater();
    });
    m_fadeAnimation = fadeOut;
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

void VQMessageHUD::close()
{
    dismiss();
}

QString VQMessageHUD::imageNameForType(HudType type)
{
    switch (type) {
    case HudType::Info:
        return QString::fromLatin1(infoImageName);
    case HudType::Warning:
        return QString::fromLatin1(warningImageName);
    case HudType::Error:
        return QString::fromLatin1(errorImageName);
    }
    return QString();
}

QString VQMessageHUD::colorNameForType(HudType type)
{
    switch (type) {
    case HudType::Info:
        return QString::fromLatin1(VQNamedColors::hudColorInfo);
    case HudType::Warning:
        return QString::fromLatin1(VQNamedColors::hudColorWarning);
    case HudType::Error:
        return QString::fromLatin1(VQNamedColors::hudColorError);
    }
    return QString();
}

QPixmap VQMessageHUD::iconForType(HudType type)
{
    return drawIcon(type);
}
