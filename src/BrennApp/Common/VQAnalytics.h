// Usage events of the application: a name and optional text properties, handed to the
// analytics client. Without a client (none is set up in this build) events go nowhere.
#pragma once

#include <QMap>
#include <QString>

class VQAnalyticsClient
{
public:
    virtual ~VQAnalyticsClient() = default;
    /// Called on the thread that tracks the event.
    virtual void trackEvent(const QString& name, const QMap<QString, QString>& properties) = 0;
    /// The user's identifier and country (a language code, may be empty), once at start.
    virtual void start(const QString& userIdentifier, const QString& countryCode)
    {
        Q_UNUSED(userIdentifier)
        Q_UNUSED(countryCode)
    }
};

class VQAnalytics
{
public:
    /// Sends the event to the installed client, if any. Any thread.
    static void trackEvent(const QString& name,
                           const QMap<QString, QString>& properties = QMap<QString, QString>());
    /// Starts the installed client, if any, for this user.
    static void start(const QString& userIdentifier, const QString& countryCode);
    /// Installs the client (the caller keeps ownership); null removes it.
    static void setClient(VQAnalyticsClient* client);
};
