// The status item through a fake tray: what a click shows, the menu's items and checks
// and what each does, one offer per new archive (in the popover, or in a desktop
// notification where no tray shows the item), and the popover's default size.
#include "StatusItemTestSupport.h"

#include "../../MainPage/MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Monitors/VQMonitorDownloads.h"
#include "BrennApp/Shell/StatusItem/VQAutoExtractViewController.h"
#include "BrennApp/Shell/StatusItem/VQMiddleElidedLabel.h"
#include "BrennApp/Shell/StatusItem/VQMonitorSetupViewController.h"
#include "BrennApp/Shell/StatusItem/VQStatusMenu.h"
#include "BrennApp/Shell/StatusItem/VQStatusPopover.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QtTest/QTest>

namespace {

using Button = VQStatusItem::Button;

// What a click leaves behind: nothing means the popover is closed, setup means it is open with the
// set-up content.
enum class Shown { nothing, setup };

// False for a closed popover even if it still holds the set-up content, and false for one without
// content, since qobject_cast turns null into null.
bool isSetup(const VQStatusPopover* popover)
{
    return popover->isShown() &&
        qobject_cast<VQMonitorSetupViewController*>(popover->contentViewController());
}

} // namespace

// QTest columns and QFETCH need these types known to the meta-type system. The macro has to stand
// at global scope and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(Button)
Q_DECLARE_METATYPE(Shown)

class VQStatusItemControllerTest : public QObject
{
    Q_OBJECT

    RecordingAnalytics m_analytics;
    // Built by init and dropped by cleanup for each test and each data row, so harness(),
    // popover() and menu() may be called only between the two.
    std::unique_ptr<StatusItemHarness> m_harness;
    // Counts posts of kMonitorStatusChangedNotification. The observer stays registered for the
    // whole run, so init sets the count back to zero.
    int m_statusChanges = 0;

    StatusItemHarness& harness() { return *m_harness; }
    VQStatusPopover* popover() { return harness().controller->popover(); }
    VQStatusMenu* menu() { return harness().controller->statusMenu(); }

    // Writes the setting directly, without the menu item or enableDownloadMonitor. A test that
    // needs the watcher running starts it separately.
    void setMonitoring(bool on)
    {
        VQUtil::set(on, QString::fromLatin1(VQSettingsKeys::MonitorDownloadFolder.key));
    }

    /// Shows the popover with content of no size of its own.
    void openPopover()
    {
        // A plain QWidget is not the set-up controller, so isSetup stays false while this content
        // is open.
        popover()->setContentViewController(new QWidget);
        harness().controller->showPopover();
        QVERIFY(popover()->isShown());
    }

    /// The number of auto-extract popovers that appeared.
    int offers() const
    {
        // Counted through the analytics event, so an offer whose popover has closed since still
        // counts. The count starts again from zero after init clears the events.
        return int(m_analytics.events().count(QStringLiteral("VQAutoExtractViewController popup")));
    }

    // The file holds two letters and is no complete zip, yet that is enough for an offer. A failed
    // QVERIFY here leaves only this helper; the calling test goes on.
    void writeArchive(const QString& name)
    {
        QVERIFY(VQTest::writeFile(harness().downloads + QLatin1Char('/') + name, "PK"));
    }

private slots:
    void initTestCase()
    {
        installLocalizer();
        VQAnalytics::setClient(&m_analytics);
        // Registered once for the whole run. Doing it in init would add an observer per test, and
        // one post would then count several times.
        VQNotificationCenter::defaultCenter().observe(
            QString::fromLatin1(kMonitorStatusChangedNotification), this,
            [this](const QVariantMap&) { ++m_statusChanges; });
    }

    void init()
    {
        m_harness = std::make_unique<StatusItemHarness>();
        // Cleared after the harness is built, so whatever its construction records does not count
        // towards the test.
        m_analytics.clear();
        m_statusChanges = 0;
    }

    // Ends the old harness before init builds the next one. Assigning over it in init would
    // construct the new one while the old was still alive.
    void cleanup() { m_harness.reset(); }

    void installingShowsTheIconWithItsMenu()
    {
        QVERIFY(harness().item.visible);
        QCOMPARE(harness().item.menu, menu());
        QVERIFY(!harness().item.image.isNull());
        // At 22 by 22 pixels the first probe lies near the middle of the top, the second in the
        // corner. A blank picture fails the first, a completely filled one the second.
        const QImage drawn = harness().item.image.pixmap(22, 22).toImage();
        QVERIFY(drawn.pixelColor(11, 2).alpha() > 0); // the box's top edge
        QCOMPARE(drawn.pixelColor(0, 0).alpha(), 0);
    }

