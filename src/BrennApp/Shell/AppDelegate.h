// The application delegate: runs the start-up sequence once the event loop runs and the
// quit steps when the application ends, takes the files and links the application is
// asked to open, owns the main window, its menu, the preferences and welcome windows, the
// tray icon and the password book's store and stack, and brings the main window forward
// for everyone who asks. Its implementation is split by concern: AppDelegate.cpp (what it
// owns), AppDelegate_Windows.cpp (the windows it opens for others), AppDelegate_StatusItem.cpp
// (the tray icon, the downloads monitor's offers and the clipboard-app offer),
// AppDelegate_Startup.cpp (the start-up steps), AppDelegate_Documents.cpp (opened files and
// links), AppDelegate_Quit.cpp (quit, signals and logout).
#pragma once

#include "BrennApp/MainPage/MainWindowController.h"

#include <QAction>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>

class MainMenuController;
class PreferenceWindowController;
class QMessageBox;
class ServerConfigHelper;
class UpdateChecker;
class VQApplicationInstance;
class VQCoreDataStack;
class VQFreedesktopNotificationsManager;
class VQLoginItem;
class VQMonitorDownloads;
class VQPersistentContainer;
class VQStatusItem;
class VQStatusItemController;
class WelcomeWindowController;
struct PreferenceServices;

