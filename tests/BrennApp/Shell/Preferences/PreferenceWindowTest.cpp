// The preferences window: its five tabs in their fixed order, the title that follows
// the tab, the window fitted to each tab with its top edge kept, the main window's
// buttons that open it, and a picture of each pane for people to look at.
#include "PreferencesTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQManagedObjectModel.h"
#include "BrennApp/Common/VQPersistentContainer.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/PasswordButton.h"
#include "BrennApp/Kit/SettingsButton.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/Shell/Preferences/PreferenceBaseVC.h"
#include "BrennApp/Shell/Preferences/PreferenceCompressVC.h"
#include "BrennApp/Shell/Preferences/PreferenceExtractVC.h"
#include "BrennApp/Shell/Preferences/PreferenceFolderPopup.h"
#include "BrennApp/Shell/Preferences/PreferenceGeneralVC.h"
#include "BrennApp/Shell/Preferences/PreferencePasswordNotesModel.h"
#include "BrennApp/Shell/Preferences/PreferencePasswordVC.h"
#include "BrennApp/Shell/Preferences/PreferencePermissionVC.h"
#include "BrennApp/Shell/Preferences/PreferenceTabViewController.h"
#include "BrennApp/Shell/Preferences/PreferenceWindowController.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace PreferencesTest;
using Tabs = PreferenceTabViewController;

// The window is built on demand by window() and dropped after each test, so each test starts with
// new panes. The keyring, the menus and the password book are made once and shared by all of them,
// which means that a test changing one of these changes it for the tests that follow.
class PreferenceWindowTest : public QObject
{
    Q_OBJECT

private:
    FakeSecretStore m_keyring;
    FakeFileManagerMenus m_menus;
    // Declared before m_window, so the stack that the Password tab draws on is destroyed after the
    // window.
    std::unique_ptr<VQCoreDataStack> m_stack;
    std::unique_ptr<PreferenceWindowController> m_window;

