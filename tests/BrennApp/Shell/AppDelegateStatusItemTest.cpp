// The tray icon in the running application, on a private bus with a notification service
// of the test's own: the delegate's controller as the downloads-monitor control from the
// start, the icon and the watched folder from start-up, an offer for a new download in
// the popover, in a notification or in a small window, the tray's answer for keeping
// BrennApp running, the menu's login switch, Open and Quit, and the clipboard-app offer.
#include "FakeNotificationServer.h"
#include "Service/ServiceTestSupport.h"
#include "StatusItem/StatusItemTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQPasteboardMonitorControl.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/Promotions/PromoteBrennClipViewController.h"
#include "BrennApp/Promotions/VQPromotionLinks.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Shell/Monitors/VQPasteboardMonitor.h"
#include "BrennApp/Shell/Preferences/PreferenceServices.h"
#include "BrennApp/Shell/StatusItem/VQAutoExtractViewController.h"
#include "BrennApp/Shell/StatusItem/VQMiddleElidedLabel.h"
#include "BrennApp/Shell/StatusItem/VQStatusMenu.h"
#include "BrennApp/Shell/StatusItem/VQStatusPopover.h"
#include "BrennApp/Shell/VQLoginItem.h"
#include "support/VQPrivateBus.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

using VQTest::visibleAlerts;

namespace {

// VQUtil::set() takes its key as a QString, while the key objects hold Latin-1 text, so the keys
// used often are converted once here.
const QString kAutoLaunch = QString::fromLatin1(VQSettingsKeys::EnableAutoLaunch.key);
const QString kHideDock = QString::fromLatin1(VQSettingsKeys::enableHideDockerIcon.key);
const QString kClipStore = QStringLiteral("https://clip.example/store");

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one delegate. The first
// test performs the start-up that the download tests rely on, and Quit has to stay at the end.
// cleanup() runs after each data row too, so state that it does not reset must be put back by the
// test.
class AppDelegateStatusItemTest : public QObject
{
    Q_OBJECT

    // One delegate for the whole run, as in the application.
    VQTest::PrivateBus m_bus;
    // QDBusConnection has no default constructor, so it starts with an empty name and is replaced
    // in initTestCase(). m_notifications keeps a pointer to this member, so the member must stay
    // in place while the fake serves.
    QDBusConnection m_server{QString()};
    FakeNotificationServer m_notifications;
    QTemporaryDir m_folders;
    QString m_downloads;
    // Owned here and lent to the delegate as a raw pointer, so it must outlive m_delegate.
    std::unique_ptr<VQMonitorDownloads> m_monitor;
    // Points into the item that the delegate was given, so it must not be used once m_delegate is
    // reset.
    FakeStatusItem* m_item = nullptr;
    std::unique_ptr<AppDelegate> m_delegate;
    // Paths from the "open and extract" notifications of the current test; cleanup() empties it.
    QStringList m_extracted;
    int m_copies = 0;

    VQStatusItemController* controller() const { return m_delegate->statusItemController(); }
    VQStatusPopover* popover() const { return controller()->popover(); }
    QString autostartFolder() const { return m_folders.filePath("autostart"); }

    /// Puts a finished download into the watched folder and returns its path.
    QString download(const QString& name)
    {
        const QString path = m_downloads + QLatin1Char('/') + name;
        // An empty string tells the caller that the write failed. The space after \x04 also ends
        // the hex escape, which would otherwise take in the letter that follows.
        return VQTest::writeFile(path, "PK\x03\x04 a finished download") ? path : QString();
    }
    /// The offer the popover shows, or null.
    VQAutoExtractViewController* shownOffer() const
    {
        // Null has two meanings: the popover is closed, or it shows some other controller, such as
        // the clipboard-app offer, for which qobject_cast gives null.
        return popover()->isShown()
            ? qobject_cast<VQAutoExtractViewController*>(popover()->contentViewController())
            : nullptr;
    }
    /// The user copies something; the monitor looks at once instead of at its interval.
    void copy()
    {
        // The counter makes each text differ from the one before ("copied 1", "copied 2"), so
        // every call is a real change of the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("copied %1").arg(++m_copies));
        VQPasteboardMonitor::shared().checkChangeCount();
    }

private slots:
    void initTestCase()
    {
        // The bus comes first: m_server connects to its address below, and the delegate is built
        // after it has become the session bus.
        QVERIFY2(m_bus.start(), "a private dbus-daemon is needed");
        m_bus.makeSessionBus();
        installLocalizer();
        m_server = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("server"));
        // "actions" allows the Extract button. "body-markup" means that the body is read as
        // markup, which is why a later test expects an escaped file name.
        m_notifications.capabilities = {"actions", "body", "body-markup"};
        QVERIFY(m_notifications.serve(m_server));

