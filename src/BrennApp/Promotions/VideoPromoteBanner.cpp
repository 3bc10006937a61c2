/*
 * Builds a one-row offer banner and acts on its two buttons. makeForMediaFile() first checks that
 * there is something to offer, then makes the banner and gives it the file. A click on Open looks
 * for the player: if found, it is started with the file, otherwise the store page is opened.
 * Either way the banner is then taken from its parent.
 */
#include "VideoPromoteBanner.h"

#include "VQCloseButton.h"
#include "VQPlayerOffer.h"
#include "VQPromotionLinks.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

VideoPromoteBanner::VideoPromoteBanner(QWidget* parent)
    : VQAppearanceAwareView(parent)
    , m_lblTitle(new QLabel(this))
    , m_lblSubTitle(new QLabel(this))
    , m_imgViewIcon(new QLabel(this))
    , m_btnOpen(new QPushButton(this))
    , m_btnClose(new VQCloseButton(localized("Promote.Button.Close"), this))
{
    setObjectName(QStringLiteral("VideoPromoteBanner"));
    QIcon icon = QIcon::fromTheme(QStringLiteral("multimedia-video-player"));
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MediaPlay);
    m_imgViewIcon->setPixmap(icon.pixmap(QSize(40, 40)));
    // The pixmap can come out smaller than asked for; the fixed size keeps the texts beside it in
    // place.
    m_imgViewIcon->setFixedSize(40, 40);
    m_lblTitle->setTextFormat(Qt::PlainText);
    m_lblTitle->setText(VQPromotionLinks::current().playerAppName);
    QFont titleFont = m_lblTitle->font();
    titleFont.setBold(true);
    m_lblTitle->setFont(titleFont);
    m_lblSubTitle->setTextFormat(Qt::PlainText);
    m_lblSubTitle->setWordWrap(true);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_lblTitle);
    texts->addWidget(m_lblSubTitle);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(m_imgViewIcon);
    // Stretch 1 gives the texts the spare width, while the icon and the buttons keep their own.
    layout->addLayout(texts, 1);
    layout->addWidget(m_btnOpen);
    layout->addWidget(m_btnClose, 0, Qt::AlignTop);

    connect(m_btnOpen, &QPushButton::clicked, this, &VideoPromoteBanner::clickOpen);
    connect(m_btnClose, &QToolButton::clicked, this, &VideoPromoteBanner::clickClose);
    // Comes last because it styles the buttons and fills in the subtitle made above.
    setupUI();
}

QString VideoPromoteBanner::storeLink()
{
    return VQPromotionLinks::current().playerBannerStore;
}

VideoPromoteBanner* VideoPromoteBanner::makeForMediaFile(const QUrl& mediaFileURL)
{
    if (!VQPlayerOffer::isOffered(storeLink()))
        return nullptr;
    VideoPromoteBanner* banner = loadFromXib();
    // Set after construction, which does not read it; the file is needed once the player is
    // launched.
    banner->mediaFileURL = mediaFileURL;
    return banner;
}

QColor VideoPromoteBanner::backgroundColor(bool dark) const
{
    // The palette is read on each call, so a changed theme gives its new colour.
    return dark ? palette().color(QPalette::Base) : QColor(Qt::white);
}

void VideoPromoteBanner::setupUI()
{
    refreshUIWithSender();
    m_btnClose->setAttribute(Qt::WA_TranslucentBackground);
    m_btnClose->setAutoFillBackground(false);
    VQPlayerOffer::setUpOpenButton(m_btnOpen);
    m_lblSubTitle->setText(localized("Promote.Player.Description"));
}

void VideoPromoteBanner::clickClose()
{
    removeFromSuperview();
}

void VideoPromoteBanner::clickOpen()
{
    openPlayerOrStore();
}

void VideoPromoteBanner::openPlayerOrStore()
{
    // Looked up again on the click: if a player was installed after the button was titled
    // "Install", it is started and the store stays closed.
    if (const std::optional<QUrl> player = VQPlayerOffer::playerAppURL())
        VQPlayerOffer::openMediaFileInPlayer(mediaFileURL, *player, this);
    else
        VQPlayerOffer::openStore(storeLink());
    removeFromSuperview();
    if (closeHandler)
        closeHandler();
}

// Launches and leaves the banner in place, without calling closeHandler; with no player installed
// it does nothing.
void VideoPromoteBanner::openMediaFileInPlayer()
{
    if (const std::optional<QUrl> player = VQPlayerOffer::playerAppURL())
        VQPlayerOffer::openMediaFileInPlayer(mediaFileURL, *player, this);
}