    void aClickShowsTheMenuThenWhatMonitoringNeeds_data()
    {
        // The first five columns set the scene, the last two hold what is expected. The order has
        // to match the order in which row streams its values.
        QTest::addColumn<Button>("button");
        QTest::addColumn<bool>("canPopUpMenu");
        QTest::addColumn<bool>("popoverOpen");
        QTest::addColumn<bool>("monitoring");
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<bool>("menuPoppedUp");
        QTest::addColumn<Shown>("shownAfter");
        const auto row = [](const char* name, Button button, bool canPopUp, bool open,
                            bool monitoring, bool accessible, bool menu, Shown shown) {
            QTest::newRow(name) << button << canPopUp << open << monitoring << accessible << menu
                                << shown;
        };
        // Monitoring is on and the folder is gone, so a set-up would have a reason to appear; the
        // right click must still only close the popover.
        row("right click closes the open popover", Button::right, true, true, true, false, false,
            Shown::nothing);
        // Differs from the row that ends in the set-up popover only by the button, apart from its
        // expected results.
        row("right click asks nothing more", Button::right, true, false, true, false, false,
            Shown::nothing);
        // The open popover is closed and not replaced by the set-up one, although the folder is
        // missing.
        row("left click closes the open popover after the menu", Button::left, true, true, true,
            false, true, Shown::nothing);
        // The combination that calls for set-up: left button, popover closed, monitoring on,
        // folder gone. The next two rows each take away one of the reasons.
        row("left click, monitoring without a usable folder", Button::left, true, false, true,
            false, true, Shown::setup);
        row("left click, monitoring a usable folder", Button::left, true, false, true, true, true,
            Shown::nothing);
        row("left click, monitoring off", Button::left, true, false, false, false, true,
            Shown::nothing);
        // The menu is still asked for, which is why menuPoppedUp is true, but it never becomes
        // visible. The set-up must then come without a menu closing first.
        row("left click where the menu cannot pop up", Button::left, false, false, true, false,
            true, Shown::setup);
    }
    void aClickShowsTheMenuThenWhatMonitoringNeeds()
    {
        QFETCH(Button, button);
        QFETCH(bool, canPopUpMenu);
        QFETCH(bool, popoverOpen);
        QFETCH(bool, monitoring);
        QFETCH(bool, accessible);
        QFETCH(bool, menuPoppedUp);
        QFETCH(Shown, shownAfter);
        harness().item.canPopUpMenu = canPopUpMenu;
        setMonitoring(monitoring);
        // A folder that cannot be used is made by deleting it, and this has to happen before the
        // click looks at it.
        if (!accessible)
            QVERIFY(QDir(harness().downloads).removeRecursively());
        if (popoverOpen)
            openPopover();

        harness().item.click(button);
        // menuPopUps counts requests, not visible menus, so it is above zero even where
        // canPopUpMenu is false.
        QCOMPARE(harness().item.menuPopUps > 0, menuPoppedUp);
        // A menu that is really on screen is dismissed as a user would do it, because the second
        // part of a left click is checked with the menu gone.
        if (menuPoppedUp && canPopUpMenu) {
            QVERIFY(menu()->isVisible());
            QTest::keyClick(menu(), Qt::Key_Escape);
            QVERIFY(!menu()->isVisible());
        }
        // Gives the event loop and the monitor time to finish. Checked at once, the rows expecting
        // nothing would pass even if a set-up popover came a moment later.
        QTest::qWait(10);
        harness().drainMonitor();
        QCOMPARE(isSetup(popover()), shownAfter == Shown::setup);
        // isSetup is also false for an open popover with other content, so the rows expecting
        // nothing need this check of their own.
        if (shownAfter == Shown::nothing)
            QVERIFY(!popover()->isShown());
    }

