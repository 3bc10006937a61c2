// How the delegate ties the finished parts into the running application, on a private bus:
// the remote configuration and the update check of the start-up against a service of the
// test's own, the welcome window of the first run and of the Tips button, the tray-only
// setting against the tray's answer, the one preferences window of the toolbar and what its
// panes use of the application, and the promotions of the main window and the preview pane.
#include "Service/ServiceTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/MoreToolsButton.h"
#include "BrennApp/Kit/PasswordButton.h"
#include "BrennApp/Kit/SettingsButton.h"
#include "BrennApp/Kit/TipsButton.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQFooterViewController.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"
#include "BrennApp/MainPage/VQViewController.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Promotions/MoreToolsViewController.h"
#include "BrennApp/Promotions/VideoPromoteView.h"
#include "BrennApp/Promotions/WelcomeWindowController.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Shell/Preferences/PreferenceGeneralVC.h"
#include "BrennApp/Shell/Preferences/PreferenceServices.h"
#include "BrennApp/Shell/Preferences/PreferenceTabViewController.h"
#include "BrennApp/Shell/Preferences/PreferenceWindowController.h"
#include "BrennApp/Shell/Service/ServerConfigHelper.h"
#include "BrennApp/Shell/Service/UpdateChecker.h"
#include "BrennApp/Shell/VQLoginItem.h"
#include "Shared/VQUserDefaults.h"
#include "support/VQPrivateBus.h"
#include "support/VQTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

using namespace VQServiceTest;
using VQTest::visibleAlerts;

namespace {

// The same keys as QStrings, the form in which VQUtil::set() and storedValue() take them.
const QString kTutorialKey = QString::fromLatin1(VQSettingsKeys::alreadyShowTutorial.key);
const QString kHideDockKey = QString::fromLatin1(VQSettingsKeys::enableHideDockerIcon.key);

// Holds a slot of the queue until it is cancelled.
class WaitingOperation : public VQAsyncOperation
{
protected:
    // Returning from here does not finish the operation: the queue goes on counting it until
    // cancel() is called.
    void main() override { }
};

} // namespace

// The tests build on each other in the order they are declared: the first start creates the
// welcome window that the Tips test reuses, the toolbar test needs a preferences window that was
// not opened before, and quitting comes last.
class AppDelegateWiringTest : public QObject
{
    Q_OBJECT

    // One delegate for the whole run, as in the application: the password book's shared
    // manager keeps the first stack it is given.
    VQTest::PrivateBus m_bus;
    QTemporaryDir m_folders;
    // Holds the test's server and the client that the helper and the checker refer to. It is
    // declared before them so that it is destroyed after them.
    Fixture m_service;
    std::unique_ptr<ServerConfigHelper> m_helper;
    std::unique_ptr<UpdateChecker> m_checker;
    // Gets raw pointers to the helper and the checker, and is therefore declared after both.
    std::unique_ptr<AppDelegate> m_delegate;

