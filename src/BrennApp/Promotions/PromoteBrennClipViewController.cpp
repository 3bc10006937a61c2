/*
 * Builds the offer's widgets and turns its three controls into one closing request. Each click
 * handler ends with closePopoverRequested(), as the widget does not close its popup itself. Before
 * that, the download and reminder handlers record an analytics event and may stop the pasteboard
 * monitor, which is shared with the rest of the application. Only the reminder box changes the
 * stored setting.
 */
#include "PromoteBrennClipViewController.h"

#include "VQCloseButton.h"
#include "VQPromotionLinks.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQPasteboardMonitorControl.h"
#include "BrennApp/Common/VQUtil.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

PromoteBrennClipViewController::PromoteBrennClipViewController(VQPasteboardMonitorControl& monitor,
                                                               QWidget* parent)
    : QWidget(parent)
    , m_monitor(monitor)
    , m_lblTitle1(new QLabel(this))
    , m_lblTitle2(new QLabel(this))
    , m_lblDesc(new QLabel(this))
    , m_btnNotRemind(new QCheckBox(this))
    , m_btnDowload(new QPushButton(this))
    , m_btnClose(new VQCloseButton(localized("PromoteBrennClip.Close"), this))
{
    setObjectName(QStringLiteral("PromoteBrennClipViewController"));
    // Plain text keeps Qt from reading markup into the localized strings, and word wrap lets long
    // translations grow downwards instead of widening the popup.
    for (QLabel* label : {m_lblTitle1, m_lblTitle2, m_lblDesc}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    QFont titleFont = m_lblTitle1->font();
    titleFont.setBold(true);
    // Scaled from the widget's own font, so the title follows the user's font size: 10 points
    // become 12.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_lblTitle1->setFont(titleFont);
    m_btnDowload->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_lblTitle1, 1);
    top->addWidget(m_btnClose, 0, Qt::AlignTop);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_btnNotRemind, 1);
    bottom->addWidget(m_btnDowload);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 14);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(m_lblTitle2);
    layout->addWidget(m_lblDesc, 1);
    layout->addLayout(bottom);
    // The popup's usual size; longer texts make it taller.
    setMinimumWidth(382);

    connect(m_btnClose, &QToolButton::clicked, this, &PromoteBrennClipViewController::clickClose);
    connect(m_btnDowload, &QPushButton::clicked, this,
            &PromoteBrennClipViewController::clickDownload);
    // clicked() rather than toggled(): a box set by code neither stores the setting nor closes the
    // popup.
    connect(m_btnNotRemind, &QCheckBox::clicked, this,
            &PromoteBrennClipViewController::clickNotRemind);
    setupUI();
}

bool PromoteBrennClipViewController::isAvailable()
{
    // A store address that webURL() does not accept counts as none, the same test that
    // clickDownload() makes before opening it.
    return VQPromotionLinks::webURL(VQPromotionLinks::current().clipStore).has_value();
}

void PromoteBrennClipViewController::setupUI()
{
    m_lblTitle1->setText(localized("PromoteBrennClip.Title1"));
    m_lblTitle2->setText(localized("PromoteBrennClip.Title2"));
    m_lblDesc->setText(localized("PromoteBrennClip.Desc"));
    m_btnNotRemind->setText(localized("PromoteBrennClip.NotRemind"));
    m_btnDowload->setText(localized("PromoteBrennClip.Download"));
}

// Each time the offer is shown, its top-level window is brought to the front and asks for the
// keyboard focus. window() is the popup that holds this widget, or the widget itself when it has
// no parent.
void PromoteBrennClipViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    window()->raise();
    window()->activateWindow();
}

// Nothing is stored here, so closing leaves the reminder setting as it was.
void PromoteBrennClipViewController::clickClose()
{
    emit closePopoverRequested();
}

void PromoteBrennClipViewController::clickNotRemind()
{
    VQAnalytics::trackEvent(QStringLiteral("PastePromote_NotRemind"));
    const bool ticked = m_btnNotRemind->isChecked();
    // The box says "don't", the setting says "do", hence the negation: ticked stores false,
    // unticked stores true. The box has already changed when clicked() arrives, so isChecked()
    // gives the new state.
    VQUtil::set(!ticked, QString::fromLatin1(VQSettingsKeys::enablePasteMonitor.key));
    // Unticking stores the setting only: a stopped monitor stays stopped until the next start.
    if (ticked)
        m_monitor.stopMonitor();
    emit closePopoverRequested();
}

void PromoteBrennClipViewController::clickDownload()
{
    // Counted before the address is checked. Without a usable address no page opens, yet the
    // monitor still stops and the popup still closes.
    VQAnalytics::trackEvent(QStringLiteral("PastePromote_OpenStore"));
    if (const std::optional<QUrl> store =
            VQPromotionLinks::webURL(VQPromotionLinks::current().clipStore))
        QDesktopServices::openUrl(*store);
    // "enablePasteMonitor" stays: the offer comes back at the next start.
    m_monitor.stopMonitor();
    emit closePopoverRequested();
}
