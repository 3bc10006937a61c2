/*
 * Posts desktop notifications over the session bus and turns the service's signals back into
 * actions. A finished task passes through post, deliverNotification and send, while an offer
 * enters at send; notify then makes the Notify call, and its answer supplies the id under which
 * the notification is remembered. The signals look that id up, so an unknown id leads to nothing.
 * Capabilities are asked for before the first Notify, and notifications queue until the answer
 * arrives. This state carries no lock and belongs to the manager's thread; post moves itself there
 * when called from another.
 */
#include "VQFreedesktopNotificationsManager.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQFileRevealer.h"
#include "BrennApp/Common/VQUtil.h"
#include "Shared/VQSharedIdentifiers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// A service that does not answer in this time has lost the notification.
constexpr int kCallTimeoutMs = 10000;

using namespace VQNotificationIdentifiers;
using Option = VQUserNotificationActionOption;

QDBusMessage methodCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

VQFreedesktopNotificationsManager::VQFreedesktopNotificationsManager(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the object can still be used: send drops what it is given and
    // offerAutoExtract returns false.
    if (!bus.isConnected())
        return;
    // Naming the service makes the bus deliver only what its current owner sends.
    m_listening = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                              SLOT(actionInvoked(uint, QString)));
    // The SLOT form is matched at run time, so a slot's parameter types must fit the signal's
    // arguments, here two uints. A mismatch still compiles, but the signal is then not delivered.
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                SLOT(activationToken(uint, QString)));
    // A new service numbers its notifications afresh and may show other things: what
    // was learnt of the old one is forgotten.
    auto* watcher =
        new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &VQFreedesktopNotificationsManager::serviceOwnerChanged);
}

VQFreedesktopNotificationsManager::~VQFreedesktopNotificationsManager()
{
    // Another manager may have become the shared one since; clearing it without this test would
    // remove that one.
    if (NotificationsManager* current = &NotificationsManager::shared(); current == this)
        NotificationsManager::setShared(nullptr);
}

const QList<VQUserNotificationCategory>&
VQFreedesktopNotificationsManager::userNotificationCategories()
{
    // Identifiers and titles are parallel lists: position 0 closes, position 1 views the result.
    // notify and actionInvoked skip position 0 when Option::close is set, so the order here must
    // stay.
    static const QList<VQUserNotificationCategory> categories = [] {
        const QStringList titles{localized("VQNotificationContent.action.close"),
                                 localized("VQNotificationContent.action.viewResult")};
        const QList<Option> options{Option::close, Option::bringToForground};
        return QList<VQUserNotificationCategory>{
            {QString::fromLatin1(kArchiveCategory),
             QStringList{QString::fromLatin1(CloseIdentifier),
                         QString::fromLatin1(ArchiveIdentifier)},
             titles, options},
            {QString::fromLatin1(kExtractCategory),
             QStringList{QString::fromLatin1(CloseIdentifier),
                         QString::fromLatin1(ExtractIdentifier)},
             titles, options},
        };
    }();
    return categories;
}

std::optional<VQUserNotificationCategory>
VQFreedesktopNotificationsManager::category(const QString& identifier)
{
    // The list has no entry built for kAutoExtractCategory, which is why notify adds an offer's
    // button by itself.
    for (const VQUserNotificationCategory& entry : userNotificationCategories()) {
        if (entry.categoryIdentifier == identifier)
            return entry;
    }
    return std::nullopt;
}

void VQFreedesktopNotificationsManager::showArchiveSuccessNotification(const QString& path)
{
    post(QString::fromLatin1(kArchiveCategory),
         "VQNotificationContent.showArchiveSuccessNotification.title",
         "VQNotificationContent.showArchiveSuccessNotification.body", path);
}

void VQFreedesktopNotificationsManager::showArchiveFailedNotification(const QString& path)
{
    // Failure shares the success notification's category, so it gets the same button and cancels
    // the same scheduled notifications.
    post(QString::fromLatin1(kArchiveCategory),
         "VQNotificationContent.showArchiveFailedNotification.title",
         "VQNotificationContent.showArchiveFailedNotification.body", path);
}

void VQFreedesktopNotificationsManager::showExtractSuccessNotification(const QString& path)
{
    post(QString::fromLatin1(kExtractCategory),
         "VQNotificationContent.showExtractSuccessNotification.title",
         "VQNotificationContent.showExtractSuccessNotification.body", path);
}

