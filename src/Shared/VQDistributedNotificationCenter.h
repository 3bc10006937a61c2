// Cross-process notifications between the application and its companions, carried as
// session-bus signals: a notification has a name and an object (the identifier of the
// program it concerns). Observers hear only the name and object they asked for.
#pragma once

#include <QObject>
#include <QString>

class VQDistributedNotificationCenter : public QObject
{
    Q_OBJECT
public:
    /// Sends the notification on the session bus. False when there is no session bus.
    static bool post(const QString& name, const QString& object);

    /// Listens for name with exactly this object until destroyed.
    VQDistributedNotificationCenter(const QString& name, const QString& object,
                                    QObject* parent = nullptr);
    ~VQDistributedNotificationCenter() override;

    /// Whether the session bus took the subscription.
    bool isListening() const { return m_listening; }

signals:
    void received();

private slots:
    void handleSignal(const QString& object);

private:
    const QString m_name;
    const QString m_object;
    bool m_listening = false;
};
