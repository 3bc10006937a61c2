// What the delegate owns: the main window with its menu, the password book's store and
// stack, the login item, the tray icon and the services it hands on; and bringing the main
// window forward.
#include "AppDelegate.h"

#include "MainMenuController.h"
#include "VQFreedesktopNotificationsManager.h"
#include "VQLoginItem.h"

#include "Preferences/PreferenceWindowController.h"
#include "Service/ServerConfigHelper.h"
#include "Service/UpdateChecker.h"
#include "StatusItem/VQStatusItemController.h"
#include "StatusItem/VQSystemTrayStatusItem.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAppLog.h"
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQPersistentContainer.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/Promotions/WelcomeWindowController.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QWindow>

#include <cstdio>

AppDelegate* AppDelegate::s_current = nullptr;

AppDelegate::AppDelegate(QObject* parent)
    : AppDelegate(std::make_unique<VQSystemTrayStatusItem>(), nullptr, parent)
{ }

AppDelegate::AppDelegate(std::unique_ptr<VQStatusItem> statusItem, VQMonitorDownloads* monitor,
                         QObject* parent)
    : QObject(parent)
    , m_statusItem(std::move(statusItem))
{
    s_current = this;
    // The provider is asked on demand, so nothing is loaded here: the first caller that needs the
    // stack makes it, on whatever thread that caller runs.
    VQCoreDataStack::setApplicationStackProvider([this] { return &dataStack(); });
    connectQuitSources();
    makeStatusItemController(monitor);
}

AppDelegate::~AppDelegate()
{
    // Workers use members through the captured this, so they must end before anything is torn
    // down. What they queued back to this object is dropped by Qt once it is destroyed.
    m_workers.waitForDone();
    // Cleared only while the shared manager is still ours; one that someone else installed since
    // stays in place.
    if (m_notifications && &NotificationsManager::shared() == m_notifications.get())
        NotificationsManager::setShared(nullptr);
    // The controller uses the poster and the icon: it goes before them.
    if (&VQDownloadMonitorControl::shared() == m_statusItemController.get())
        VQDownloadMonitorControl::setShared(nullptr);
    // The connection is empty when no observer was ever connected, and disconnecting an empty one
    // does nothing.
    disconnect(m_pasteboardObserver);
    m_statusItemController.reset();
    m_statusItem.reset();
    // The windows it opened for others ask the main window and the delegate: they go first.
    m_welcomeWindowController.reset();
    m_preferenceWindowController.reset();
    // The QPointer is null if the window was already deleted, for instance by a parent, so this
    // can't delete it twice.
    delete m_mainWindowController.data();
    // A delegate made later has put itself and its own provider here; the older one must then
    // leave both alone.
    if (s_current == this) {
        s_current = nullptr;
        VQCoreDataStack::setApplicationStackProvider(nullptr);
    }
}

AppDelegate* AppDelegate::shared()
{
    return s_current;
}

// Not owned. cleanTemporaryDirectory() reads it during start-up, so it has to be set before
// applicationDidFinishLaunching().
void AppDelegate::setApplicationInstance(VQApplicationInstance* instance)
{
    m_instance = instance;
}

void AppDelegate::setLoginItem(std::unique_ptr<VQLoginItem> loginItem)
{
    m_loginItem = std::move(loginItem);
}

VQLoginItem& AppDelegate::loginItem()
{
    // Made at first use, so a login item given before then is the only one that ever exists.
    // Replacing it later invalidates references handed out earlier.
    if (!m_loginItem)
        m_loginItem = std::make_unique<VQLoginItem>();
    return *m_loginItem;
}

void AppDelegate::setServerConfigHelper(ServerConfigHelper* helper)
{
    m_serverConfigHelper = helper;
}

ServerConfigHelper& AppDelegate::serverConfigHelper() const
{
    // Chosen anew at each call, so a helper set before start-up step 7 is the one that fetches.
    return m_serverConfigHelper ? *m_serverConfigHelper : ServerConfigHelper::shared();
}

void AppDelegate::setUpdateChecker(UpdateChecker* checker)
{
    m_updateChecker = checker;
}

UpdateChecker& AppDelegate::updateChecker() const
{
    return m_updateChecker ? *m_updateChecker : UpdateChecker::shared();
}

void AppDelegate::setTrayAvailability(std::function<bool()> available)
{
    m_trayAvailable = std::move(available);
}

bool AppDelegate::trayAvailable() const
{
    // A given function decides alone: if it returns false, the answer is false even when the icon
    // reports itself available.
    if (m_trayAvailable)
        return m_trayAvailable();
    return m_statusItem && m_statusItem->isAvailable();
}

void AppDelegate::setMainWindowController(MainWindowController* controller)
{
    m_mainWindowController = controller;
    if (!controller)
        return;
    // The update checker is resolved once, here; a later setUpdateChecker() reaches the start-up
    // check but not this menu.
    m_mainMenuController = std::make_unique<MainMenuController>(controller, updateChecker());
    const MainMenuController::StandardItems items = m_mainMenuController->standardItems();
    // Kept as QPointers: an item that is deleted reads as null, and localizeMainMenu() skips it.
    m_about = items.about;
    m_preference = items.preference;
    m_hideApp = items.hideApp;
    m_quitApp = items.quitApp;
    m_minimize = items.minimize;
    m_zoom = items.zoom;
    m_bringAllToFront = items.bringAllToFront;
    connect(controller, &MainWindowController::preferencesRequested, this,
            &AppDelegate::openPreferenceWindow);
    connect(controller, &MainWindowController::welcomeWindowRequested, this,
            &AppDelegate::showWelcomeWindow);
    installPromotions(controller);
}