void VQFreedesktopNotificationsManager::showExtractFailedNotification(const QString& path)
{
    post(QString::fromLatin1(kExtractCategory),
         "VQNotificationContent.showExtractFailedNotification.title",
         "VQNotificationContent.showExtractFailedNotification.body", path);
}

void VQFreedesktopNotificationsManager::post(const QString& category, const char* titleKey,
                                             const char* bodyKey, const QString& path)
{
    // A call from another thread is queued to the manager's own. The lambda copies category and
    // path but keeps the two keys as bare pointers, so they must outlive the queued call, as
    // string literals do.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this,
            [this, category, titleKey, bodyKey, path] { post(category, titleKey, bodyKey, path); },
            Qt::QueuedConnection);
        return;
    }
    // Read on the manager's thread, so a change of the setting made while the call was queued
    // still counts.
    if (!VQUtil::boolForKey(VQSettingsKeys::SendNotification))
        return;
    removeScheduledNotifications(category);
    VQNotificationContent content;
    content.title = localized(titleKey);
    content.body = localized(bodyKey);
    deliverNotification(category, content, path);
}

void VQFreedesktopNotificationsManager::removeScheduledNotifications(
    const QString& categoryIdentifier)
{
    // Walking from the end keeps a removal from shifting the entries still to be checked. Deleting
    // the timer also stops it, so its notification is never sent.
    for (qsizetype i = m_scheduled.size() - 1; i >= 0; --i) {
        if (m_scheduled.at(i).category == categoryIdentifier)
            delete m_scheduled.takeAt(i).timer;
    }
}

void VQFreedesktopNotificationsManager::deliverNotification(const QString& categoryIdentifier,
                                                            const VQNotificationContent& content,
                                                            const QString& path)
{
    const Outgoing outgoing{categoryIdentifier, content, path};
    // A date already past gives a negative wait and is treated like no date: the notification is
    // sent at once.
    const qint64 wait =
        content.fireDate ? QDateTime::currentDateTime().msecsTo(*content.fireDate) : 0;
    if (wait <= 0) {
        send(outgoing);
        return;
    }
    // The service has no schedule of its own: the notification waits here for its date.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // The interval is an int of milliseconds, so longer waits are capped at 2147483647, about 24.8
    // days.
    timer->setInterval(int(qMin<qint64>(wait, std::numeric_limits<int>::max())));
    connect(timer, &QTimer::timeout, this, [this, timer, outgoing] {
        // The entry goes before the timer does, so removeScheduledNotifications cannot find a
        // pointer to a deleted timer.
        for (qsizetype i = 0; i < m_scheduled.size(); ++i) {
            if (m_scheduled.at(i).timer == timer)
                m_scheduled.removeAt(i);
        }
        // The timer is still emitting its own timeout here, so it must not be deleted directly.
        timer->deleteLater();
        send(outgoing);
    });
    m_scheduled.append({categoryIdentifier, timer});
    timer->start();
}

bool VQFreedesktopNotificationsManager::offerAutoExtract(const QString& path,
                                                         std::function<void()> extract,
                                                         std::function<void()> undelivered)
{
    // Capabilities not yet known do not refuse the offer: it is queued and the answer decides. So
    // true means only that the offer was accepted, and a later failure is reported through
    // undelivered. After false neither function is kept, and the caller must make the offer
    // another way.
    if (!QDBusConnection::sessionBus().isConnected() || m_serviceMissing ||
        (m_capabilities && !showsButtons()))
        return false;
    VQNotificationContent content;
    content.title = localized("VQAutoExtractViewController.Popover.DetectedTitle");
    content.body = QFileInfo(path).fileName();
    send({QString::fromLatin1(kAutoExtractCategory), content, path, std::move(extract),
          std::move(undelivered)});
    return true;
}

void VQFreedesktopNotificationsManager::send(const Outgoing& outgoing)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    if (m_capabilities) {
        notify(outgoing);
        return;
    }
    // Buttons are offered only when the service shows them; it is asked once.
    m_waitingForCapabilities.append(outgoing);
    if (!m_askingCapabilities)
        askCapabilities();
}

