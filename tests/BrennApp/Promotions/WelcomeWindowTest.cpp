// The welcome window: made once and shown again where it was left, the arrows of each
// page, the first page's set-up of the file-manager commands (a fake, and the companion's
// real form against stub programs) and the second page's close.
#include "PromotionsTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Promotions/EnableContextMenuViewController.h"
#include "BrennApp/Promotions/OpenWithViewController.h"
#include "BrennApp/Promotions/VQPageController.h"
#include "BrennApp/Promotions/WelcomeWindowController.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

using namespace VQPromotionsTest;

// Each test gets a fresh window on a fresh fake. The fake counts the set-up calls and holds back
// the answer until the test calls finish(), which lets a test look at the page while a set-up is
// running or destroy the window before it ends.
class WelcomeWindowTest : public QObject
{
    Q_OBJECT

    FakeFileManagerMenus m_menus;
    // Declared after m_menus, so it is destroyed first: the window works on that same fake object
    // and must not outlive it.
    std::unique_ptr<WelcomeWindowController> m_window;

    VQPageController* pager() const { return m_window->pageController(); }
    // Found by type below the window; null if the page has not been made.
    EnableContextMenuViewController* firstPage() const
    {
        return m_window->findChild<EnableContextMenuViewController*>();
    }

    // Gives the focus to the button of the page now showing, so that a key sent to it takes the
    // same way as a user's key press: first to the button, then on to whatever handles the arrows.
    QPushButton* shownButton() const
    {
        QPushButton* button = pager()->selectedViewController()->findChild<QPushButton*>();
        button->setFocus();
        return button;
    }

private slots:
    void init()
    {
        // Resets the call count and any answer still waiting. This is done before the new window
        // is made, and cleanup() has already removed the old one.
        m_menus = FakeFileManagerMenus();
        m_window = std::make_unique<WelcomeWindowController>(m_menus);
        m_window->showWindow();
        // The later checks of visibility and focus need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void opensOnTheFirstPage()
    {
        QCOMPARE(pager()->selectedPage(), VQTutorials::finderExtension);
        QVERIFY(!pager()->btnLeft()->isEnabled());
        QVERIFY(pager()->btnRight()->isEnabled());
        EnableContextMenuViewController* page = firstPage();
        // Checks both that the page exists and that it is the one showing, since a page can exist
        // while hidden.
        QVERIFY(page && page->isVisible());
        QCOMPARE(page->titleTextField()->text(), localized("Welcome.MenuContext.title"));
        QCOMPARE(page->contentTextField()->text(), localized("Welcome.MenuContext.content"));
        QCOMPARE(page->enableBtn()->text(), localized("Welcome.MenuContext.btn"));
        // Plain text keeps Qt from guessing at markup in the title.
        QCOMPARE(page->titleTextField()->textFormat(), Qt::PlainText);
        savePicture(m_window.get(), QStringLiteral("welcome-1"));
    }

    void arrowsFollowThePage()
    {
        struct Step
        {
            const char* what;
            std::function<void()> act;
            VQTutorials page;
            bool left;
            bool right;
        };
        // The steps build on each other, each starting on the page the one before left: from the
        // first page to the second, still the second, the first, the second, the first. Moving or
        // removing a step changes what the next ones must expect.
        const QList<Step> steps{
            {"right arrow", [this] { QTest::mouseClick(pager()->btnRight(), Qt::LeftButton); },
             VQTutorials::openWith, true, false},
            {"right arrow when off", [this] { pager()->navigateForward(); }, VQTutorials::openWith,
             true, false},
            {"left arrow", [this] { QTest::mouseClick(pager()->btnLeft(), Qt::LeftButton); },
             VQTutorials::finderExtension, false, true},
            // The keys work while the page's button has the focus, as it has at first.
            {"Right key", [this] { QTest::keyClick(shownButton(), Qt::Key_Right); },
             VQTutorials::openWith, true, false},
            {"Left key", [this] { QTest::keyClick(shownButton(), Qt::Key_Left); },
             VQTutorials::finderExtension, false, true},
        };
        for (const Step& step : steps) {
            step.act();
            // The step's name is passed along because all steps share these three lines, and the
            // line number alone would not tell which one failed.
            QVERIFY2(pager()->selectedPage() == step.page, step.what);
            QVERIFY2(pager()->btnLeft()->isEnabled() == step.left, step.what);
            QVERIFY2(pager()->btnRight()->isEnabled() == step.right, step.what);
        }
        // Something that is no page changes nothing.
        pager()->didTransitionToObject(QVariant(QStringLiteral("openWith")));
        // A string with the page's name is still not a page value. The last step ended on the
        // first page, so the left arrow must stay off.
        QVERIFY(!pager()->btnLeft()->isEnabled());
    }

    void showingAgainBringsTheSameWindowWhereItWasLeft()
    {
        pager()->navigateForward();
        auto* page = m_window->findChild<OpenWithViewController*>();
        QVERIFY(page);
        savePicture(m_window.get(), QStringLiteral("welcome-2"));
        // Escape only hides the window. The page pointer taken above stays valid for the
        // comparison after the second showing.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY(!m_window->isVisible());

        m_window->showWindow();
        QVERIFY(m_window->isVisible());
        QCOMPARE(pager()->selectedPage(), VQTutorials::openWith);
        // The same address, not just the same type, shows that the page was kept and not built
        // again.
        QCOMPARE(m_window->findChild<OpenWithViewController*>(), page);
    }

    void firstPageSetsUpTheCommandsAndStays_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("fileManagers");
        QTest::addColumn<QString>("error");
        // Each text listed here has to occur somewhere in the result line; the rest of its wording
        // is left open.
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<bool>("nautilusNote");

        QTest::newRow("dolphin and nemo") << true << QStringList{"dolphin", "nemo"} << QString()
                                          << QStringList{"Dolphin", "Nemo"} << false;
        QTest::newRow("nautilus needs a restart")
            << true << QStringList{"nautilus"} << QString() << QStringList{"Nautilus"} << true;
        QTest::newRow("none found")
            << true << QStringList() << QString()
            << QStringList{localized("Welcome.MenuContext.noFileManager")} << false;
        // The error carries markup on purpose: it has to appear with its tags as literal text.
        QTest::newRow("failure") << false << QStringList() << QStringLiteral("<b>disk full</b>")
                                 << QStringList{QStringLiteral("<b>disk full</b>")} << false;
    }

