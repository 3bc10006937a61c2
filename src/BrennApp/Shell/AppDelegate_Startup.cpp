// The start-up sequence, one member per step, in the order they run. Nothing here waits
// on the bus, the network or a disk on the GUI thread: bus questions and the service's
// answers are asynchronous and folder work runs on the delegate's workers (or the
// downloads monitor's thread).
#include "AppDelegate.h"

#include "MainMenuController.h"
#include "VQApplicationInstance.h"
#include "VQFreedesktopNotificationsManager.h"
#include "VQLoginItem.h"

#include "Preferences/PreferenceGeneralVC.h"
#include "Service/ServerConfigHelper.h"
#include "Service/UpdateChecker.h"
#include "StatusItem/VQStatusItemController.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQAppLog.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQCompanionMenus.h"
#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQUtil.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"
#include "Shared/VQWormholeListener.h"
#include "VQArchiveKit/VQLAPreviewWrapper.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLocale>
#include <QUuid>

void AppDelegate::applicationDidFinishLaunching(const QList<QUrl>& launchUrls)
{
    if (m_launching || m_finishedLaunching || m_terminated)
        return;
    m_launching = true;
    registerFinderMessageType();
    recordVersionAtFirstInstall();
    startPasswordBook();
    localizeMainMenu();
    configureLoginItem();
    startAnalytics();
    fetchServerConfig();
    installNotificationDelegate();
    installStatusItem();
    restoreBookmarksThenStartDownloadMonitor();
    cleanTemporaryDirectory();
    clearPendingFinderSelection(isDefaultLaunch(launchUrls));
    applyHideDockIcon();
    showWelcomeOnFirstRun();
    runStartupUpdateCheck();
    m_launching = false;
    m_finishedLaunching = true;
    emit startupFinished();

    if (!launchUrls.isEmpty())
        openURLs(launchUrls);
    const QList<QList<QUrl>> pending = std::exchange(m_pendingOpens, {});
    for (const QList<QUrl>& urls : pending)
        openURLs(urls);
}

void AppDelegate::registerFinderMessageType()
{
    // The companion's channel opens now but takes messages only once start-up has
    // finished; until then it answers "still launching" and the companion leaves its
    // command in the shared suite instead.
    VQWormholeListener& channel = VQWormholeListener::shared();
    channel.setAcceptingMessages(false);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && !channel.exportOn(bus))
        VQ_LOG(QStringLiteral("The file manager's message channel could not be opened"));
    // The sequence runs once, so one connection is all there is (Qt refuses a unique
    // connection to a lambda, and would leave the channel closed for good).
    connect(this, &AppDelegate::startupFinished, &channel,
            [&channel] { channel.setAcceptingMessages(true); });
    // The menus are set up by the companion next to this program.
    static VQCompanionMenus menus;
    VQFileManagerMenus::setShared(&menus);
}

void AppDelegate::recordVersionAtFirstInstall()
{
    const QVariant stored = VQUtil::standardDefaults().value(
        QString::fromLatin1(VQSettingsKeys::versionAtFirstInstall));
    if (stored.typeId() == QMetaType::QString)
        return;
    // Without a version nothing is stored, and the next start tries again.
    if (const std::optional<QString> version = VQUtil::appVersion())
        VQUtil::setVersionAtFirstInstall(version);
}

void AppDelegate::startPasswordBook()
{
    // Opening the store and the one-time import read the disk: a worker does it. A store
    // that does not load comes back to the GUI thread (persistentContainer()).
    m_workers.start([this] {
        dataStack();
        VQPasswordManager::shared().migratePasswordNote();
    });
}

void AppDelegate::localizeMainMenu()
{
    const std::pair<QAction*, const char*> items[] = {
        {m_about, "MainMenu.about"},
        {m_preference, "MainMenu.preference"},
        {m_hideApp, "MainMenu.hideApp"},
        {m_quitApp, "MainMenu.quitApp"},
        {m_minimize, "MainMenu.minimize"},
        {m_zoom, "MainMenu.zoom"},
        {m_bringAllToFront, "MainMenu.bringAllToFront"},
    };
    for (const auto& [item, key] : items) {
        if (item)
            item->setText(localized(key));
    }
}