void VQFreedesktopNotificationsManager::askCapabilities()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_askingCapabilities = true;
    // The number tells a stale answer from the current one. If the owner changes while question 1
    // is open, question 2 is sent; answer 1 then finds 1 != 2 and returns, leaving the queue and
    // the flags to answer 2.
    const quint64 question = ++m_capabilitiesQuestion;
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(methodCall(QStringLiteral("GetCapabilities")), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, question](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QStringList> reply = *call;
                call->deleteLater();
                if (question != m_capabilitiesQuestion)
                    return;
                m_askingCapabilities = false;
                // Without an answer the next notification asks again.
                if (reply.isValid())
                    m_capabilities = reply.value();
                // A slow service may answer next time; a missing one is missing until
                // a new one takes the name.
                m_serviceMissing =
                    reply.isError() && reply.error().type() == QDBusError::ServiceUnknown;
                // The queue is emptied before it is walked, so an undelivered function that posts
                // again appends to a fresh list and not to the one in the loop.
                const QList<Outgoing> waiting = std::exchange(m_waitingForCapabilities, {});
                // With no valid answer everything queued is dropped, and offers learn of it
                // through undelivered. With an answer that lacks "actions", notifications of
                // finished tasks still go out, only without buttons.
                for (const Outgoing& outgoing : waiting) {
                    // An offer without its button is no offer: it is made another way.
                    if (!reply.isValid() || (outgoing.extract && !showsButtons())) {
                        if (outgoing.undelivered)
                            outgoing.undelivered();
                        continue;
                    }
                    notify(outgoing);
                }
            });
}

bool VQFreedesktopNotificationsManager::showsButtons() const
{
    // False also while the capabilities are unknown. A caller that must tell "no" from "not yet"
    // tests m_capabilities first, as offerAutoExtract does.
    return m_capabilities && m_capabilities->contains(QStringLiteral("actions"));
}

void VQFreedesktopNotificationsManager::serviceOwnerChanged(const QString&, const QString&,
                                                            const QString& newOwner)
{
    m_capabilities.reset();
    // An empty owner means the name was given up, so offers are refused from now on. A new owner
    // lifts the refusal, even one left by a failed question.
    m_serviceMissing = newOwner.isEmpty();
    m_posted.clear();
    m_activationTokens.clear();
    // Whatever waits for the old service's answer is decided by the new one's.
    if (m_askingCapabilities)
        askCapabilities();
}

// Callers must have m_capabilities set, since it is dereferenced below: send checks it, and the
// capabilities callback gets here only after a valid reply.
void VQFreedesktopNotificationsManager::notify(const Outgoing& outgoing)
{
    // Notify takes the actions as one flat list, key and label in turn, so the two must be added
    // together.
    QStringList actions;
    QString body = outgoing.content.body.value_or(QString());
    const std::optional<VQUserNotificationCategory> entry = category(outgoing.category);
    if (outgoing.extract) {
        actions << QString::fromLatin1(AutoExtractIdentifier)
                << localized("VQAutoExtractViewController.Input.Extract");
        // The name comes from a web site: a service that reads markup must show it as text.
        if (m_capabilities->contains(QStringLiteral("body-markup")))
            body = body.toHtmlEscaped();
    } else if (entry && entry->actionTitles && !entry->actionTitles->isEmpty() && showsButtons()) {
        // The service draws its own close button: a category's closing title is that
        // button, the next one the action button, the rest further actions.
        const QStringList& titles = *entry->actionTitles;
        const QStringList identifiers = entry->actionIdentifiers.value_or(QStringList());
        // For the archive category first is 1, which leaves one pair: ArchiveIdentifier and the
        // view-result title. The loop ends with the shorter list, so a title without an identifier
        // is left out.
        const qsizetype first = entry->hasOption(Option::close) ? 1 : 0;
        for (qsizetype i = first; i < titles.size() && i < identifiers.size(); ++i)
            actions << identifiers.at(i) << titles.at(i);
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"),
                 QString::fromLatin1(VQShared::kMainAppIdentifier));
    if (outgoing.content.soundName)
        hints.insert(QStringLiteral("sound-name"), *outgoing.content.soundName);

    QDBusMessage call = methodCall(QStringLiteral("Notify"));
    // The argument types must match Notify's signature exactly, hence the explicit uint and int.
    // Id 0 asks for a new notification instead of replacing one, and -1 leaves the expiry time to
    // the service.
    call << VQUtil::appDisplayName().value_or(QStringLiteral("BrennApp")) << uint(0)
         << QString::fromLatin1(VQShared::kMainAppIdentifier) << outgoing.content.title << body
         << actions << hints << int(-1);
    // The watcher is a child of the manager, so its callback cannot run after the manager is gone.
    // The callback holds its own copy of outgoing, as the caller's may no longer exist when the
    // answer comes.
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, outgoing](QDBusPendingCallWatcher* answer) {
                // The id is known only from this answer. Any error, the timeout included, counts
                // as undelivered.
                const QDBusPendingReply<uint> reply = *answer;
                answer->deleteLater();
                if (reply.isValid())
                    remember({reply.value(), outgoing.category, outgoing.path, outgoing.extract});
                else if (outgoing.undelivered)
                    outgoing.undelivered();
            });
}