class AppDelegate : public QObject
{
    Q_OBJECT
public:
    /// Makes the delegate the provider of the application's password-book stack and the
    /// tray icon's controller the downloads-monitor control of the windows, so that a
    /// compression holds the monitor from the start. The icon shows from start-up step 9.
    explicit AppDelegate(QObject* parent = nullptr);
    /// The same over another tray icon (tests give a fake, since headless runs have none)
    /// and another downloads monitor (null: the application's).
    AppDelegate(std::unique_ptr<VQStatusItem> statusItem, VQMonitorDownloads* monitor,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    /// The delegate of the running application; null before one was made.
    static AppDelegate* shared();

    /// The instance claim of this process (main() keeps it); without one the temporary
    /// folder is never emptied, since another instance may be using it.
    void setApplicationInstance(VQApplicationInstance* instance);
    /// The login item this delegate switches (tests give one with folders of their own).
    void setLoginItem(std::unique_ptr<VQLoginItem> loginItem);
    VQLoginItem& loginItem();
    /// The remote configuration fetched at start (not owned; null: the build's own).
    void setServerConfigHelper(ServerConfigHelper* helper);
    ServerConfigHelper& serverConfigHelper() const;
    /// The update check of the start-up and the menu (not owned; null: the build's own).
    /// Set it before the main window: the menu offers the check only when it is enabled.
    void setUpdateChecker(UpdateChecker* checker);
    UpdateChecker& updateChecker() const;
    /// Who answers whether the desktop shows tray icons, on which keeping BrennApp running
    /// without its window depends. Empty: the tray icon's own answer.
    void setTrayAvailability(std::function<bool()> available);
    bool trayAvailable() const;

    // The main window.
    /// Takes the main window over (deleted with the delegate), gives it the main menu and
    /// the promotions, and answers its requests for the preferences and the welcome window.
    void setMainWindowController(MainWindowController* controller);
    /// The main window's controller, null once it is gone.
    MainWindowController* mainWindowController() const { return m_mainWindowController; }
    /// The first top-level window that is a MainWindowController, else null.
    static MainWindowController* mainWindow();
    /// Brings the main window forward (restored, raised and active). Nothing without one.
    void openMainWindow();
    MainMenuController* mainMenuController() const { return m_mainMenuController.get(); }

    // Start-up and quit.
    /// Runs the start-up sequence (once), then opens launchUrls. A launch with files (or
    /// any link other than the file-manager request link) is not a default launch.
    void applicationDidFinishLaunching(const QList<QUrl>& launchUrls = {});
    bool hasFinishedLaunching() const { return m_finishedLaunching; }
    /// The quit steps; they run once, whichever of quit, signal and logout comes first.
    void applicationWillTerminate();
    /// Files and links the application is asked to open: at launch, from a later launch
    /// and from the desktop. Only the first one's scheme decides what happens.
    void openURLs(const QList<QUrl>& urls);
    /// A later launch without files: the main window comes forward.
    void applicationShouldHandleReopen();
    /// Whether a launch with these links counts as a default launch.
    static bool isDefaultLaunch(const QList<QUrl>& launchUrls);

    // The start-up steps, in the order they run.
    void registerFinderMessageType(); // 1
    void recordVersionAtFirstInstall(); // 2
    void startPasswordBook(); // 3
    void localizeMainMenu(); // 4
    void configureLoginItem(); // 5
    void startAnalytics(); // 6
    void fetchServerConfig(); // 7
    void installNotificationDelegate(); // 8
    void installStatusItem(); // 9
    void restoreBookmarksThenStartDownloadMonitor(); // 10
    void cleanTemporaryDirectory(); // 11
    void clearPendingFinderSelection(bool defaultLaunch); // 12
    void applyHideDockIcon(); // 13
    void showWelcomeOnFirstRun(); // 14
    void runStartupUpdateCheck(); // 15

    // Requests of other parts.
    /// Shows the welcome window, made on the first call and kept; true when it was shown.
    bool showWelcomeWindow();
    /// The welcome window, null until it was first asked for.
    WelcomeWindowController* welcomeWindowController() const;
    /// Shows the preferences window on a tab (-1: the tab it shows), made on the first
    /// call and kept.
    void openPreferenceWindow(int tab);
    /// The preferences window, null until it was first asked for.
    PreferenceWindowController* preferenceWindowController() const;
    /// What the preferences window uses of the application: the login item (whose failure
    /// the pane reports itself), the main window's tasks, the orderly quit and the tray.
    PreferenceServices preferenceServices();
    /// Starts download monitoring when it is switched on and a folder is set.
    void startDownloadMonitor();
    /// The tray icon's menu, popovers and offers; also the downloads-monitor control.
    VQStatusItemController* statusItemController() const { return m_statusItemController.get(); }
    /// Starts the pasteboard monitor, after which each copy it reports offers the clipboard
    /// app in the tray's popover. Nothing where the build names no store page for the app,
    /// or while "enablePasteMonitor" is off. The start-up sequence does not call it.
    void startPasteboardMonitor();
    /// Switches the login item and stores "EnableAutoLaunch". When the change fails the
    /// setting goes back, the user is told and loginItemChanged() carries the old state;
    /// returns whether the change was made.
    bool setLoginItemEnabled(bool enabled);

    // The password book.
    /// The store "PasswordItems", loaded when it is made. A store that does not load is
    /// logged, the user is told and the application quits in order.
    VQPersistentContainer& persistentContainer();
    /// The password book's stack over persistentContainer().
    VQCoreDataStack& dataStack();

    // The standard items of the main menu, made with the main window (null before).
    QAction* about() const { return m_about; }
    QAction* preference() const { return m_preference; }
    QAction* hideApp() const { return m_hideApp; }
    QAction* quitApp() const { return m_quitApp; }
    QAction* minimize() const { return m_minimize; }
    QAction* zoom() const { return m_zoom; }
    QAction* bringAllToFront() const { return m_bringAllToFront; }

signals:
    void startupFinished();
    /// The login item's state after a change (the old one when the change failed).
    void loginItemChanged(bool enabled);
    /// The quit steps have run.
    void terminated();

private:
    void connectQuitSources();
    /// Makes the notification poster and the tray icon's controller with what it needs of
    /// the application, and installs the controller as the downloads-monitor control.
    void makeStatusItemController(VQMonitorDownloads* monitor);
    void passwordBookFailed(const QString& message);
    /// A window-modal alert on the main window (application-modal without one), open.
    QMessageBox* openAlert(int icon, const char* key, const QString& details);
    void showLoginItemFailure(const QString& reason);
    /// Switches the login item and stores "EnableAutoLaunch" (back again on failure, with
    /// the reason in error); tells no one but loginItemChanged().
    bool switchLoginItem(bool enabled, QString* error);
    /// The promotions' parts of the main window and of the preview windows.
    void installPromotions(MainWindowController* controller);
    void openFileURLs(const QList<QUrl>& files);
    void openFinderRequestURL();

    static AppDelegate* s_current;

    QMutex m_mutex;
    std::shared_ptr<VQPersistentContainer> m_persistentContainer;
    std::unique_ptr<VQCoreDataStack> m_dataStack;
    bool m_passwordBookFailed = false;

    QPointer<MainWindowController> m_mainWindowController;
    std::unique_ptr<MainMenuController> m_mainMenuController;
    QPointer<QAction> m_about;
    QPointer<QAction> m_preference;
    QPointer<QAction> m_hideApp;
    QPointer<QAction> m_quitApp;
    QPointer<QAction> m_minimize;
    QPointer<QAction> m_zoom;
    QPointer<QAction> m_bringAllToFront;

    /// Folder and store work of the start-up; waited for when the delegate goes.
    QThreadPool m_workers;
    VQApplicationInstance* m_instance = nullptr;
    std::unique_ptr<VQLoginItem> m_loginItem;
    std::unique_ptr<VQFreedesktopNotificationsManager> m_notifications;
    std::unique_ptr<VQStatusItem> m_statusItem;
    std::unique_ptr<VQStatusItemController> m_statusItemController;
    QMetaObject::Connection m_pasteboardObserver;
    ServerConfigHelper* m_serverConfigHelper = nullptr;
    UpdateChecker* m_updateChecker = nullptr;
    std::function<bool()> m_trayAvailable;
    std::unique_ptr<PreferenceWindowController> m_preferenceWindowController;
    std::unique_ptr<WelcomeWindowController> m_welcomeWindowController;

    bool m_finishedLaunching = false;
    bool m_launching = false;
    bool m_terminated = false;
    /// Requests that came in while the start-up sequence had not finished.
    QList<QList<QUrl>> m_pendingOpens;
};
