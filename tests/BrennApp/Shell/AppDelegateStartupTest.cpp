// The start-up sequence and the quit steps of the application delegate, on a private bus:
// the steps in their order, what each leaves in the settings, the welcome window of the
// first run, the login item's entry, the helper told to quit, the pending file-manager
// selection, and the quit steps on quit().
#include "BrennApp/Common/NotificationsManager.h"
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Promotions/WelcomeWindowController.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Shell/StatusItem/VQStatusItemController.h"
#include "BrennApp/Shell/VQFreedesktopNotificationsManager.h"
#include "BrennApp/Shell/VQLoginItem.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"
#include "Shared/VQWormholeListener.h"
#include "support/VQPrivateBus.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

namespace {

const QString kAutoLaunch = QString::fromLatin1(VQSettingsKeys::EnableAutoLaunch.key);

// Hears one kind of cross-process notification on a connection of its own.
class Listener : public QObject
{
    Q_OBJECT
public:
    // The object string of each notification heard, in order of arrival, so a test can check both
    // the sender named in it and that it came just once.
    QStringList objects;
    // The empty service name accepts the notification from any sender. False means the
    // subscription failed, and a test should stop there, as it would otherwise wait for a message
    // that cannot arrive.
    bool listen(QDBusConnection bus, const char* name)
    {
        return bus.connect(QString(), QLatin1String(VQShared::kDistributedNotificationPath),
                           QLatin1String(VQShared::kDistributedNotificationInterface),
                           QLatin1String(name), this, SLOT(heard(QString)));
    }
public slots:
    void heard(const QString& object) { objects.append(object); }
};

} // namespace