    void theMenuShowsTheSettingsEachTime()
    {
        const QList<QAction*> actions = menu()->actions();
        // Four items and the separator between the two switches and the two commands.
        QCOMPARE(actions.size(), 5);
        QCOMPARE(actions.at(0)->text(), localized("AppDelegate.Status.Menu.MonitorDownload"));
        QCOMPARE(actions.at(1)->text(), localized("AppDelegate.Status.Menu.AddAutoLogin"));
        QVERIFY(actions.at(2)->isSeparator());
        QCOMPARE(actions.at(3)->text(), localized("AppDelegate.Status.Menu.Open"));
        QCOMPARE(actions.at(3)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(actions.at(4)->text(), localized("AppDelegate.Status.Menu.Quit"));
        QCOMPARE(actions.at(4)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

        // The two settings are given opposite values so that mixing them up fails: first
        // monitoring is checked and auto-launch is not, then the reverse. The second round also
        // shows that the checks are read anew.
        for (const bool on : {true, false}) {
            setMonitoring(on);
            VQUtil::set(!on, QString::fromLatin1(VQSettingsKeys::EnableAutoLaunch.key));
            // The checks are refreshed on this signal, so it is emitted by hand in place of
            // popping up the menu.
            emit menu()->aboutToShow();
            QCOMPARE(menu()->monitorDownloadAction()->isChecked(), on);
            QCOMPARE(menu()->addAutoLoginAction()->isChecked(), !on);
        }
    }

    void theMonitorItemSwitchesMonitoring()
    {
        // Brings the item's check in line with the stored setting first, because trigger flips
        // whatever state the item holds.
        emit menu()->aboutToShow();
        menu()->monitorDownloadAction()->trigger();
        QVERIFY(VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder));
        QCOMPARE(m_statusChanges, 1);
        QVERIFY(VQTest::waitUntil(
            [&] { return harness().monitor->mode() == VQMonitorDownloads::Mode::watching; }));
        // The first listing has to be complete before the archive is written. A file found by that
        // listing counts as already there and would not be offered.
        QVERIFY(harness().settleMonitor());
        writeArchive("first.zip");
        QVERIFY(harness().settleMonitor());
        QCOMPARE(offers(), 1);
        QCOMPARE(VQAutoExtractViewController::detectedFilePath(),
                 harness().downloads + QStringLiteral("/first.zip"));

        // Off: the watcher goes on, its offers are silenced.
        menu()->monitorDownloadAction()->trigger();
        QVERIFY(!VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder));
        QCOMPARE(m_statusChanges, 2);
        writeArchive("second.zip");
        // The watcher gets its chance to see second.zip before the count is read, so an unchanged
        // 1 means the offer was silenced and not merely late.
        QVERIFY(harness().settleMonitor());
        QCOMPARE(harness().monitor->mode(), VQMonitorDownloads::Mode::watching);
        QCOMPARE(offers(), 1);
    }