    MainWindowController* window() const { return m_delegate->mainWindowController(); }
    QAction* moreToolsAction() const
    {
        // A toolbar shows or hides a widget through the action that wraps it, so the tests look at
        // that action and not at the button. The result is null if the toolbar does not hold the
        // button.
        QToolBar* toolbar = window()->toolbar();
        for (QAction* action : toolbar->actions()) {
            if (toolbar->widgetForAction(action) == window()->moreToolsButton())
                return action;
        }
        return nullptr;
    }
    PreferenceWindowController* preferences() const
    {
        // Null until the preferences are first opened, so generalPane() and shownTab() may be used
        // only after that.
        return m_delegate->preferenceWindowController();
    }
    PreferenceGeneralVC* generalPane() const
    {
        return preferences()->tabViewController()->generalItem();
    }
    int shownTab() const { return preferences()->tabViewController()->tabView()->currentIndex(); }
    QString autostartFolder() const { return m_folders.filePath("autostart"); }

private slots:
    void initTestCase()
    {
        // The private bus must stand in for the session bus before the delegate is built.
        QVERIFY2(m_bus.start(), "a private dbus-daemon is needed");
        m_bus.makeSessionBus();
        installLocalizer();
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        m_helper = std::make_unique<ServerConfigHelper>(*m_service.client);
        // The version given here is 1.0, so the 9.1 that the server answers in the first test
        // counts as newer and brings up the prompt.
        m_checker = std::make_unique<UpdateChecker>(
            *m_service.client, QStringLiteral("org.brennapp.test"), QStringLiteral("1.0"),
            QUrl("https://download.example/"), true);

        // As the login item works with this script and a temporary autostart folder, the user's
        // own autostart entries stay as they are.
        const QString helper = m_folders.filePath("bin/quillboxhelper");
        QVERIFY(VQTest::writeFile(helper, "#!/bin/sh\n"));
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->setLoginItem(
            std::make_unique<VQLoginItem>(helper, autostartFolder(), QStringList()));
        // The checker and the helper are handed over before applicationDidFinishLaunching(), which
        // starts both requests.
        m_delegate->setUpdateChecker(m_checker.get());
        m_delegate->setServerConfigHelper(m_helper.get());
        m_delegate->setMainWindowController(new MainWindowController);
        window()->show();
        // The tests click on buttons in this window, so it has to be on screen before the first
        // one runs.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanupTestCase()
    {
        // The delegate goes while the helper and the checker it points to still exist.
        m_delegate.reset();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    void cleanup()
    {
        for (QMessageBox* box : visibleAlerts())
            box->reject();
        // Either window may not exist yet, hence the null checks. Closing only hides them: later
        // tests find the same objects again.
        if (preferences())
            preferences()->close();
        if (m_delegate->welcomeWindowController())
            m_delegate->welcomeWindowController()->close();
    }

    void theFirstStartFetchesTheConfigurationAsksForUpdatesAndWelcomes()
    {
        // The configuration is answered by its path, while the reply set next has no path and
        // serves the update check. The spelling "lastest_version" is the key the checker reads, so
        // it must stay.
        m_service.server.respondTo(
            ServerConfigHelper::configPath,
            VQTestResponse::json("{\"web_ad_list\":[\"https://tools.example/a\"]}"));
        m_service.server.respond(
            VQTestResponse::json("{\"code\":0,\"data\":{\"lastest_version\":\"9.1\"}}"));
        // Before any configuration has arrived there is no tools page, so the button starts hidden
        // and its later appearance must come from the fetch.
        QVERIFY(!MoreToolsViewController::isAvailable());
        QVERIFY(!moreToolsAction()->isVisible());
        // The spy is set up before the start-up so that no early signal is missed.
        QSignalSpy fetched(m_helper.get(), &ServerConfigHelper::fetchEnded);

        m_delegate->applicationDidFinishLaunching();

        // The configuration reaches the settings through the main window, and the tools
        // page it names shows the More Tools button.
        QVERIFY(VQTest::waitUntil([&] { return fetched.size() == 1; }));
        QCOMPARE(fetched.first().first().toBool(), true);
        QVERIFY(VQTest::waitUntil([&] { return moreToolsAction()->isVisible(); }));
        // The optional tells a stored list from none at all; here it must hold exactly the one
        // address from the reply.
        QCOMPARE(VQUtil::webAdList(), std::optional(QStringList{"https://tools.example/a"}));
        // The new version asks on the main window.
        QVERIFY(
            VQTest::waitUntil([&] { return window()->findChild<QMessageBox*>("updatePrompt"); }));
        QVERIFY(window()->findChild<QMessageBox*>("updatePrompt")->text().startsWith("9.1: "));
        // One request for the configuration and one for the update check; a repeated fetch would
        // raise the count.
        QCOMPARE(m_service.server.requestLines().size(), 2);
        QVERIFY(m_service.server.requestLines().contains("GET /zip/native_config.json HTTP/1.1"));

        QVERIFY(m_delegate->welcomeWindowController());
        QVERIFY(m_delegate->welcomeWindowController()->isVisible());
        // The tutorial is marked as shown while the welcome window is still open, so the mark does
        // not depend on how the user closes it.
        QCOMPARE(VQUtil::standardDefaults().storedValue(kTutorialKey), QVariant(true));
    }

    void theTipsButtonShowsTheSameWelcomeWindowLaterStartsDoNot()
    {
        // This window was made by the test before and closed by cleanup(), so it exists but is
        // hidden.
        WelcomeWindowController* welcome = m_delegate->welcomeWindowController();
        QVERIFY(welcome);
        QVERIFY(!welcome->isVisible());
        // The tutorial key is set by now, so the first-run check must leave the window hidden.
        m_delegate->showWelcomeOnFirstRun();
        QVERIFY(!welcome->isVisible());

        QTest::mouseClick(window()->tipsButton(), Qt::LeftButton);
        // The same pointer proves that the button shows the existing window again and builds no
        // second one.
        QCOMPARE(m_delegate->welcomeWindowController(), welcome);
        QVERIFY(welcome->isVisible());
        QTest::keyClick(welcome, Qt::Key_Escape);
        QVERIFY(!welcome->isVisible());
    }

    void theToolbarAndTheMenuOpenTheOnePreferencesWindow()
    {
        // Nothing has opened the preferences so far; the window is made on first use.
        QVERIFY(!preferences());
        QTest::mouseClick(window()->settingsButton(), Qt::LeftButton);
        PreferenceWindowController* shown = preferences();
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shownTab(), PreferenceTabViewController::generalTab);

        // Another tab is left selected before closing, so the password button really has to switch
        // to its own tab.
        shown->tabViewController()->selectTab(PreferenceTabViewController::compressionTab);
        shown->close();
        QTest::mouseClick(window()->passwordButton(), Qt::LeftButton);
        QCOMPARE(preferences(), shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shownTab(), PreferenceTabViewController::passwordTab);

        shown->close();
        m_delegate->preference()->trigger();
        QCOMPARE(preferences(), shown);
        QVERIFY(shown->isVisible());
        // The menu action names no tab: the window returns with the one shown last, here the
        // password tab.
        QCOMPARE(shownTab(), PreferenceTabViewController::passwordTab);
    }

    void keepingRunningWithoutTheWindowNeedsATray_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("quitsWithTheWindow");
        // The application stays without its window only if the setting is on and there is a tray,
        // so one row in four expects false.
        QTest::newRow("off, no tray") << false << false << true;
        QTest::newRow("off, a tray") << false << true << true;
        QTest::newRow("on, no tray") << true << false << true;
        QTest::newRow("on, a tray") << true << true << false;
    }