void VQFreedesktopNotificationsManager::remember(const Posted& posted)
{
    m_posted.push_back(posted);
    // The oldest goes first: with 100 remembered, the 101st pushes out number one, whose button
    // then does nothing because find no longer knows its id.
    while (m_posted.size() > size_t(kRememberedNotifications))
        m_posted.pop_front();
}

const VQFreedesktopNotificationsManager::Posted*
VQFreedesktopNotificationsManager::find(uint id) const
{
    // Newest first, so a repeated id yields the later notification. The pointer leads into
    // m_posted and dies with its entry, so callers copy what they need before anything is removed.
    for (auto it = m_posted.rbegin(); it != m_posted.rend(); ++it) {
        if (it->id == id)
            return &*it;
    }
    return nullptr;
}

void VQFreedesktopNotificationsManager::activationToken(uint id, const QString& token)
{
    // Kept until an action on the same id takes it or the notification closes.
    if (find(id))
        m_activationTokens.insert(id, token);
}

void VQFreedesktopNotificationsManager::actionInvoked(uint id, const QString& actionKey)
{
    const Posted* posted = find(id);
    if (!posted)
        return;
    if (posted->extract) {
        // A click on the notification itself ("default") extracts nothing.
        if (actionKey != QLatin1String(AutoExtractIdentifier))
            return;
        // Copied first, because forget destroys the entry that posted points to, and its function
        // with it.
        const std::function<void()> extract = posted->extract;
        // Once only, however often the service reports the button.
        forget(id);
        // Set before extract runs, so the token is in place for whatever extract does.
        if (const QString token = m_activationTokens.take(id); !token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        extract();
        return;
    }
    // Path and category are read before the signal below is emitted, since its receivers may run
    // code that changes m_posted and leaves posted dangling.
    const QString path = posted->path;
    const std::optional<VQUserNotificationCategory> entry = category(posted->category);
    const QString token = m_activationTokens.take(id);
    if (!entry)
        return;
    const QStringList identifiers = entry->actionIdentifiers.value_or(QStringList());
    // For the archive category this is 1, so button becomes ArchiveIdentifier. A category without
    // an identifier at that place leaves button empty, and an empty button matches no action.
    const qsizetype buttonIndex = entry->hasOption(Option::close) ? 1 : 0;
    const QString button =
        buttonIndex < identifiers.size() ? identifiers.at(buttonIndex) : QString();
    QString chosen;
    if (!button.isEmpty() && actionKey == button) {
        chosen = button;
        // The window is raised with the token the service handed over for this click.
        if (!token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        emit mainWindowRequested();
    } else if (identifiers.contains(actionKey)) {
        // Another listed identifier, such as the closing one, is noted but does not raise the
        // window.
        chosen = actionKey;
    }
    // A click on the notification itself ("default") chooses nothing.
    if (path.isEmpty())
        return;
    // The main window is asked for before the file is revealed, and an action other than these two
    // reveals nothing.
    if (chosen == QLatin1String(ArchiveIdentifier) || chosen == QLatin1String(ExtractIdentifier))
        VQFileRevealer::shared().activateFileViewerSelectingURLs({QUrl::fromLocalFile(path)});
}

void VQFreedesktopNotificationsManager::notificationClosed(uint id, uint)
{
    // Both removals accept an id that is already gone, as after a click on Extract. An action
    // reported after the closing finds nothing and is ignored.
    m_activationTokens.remove(id);
    forget(id);
}

void VQFreedesktopNotificationsManager::forget(uint id)
{
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (it->id == id) {
            m_posted.erase(it);
            // Erasing invalidates the iterator, so the loop must not go on.
            return;
        }
    }
}
