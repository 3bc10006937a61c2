/*
 * Builds a non-modal dialog once and refills it for each promotion. The constructor lays out empty
 * widgets; the caller then stores texts, icon and link in the public fields and calls
 * showWindow(), which copies them in through setupUI() before showing. The link is not copied:
 * openDownloadUrl() reads it at the moment of the click.
 */
#include "StartUpPromotionWindowController.h"

#include "BrennApp/Promotions/VQPromotionLinks.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace StartUpPromotion {

namespace {
constexpr int kIconSide = 96;
}

StartUpPromotionWindowController::StartUpPromotionWindowController(QWidget* parent)
    : QDialog(parent)
    , m_iconImage(new QLabel(this))
    , m_promotionTitle(new QLabel(this))
    , m_promotionDesc(new QLabel(this))
    , m_downloadBtn(new QPushButton(this))
{
    setObjectName(QStringLiteral("StartUpPromotionWindow"));
    setModal(false);
    m_iconImage->setFixedSize(kIconSide, kIconSide);
    m_iconImage->setAlignment(Qt::AlignCenter);
    for (QLabel* label : {m_promotionTitle, m_promotionDesc}) {
        // Texts from the service: never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    QFont titleFont = m_promotionTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    m_promotionTitle->setFont(titleFont);
    m_downloadBtn->setMinimumWidth(180);
    m_downloadBtn->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 22);
    layout->setSpacing(12);
    layout->addWidget(m_iconImage, 0, Qt::AlignHCenter);
    layout->addWidget(m_promotionTitle);
    // The description takes all spare height, which keeps the button at the bottom edge.
    layout->addWidget(m_promotionDesc, 1);
    layout->addWidget(m_downloadBtn, 0, Qt::AlignHCenter);
    setMinimumSize(420, 360);

    connect(m_downloadBtn, &QPushButton::clicked, this,
            &StartUpPromotionWindowController::clickDownload);
}

void StartUpPromotionWindowController::setupUI()
{
    setWindowTitle(promotionTitleString.value_or(QString()));
    // Proportions are kept, so a 512 by 256 icon becomes 96 by 48, centred in the square label;
    // smaller icons are enlarged.
    m_iconImage->setPixmap(QPixmap::fromImage(
        promotionIcon.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_promotionTitle->setText(promotionTitleString.value_or(QString()));
    m_promotionDesc->setText(promotionDescString.value_or(QString()));
    m_downloadBtn->setText(btnTextString.value_or(QString()));
}

void StartUpPromotionWindowController::showWindow()
{
    setupUI();
    // Must follow setupUI(), since the fitting size depends on the new texts.
    adjustSize();
    show();
    raise();
    activateWindow();
}

void StartUpPromotionWindowController::openDownloadUrl()
{
    // The field is public and can be unset, so it is tested again just before the address goes to
    // the system; otherwise the click does nothing.
    if (downloadUrl && VQPromotionLinks::isWebURL(*downloadUrl))
        QDesktopServices::openUrl(*downloadUrl);
}

void StartUpPromotionWindowController::paintEvent(QPaintEvent* event)
{
    // A soft wash behind the icon stands in for a picture of its own.
    QDialog::paintEvent(event);
    QPainter painter(this);
    QLinearGradient wash(0, 0, 0, height() / 2.0);
    QColor top = palette().color(QPalette::Highlight);
    top.setAlphaF(0.18);
    // The same colour at zero opacity, so the wash fades without changing hue. At a height of 360
    // it is gone at 180, where the filled area ends too, so no edge shows.
    QColor bottom = top;
    bottom.setAlphaF(0.0);
    wash.setColorAt(0, top);
    wash.setColorAt(1, bottom);
    painter.fillRect(QRect(0, 0, width(), height() / 2), wash);
}

} // namespace StartUpPromotion
