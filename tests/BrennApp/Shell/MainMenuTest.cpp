// The main menu: the standard items in the application's language, the update item in the
// system's, the preferences item reaching the delegate, and the window items.
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQStringTables.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Shell/MainMenuController.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>

class MainMenuTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppDelegate> m_delegate;

private slots:
    void init()
    {
        installLocalizer();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->setMainWindowController(new MainWindowController);
    }

    void cleanup()
    {
        m_delegate.reset();
        VQUtil::set(QVariant(), QStringLiteral("VQLanguage"));
    }

    void theStandardItemsFollowTheApplicationsLanguage()
    {
        VQUtil::set(QStringLiteral("zh-Hans"), QStringLiteral("VQLanguage"));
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
            QVERIFY2(item, key);
            QCOMPARE(item->text(), VQStringTables::text("zh-Hans", key).value());
        }
        QCOMPARE(m_delegate->quitApp()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // This build has no update service: no item that could only fail.
        QVERIFY(!m_delegate->mainMenuController()->menuItemCheckUpdate());
    }

    void theUpdateItemFollowsTheSystemsLanguage()
    {
        VQUtil::set(QStringLiteral("zh-Hant"), QStringLiteral("VQLanguage"));
        MainWindowController window;
        MainMenuController menu(&window, true);
        QVERIFY(menu.menuItemCheckUpdate());
        QCOMPARE(menu.menuItemCheckUpdate()->text(),
                 VQStringTables::text(VQUtil::preferredLanguage(), "MenuBar.Main.Update").value());
        QVERIFY(menu.menuItemCheckUpdate()->text() !=
                VQStringTables::text("zh-Hant", "MenuBar.Main.Update").value());
        QSignalSpy asked(&menu, &MainMenuController::updateCheckRequested);
        menu.menuItemCheckUpdate()->trigger();
        QCOMPARE(asked.size(), 1);
    }

    void thePreferencesItemAsksTheDelegateForTheWindow()
    {
        QSignalSpy requested(m_delegate.get(), &AppDelegate::preferencesWindowRequested);
        m_delegate->preference()->trigger();
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.constFirst().constFirst().toInt(), -1);
        // With the main window gone the menu's controller does nothing.
        MainMenuController* menu = m_delegate->mainMenuController();
        delete m_delegate->mainWindowController();
        menu->openPreferenceWindow();
        QCOMPARE(requested.size(), 1);
    }

    void hideMinimisesAndBringAllToFrontRestores()
    {
        MainWindowController* window = m_delegate->mainWindowController();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_delegate->hideApp()->trigger();
        QVERIFY(VQTest::waitUntil([&] { return window->isMinimized(); }, 5000));
        m_delegate->bringAllToFront()->trigger();
        QVERIFY(VQTest::waitUntil([&] { return !window->isMinimized(); }, 5000));
        m_delegate->openMainWindow();
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMinimized());
    }
};

VQ_QTEST_MAIN(MainMenuTest)
#include "MainMenuTest.moc"
