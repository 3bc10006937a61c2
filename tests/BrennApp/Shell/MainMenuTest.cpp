// The main menu: the standard items in the application's language, the update item in the
// system's and asking the service once, the preferences item opening the one preferences
// window, and the window items.
#include "Service/ServiceTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQStringTables.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Shell/MainMenuController.h"
#include "BrennApp/Shell/Preferences/PreferenceTabViewController.h"
#include "BrennApp/Shell/Preferences/PreferenceWindowController.h"
#include "BrennApp/Shell/Service/UpdateChecker.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>

using namespace VQServiceTest;

// Qt Test calls init() before and cleanup() after each of the test slots, so every test starts
// with its own delegate and main window.
class MainMenuTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppDelegate> m_delegate;

private slots:
    void init()
    {
        // The localizer goes in before the delegate, so it is already there when the delegate and
        // its menu are built.
        installLocalizer();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->setMainWindowController(new MainWindowController);
    }

    void cleanup()
    {
        // The delegate goes first, while the stored language is still the one the test ran with.
        // The invalid QVariant then replaces the zh-Hans or zh-Hant that a test stored, so it does
        // not carry over into the next one.
        m_delegate.reset();
        VQUtil::set(QVariant(), QStringLiteral("VQLanguage"));
    }

    void theStandardItemsFollowTheApplicationsLanguage()
    {
        VQUtil::set(QStringLiteral("zh-Hans"), QStringLiteral("VQLanguage"));
        // init() built the delegate before this language was stored, so its items have to be
        // localized again before their texts are read.
        m_delegate->localizeMainMenu();
        const std::pair<QAction*, const char*> items[] = {
            {m_delegate->about(), "MainMenu.about"},
            {m_delegate->preference(), "MainMenu.preference"},
            {m_delegate->hideApp(), "MainMenu.hideApp"},
            {m_delegate->quitApp(), "MainMenu.quitApp"},
            {m_delegate->minimize(), "MainMenu.minimize"},
            {m_delegate->zoom(), "MainMenu.zoom"},
            {m_delegate->bringAllToFront(), "MainMenu.bringAllToFront"},
        };
        for (const auto& [item, key] : items) {
            // A missing item ends the test here, before item->text() could use a null pointer; the
            // key is the failure message and tells which item it was.
            QVERIFY2(item, key);
            QCOMPARE(item->text(), VQStringTables::text("zh-Hans", key).value());
        }
        QCOMPARE(m_delegate->quitApp()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // This build has no update service: no item that could only fail.
        QVERIFY(!m_delegate->mainMenuController()->menuItemCheckUpdate());
    }

    void theUpdateItemFollowsTheSystemsLanguageAndAsksOnce()
    {
        // The application's language is set to one that the update item must not follow; the two
        // text comparisons below depend on this.
        VQUtil::set(QStringLiteral("zh-Hant"), QStringLiteral("VQLanguage"));
        Fixture service;
        QString error;
        QVERIFY2(service.start(&error), qPrintable(error));
        // This is the one answer the checker gets, and it must lead to the "already latest"
        // message checked below.
        service.server.respond(VQTestResponse::json("{\"code\":1}"));
        UpdateChecker checker(*service.client, QStringLiteral("org.brennapp.test"),
                              QStringLiteral("1.0"), QUrl("https://download.example/"), true);
        MainWindowController window;
        // Locals are destroyed in reverse order: the menu goes before the window and checker it
        // was given, and the checker before the fixture that holds its client.
        MainMenuController menu(&window, checker);
        QVERIFY(menu.menuItemCheckUpdate());
        QCOMPARE(menu.menuItemCheckUpdate()->text(),
                 VQStringTables::text(VQUtil::preferredLanguage(), "MenuBar.Main.Update").value());
        // Without this check, an item that followed the application's language could pass
        // unnoticed on a system whose texts are the zh-Hant ones.
        QVERIFY(menu.menuItemCheckUpdate()->text() !=
                VQStringTables::text("zh-Hant", "MenuBar.Main.Update").value());

        // Made just before the trigger, so that the count of one below covers the choice alone and
        // not the building of the menu.
        RecordingAnalytics analytics;
        menu.menuItemCheckUpdate()->trigger();
        // The answer is shown on the main window.
        QVERIFY(VQTest::waitUntil([&] { return window.findChild<QMessageBox*>("updateResult"); }));
        QCOMPARE(window.findChild<QMessageBox*>("updateResult")->text(),
                 UpdateChecker::systemText(UpdateChecker::alreadyLatestKey));
        // Counted only after the result has appeared, so the request belonging to the trigger is
        // surely included.
        QCOMPARE(service.server.requestLines().size(), 1);
        QVERIFY(service.server.requestLines().first().startsWith("GET /homepage/version?"));
        // The choice is recorded once, by the checker.
        QCOMPARE(analytics.events.size(), 1);
        QCOMPARE(analytics.events.first().first, QStringLiteral("Update_Action"));

        // A checker without a service gives no item.
        const std::unique_ptr<VQServiceClient> none = service.clientFor(QUrl());
        UpdateChecker silent(*none, QStringLiteral("org.brennapp.test"), QStringLiteral("1.0"),
                             QUrl("https://download.example/"), true);
        MainWindowController other;
        // The controller is a temporary that lives until the end of the tested expression, which
        // is long enough to see whether its item is null.
        QVERIFY(!MainMenuController(&other, silent).menuItemCheckUpdate());
    }

    void thePreferencesItemOpensTheOneWindow()
    {
        // The preferences window is made on first use, so there is none before the item is
        // triggered.
        QVERIFY(!m_delegate->preferenceWindowController());
        m_delegate->preference()->trigger();
        PreferenceWindowController* preferences = m_delegate->preferenceWindowController();
        QVERIFY(preferences);
        QVERIFY(preferences->isVisible());
        // The chosen tab serves as a mark: it must still be current after closing and reopening,
        // which shows that the window kept its state.
        preferences->tabViewController()->selectTab(PreferenceTabViewController::compressionTab);
        // Closing must only hide the window. The pointer is compared and used again below, so the
        // window may not be deleted on close.
        preferences->close();
        m_delegate->preference()->trigger();
        QCOMPARE(m_delegate->preferenceWindowController(), preferences);
        QVERIFY(preferences->isVisible());
        QCOMPARE(preferences->tabViewController()->tabView()->currentIndex(),
                 PreferenceTabViewController::compressionTab);

        // With the main window gone the menu's controller does nothing.
        preferences->close();
        // The controller is fetched before the main window is deleted and then called directly, so
        // its own handling of the lost window is tested. The preferences window has to outlive the
        // main window, since its visibility is read afterwards.
        MainMenuController* menu = m_delegate->mainMenuController();
        delete m_delegate->mainWindowController();
        menu->openPreferenceWindow();
        QVERIFY(!preferences->isVisible());
    }

    void hideMinimisesAndBringAllToFrontRestores()
    {
        MainWindowController* window = m_delegate->mainWindowController();
        window->show();
        // The window has to be on screen before it is minimised. The window system applies state
        // changes later, so both results below are polled for up to 5000 ms instead of being read
        // at once.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_delegate->hideApp()->trigger();
        QVERIFY(VQTest::waitUntil([&] { return window->isMinimized(); }, 5000));
        m_delegate->bringAllToFront()->trigger();
        QVERIFY(VQTest::waitUntil([&] { return !window->isMinimized(); }, 5000));
        // Opening a window that is already restored must leave it visible and not minimised.
        m_delegate->openMainWindow();
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
    }
};

VQ_QTEST_MAIN(MainMenuTest)
#include "MainMenuTest.moc"
