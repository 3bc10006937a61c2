// User notifications about finished tasks through the desktop's notification service
// (org.freedesktop.Notifications), when "SendNotification" is on. Each notification names
// its result and offers "View result", which brings the main window forward and reveals
// the result. Only the notification service's own signals, about notifications we posted,
// are acted on. Nothing waits for the service: with none, a post simply goes nowhere.
// Where no tray shows the status popover, it also offers new downloads with an Extract
// button. Installed by the application delegate as the shared poster.
#pragma once

#include "VQUserNotificationCategory.h"

#include "StatusItem/VQAutoExtractOfferNotifier.h"

#include "BrennApp/Common/NotificationsManager.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

class QTimer;

class VQFreedesktopNotificationsManager : public QObject,
                                          public NotificationsManager,
                                          public VQAutoExtractOfferNotifier
{
    Q_OBJECT
public:
    /// How many posted notifications are remembered for their buttons.
    static constexpr int kRememberedNotifications = 100;

    explicit VQFreedesktopNotificationsManager(QObject* parent = nullptr);
    ~VQFreedesktopNotificationsManager() override;

    /// The categories, their titles in the language current when first asked.
    static const QList<VQUserNotificationCategory>& userNotificationCategories();
    static std::optional<VQUserNotificationCategory> category(const QString& identifier);

    // The posters; any thread (the work is done on the manager's thread).
    void showArchiveSuccessNotification(const QString& path) override;
    void showArchiveFailedNotification(const QString& path) override;
    void showExtractSuccessNotification(const QString& path) override;
    void showExtractFailedNotification(const QString& path) override;

    /// Drops the notifications of that category still waiting for their date.
    void removeScheduledNotifications(const QString& categoryIdentifier);
    /// Sends the content now, or at its date.
    void deliverNotification(const QString& categoryIdentifier,
                             const VQNotificationContent& content, const QString& path);

    /// The offer of a new download: its file name and an Extract button, whatever
    /// "SendNotification" says (it stands in for the tray's popover). False while the
    /// service is known to be missing or to show no buttons. GUI thread.
    bool offerAutoExtract(const QString& path, std::function<void()> extract,
                          std::function<void()> undelivered) override;

signals:
    /// A notification's view-result button was chosen.
    void mainWindowRequested();

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);
    void activationToken(uint id, const QString& token);
    void serviceOwnerChanged(const QString& service, const QString& oldOwner,
                             const QString& newOwner);

private:
    struct Outgoing
    {
        QString category;
        VQNotificationContent content;
        QString path;
        /// An offer's Extract, and what runs when the offer cannot be shown; empty for
        /// the notifications of finished tasks.
        std::function<void()> extract;
        std::function<void()> undelivered;
    };
    struct Scheduled
    {
        QString category;
        QTimer* timer;
    };
    struct Posted
    {
        uint id;
        QString category;
        QString path;
        std::function<void()> extract;
    };

    void post(const QString& category, const char* titleKey, const char* bodyKey,
              const QString& path);
    void send(const Outgoing& outgoing);
    void askCapabilities();
    bool showsButtons() const;
    void notify(const Outgoing& outgoing);
    void remember(const Posted& posted);
    const Posted* find(uint id) const;
    void forget(uint id);

    std::optional<QStringList> m_capabilities;
    bool m_askingCapabilities = false;
    /// Only the answer to the latest question counts (the service may have changed).
    quint64 m_capabilitiesQuestion = 0;
    /// The last question found no service, and none has appeared since.
    bool m_serviceMissing = false;
    QList<Outgoing> m_waitingForCapabilities;
    QList<Scheduled> m_scheduled;
    std::deque<Posted> m_posted;
    QHash<uint, QString> m_activationTokens;
    bool m_listening = false;
};
