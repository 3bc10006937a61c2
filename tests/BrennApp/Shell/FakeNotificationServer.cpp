/*
 * Plays the desktop's notification service on a bus connection of the test's choice. serve() must
 * come first, as the other members work on the connection it remembers. Notify() records every
 * call, then answers with an id, an error or a reply held back until releaseReplies().
 */
#include "FakeNotificationServer.h"

const QString FakeNotificationServer::service = QStringLiteral("org.freedesktop.Notifications");
const QString FakeNotificationServer::path = QStringLiteral("/org/freedesktop/Notifications");

bool FakeNotificationServer::serve(QDBusConnection& connection)
{
    m_connection = &connection;
    // The object is registered before the name, so a client that sees the name finds the object
    // behind it.
    return connection.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
        connection.registerService(service);
}

bool FakeNotificationServer::withdraw()
{
    return m_connection && m_connection->unregisterService(service);
}

bool FakeNotificationServer::comeBack()
{
    return m_connection && m_connection->registerService(service);
}

void FakeNotificationServer::releaseReplies()
{
    // The list is emptied before sending, so no reply goes out twice.
    for (const QDBusMessage& message : std::exchange(held, {}))
        m_connection->send(message);
}

void FakeNotificationServer::emitFrom(QDBusConnection& bus, const char* name,
                                      const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.freedesktop.Notifications"), QLatin1String(name));
    signal.setArguments(arguments);
    bus.send(signal);
    // Once the bus answers, it has routed the signal.
    bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "GetId"));
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& icon,
                                    const QString& summary, const QString& body,
                                    const QStringList& actions, const QVariantMap& hints,
                                    int timeout)
{
    // Ids follow the number of recorded calls: the first is 1, and 0 is not used. Refused calls
    // count too.
    const uint id = uint(calls.size() + 1);
    calls.append({appName, replacesId, icon, summary, body, actions, hints, timeout, id});
    if (refuseNotifications) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("not shown"));
        return 0;
    }
    if (holdReplies) {
        // Stops Qt from replying by itself when this returns; the stored reply carries the id
        // instead.
        setDelayedReply(true);
        held.append(message().createReply(id));
    }
    return id;
}