    void keepingRunningWithoutTheWindowNeedsATray()
    {
        QFETCH(bool, setting);
        QFETCH(bool, tray);
        QFETCH(bool, quitsWithTheWindow);
        VQUtil::set(setting, kHideDockKey);
        // The lambda holds its own copy of tray, because the delegate keeps the function and asks
        // it again when the pane is opened below.
        m_delegate->setTrayAvailability([tray] { return tray; });
        m_delegate->applyHideDockIcon();
        QCOMPARE(QApplication::quitOnLastWindowClosed(), quitsWithTheWindow);

        // The General pane offers the setting by the same answer.
        m_delegate->openPreferenceWindow(PreferenceTabViewController::generalTab);
        // The check box and the label that explains its absence follow the tray alone; whether the
        // setting is on makes no difference.
        QCOMPARE(generalPane()->hideAppIconCheckBtn()->isEnabled(), tray);
        QCOMPARE(generalPane()->hideAppIconUnavailableLabel()->isVisible(), !tray);

        // The answer made for this row is taken away so that it does not reach into later tests.
        m_delegate->setTrayAvailability({});
        VQUtil::set(QVariant(), kHideDockKey);
        // The flag applies to the whole application, so it returns to Qt's default of true.
        QApplication::setQuitOnLastWindowClosed(true);
    }

