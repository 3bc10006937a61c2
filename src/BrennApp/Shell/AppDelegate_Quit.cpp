// The quit steps. They run once, on the GUI thread, whichever comes first: a quit from the
// menu or the last window, a signal (VQQuitSignals turns it into a quit), or the desktop
// session ending (its request to save state is the last word a logout gives us).
#include "AppDelegate.h"

#include "Shared/VQDistributedNotificationCenter.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QSessionManager>

void AppDelegate::connectQuitSources()
{
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QCoreApplication::aboutToQuit, this,
                &AppDelegate::applicationWillTerminate);
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { applicationWillTerminate(); });
    }
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (VQUserDefaults* suite = VQUserDefaults::sharedSuite())
        suite->remove(QString::fromLatin1(VQShared::kRightMouseSelectedUrlsKey));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (VQDistributedNotificationCenter::post(
            QString::fromLatin1(VQShared::kKillHelperNotification),
            QString::fromLatin1(VQShared::kMainAppIdentifier))) {
        // Signals are written out in turn: once the bus answers this, the signal has left,
        // even if the process ends right after.
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus.Peer"),
                                                QStringLiteral("Ping")),
                 QDBus::Block, 500);
    }
    emit terminated();
}
