#include "VQSystemTrayStatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>

namespace {

const char* const kStatusBarIconResource = ":/images/statusBarIcon.svg";

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

VQSystemTrayStatusItem::VQSystemTrayStatusItem(QObject* parent)
    : VQStatusItem(parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A tray speaking over D-Bus does not say where the icon is; the pointer
                // at the click is there.
                m_lastClickAt = QCursor::pos();
                if (reason == QSystemTrayIcon::Trigger)
                    emit clicked(Button::left);
                else if (reason == QSystemTrayIcon::Context)
                    emit clicked(Button::right);
            });
}

bool VQSystemTrayStatusItem::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void VQSystemTrayStatusItem::setImage(const QIcon& image)
{
    m_icon.setIcon(image);
}

void VQSystemTrayStatusItem::setVisible(bool visible)
{
    m_icon.setVisible(visible);
}

void VQSystemTrayStatusItem::setMenu(QMenu* menu)
{
    m_icon.setContextMenu(menu);
}

bool VQSystemTrayStatusItem::popUpMenu(QMenu* menu)
{
    // A Wayland popup needs a parent surface that has the pointer; the tray's own menu
    // (right click) is the only menu there.
    if (!menu || onWayland())
        return false;
    const QRect at = m_icon.geometry();
    menu->popup(at.isEmpty() ? QCursor::pos() : at.bottomLeft());
    return true;
}

QRect VQSystemTrayStatusItem::geometry() const
{
    const QRect icon = m_icon.geometry();
    if (!icon.isEmpty() || !m_lastClickAt)
        return icon;
    return QRect(*m_lastClickAt, QSize(1, 1));
}

QIcon VQSystemTrayStatusItem::statusBarIcon()
{
    QSvgRenderer renderer(QString::fromLatin1(kStatusBarIconResource));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (int size : {16, 22, 24, 32, 44, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