void AppDelegate::configureLoginItem()
{
    const bool enabled = VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch);
    if (enabled) {
        setLoginItemEnabled(true);
    } else {
        const VQLoginItem::Result result = loginItem().setEnabled(false);
        if (!result.ok)
            VQ_LOG(QStringLiteral("The login item could not be switched off: ") + result.error);
    }

    // A helper still waiting from the login tells it we run; it is asked, not waited for.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    question << QString::fromLatin1(VQShared::kHelperIdentifier);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(question, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<bool> reply = *call;
        call->deleteLater();
        if (reply.isValid() && reply.value())
            VQNotificationCenter::postKillLaucher();
    });
}

void AppDelegate::startAnalytics()
{
    const QString key = QString::fromLatin1(VQSettingsKeys::UUID);
    if (VQUtil::standardDefaults().value(key).typeId() != QMetaType::QString)
        VQUtil::set(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), key);
    const QString uuid = VQUtil::standardDefaults().value(key).toString();
    const QLocale::Language language = QLocale().language();
    const QString country = language == QLocale::C || language == QLocale::AnyLanguage
        ? QString()
        : QLocale::languageToCode(language);
    VQAnalytics::start(uuid, country);
    VQAnalytics::trackEvent(QStringLiteral("App_Launch"));
}

void AppDelegate::fetchServerConfig()
{
    // Without a service address nothing is asked.
    serverConfigHelper().fetchServerConfig();
}

void AppDelegate::installNotificationDelegate()
{
    // Made with the delegate: the tray icon's controller offers downloads through it.
    NotificationsManager::setShared(m_notifications.get());
}

void AppDelegate::installStatusItem()
{
    m_statusItemController->installStatusItem();
}

void AppDelegate::restoreBookmarksThenStartDownloadMonitor()
{
    m_workers.start([this] {
        VQBookMarkCacher::shared().loadBookMarks();
        QMetaObject::invokeMethod(this, &AppDelegate::startDownloadMonitor, Qt::QueuedConnection);
    });
}

void AppDelegate::startDownloadMonitor()
{
    // The tray icon's controller, installed as the control when the delegate was made.
    VQDownloadMonitorControl::shared().startDownloadMonitor();
}

void AppDelegate::cleanTemporaryDirectory()
{
    // Only the one running instance may empty the folder that every instance would use.
    if (!m_instance || !m_instance->holdsInstanceLock()) {
        VQ_LOG(QStringLiteral("The temporary folder is kept: this process does not hold the "
                              "instance lock"));
        return;
    }
    m_workers.start([] {
        VQLAPreviewWrapper::cleanTemporaryDirectoryCache();
        VQ_LOG(QStringLiteral("Emptied the temporary folder"));
    });
}

void AppDelegate::clearPendingFinderSelection(bool defaultLaunch)
{
    if (defaultLaunch)
        return;
    if (VQUserDefaults* suite = VQUserDefaults::sharedSuite())
        suite->remove(QString::fromLatin1(VQShared::kRightMouseSelectedUrlsKey));
}

void AppDelegate::applyHideDockIcon()
{
    // Without a tray the setting would leave no way back to a closed window: then closing
    // the last window quits as usual.
    PreferenceGeneralVC::applyHideDockIconSetting(trayAvailable());
}

void AppDelegate::showWelcomeOnFirstRun()
{
    if (VQUtil::boolForKey(VQSettingsKeys::alreadyShowTutorial))
        return;
    // Set only when a window was really shown, so a run without one asks again.
    if (showWelcomeWindow())
        VQUtil::set(true, QString::fromLatin1(VQSettingsKeys::alreadyShowTutorial.key));
}

void AppDelegate::runStartupUpdateCheck()
{
    // A new version asks on the main window, or on its own when there is none.
    updateChecker().checkAtStartup(m_mainWindowController);
}