        m_downloads = QDir::homePath() + QStringLiteral("/Downloads");
        QVERIFY(QDir().mkpath(m_downloads));
        // The settings are written before the delegate exists, so its start-up finds them. Marking
        // the tutorial as shown keeps the first-run welcome window out of these tests.
        VQUtil::set(m_downloads, QString::fromLatin1(VQSettingsKeys::DownloadFolder));
        VQUtil::set(true, QString::fromLatin1(VQSettingsKeys::MonitorDownloadFolder.key));
        VQUtil::set(true, QString::fromLatin1(VQSettingsKeys::alreadyShowTutorial.key));
        VQUtil::set(false, kAutoLaunch);
        // The login item gets a small executable script and an autostart folder inside the
        // temporary directory, so switching it leaves the user's own autostart entries alone.
        const QString helper = m_folders.filePath("bin/quillboxhelper");
        QVERIFY(VQTest::writeFile(helper, "#!/bin/sh\n"));
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        VQMonitorDownloads::Options options;
        // A short interval keeps the waits for a new download brief.
        options.intervalMs = 200;
        m_monitor = std::make_unique<VQMonitorDownloads>(options);
        auto item = std::make_unique<FakeStatusItem>();
        // The raw pointer must be taken before the move on the next line leaves item null.
        m_item = item.get();
        m_delegate = std::make_unique<AppDelegate>(std::move(item), m_monitor.get());
        m_delegate->setLoginItem(
            std::make_unique<VQLoginItem>(helper, autostartFolder(), QStringList()));
        // The test listens for the extraction request itself. Paths are appended rather than
        // replaced, so a request sent twice would show up as a second entry in the comparisons.
        VQNotificationCenter::defaultCenter().observe(
            QString::fromLatin1(kNotificationGlobalOpenAndExtract), this,
            [this](const QVariantMap& userInfo) {
                m_extracted += userInfo.value(QStringLiteral("files")).toStringList();
            });
    }

    void cleanupTestCase()
    {
        // The delegate goes first because it still holds the raw pointer to the monitor.
        m_delegate.reset();
        m_monitor.reset();
        // The clipboard-offer test replaces the process-wide links and leaves them so; this puts
        // the build's own back.
        VQPromotionLinks::setCurrent(VQPromotionLinks::fromBuild());
    }

    void cleanup()
    {
        // Leftover alerts would be counted by the next test that looks at visibleAlerts(). This
        // also runs when a check has failed and ended its test early.
        for (QMessageBox* box : visibleAlerts())
            box->reject();
        controller()->closePopover();
        // Several tests take the tray away; the others count on it being there.
        m_item->available = true;
        m_extracted.clear();
    }

    void theStartUpShowsTheIconAndWatchesTheFolder()
    {
        // Compressions reach the monitor through the controller before the start-up.
        QCOMPARE(&VQDownloadMonitorControl::shared(),
                 static_cast<VQDownloadMonitorControl*>(controller()));
        QVERIFY(!m_item->visible);
        // Written before the start-up, so it must count as already known and must not be the file
        // that is offered below.
        const QString before = download(QStringLiteral("already-there.zip"));

        m_delegate->applicationDidFinishLaunching();

        QVERIFY(m_item->visible);
        // The cast gives both arguments the same type, which QCOMPARE needs.
        QCOMPARE(m_item->menu, static_cast<QMenu*>(controller()->statusMenu()));
        QVERIFY(!m_item->image.isNull());
        // After the folder grants are restored, the folder is watched; what was there is
        // never offered.
        QVERIFY(VQTest::waitUntil(
            [&] { return m_monitor->mode() != VQMonitorDownloads::Mode::stopped; }));
        // The file is created after the monitor has left the stopped mode; written sooner, it
        // could pass for one that was there before.
        const QString path = download(QStringLiteral("new.zip"));
        QVERIFY(VQTest::waitUntil([&] { return shownOffer() != nullptr; }));
        QCOMPARE(shownOffer()->detectedFileNameLabel()->fullText(), path);
        QVERIFY(path != before);
        // With a tray the popover carries the offer, so no notification may go out as well.
        QVERIFY(m_notifications.calls.isEmpty());

        shownOffer()->extractButton()->click();
        // There is no wait here: the click has to send the request and close the popover before it
        // returns.
        QCOMPARE(m_extracted, QStringList{path});
        QVERIFY(!popover()->isShown());
    }

