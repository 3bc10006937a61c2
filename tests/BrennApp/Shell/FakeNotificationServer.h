// The desktop's notification service as far as BrennApp uses it, for tests on a private
// bus: it records every notification, answers with the capabilities it is given, can
// hold its answers back or refuse a notification, and sends the service's signals.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    static const QString service;
    static const QString path;

    struct Call
    {
        QString appName;
        uint replacesId;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
        uint id;
    };
    QList<Call> calls;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    bool holdReplies = false;
    /// Notify answers with an error (the service could not show it).
    bool refuseNotifications = false;
    QList<QDBusMessage> held;

    /// Exports the service on connection (kept by the caller) and takes its name.
    bool serve(QDBusConnection& connection);
    /// Gives the name up, or takes it again.
    bool withdraw();
    bool comeBack();

    void releaseReplies();
    /// Sends the service's signal from bus (the service's own connection, or another one
    /// to pretend) and waits until the bus has routed it.
    static void emitFrom(QDBusConnection& bus, const char* name, const QVariantList& arguments);

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout);
    void CloseNotification(uint) { }

private:
    QDBusConnection* m_connection = nullptr;
};