    void theLoginItemFollowsTheMenuUnlessItFails_data()
    {
        QTest::addColumn<bool>("works");
        QTest::newRow("registered") << true;
        QTest::newRow("refused") << false;
    }
    void theLoginItemFollowsTheMenuUnlessItFails()
    {
        QFETCH(bool, works);
        harness().loginItemWorks = works;
        emit menu()->aboutToShow();
        menu()->addAutoLoginAction()->trigger();
        // One request to switch on in both rows: a refusal is neither tried again nor followed by
        // a call to switch off.
        QCOMPARE(harness().loginItemCalls, QList<bool>{true});
        // trigger has already flipped the check when the refusal comes, so both the setting and
        // the check have to end up off again.
        QCOMPARE(VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch), works);
        QCOMPARE(menu()->addAutoLoginAction()->isChecked(), works);
    }

    void openAndQuitReachTheApplication()
    {
        // The harness counts both calls, so Quit can be triggered without ending the test program.
        menu()->openAction()->trigger();
        QCOMPARE(harness().openMainWindowCalls, 1);
        menu()->quitAction()->trigger();
        QCOMPARE(harness().terminateCalls, 1);
    }

    void switchingOnFromThePreferencesAsksForAMissingFolder()
    {
        QVERIFY(QDir(harness().downloads).removeRecursively());
        // Called through the interface, so the test depends on nothing of the controller beyond
        // what that offers.
        VQDownloadMonitorControl& control = *harness().controller;
        control.enableDownloadMonitor();
        // The setting stays on although the folder is missing; the set-up popover then asks for
        // one.
        QVERIFY(VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder));
        QCOMPARE(m_statusChanges, 1);
        harness().drainMonitor();
        QVERIFY(isSetup(popover()));
    }

    void eachNewArchiveIsOfferedOnce()
    {
        setMonitoring(true);
        // Repeated starts must not leave several watchers that each offer the same file.
        for (int start = 0; start < 3; ++start)
            harness().controller->startDownloadMonitor();
        // Waits until the listings of all three starts are done, so that one.zip cannot fall into
        // one of them and pass for an old file.
        QVERIFY(VQTest::waitUntil([&] { return harness().monitor->lastSettledListing() >= 3; }));
        writeArchive("one.zip");
        QVERIFY(harness().settleMonitor());
        QCOMPARE(offers(), 1);
        QVERIFY(popover()->isShown());

        // Two new paths in one announcement: the first is offered, alone.
        const QStringList two{harness().downloads + "/a.zip", harness().downloads + "/b.zip"};
        // Posted directly, past the watcher; neither file exists on disk. The count goes from 1 to
        // 2, not to 3.
        VQNotificationCenter::defaultCenter().post(
            QString::fromLatin1(kMonitorDownloadsNewArchiveFile),
            {{QString::fromLatin1(kMonitorNewArchivePathsKey), two}});
        QCOMPARE(offers(), 2);
        QCOMPARE(VQAutoExtractViewController::detectedFilePath(), two.first());
    }

    void theOfferTakesTheKeyboardOnlyFromBrennApp()
    {
        setMonitoring(true);
        const QVariantMap offer{{QString::fromLatin1(kMonitorNewArchivePathsKey),
                                 QStringList{harness().downloads + QStringLiteral("/a.zip")}}};
        // Another program has the focus: the offer shows and leaves the keyboard there.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        // Hiding the windows may take effect later, and the offer depends on whether a window of
        // the application is active when it is shown.
        QVERIFY(VQTest::waitUntil([] { return QApplication::activeWindow() == nullptr; }));
        harness().controller->showAutoExtractOffer(offer);
        QVERIFY(popover()->isShown());
        // (The headless platform activates every window it shows; X11 does as asked.)
        QVERIFY(popover()->testAttribute(Qt::WA_ShowWithoutActivating));
        // Closed so that the second offer opens afresh under the new focus.
        harness().controller->closePopover();

        // A window of BrennApp has it: the offer takes it.
        harness().mainWindow->show();
        harness().mainWindow->activateWindow();
        // Activation is asynchronous; without the wait the offer could still find no active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(harness().mainWindow.get()));
        harness().controller->showAutoExtractOffer(offer);
        QVERIFY(!popover()->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(QTest::qWaitForWindowActive(popover()));
    }

    void withoutATrayTheOfferIsANotification_data()
    {
        // serviceThere is what the notifier says when the offer is made, delivered is whether the
        // notification got shown in the end.
        QTest::addColumn<bool>("serviceThere");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("notification service") << true << true;
        QTest::newRow("no notification service either") << false << false;
        QTest::newRow("the service goes before it shows it") << true << false;
    }
    void withoutATrayTheOfferIsANotification()
    {
        QFETCH(bool, serviceThere);
        QFETCH(bool, delivered);
        harness().item.available = false;
        harness().notifier.serviceThere = serviceThere;
        setMonitoring(true);
        const QString path = harness().downloads + QStringLiteral("/new.zip");
        QStringList extracted;
        // Collects what an extraction request carries. It listens before the offer is made, so a
        // request posted too early would show up as an extra path.
        VQNotificationCenter::defaultCenter().observe(
            QString::fromLatin1(kNotificationGlobalOpenAndExtract), popover(),
            [&](const QVariantMap& userInfo) {
                extracted += userInfo.value(QStringLiteral("files")).toStringList();
            });
        harness().controller->showAutoExtractOffer(
            {{QString::fromLatin1(kMonitorNewArchivePathsKey), QStringList{path}}});
        // The notifier is asked in all three rows, even where it has no service, and the popover
        // comes only after it fails.
        QCOMPARE(harness().notifier.offered, QStringList{path});
        // In the third row the notifier first accepts the offer and reports the failure later, so
        // the popover has to open from that report.
        if (serviceThere && !delivered)
            harness().notifier.lastUndelivered();
        // Without anywhere else to show it, the offer is a small window of its own.
        QCOMPARE(popover()->isShown(), !delivered);
        if (!delivered) {
            auto* offer =
                qobject_cast<VQAutoExtractViewController*>(popover()->contentViewController());
            QVERIFY(offer);
            QCOMPARE(offer->detectedFileNameLabel()->fullText(), path);
            popover()->close();
        }
        if (delivered) {
            // Plays the Extract button of the notification, which must pass on the path and open
            // the main window once.
            harness().notifier.lastExtract();
            QCOMPARE(extracted, QStringList{path});
            QCOMPARE(harness().openMainWindowCalls, 1);
        }
    }

    void aPopoverContentWithoutASizeGetsTheDefaultOne()
    {
        openPopover();
        QCOMPARE(popover()->contentViewController()->size(), QSize(382, 153));
        auto* sized = new QWidget;
        // Smaller than the default of 382 by 153 in both directions, which shows that the default
        // is not used as a minimum either.
        sized->resize(300, 120);
        popover()->setContentViewController(sized);
        harness().controller->showPopover();
        QCOMPARE(sized->size(), QSize(300, 120));
    }
};

VQ_QTEST_MAIN(VQStatusItemControllerTest)
#include "VQStatusItemControllerTest.moc"