// The tests share one delegate, one private bus and the stored settings. Qt Test runs the slots in
// the order they are declared, so the start-up test comes first and the quit test must stay last.
// Tests that depend on a setting write it themselves and do not rely on what an earlier one left.
class AppDelegateStartupTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the delegate so that the bus is still there if the delegate is destroyed
    // with the test object.
    VQTest::PrivateBus m_bus;
    std::unique_ptr<AppDelegate> m_delegate;
    QTemporaryDir m_folders;

    QString folder(const QString& name) const { return m_folders.filePath(name); }
    // Stands in for another process on the same bus. Asking again for a name already in use gives
    // back the existing connection, so both tests that ask for "helper" share one.
    QDBusConnection secondConnection(const QString& name)
    {
        return QDBusConnection::connectToBus(m_bus.address(), name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), "a private dbus-daemon is needed");
        // Has to come before anything asks for the session bus, because Qt connects once and keeps
        // that connection. The delegate is therefore made only afterwards.
        m_bus.makeSessionBus();
        installLocalizer();
        m_delegate = std::make_unique<AppDelegate>();
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void cleanupTestCase()
    {
        // The delegate goes while the bus connections are still open; the named connection is
        // dropped after it.
        m_delegate.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("helper"));
    }

    void theSequenceRunsOnceWithItsStepsInOrder()
    {
        // Points the login item at the temporary folder, so the start-up sequence does not touch
        // the autostart folder of the user running the test.
        m_delegate->setLoginItem(std::make_unique<VQLoginItem>(
            folder("bin/quillboxhelper"), folder("sequence/autostart"), QStringList()));
        QSignalSpy finished(m_delegate.get(), &AppDelegate::startupFinished);

        m_delegate->applicationDidFinishLaunching();
        // The second call must do nothing: the signal count below stays at 1.
        m_delegate->applicationDidFinishLaunching();

        QCOMPARE(finished.size(), 1);
        QVERIFY(m_delegate->hasFinishedLaunching());
        // The file manager's messages are taken once the sequence has run.
        QVERIFY(VQWormholeListener::shared().isAcceptingMessages());
        QCOMPARE(VQUtil::standardDefaults().value("versionAtFirstInstall").toString(),
                 VQUtil::appVersion().value());
        QVERIFY(dynamic_cast<VQFreedesktopNotificationsManager*>(&NotificationsManager::shared()));
        // The tray icon carries its menu, and its controller holds the downloads monitor.
        VQStatusItemController* tray = m_delegate->statusItemController();
        QVERIFY(tray);
        // The cast matters: with several base classes the address of the VQDownloadMonitorControl
        // part can differ from that of the controller, and the comparison needs the former.
        QCOMPARE(&VQDownloadMonitorControl::shared(), static_cast<VQDownloadMonitorControl*>(tray));
        QVERIFY(tray->statusMenu());
        // The first run shows the welcome window, and only the first.
        QVERIFY(m_delegate->welcomeWindowController());
        QVERIFY(m_delegate->welcomeWindowController()->isVisible());
        // Reads the stored value, so a default registered for the key could not pass for one that
        // was written.
        QCOMPARE(VQUtil::standardDefaults().storedValue("alreadyShowTutorial"), QVariant(true));
        // Closed here so that the window does not stay open during the tests that follow.
        m_delegate->welcomeWindowController()->close();
    }

    void theFirstInstalledVersionIsKept()
    {
        // A version is already recorded, so recording again must leave "0.9" alone and not replace
        // it with the running version.
        VQUtil::set(QStringLiteral("0.9"), QStringLiteral("versionAtFirstInstall"));
        m_delegate->recordVersionAtFirstInstall();
        QCOMPARE(VQUtil::standardDefaults().value("versionAtFirstInstall").toString(),
                 QStringLiteral("0.9"));
        // An invalid QVariant clears the setting, which brings back the state of a first run.
        VQUtil::set(QVariant(), QStringLiteral("versionAtFirstInstall"));
        m_delegate->recordVersionAtFirstInstall();
        QCOMPARE(VQUtil::standardDefaults().value("versionAtFirstInstall").toString(),
                 VQUtil::appVersion().value());
    }

    void theUserIdentifierIsMadeOnce()
    {
        // Clears the identifier so that the first start has to make one; the second start must
        // then keep it, as the last comparison checks.
        VQUtil::set(QVariant(), QStringLiteral("UUID"));
        m_delegate->startAnalytics();
        const QString first = VQUtil::standardDefaults().value("UUID").toString();
        // Upper-case hexadecimal in groups of 8, 4, 4, 4 and 12, without braces.
        QVERIFY2(
            QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                .match(first)
                .hasMatch(),
            qPrintable(first));
        m_delegate->startAnalytics();
        QCOMPARE(VQUtil::standardDefaults().value("UUID").toString(), first);
    }

    void theLoginItemWritesAndRemovesOnlyItsOwnEntry_data()
    {
        QTest::addColumn<QString>("before"); // what is at the entry's place
        QTest::addColumn<bool>("systemEntry");
        QTest::addColumn<bool>("helperInstalled");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("after"); // "ours", "hidden", "none", "foreign", "folder"

        QTest::newRow("on, nothing there") << "none" << false << true << true << true << "ours";
        QTest::newRow("off, ours there") << "ours" << false << true << false << true << "none";
        // A system entry cannot be removed for one user. An entry of the same name in the user's
        // own folder takes precedence over it, so switching off writes one marked as hidden.
        QTest::newRow("off, a system entry") << "none" << true << true << false << true << "hidden";
        QTest::newRow("on, a system entry") << "none" << true << true << true << true << "ours";
        // An entry without the application's marker belongs to someone else: it is neither
        // overwritten nor removed, and both directions report failure.
        QTest::newRow("on, someone else's")
            << "foreign" << false << true << true << false << "foreign";
        QTest::newRow("off, someone else's")
            << "foreign" << false << true << false << false << "foreign";
        // A plain file stands where the autostart folder should be, so the folder cannot be made
        // and no entry can be written.
        QTest::newRow("on, autostart is a file")
            << "autostart file" << false << true << true << false << "none";
        QTest::newRow("on, a folder in its place")
            << "folder" << false << true << true << false << "folder";
        QTest::newRow("on, no helper") << "none" << false << false << true << false << "none";
    }

    // Each row builds its own folder tree, switches the login item once and then compares four
    // results that must agree: the return value, the setting, the signal with the alert, and the
    // entry on disk.
    void theLoginItemWritesAndRemovesOnlyItsOwnEntry()
    {
        QFETCH(QString, before);
        QFETCH(bool, systemEntry);
        QFETCH(bool, helperInstalled);
        QFETCH(bool, enable);
        QFETCH(bool, succeeds);
        QFETCH(QString, after);

        QTemporaryDir root;
        const QString autostart = root.filePath("config/autostart");
        const QString system = root.filePath("xdg/autostart");
        // The blank and the dollar sign are there to force quoting and escaping in the Exec line.
        const QString helper = root.filePath("My Apps/quill$box/quillboxhelper");
        const QString entry = autostart + "/" + VQLoginItem::entryFileName();
        const QByteArray foreign = "[Desktop Entry]\nType=Application\nExec=someone-else\n";
        const QByteArray systemText = "[Desktop Entry]\nType=Application\nExec=quillboxhelper\n";
        if (helperInstalled) {
            QVERIFY(VQTest::writeFile(helper, "#!/bin/sh\n"));
            // The file must be executable to count as a helper that can be started.
            QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        if (systemEntry)
            QVERIFY(VQTest::writeFile(system + "/" + VQLoginItem::entryFileName(), systemText));
        // Prepares the state found at the entry's place; for "none" nothing is written. "ours" is
        // made with the login item's own text, so it carries the marker.
        if (before == "ours")
            QVERIFY(VQTest::writeFile(entry, VQLoginItem::entryText(helper, false)));
        else if (before == "foreign")
            QVERIFY(VQTest::writeFile(entry, foreign));
        else if (before == "autostart file")
            QVERIFY(VQTest::writeFile(autostart, "not a folder"));
        else if (before == "folder")
            QVERIFY(QDir().mkpath(entry));

        m_delegate->setLoginItem(
            std::make_unique<VQLoginItem>(helper, autostart, QStringList{system}));
        // Starts from the opposite of what is asked, so that both a change and a missing change
        // can be seen in the setting.
        VQUtil::set(!enable, kAutoLaunch);
        QSignalSpy changed(m_delegate.get(), &AppDelegate::loginItemChanged);
        QCOMPARE(m_delegate->setLoginItemEnabled(enable), succeeds);

        // A failed change leaves the setting (and every switch showing it) as it was.
        QCOMPARE(VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch), succeeds ? enable : !enable);
        // The signal comes once on failure too and then carries the old value, which lets a switch
        // that has already moved go back.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.constFirst().constFirst().toBool(), succeeds ? enable : !enable);
        // value(0) gives null when no alert is showing, so success is checked by the absence of an
        // alert.
        QMessageBox* alert = VQTest::visibleAlerts().value(0);
        QCOMPARE(alert != nullptr, !succeeds);
        if (alert) {
            QCOMPARE(alert->text(), localized("AppDelegate.LoginItem.Failed"));
            // Closed so that the next row does not find this alert and take it for its own.
            alert->reject();
        }

        const QByteArray text = VQTest::readFile(entry);
        if (after == "ours") {
            QVERIFY(text.contains(VQLoginItem::kMarkerKey));
            // The file holds two backslashes before the dollar sign. Reading the desktop entry's
            // string turns the two into one, and the quoting rules of Exec then turn backslash and
            // dollar into a plain dollar. The quotes keep the blank in "My Apps" from splitting
            // the path.
            QVERIFY(text.contains("\nExec=\"" + QFile::encodeName(root.path()) +
                                  "/My Apps/quill\\\\$box/quillboxhelper\"\n"));
            QVERIFY(!text.contains("Hidden=true"));
            QVERIFY(m_delegate->loginItem().isEnabled());
        } else if (after == "hidden") {
            QVERIFY(text.contains(VQLoginItem::kMarkerKey));
            QVERIFY(text.contains("\nHidden=true\n"));
            // The entry exists in this case but is marked hidden, so its mere presence must not
            // count as enabled.
            QVERIFY(!m_delegate->loginItem().isEnabled());
        } else if (after == "none") {
            QVERIFY(!QFileInfo::exists(entry));
        } else if (after == "foreign") {
            QCOMPARE(text, foreign);
        } else if (after == "folder") {
            QVERIFY(QFileInfo(entry).isDir());
        }
        // Whatever was asked, the system's entry must be byte for byte what it was.
        if (systemEntry)
            QCOMPARE(VQTest::readFile(system + "/" + VQLoginItem::entryFileName()), systemText);
    }

    void aWaitingHelperIsToldToQuit()
    {
        QDBusConnection helper = secondConnection(QStringLiteral("helper"));
        QVERIFY(helper.isConnected());
        // Owning the helper's name on the bus is what makes this connection look like a running
        // helper.
        QVERIFY(helper.registerService(QString::fromLatin1(VQShared::kHelperIdentifier)));
        Listener listener;
        QVERIFY(listener.listen(helper, VQShared::kKillLaucherNotification));
        // With automatic launch off, a helper that is still running has no reason to stay, and
        // configuring the login item should tell it to quit.
        VQUtil::set(false, kAutoLaunch);
        m_delegate->configureLoginItem();
        QVERIFY(VQTest::waitUntil([&] { return !listener.objects.isEmpty(); }, 10000));
        // Exactly one notification, naming the main application as its object.
        QCOMPARE(listener.objects, QStringList{QString::fromLatin1(VQShared::kMainAppIdentifier)});
        // Gives the name back so that later tests do not see a running helper. The connection
        // itself stays open for the quit test.
        helper.unregisterService(QString::fromLatin1(VQShared::kHelperIdentifier));
    }

    void aLaunchWithFilesDropsThePendingSelection_data()
    {
        // "kept" follows from what the application was started with: nothing, or only the request
        // link, keeps the selection; files and other links drop it.
        QTest::addColumn<QList<QUrl>>("launch");
        QTest::addColumn<bool>("kept");
        QTest::newRow("plain launch") << QList<QUrl>{} << true;
        QTest::newRow("files") << QList<QUrl>{QUrl::fromLocalFile("/tmp/a.zip")} << false;
        QTest::newRow("request link") << QList<QUrl>{QUrl("brennveloq://rightMenu")} << true;
        // Scheme and host are compared without regard to case, as QUrl turns both into lower case.
        QTest::newRow("request link in capitals")
            << QList<QUrl>{QUrl("BrennVeloq://RIGHTMENU")} << true;
        // A path after the host makes it a different link, so it counts as an ordinary launch with
        // something to open.
        QTest::newRow("request link with a path")
            << QList<QUrl>{QUrl("brennveloq://rightMenu/x")} << false;
        QTest::newRow("another link") << QList<QUrl>{QUrl("https://example.org/")} << false;
    }

    void aLaunchWithFilesDropsThePendingSelection()
    {
        QFETCH(QList<QUrl>, launch);
        QFETCH(bool, kept);
        VQUserDefaults* suite = VQUserDefaults::sharedSuite();
        QVERIFY(suite);
        const QString key = QString::fromLatin1(VQShared::kRightMouseSelectedUrlsKey);
        // Puts a selection in place for each row, so a missing value afterwards can only be the
        // work of the call below.
        QVERIFY(suite->setValue(key, QStringList{"file:///tmp/picked.zip"}));
        // Two steps are tested together: isDefaultLaunch() judges the list, and the result decides
        // whether the selection is cleared. For a.zip it has to be false and the value goes; for
        // an empty list it has to be true and the value stays.
        m_delegate->clearPendingFinderSelection(AppDelegate::isDefaultLaunch(launch));
        QCOMPARE(suite->value(key).isValid(), kept);
    }

    // Last: it ends the event loop of the application.
    void quitRunsTheQuitStepsOnce()
    {
        VQUserDefaults* suite = VQUserDefaults::sharedSuite();
        const QString key = QString::fromLatin1(VQShared::kRightMouseSelectedUrlsKey);
        // Left behind on purpose, as one of the quit steps has to clear it.
        QVERIFY(suite->setValue(key, QStringList{"file:///tmp/picked.zip"}));
        Listener listener;
        // The listener subscribes before the quit starts; a notification sent earlier would be
        // lost to it.
        QVERIFY(listener.listen(secondConnection(QStringLiteral("helper")),
                                VQShared::kKillHelperNotification));
        QSignalSpy terminated(m_delegate.get(), &AppDelegate::terminated);

        // quit() has no effect before the event loop runs, so it is queued and called from within
        // exec().
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();

        QCOMPARE(terminated.size(), 1);
        QVERIFY(!suite->value(key).isValid());
        // The notification may still be on its way when exec() returns, so the test waits for it
        // and does not read the list at once.
        QVERIFY(VQTest::waitUntil([&] { return !listener.objects.isEmpty(); }, 10000));
        QCOMPARE(listener.objects, QStringList{QString::fromLatin1(VQShared::kMainAppIdentifier)});
        // A second call after the quit must not repeat the steps: the signal count stays at 1.
        m_delegate->applicationWillTerminate();
        QCOMPARE(terminated.size(), 1);
    }
};

VQ_QTEST_MAIN(AppDelegateStartupTest)
#include "AppDelegateStartupTest.moc"
