/*
 * Shows a QR code beside a few texts in a popup that places itself next to an anchor widget. The
 * constructor fills everything once; showRelativeTo() then only measures, places and shows the
 * popup, so it can be called repeatedly. Ticking the box stores the setting, posts a notification
 * through the shared notification center and closes the popup.
 */
#include "ReferIOSViewController.h"

#include "VQPromotionLinks.h"
#include "VQQRCode.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQUtil.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kModulePixels = 4;
}

ReferIOSViewController::ReferIOSViewController(QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , m_qrCode(new QLabel(this))
    , m_iOSName(new QLabel(this))
    , m_scanTips(new QLabel(this))
    , m_alreadyInstall(new QCheckBox(this))
{
    setObjectName(QStringLiteral("ReferIOSViewController"));
    // Closing must only hide the popup, because its owner keeps the pointer and shows it again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    const QImage code = VQQRCode::image(VQPromotionLinks::current().phoneApp, kModulePixels);
    m_qrCode->setPixmap(QPixmap::fromImage(code));
    // Without a code image the label shrinks to nothing instead of holding an empty square;
    // otherwise it has exactly the image's size, so the layout cannot stretch or crop it.
    m_qrCode->setFixedSize(code.isNull() ? QSize(0, 0) : code.size());
    m_qrCode->setAccessibleName(localized("ReferIOS.ScanQRCode"));

    m_iOSName->setTextFormat(Qt::PlainText);
    m_iOSName->setText(applicationName());
    QFont nameFont = m_iOSName->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    m_iOSName->setFont(nameFont);
    m_scanTips->setTextFormat(Qt::PlainText);
    m_scanTips->setWordWrap(true);
    m_scanTips->setText(localized("ReferIOS.ScanQRCode"));
    m_alreadyInstall->setChecked(false);
    m_alreadyInstall->setText(localized("ReferIOS.AlreadyInstalled"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(10);
    texts->addWidget(m_iOSName);
    texts->addWidget(m_scanTips);
    texts->addStretch(1);
    texts->addWidget(m_alreadyInstall);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 16, 14);
    layout->setSpacing(14);
    layout->addWidget(m_qrCode, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    setMinimumWidth(400);

    connect(m_alreadyInstall, &QCheckBox::clicked, this, &ReferIOSViewController::alreadyInstalled);
}

bool ReferIOSViewController::isAvailable()
{
    // Runs the real encoding, so an address that yields no code counts as unavailable too, not
    // just an empty one.
    return VQQRCode::encode(VQPromotionLinks::current().phoneApp).width > 0;
}

QString ReferIOSViewController::applicationName()
{
    const QString shown = QGuiApplication::applicationDisplayName();
    if (!shown.isEmpty())
        return shown;
    return VQUtil::appDisplayName().value_or(QCoreApplication::applicationName());
}

void ReferIOSViewController::showRelativeTo(QWidget* anchor)
{
    // The placing below uses width() and height(), which are right only after the layout has set
    // the size.
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        // With a screen bottom of 1079, an anchor at y 1000 that is 30 high and a popup 200 high,
        // 1030 + 200 passes the bottom, so the popup moves up to 1000 - 200 = 800.
        const QRect room = screen->availableGeometry();
        if (at.y() + height() > room.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
        // Keeps the popup between the screen's sides. The qMax() matters for a popup wider than
        // the screen: qBound() needs a maximum no smaller than its minimum, and the left edge then
        // wins.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - width())));
    }
    move(at);
    show();
    m_alreadyInstall->setFocus(Qt::PopupFocusReason);
}

void ReferIOSViewController::alreadyInstalled()
{
    if (!m_alreadyInstall->isChecked())
        return;
    // Stored before the notification is posted, so an observer that reads the setting at once gets
    // the new value.
    VQUtil::set(true, QString::fromLatin1(VQSettingsKeys::alreadyInstalliPhone.key));
    VQNotificationCenter::defaultCenter().post(
        QString::fromLatin1(refreshiPhoneInstalledStatusNotification));
    close();
}

void ReferIOSViewController::paintEvent(QPaintEvent* event)
{
    // A popup has no frame of its own: a thin line keeps it apart from the window under it.
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both shrink
    // by one; otherwise the right and bottom lines would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