    // The window is made at the first call after a reset; further calls in the same test give the
    // same one.
    PreferenceWindowController& window() { return windowIn(m_window); }
    Tabs& tabs() { return *window().tabViewController(); }
    // A pane gets its own size, or the few pixels more that the tab widget's minimum
    // (which counts a frame around its pages) asks for.
    static bool fits(PreferenceBaseVC* pane)
    {
        // With a preferred height of 400, a pane between 400 and 404 high fits. The width has a
        // lower limit only, so a pane may be wider than it asks for.
        const QSize room = pane->size();
        const QSize wanted = pane->preferredContentSize();
        constexpr int frameSlack = 4;
        return room.height() >= wanted.height() && room.height() <= wanted.height() + frameSlack &&
            room.width() >= wanted.width();
    }
    // Returns at once if no fitting is under way, so it has to follow the call that starts one.
    // False means that the window was still changing its size after five seconds.
    bool fitted()
    {
        return VQTest::waitUntil([this] { return !tabs().isFittingWindow(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        installLocalizer();
        VQSecretStore::setShared(&m_keyring);
        VQFileManagerMenus::setShared(&m_menus);
        // A password book of the test's own, for the Password tab's notes.
        auto container =
            std::make_shared<VQPersistentContainer>(VQManagedObjectModel::passwordItems());
        // The store is loaded before the stack is built on the container, so the stack never works
        // on one without a store.
        QVERIFY(container->loadPersistentStores());
        m_stack = std::make_unique<VQCoreDataStack>(container);
        // The provider lends the pointer; m_stack stays the owner and has to live until the
        // provider is taken back in cleanupTestCase().
        VQCoreDataStack::setApplicationStackProvider([this] { return m_stack.get(); });
    }

    void cleanupTestCase()
    {
        // The window is destroyed before the keyring, the menus and the stack are withdrawn,
        // because its panes use them.
        m_window.reset();
        VQSecretStore::setShared(nullptr);
        VQFileManagerMenus::setShared(nullptr);
        VQCoreDataStack::setApplicationStackProvider(nullptr);
    }

    void cleanup()
    {
        // Gone before the settings and grants are cleared, so no open pane can react to the
        // clearing or write a value back.
        m_window.reset();
        clearSettings();
        clearGrants();
    }

    void theFiveTabsComeInTheirOrder()
    {
        QTabWidget* view = tabs().tabView();
        QCOMPARE(view->count(), Tabs::tabCount);
        // In the order of the tab indexes, since the loop below uses the index for both the label
        // and the tab.
        const char* labels[] = {
            "PreferenceTabViewController.generalItem",
            "PreferenceTabViewController.extractionItem",
            "PreferenceTabViewController.compressionItem",
            "PreferenceTabViewController.passwordItem",
            "PreferenceTabViewController.permissionItem",
        };
        for (int index = 0; index < Tabs::tabCount; ++index)
            QCOMPARE(view->tabText(index), localized(labels[index]));
        QCOMPARE(view->widget(Tabs::generalTab), tabs().generalItem());
        QCOMPARE(view->widget(Tabs::extractionTab), tabs().extractionItem());
        QCOMPARE(view->widget(Tabs::compressionTab), tabs().compressionItem());
        // The main window opens the Password tab by its index.
        QCOMPARE(Tabs::passwordTab, MainWindowController::passwordTab);
        QCOMPARE(view->widget(Tabs::passwordTab), tabs().passwordItem());
        QCOMPARE(view->widget(Tabs::permissionTab), tabs().permissionItem());
        // The window has its general title until a tab is shown; theTitleFollowsTheTab() covers
        // what replaces it.
        QCOMPARE(window().windowTitle(), localized("PreferenceTabViewController.Window.title"));
    }

    void theTitleFollowsTheTab()
    {
        window().showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        // The tabs are visited out of order, so a title that merely moved on to the next tab would
        // be noticed.
        for (int index : {Tabs::compressionTab, Tabs::passwordTab, Tabs::generalTab,
                          Tabs::permissionTab, Tabs::extractionTab}) {
            tabs().selectTab(index);
            QCOMPARE(window().windowTitle(), tabs().tabView()->tabText(index));
        }
    }

    void theWindowFitsEachTabAndKeepsItsTopEdge()
    {
        window().move(120, 140);
        window().showWindow(Tabs::generalTab);
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        // Taken after the window is on screen, since a window manager need not put it exactly
        // where move() asked.
        const QPoint topLeft = window().pos();
        const QSize general = window().size();
        QVERIFY(fits(tabs().generalItem()));

        // Compression is the shorter tab: the window shrinks to it, animated.
        QVERIFY(tabs().compressionItem()->preferredContentSize().height() <
                tabs().generalItem()->preferredContentSize().height());
        tabs().selectTab(Tabs::compressionTab);
        // The fitting has begun when selectTab() returns. This is what makes it right to call
        // fitted() straight afterwards, as it would otherwise return before the animation started.
        QVERIFY(tabs().isFittingWindow());
        QVERIFY(fitted());
        QVERIFY(fits(tabs().compressionItem()));
        QVERIFY(window().height() < general.height());
        QCOMPARE(window().pos(), topLeft);

        // Back again: the taller height returns, the top edge still in place.
        tabs().selectTab(Tabs::generalTab);
        QVERIFY(fitted());
        // The exact size is expected, not just one that fits, so going to a shorter tab and back
        // leaves no pixels gained or lost.
        QCOMPARE(window().size(), general);
        QCOMPARE(window().pos(), topLeft);

        // A tab made taller by the user keeps that size for its next showing.
        window().resize(general.width(), general.height() + 60);
        // The window system may apply a resize later, so the new height is awaited before the tab
        // is left. A general height of 500 would become 560, and 560 is what has to come back
        // after the detour over Extraction.
        QVERIFY(VQTest::waitUntil([&] { return window().height() == general.height() + 60; }));
        tabs().selectTab(Tabs::extractionTab);
        QVERIFY(fitted());
        tabs().selectTab(Tabs::generalTab);
        QVERIFY(fitted());
        QCOMPARE(window().height(), general.height() + 60);
    }

    void aNoteThatAppearsLaterMakesTheWindowTaller()
    {
        // The keyring's refusal comes after the window was fitted, in a note of three lines.
        m_keyring.available = false;
        window().showWindow(Tabs::passwordTab);
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        PreferencePasswordVC* pane = tabs().passwordItem();
        QVERIFY(VQTest::waitUntil([&] {
            return pane->keyringState() == PreferencePasswordVC::KeyringState::unavailable;
        }));
        // The state changes first and the height follows, so the two are awaited one after the
        // other. The short wait after them lets the layout place the button and the table.
        QVERIFY(VQTest::waitUntil([&] { return pane->height() >= pane->neededHeight(); }, 5000));
        QTest::qWait(20);
        // The button must not overlap the table. QRect::bottom() is the last row of pixels inside,
        // so a button directly below has a top one greater than it.
        QVERIFY(pane->addPasswordBtn()->geometry().top() >=
                pane->passwordTableView()->geometry().bottom());
        // The keyring is shared with the tests that follow, which expect it to be available.
        m_keyring.available = true;
    }

    void theMainWindowsButtonsOpenIt()
    {
        MainWindowController main;
        // The signal's argument goes straight to showWindow() as the tab to open. The Password
        // button thereby picks its tab, while the Settings button leaves the current one.
        connect(&main, &MainWindowController::preferencesRequested, &window(),
                &PreferenceWindowController::showWindow);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        // Left on another tab and closed, the window opens on Password from its button.
        window().showWindow(Tabs::compressionTab);
        // Closing hides the window without destroying it, so it can be asked for its state and
        // shown again.
        window().close();
        QVERIFY(!window().isVisible());
        QTest::mouseClick(main.passwordButton(), Qt::LeftButton);
        QVERIFY(window().isVisible());
        QCOMPARE(tabs().tabView()->currentIndex(), Tabs::passwordTab);

        // Settings shows the window on the tab it shows.
        tabs().selectTab(Tabs::extractionTab);
        window().close();
        QTest::mouseClick(main.settingsButton(), Qt::LeftButton);
        QVERIFY(window().isVisible());
        QCOMPARE(tabs().tabView()->currentIndex(), Tabs::extractionTab);
    }

    void escapeHidesTheWindowAndItComesBackAsItWas()
    {
        window().showWindow(Tabs::compressionTab);
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        // Kept to prove below that the same window comes back, not a new one that happens to open
        // on the same tab.
        PreferenceWindowController* shown = &window();
        QTest::keyClick(&window(), Qt::Key_Escape);
        QVERIFY(!window().isVisible());
        window().showWindow();
        QCOMPARE(&window(), shown);
        QCOMPARE(tabs().tabView()->currentIndex(), Tabs::compressionTab);
    }

    void picturesOfEachPane()
    {
        // A chosen folder and a missing one, so that the menus show both kinds of item.
        const QString archives = QDir::homePath() + QStringLiteral("/Archives");
        QDir().mkpath(archives);
        // The second folder, "Gone", is never made, which gives the compression menu its missing
        // item.
        VQUtil::set(archives, QStringLiteral("FilesExtractFolder"));
        VQUtil::set(QDir::homePath() + QStringLiteral("/Gone"),
                    QStringLiteral("FilesCompressFolder"));
        // Notes, one of them shown, a default password, a granted volume, menus in place.
        const auto context = m_stack->backgroundContext();
        // The notes are inserted and saved on the context's own queue, and the call returns when
        // that is done. The odd ones are there for the picture: outer spaces should be visible,
        // and the markup should appear as plain text.
        context->performAndWait([&] {
            for (const char* note : {"holiday2019", "  spaced  ", "<b>not bold</b>"})
                context->insertNew<PassowrdNote>()->setPassword(QString::fromUtf8(note));
            m_stack->saveContext();
        });
        m_keyring.setDefaultPassword(QStringLiteral("default"));
        // The granted folder has to lie under this root, which is handed to the pane below;
        // otherwise it would not be listed as a volume.
        const QString root = QDir::homePath() + QStringLiteral("/media");
        QDir().mkpath(root + QStringLiteral("/u/My Disk"));
        VQBookMarkCacher::shared().store(
            {QUrl::fromLocalFile(root + QStringLiteral("/u/My Disk"))});
        m_menus.installedIn = {QStringLiteral("Dolphin"), QStringLiteral("Nautilus")};
        tabs().permissionItem()->setMountRoots({root});
        tabs().passwordItem()->savedNewPasswordToNote();
        PreferencePasswordNotesModel* notes = tabs().passwordItem()->notesModel();
        // Shows the note in the second row by setting its check state through the model, the way a
        // click on the box does.
        notes->setData(notes->index(1, PreferencePasswordNotesModel::revealColumn), Qt::Checked,
                       Qt::CheckStateRole);

        const QString folder = VQTest::outputDirectory() + QStringLiteral("/preferences");
        QDir().mkpath(folder);
        // File names by tab index, so they must stay in the order of the tabs.
        const char* names[] = {"general", "extraction", "compression", "password", "permission"};
        window().showWindow(Tabs::generalTab);
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        for (int index = 0; index < Tabs::tabCount; ++index) {
            // The first round selects the tab that is already shown. There may be nothing to fit
            // then, and fitted() returns at once.
            tabs().selectTab(index);
            QVERIFY(fitted());
            // The keyring and the menus answer later, so both are awaited before a picture is
            // taken; otherwise it could show a pane still waiting.
            QVERIFY(VQTest::waitUntil([&] {
                return tabs().passwordItem()->keyringState() !=
                    PreferencePasswordVC::KeyringState::reading &&
                    tabs().permissionItem()->menusState() !=
                    PreferencePermissionVC::MenusState::busy;
            }));
            // A note that appeared may have made the window taller.
            QTest::qWait(20);
            // The folder menus are refreshed later as well, and a picture taken too early could
            // miss their items.
            for (PreferenceFolderPopup* popup : {tabs().generalItem()->downloadFolderPopup(),
                                                 tabs().extractionItem()->extractFolderPopup(),
                                                 tabs().compressionItem()->compressFolderPopup()})
                QVERIFY(waitRefreshed(popup));
            const QString path =
                folder + QLatin1Char('/') + QLatin1String(names[index]) + QStringLiteral(".png");
            // grab() draws the window's own contents, without the frame of the window manager. The
            // ".png" ending picks the format, and save() returns false if the file cannot be
            // written, in which case the path is reported.
            QVERIFY2(window().grab().save(path), qPrintable(path));
        }
    }
};

VQ_QTEST_MAIN(PreferenceWindowTest)
#include "PreferenceWindowTest.moc"