    void firstPageSetsUpTheCommandsAndStays()
    {
        QFETCH(bool, ok);
        QFETCH(QStringList, fileManagers);
        QFETCH(QString, error);
        QFETCH(QStringList, told);
        QFETCH(bool, nautilusNote);

        EnableContextMenuViewController* page = firstPage();
        // The fake does not answer yet, so the checks up to finish() see the page in the middle of
        // a set-up, with its button off.
        QTest::mouseClick(page->enableBtn(), Qt::LeftButton);
        QCOMPARE(m_menus.calls, 1);
        QVERIFY(page->isSettingUp());
        QVERIFY(!page->enableBtn()->isEnabled());
        // Calls the slot directly because a click on the disabled button would not get through.
        // The count of 1 shows that the page itself refuses a second run.
        page->openExtensionSettings(); // a second press while one runs
        QCOMPARE(m_menus.calls, 1);

        // Delivers the answer held back since the click. From here the page must be ready for
        // another try, after a failure as well.
        QVERIFY(m_menus.finish({ok, fileManagers, {}, error}));
        QVERIFY(!page->isSettingUp());
        QVERIFY(page->enableBtn()->isEnabled());
        const QString result = page->resultTextField()->text();
        for (const QString& part : told)
            QVERIFY2(result.contains(part), qPrintable(result));
        // The package is named only when Nautilus is among the file managers; in the other rows
        // the hint must be absent.
        QCOMPARE(result.contains(QStringLiteral("python3-nautilus")), nautilusNote);
        QCOMPARE(page->resultTextField()->textFormat(), Qt::PlainText);
        // Success or failure, the window neither closes nor moves on to the next page by itself.
        QVERIFY(m_window->isVisible());
        QCOMPARE(pager()->selectedPage(), VQTutorials::finderExtension);
        if (nautilusNote)
            savePicture(m_window.get(), QStringLiteral("welcome-1-set-up"));
    }

    void windowGoneBeforeTheSetUpEnds()
    {
        QTest::mouseClick(firstPage()->enableBtn(), Qt::LeftButton);
        // Destroys the page between the request and its answer. The fake lives on in the test
        // object and still holds the answer to deliver; cleanup() then resets an already empty
        // pointer, which does nothing.
        m_window.reset();
        // The answer still comes, and finds no page to write into (ASan would see one).
        QVERIFY(m_menus.finish({true, {QStringLiteral("dolphin")}, {}, QString()}));
    }

    void secondPageCloses()
    {
        pager()->navigateForward();
        auto* page = m_window->findChild<OpenWithViewController*>();
        // Return is sent to the window and not to the button, so it works only because this is the
        // default button.
        QVERIFY(page->confirmBtn()->isDefault());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QVERIFY(!m_window->isVisible());
        QVERIFY(m_window->findChild<OpenWithViewController*>()); // kept for the next showing

        // A page in no window has nothing to close.
        OpenWithViewController alone;
        // Here the page is a top-level widget itself. closeTutorial() must not take it for the
        // tutorial window and hide it.
        alone.show();
        alone.closeTutorial();
        QVERIFY(alone.isVisible());
    }
};

VQ_QTEST_MAIN(WelcomeWindowTest)
#include "WelcomeWindowTest.moc"
