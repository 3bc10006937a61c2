/*
 * Builds the preview pane's offer, a centred column with a close button at the top right, and
 * carries out its buttons. makeForPreview() checks for a player or a store link before it builds
 * anything. Opening reports an event to the analytics, starts the player or opens the store page,
 * then calls closeHandler so that the host can react. A launch that fails later is reported by
 * VQPlayerOffer, not here.
 */
#include "VideoPromoteView.h"

#include "VQCloseButton.h"
#include "VQPlayerOffer.h"
#include "VQPromotionLinks.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAnalytics.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

VideoPromoteView::VideoPromoteView(QWidget* parent)
    : VQAppearanceAwareView(parent)
    , m_btnOpen(new QPushButton(this))
    , m_lblAppName(new QLabel(this))
    , m_lblDescription(new QLabel(this))
    , m_paddingView(new QWidget(this))
    , m_btnClose(new VQCloseButton(localized("Promote.Button.Close"), this))
{
    setObjectName(QStringLiteral("VideoPromoteView"));
    m_lblAppName->setTextFormat(Qt::PlainText);
    m_lblAppName->setText(VQPromotionLinks::current().playerAppName);
    m_lblAppName->setAlignment(Qt::AlignCenter);
    QFont nameFont = m_lblAppName->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    m_lblAppName->setFont(nameFont);
    m_lblDescription->setTextFormat(Qt::PlainText);
    m_lblDescription->setWordWrap(true);
    m_lblDescription->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Between the description and the button lie at least 14 + 8 + 14 = 36 pixels: this height
    // plus the layout's spacing above and below it.
    m_paddingView->setMinimumHeight(8);
    // Added to the layout's margin of 8, this keeps the texts at least 32 pixels from the left and
    // right edges.
    m_lblAppName->setContentsMargins(24, 0, 24, 0);
    m_lblDescription->setContentsMargins(24, 0, 24, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 24);
    layout->setSpacing(14);
    layout->addWidget(m_btnClose, 0, Qt::AlignRight);
    // This stretch and the equal one at the end share the spare height, which centres the block in
    // the space below the close button.
    layout->addStretch(1);
    layout->addWidget(m_lblAppName);
    layout->addWidget(m_lblDescription);
    layout->addWidget(m_paddingView);
    layout->addWidget(m_btnOpen, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(m_btnOpen, &QPushButton::clicked, this, &VideoPromoteView::clickOpen);
    connect(m_btnClose, &QToolButton::clicked, this, &VideoPromoteView::clickClose);
    // Runs after the widgets exist, as it styles the button and sets the description.
    setupUI();
}

QString VideoPromoteView::storeLink()
{
    return VQPromotionLinks::current().playerStore;
}

QWidget* VideoPromoteView::makeForPreview(const QUrl& mediaFileURL)
{
    if (!VQPlayerOffer::isOffered(storeLink()))
        return nullptr;
    VideoPromoteView* view = loadFromXib();
    view->mediaFileURL = mediaFileURL;
    return view;
}

std::optional<QUrl> VideoPromoteView::playerAppURL() const
{
    return VQPlayerOffer::playerAppURL();
}

QColor VideoPromoteView::backgroundColor(bool dark) const
{
    QColor color = dark ? QColor(Qt::black) : QColor(Qt::white);
    // 0.9 is an alpha of about 230 out of 255, in the dark and the light case alike.
    color.setAlphaF(0.9);
    return color;
}

void VideoPromoteView::setupUI()
{
    refreshUIWithSender();
    m_paddingView->setAttribute(Qt::WA_TranslucentBackground);
    m_paddingView->setAutoFillBackground(false);
    VQPlayerOffer::setUpOpenButton(m_btnOpen);
    m_lblDescription->setText(localized("Promote.Player.Description"));
}

void VideoPromoteView::clickOpen()
{
    openPlayerOrStore();
}

void VideoPromoteView::clickClose()
{
    removeFromSuperview();
    if (closeHandler)
        closeHandler();
}

void VideoPromoteView::openPlayerOrStore()
{
    // One lookup decides both the event and the action, so the two agree.
    const std::optional<QUrl> player = playerAppURL();
    if (!player) {
        VQAnalytics::trackEvent(QStringLiteral("VideoPromote_OpenStore"));
        VQPlayerOffer::openStore(storeLink());
    } else {
        VQAnalytics::trackEvent(QStringLiteral("VideoPromote_OpenPlayer"));
        // Without a file the player itself starts.
        VQPlayerOffer::openMediaFileInPlayer(mediaFileURL, *player, this);
    }
    // Called in both cases and without waiting for a result: the player's launch has merely been
    // started by now.
    if (closeHandler)
        closeHandler();
}

// The bare launch: no event is tracked and closeHandler is not called. Without a player nothing
// happens.
void VideoPromoteView::openMediaFileInPlayer()
{
    if (const std::optional<QUrl> player = playerAppURL())
        VQPlayerOffer::openMediaFileInPlayer(mediaFileURL, *player, this);
}