    void withoutATrayADownloadIsOfferedInANotification()
    {
        m_item->available = false;
        // The fake keeps its calls for the whole run, so the test waits for one more than before
        // and not for a fixed number.
        const qsizetype before = m_notifications.calls.size();
        // The name holds characters that mean something in markup, so "<i>b & c.zip" has to arrive
        // as "&lt;i&gt;b &amp; c.zip".
        const QString path = download(QStringLiteral("<i>b & c.zip"));

        QVERIFY(VQTest::waitUntil([&] { return m_notifications.calls.size() == before + 1; }));
        const FakeNotificationServer::Call call = m_notifications.calls.constLast();
        QCOMPARE(call.summary, localized("VQAutoExtractViewController.Popover.DetectedTitle"));
        QCOMPARE(call.body, QStringLiteral("&lt;i&gt;b &amp; c.zip"));
        // Actions come as pairs of identifier and label: entry 1 is the text of the button, entry
        // 0 the identifier sent back when it is pressed.
        QCOMPARE(call.actions.value(1), localized("VQAutoExtractViewController.Input.Extract"));
        QVERIFY(!popover()->isShown());

        // This plays the user's press on the button. The signal crosses the bus to reach the
        // application, hence the wait for the result.
        FakeNotificationServer::emitFrom(m_server, "ActionInvoked",
                                         {call.id, call.actions.value(0)});
        QVERIFY(VQTest::waitUntil([&] { return !m_extracted.isEmpty(); }));
        QCOMPARE(m_extracted, QStringList{path});
    }

    void withNeitherTrayNorNotificationsTheOfferIsASmallWindow()
    {
        m_item->available = false;
        // Only the service name is released, so the application finds no notification service
        // although the test's connection stays open.
        QVERIFY(m_notifications.withdraw());
        const QString path = download(QStringLiteral("c.zip"));

        // The small window is reached through the same popover object, so shownOffer() finds it
        // without a tray too.
        QVERIFY(VQTest::waitUntil([&] { return shownOffer() != nullptr; }));
        QCOMPARE(shownOffer()->detectedFileNameLabel()->fullText(), path);
        shownOffer()->extractButton()->click();
        QCOMPARE(m_extracted, QStringList{path});
        // The name is taken again so that later tests have the service back.
        QVERIFY(m_notifications.comeBack());
    }