MainWindowController* AppDelegate::mainWindow()
{
    // Hidden windows are found too, and Qt promises no order, so with several main windows any of
    // them may be returned.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* controller = qobject_cast<MainWindowController*>(widget))
            return controller;
    }
    return nullptr;
}

void AppDelegate::openMainWindow()
{
    MainWindowController* window =
        m_mainWindowController ? m_mainWindowController.data() : mainWindow();
    if (!window)
        return;
    // show() would leave a minimized window minimized; only showNormal() brings it back on screen.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

bool AppDelegate::setLoginItemEnabled(bool enabled)
{
    QString error;
    if (switchLoginItem(enabled, &error))
        return true;
    showLoginItemFailure(error);
    return false;
}

// The setting is written before the login item is touched and is settled again before
// loginItemChanged() goes out, so a slot that reads it sees the same value as the signal carries.
bool AppDelegate::switchLoginItem(bool enabled, QString* error)
{
    const QString key = QString::fromLatin1(VQSettingsKeys::EnableAutoLaunch.key);
    VQUtil::set(enabled, key);
    const VQLoginItem::Result result = loginItem().setEnabled(enabled);
    if (result.ok) {
        std::puts("Login item change succeeded");
        emit loginItemChanged(enabled);
        return true;
    }
    std::puts("Login item change failed");
    VQ_LOG(QStringLiteral("The login item could not be changed: ") + result.error);
    // Writes the opposite of what was asked, not a remembered value. At start-up with true stored,
    // a failed setLoginItemEnabled(true) stores false and emits false, so the next start takes the
    // switch-off branch.
    VQUtil::set(!enabled, key);
    emit loginItemChanged(!enabled);
    if (error)
        *error = result.error;
    return false;
}

QMessageBox* AppDelegate::openAlert(int icon, const char* key, const QString& details)
{
    // Paths and errors from outside are shown as they are, never as markup.
    auto* box = new QMessageBox(QMessageBox::Icon(icon), localized(key), localized(key),
                                QMessageBox::Ok, m_mainWindowController);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(details);
    // The box deletes itself when closed, so the returned pointer is good only until then; open()
    // returns at once, without waiting for an answer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(m_mainWindowController ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
    return box;
}

void AppDelegate::showLoginItemFailure(const QString& reason)
{
    openAlert(QMessageBox::Warning, "AppDelegate.LoginItem.Failed", reason);
}

VQPersistentContainer& AppDelegate::persistentContainer()
{
    // Held during the whole load: the start-up worker and the GUI thread may both ask first, and
    // the second waits instead of opening the store again. A container that failed to load is kept
    // too, so the load is tried and reported once.
    QMutexLocker lock(&m_mutex);
    if (!m_persistentContainer) {
        m_persistentContainer =
            std::make_shared<VQPersistentContainer>(VQManagedObjectModel::passwordItems());
        if (!m_persistentContainer->loadPersistentStores()) {
            // Both values go in with a single arg() call, so a "%2" inside the error text stays as
            // it is.
            const QString line = QStringLiteral("Unresolved error %1, {path = \"%2\"}")
                                     .arg(m_persistentContainer->loadError(),
                                          m_persistentContainer->storeFilePath());
            std::fprintf(stderr, "%s\n", qPrintable(line));
            VQ_LOG(line);
            // Whatever thread found it, the user hears of it on the GUI thread.
            QMetaObject::invokeMethod(
                this, [this, line] { passwordBookFailed(line); }, Qt::QueuedConnection);
        }
    }
    return *m_persistentContainer;
}

VQCoreDataStack& AppDelegate::dataStack()
{
    // persistentContainer() takes the same lock; take the container first.
    VQPersistentContainer& container = persistentContainer();
    // The lock was free for a moment after the container was made, so another thread may have
    // built the stack meanwhile; the check has to be made under it. QMutex is not recursive:
    // calling persistentContainer() from here on would deadlock.
    QMutexLocker lock(&m_mutex);
    if (!m_dataStack) {
        m_dataStack = std::make_unique<VQCoreDataStack>(m_persistentContainer);
        container.viewContext()->setAutomaticallyMergesChangesFromParent(true);
    }
    return *m_dataStack;
}

// Runs on the GUI thread, queued by persistentContainer(), so the mutex is not held by that call
// while the alert opens.
void AppDelegate::passwordBookFailed(const QString& message)
{
    if (m_passwordBookFailed)
        return;
    m_passwordBookFailed = true;
    // Going on would lose every password saved from now on: the user is told, then the
    // application ends in order (the quit steps run).
    QMessageBox* box = openAlert(QMessageBox::Critical, "AppDelegate.PasswordBook.Failed", message);
    // finished() comes however the box is closed, Escape included. The queued call belongs to the
    // delegate, so it still arrives after the box has deleted itself.
    connect(
        box, &QMessageBox::finished, this,
        [this] {
            // quit() leads to aboutToQuit, which calls this again; m_terminated makes that second
            // call return at once.
            applicationWillTerminate();
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}