    void aLoginItemThatFailsFromThePaneIsReportedOnce()
    {
        // A file where the autostart folder belongs makes every change fail.
        QVERIFY(VQTest::writeFile(autostartFolder(), "not a folder"));
        // The setting starts as off, so the click below asks for the login item to be switched on.
        VQUtil::set(false, QString::fromLatin1(VQSettingsKeys::EnableAutoLaunch.key));
        m_delegate->openPreferenceWindow(PreferenceTabViewController::generalTab);
        QCheckBox* box = generalPane()->launchAppCheckBtn();
        QVERIFY(!box->isChecked());
        QSignalSpy changed(m_delegate.get(), &AppDelegate::loginItemChanged);

        box->click();

        // The alert may appear after the click has returned, so the test waits for it.
        QVERIFY(VQTest::waitUntil([] { return !visibleAlerts().isEmpty(); }));
        const QList<QMessageBox*> alerts = visibleAlerts();
        QCOMPARE(alerts.size(), 1);
        // The text is the pane's own and not the delegate's "AppDelegate.LoginItem.Failed" used
        // for the menu, so the failure is reported by one of them and not by both.
        QCOMPARE(alerts.first()->text(), localized("PreferenceGeneralVC.LoginItem.Failed"));
        QVERIFY(!box->isChecked());
        QCOMPARE(VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch), false);
        // The delegate signals the result once even though the change failed, and the value it
        // sends is the real state: off.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toBool(), false);
        // Removes the blocking file so that the autostart path is free again.
        QVERIFY(QFile::remove(autostartFolder()));
    }

    void theLanguageAlertCountsTheMainWindowsTasks()
    {
        VQOperationQueue* queue =
            window()->vqViewController()->operationQueueManager()->actionQueue();
        QCOMPARE(m_delegate->preferenceServices().tasksRunning(), 0);
        const auto operation = std::make_shared<WaitingOperation>();
        queue->addOperation(operation);
        // The count comes from the main window's queue: 0 before the operation is added, 1 while
        // it waits.
        QCOMPARE(m_delegate->preferenceServices().tasksRunning(), 1);

        m_delegate->openPreferenceWindow(PreferenceTabViewController::generalTab);
        PreferenceGeneralVC* pane = generalPane();
        // Picks a language other than the current one: index 0, or 1 if the current language is at
        // 0. Choosing the current one would be no change to ask about.
        const int other =
            pane->availableLanguages().indexOf(VQUtil::currentLanguage()) == 0 ? 1 : 0;
        pane->changeLanguage(other);
        QVERIFY(VQTest::waitUntil([] { return !visibleAlerts().isEmpty(); }));
        // The alert has a text of its own for running tasks, so this shows that the pane asked for
        // the count.
        QCOMPARE(visibleAlerts().first()->informativeText(),
                 localized("PreferenceGeneralVC.Language.Restart.RunningTasks"));
        visibleAlerts().first()->reject();
        // Nothing else ends the waiting operation. Left in the queue, it would still count as a
        // running task when a later test quits the application.
        operation->cancel();
        QVERIFY(VQTest::waitUntil([&] { return queue->operationCount() == 0; }));
    }

    void thePromotionsAreInTheWindows()
    {
        // This build names no phone application: its button is hidden.
        QVERIFY(
            !window()->vqViewController()->footerViewController()->referIOSButton()->isVisible());
        // The preview pane asks the media-player offer for its view.
        using Factory = QWidget* (*)(const QUrl&);
        // target() gives a pointer only if the stored callable has exactly this type, so a lambda
        // around the same function would yield null and fail the check below.
        const Factory* factory =
            ArchivePreviewViewController::videoPromoteViewFactory().target<Factory>();
        QVERIFY(factory);
        QVERIFY(*factory == &VideoPromoteView::makeForPreview);
    }

    // Last: it ends the event loop of the application.
    void thePanesQuitTheApplicationInOrder()
    {
        QSignalSpy terminated(m_delegate.get(), &AppDelegate::terminated);
        // A copy of the services is captured by value, so the queued call does not depend on a
        // local reference.
        const PreferenceServices services = m_delegate->preferenceServices();
        // The call waits for exec() to start; made directly, it would ask to quit before there is
        // a loop to end.
        QTimer::singleShot(0, qApp, [services] { services.quit(); });
        QCoreApplication::exec();
        // However the shutdown is carried out, the signal may be sent only once.
        QCOMPARE(terminated.size(), 1);
    }
};

// Supplies main(). The .moc file is included after it because the Q_OBJECT class is defined in
// this source file.
VQ_QTEST_MAIN(AppDelegateWiringTest)
#include "AppDelegateWiringTest.moc"