    void theTrayDecidesWhetherBrennAppKeepsRunningWithoutItsWindow_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("a tray") << true;
        QTest::newRow("no tray") << false;
    }

    void theTrayDecidesWhetherBrennAppKeepsRunningWithoutItsWindow()
    {
        QFETCH(bool, tray);
        m_item->available = tray;
        VQUtil::set(true, kHideDock);
        m_delegate->applyHideDockIcon();
        // The hide setting is on in both rows, so the tray alone decides: with one the application
        // outlives its last window, without one it quits with it.
        QCOMPARE(QApplication::quitOnLastWindowClosed(), !tray);
        QCOMPARE(m_delegate->preferenceServices().hasTray(), tray);
        VQUtil::set(QVariant(), kHideDock);
        // This flag belongs to the whole application and not to the delegate; true is Qt's
        // default.
        QApplication::setQuitOnLastWindowClosed(true);
    }

    void theMenusLoginSwitchSaysOnceWhenItFails_data()
    {
        QTest::addColumn<bool>("works");
        QTest::newRow("it works") << true;
        // A file where the autostart folder belongs makes every change fail.
        QTest::newRow("autostart is a file") << false;
    }

    void theMenusLoginSwitchSaysOnceWhenItFails()
    {
        QFETCH(bool, works);
        // A folder left by an earlier row would stand in the way of the file written below.
        // Removing one that does not exist does no harm.
        QDir(autostartFolder()).removeRecursively();
        if (!works)
            QVERIFY(VQTest::writeFile(autostartFolder(), "not a folder"));
        VQStatusMenu* menu = controller()->statusMenu();
        menu->refresh();
        QAction* login = menu->addAutoLoginAction();
        QVERIFY(!login->isChecked());

        login->trigger();

        // The menu's check mark, the stored setting and the login item must agree: all on after a
        // success, all off after a failure.
        QCOMPARE(login->isChecked(), works);
        QCOMPARE(VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch), works);
        QCOMPARE(m_delegate->loginItem().isEnabled(), works);
        // Pending events run before the alerts are counted, so an alert that was queued, or a
        // second one, is seen as well.
        QCoreApplication::processEvents();
        const QList<QMessageBox*> alerts = visibleAlerts();
        QCOMPARE(alerts.size(), works ? 0 : 1);
        if (!works) {
            QCOMPARE(alerts.first()->text(), localized("AppDelegate.LoginItem.Failed"));
            QVERIFY(QFile::remove(autostartFolder()));
        } else {
            // A second trigger switches the login item off again, so nothing stays enabled for
            // later tests.
            login->trigger();
            QVERIFY(!m_delegate->loginItem().isEnabled());
        }
    }

    void theClipboardOfferNeedsAStorePageAndAFreeTray_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("downloadOffered");
        QTest::addColumn<bool>("offered");
        // Each of the first three rows lacks one condition for the offer: a store page, a tray, or
        // a popover that is free. The last row meets all three.
        QTest::newRow("no store page") << QString() << true << false << false;
        QTest::newRow("no tray") << kClipStore << false << false << false;
        QTest::newRow("a download's offer is open") << kClipStore << true << true << false;
        QTest::newRow("a store page and a tray") << kClipStore << true << false << true;
    }

    void theClipboardOfferNeedsAStorePageAndAFreeTray()
    {
        QFETCH(QString, store);
        QFETCH(bool, tray);
        QFETCH(bool, downloadOffered);
        QFETCH(bool, offered);
        VQPromotionLinks links = VQPromotionLinks::fromBuild();
        links.clipStore = store;
        VQPromotionLinks::setCurrent(links);
        // Both recorders are new for each row, so the events and opened pages checked below belong
        // to this row.
        VQServiceTest::RecordingAnalytics analytics;
        VQServiceTest::UrlCatcher catcher;
        m_item->available = tray;
        if (downloadOffered) {
            // The offer is opened straight from its user info, without waiting for the monitor;
            // d.zip is not written to disk.
            controller()->showAutoExtractOffer({{QString::fromLatin1(kMonitorNewArchivePathsKey),
                                                 QStringList{m_downloads + "/d.zip"}}});
            QVERIFY(shownOffer());
        }

        // Started twice, it still offers once per copy.
        m_delegate->startPasteboardMonitor();
        m_delegate->startPasteboardMonitor();
        VQPasteboardMonitor& monitor = VQPasteboardMonitor::shared();
        // Only the store page decides whether the monitor runs. In the "no tray" row it runs and
        // still offers nothing, so the tray matters when something is copied and not at the start.
        QCOMPARE(monitor.isRunning(), !store.isEmpty());
        if (monitor.isRunning())
            QCOMPARE(&VQPasteboardMonitorControl::shared(),
                     static_cast<VQPasteboardMonitorControl*>(&monitor));
        copy();

        qsizetype shows = 0;
        for (const auto& event : analytics.events)
            shows += event.first == QLatin1String("PromotePaste_Show") ? 1 : 0;
        QCOMPARE(shows, offered ? 1 : 0);
        QCOMPARE(popover()->isShown(), offered || downloadOffered);
        // A download's offer must stay in the popover and not be replaced by the clipboard offer.
        QCOMPARE(shownOffer() != nullptr, downloadOffered);
        if (offered) {
            auto* offer =
                qobject_cast<PromoteBrennClipViewController*>(popover()->contentViewController());
            QVERIFY(offer);
            // Closing leaves the monitor on: the next copy offers again.
            offer->btnClose()->click();
            QVERIFY(!popover()->isShown());
            QVERIFY(monitor.isRunning());
            copy();
            // The controller is read again from the popover, since the one that was closed need
            // not be the one shown now.
            offer =
                qobject_cast<PromoteBrennClipViewController*>(popover()->contentViewController());
            QVERIFY(popover()->isShown() && offer);
            // The store page stops it for this run.
            offer->btnDowload()->click();
            QVERIFY(!popover()->isShown());
            QVERIFY(!monitor.isRunning());
            // Comparing the whole list proves that the store page was opened once and that nothing
            // else was.
            QCOMPARE(catcher.opened, QList<QUrl>{QUrl(kClipStore)});
        }
        // The monitor is shared by the whole process; left running, it would carry over into the
        // next row and the tests after it.
        monitor.stopMonitor();
    }

    void theMenuBringsTheMainWindowBack()
    {
        auto* window = new MainWindowController;
        m_delegate->setMainWindowController(window);
        QVERIFY(!window->isVisible());
        controller()->statusMenu()->openAction()->trigger();
        QVERIFY(window->isVisible());
        // The window system reports activation some time after the window is shown, so this has to
        // wait.
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    // Last: it ends the event loop of the application.
    void theMenusQuitEndsBrennAppInOrder()
    {
        QSignalSpy terminated(m_delegate.get(), &AppDelegate::terminated);
        // The trigger is queued so that it fires inside exec(). Called directly, it would come
        // before there is a loop to end, and exec() could then run on without end.
        QTimer::singleShot(0, this,
                           [this] { controller()->statusMenu()->quitAction()->trigger(); });
        QCoreApplication::exec();
        QCOMPARE(terminated.size(), 1);
    }
};

VQ_QTEST_MAIN(AppDelegateStatusItemTest)
#include "AppDelegateStatusItemTest.moc"
