/*
 * post() sends a session-bus signal whose member is the notification's name and whose one argument
 * is its object. An observer subscribes by path, interface and name, and compares the object
 * itself when a signal arrives. Sender and observer share path() and interface(), so the two sides
 * cannot drift apart.
 */
#include "VQDistributedNotificationCenter.h"

#include "VQSharedIdentifiers.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {
QString path()
{
    return QString::fromLatin1(VQShared::kDistributedNotificationPath);
}
QString interface()
{
    return QString::fromLatin1(VQShared::kDistributedNotificationInterface);
}
} // namespace

bool VQDistributedNotificationCenter::post(const QString& name, const QString& object)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(path(), interface(), name);
    // One string gives the signature "s" that observers subscribe with; another type or a second
    // argument would not reach them.
    signal << object;
    // True means the message was queued for sending, not that anybody heard it.
    return bus.send(signal);
}

VQDistributedNotificationCenter::VQDistributedNotificationCenter(const QString& name,
                                                                 const QString& object,
                                                                 QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_object(object)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The signature filter drops signals of this name that carry anything else.
        m_listening = bus.connect(QString(), path(), interface(), m_name, QStringLiteral("s"), this,
                                  SLOT(handleSignal(QString)));
    }
}

VQDistributedNotificationCenter::~VQDistributedNotificationCenter()
{
    if (m_listening) {
        // The arguments have to match those of the connect call, or the subscription is not found.
        QDBusConnection::sessionBus().disconnect(QString(), path(), interface(), m_name,
                                                 QStringLiteral("s"), this,
                                                 SLOT(handleSignal(QString)));
    }
}

void VQDistributedNotificationCenter::handleSignal(const QString& object)
{
    if (object == m_object)
        emit received();
}
