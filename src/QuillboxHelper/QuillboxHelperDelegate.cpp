#include "QuillboxHelperDelegate.h"

#include "Shared/VQSharedIdentifiers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <cstdio>

namespace {

// The helper has nothing else to do: short blocking questions to the bus daemon suffice.
constexpr int kBusTimeoutMs = 2000;
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;

QString mainAppIdentifier()
{
    return QString::fromLatin1(VQShared::kMainAppIdentifier);
}

QDBusMessage busDaemonCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

} // namespace

QString QuillboxHelperDelegate::applicationProgram()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') +
        QLatin1String(VQShared::kMainAppProgramName);
}

bool QuillboxHelperDelegate::applicationRuns() const
{
    QDBusMessage question = busDaemonCall(QStringLiteral("NameHasOwner"));
    question << mainAppIdentifier();
    const QDBusMessage answer =
        QDBusConnection::sessionBus().call(question, QDBus::Block, kBusTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
        answer.arguments().constFirst().toBool();
}

bool QuillboxHelperDelegate::applicationDidFinishLaunching()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Nobody could tell us to quit: start the application and leave it at that.
        QProcess::startDetached(applicationProgram(), {});
        return false;
    }
    if (applicationRuns())
        return false;

    // One helper waits at a time.
    QDBusMessage request = busDaemonCall(QStringLiteral("RequestName"));
    request << QString::fromLatin1(VQShared::kHelperIdentifier) << kDoNotQueue;
    const QDBusMessage reply = bus.call(request, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        reply.arguments().constFirst().toUInt() != kPrimaryOwner)
        return false;

    // Naming the application's bus name lets only its current owner's signal through.
    if (!bus.connect(mainAppIdentifier(), QLatin1String(VQShared::kDistributedNotificationPath),
                     QLatin1String(VQShared::kDistributedNotificationInterface),
                     QLatin1String(VQShared::kKillLaucherNotification), QStringLiteral("s"), this,
                     SLOT(killLaucher(QString)))) {
        std::fprintf(stderr, "QuillboxHelper: cannot listen on the session bus\n");
    }
    // The result is not looked at: a helper whose start failed waits all the same.
    QProcess::startDetached(applicationProgram(), {});
    return true;
}

void QuillboxHelperDelegate::killLaucher(const QString& object)
{
    if (object != mainAppIdentifier())
        return;
    // The bus filters by sender already; the owner is asked again all the same.
    if (calledFromDBus()) {
        const QString owner =
            QDBusConnection::sessionBus().interface()->serviceOwner(mainAppIdentifier()).value();
        if (owner.isEmpty() || message().service() != owner)
            return;
    }
    QCoreApplication::quit();
}
