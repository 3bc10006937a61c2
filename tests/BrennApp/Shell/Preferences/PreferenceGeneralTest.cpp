// What the General pane does beyond storing settings: the downloads watcher started
// when watching goes on, the monitor's announcements, the language change with its
// restart alert and the orderly quit, the login item, the tray option, and the split
// warning of the Compression pane.
#include "PreferencesTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Preferences/PreferenceCompressVC.h"
#include "BrennApp/Shell/Preferences/PreferenceFolderPopup.h"
#include "BrennApp/Shell/Preferences/PreferenceGeneralVC.h"
#include "BrennApp/Shell/Preferences/PreferenceTabViewController.h"
#include "BrennApp/Shell/Preferences/PreferenceWindowController.h"
#include "Shared/VQUserDefaults.h"

#include "support/VQTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

using namespace PreferencesTest;
using Tabs = PreferenceTabViewController;

// Works the controls of the General pane, and the split box of the Compression pane, and checks
// what comes of it: stored settings, alerts, calls to the monitor fake and requests to the
// application. general() builds the window on first use with services that write into this
// object's members or read from them, so a test sets a member such as m_runningTasks before the
// step that asks for it. alert() finds the message box opened on the window. init() fixes the
// language before each test, and cleanup() destroys the window and puts the members back.
class PreferenceGeneralTest : public QObject
{
    Q_OBJECT

private:
    FakeFolderChooser m_chooser;
    FakeMonitorControl m_monitor;
    std::unique_ptr<PreferenceWindowController> m_window;
    // What the pane asked of the application.
    QList<bool> m_loginItemCalls;
    // What the login item service returns; false plays a system that refuses the change.
    bool m_loginItemWorks = true;
    int m_quits = 0;
    int m_runningTasks = 0;
    bool m_tray = true;

    // The tab counts only for the call that builds the window; later calls leave it alone. The
    // General pane is returned whichever tab is shown.
    PreferenceGeneralVC& general(int tab = Tabs::generalTab)
    {
        if (!m_window) {
            PreferenceServices services;
            // The services capture this object and look at its members when called, not when
            // built, so a test can change m_tray or m_loginItemWorks while the window is open.
            services.setLoginItemEnabled = [this](bool on) {
                m_loginItemCalls.append(on);
                return m_loginItemWorks;
            };
            services.runningTaskCount = [this] { return m_runningTasks; };
            services.requestQuit = [this] { ++m_quits; };
            services.trayAvailable = [this] { return m_tray; };
            m_window = std::make_unique<PreferenceWindowController>(services);
            m_window->showWindow(tab);
            if (!QTest::qWaitForWindowExposed(m_window.get()))
                qWarning("the preferences were not shown");
        }
        return *m_window->tabViewController()->generalItem();
    }
    static void click(QCheckBox* box)
    {
        // A check box reacts to clicks on its box and its text only, so the click goes 8 pixels in
        // from the left edge, halfway down. The centre of a wide widget could lie past the text.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    static void press(QWidget* control, Qt::Key key)
    {
        control->setFocus();
        QTest::keyClick(control, key);
    }
    // Polls for up to five seconds and returns null if no alert came, so callers check the result
    // before using it. The step that raises the alert has to return first: an alert run in a
    // blocking loop of its own would keep the test from getting here.
    QMessageBox* alert()
    {
        QMessageBox* box = nullptr;
        VQTest::waitUntil([&] { return (box = openAlert(m_window.get())) != nullptr; }, 5000);
        return box;
    }
    static QAbstractButton* button(QMessageBox* box, const QString& text)
    {
        // Buttons are told apart by their localized text; null means that no button carries it.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    static QString folder(const QString& name)
    {
        const QString path = QDir::homePath() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
    bool monitoring() const { return VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder); }

private slots:
    void initTestCase()
    {
        installLocalizer();
        VQFileChooser::setShared(&m_chooser);
        VQDownloadMonitorControl::setShared(&m_monitor);
    }

    // Stored before the test builds the window, so that the language menu starts on English
    // whatever language the system uses.
    void init() { VQUtil::set(QStringLiteral("en"), QStringLiteral("VQLanguage")); }

    void cleanup()
    {
        // The window goes before the members below are put back, because its services read and
        // write them.
        m_window.reset();
        m_chooser.requests.clear();
        m_monitor.enables = m_monitor.starts = 0;
        m_loginItemCalls.clear();
        m_loginItemWorks = true;
        m_quits = 0;
        m_runningTasks = 0;
        m_tray = true;
        clearSettings();
        // This flag belongs to the whole application, not to the window. The tray box switches it,
        // so it returns to Qt's default of true for the next test.
        QApplication::setQuitOnLastWindowClosed(true);
    }

    void tickingWatchingStartsTheWatcher()
    {
        PreferenceGeneralVC& pane = general();
        click(pane.monitorDownloadBtn());
        QVERIFY(monitoring());
        QCOMPARE(m_monitor.enables, 1);
        // Off silences the offers, as the tray menu's switch does; nothing is started.
        click(pane.monitorDownloadBtn());
        QVERIFY(!monitoring());
        // monitoring() is false for a missing key as well; comparing with QVariant(false) shows
        // that the off state was really stored.
        QCOMPARE(VQUtil::standardDefaults().value(QStringLiteral("MonitorDownloadFolder")),
                 QVariant(false));
        // Still 1 from the first click, since switching off must not enable the watcher again.
        QCOMPARE(m_monitor.enables, 1);
        QCOMPARE(m_monitor.starts, 0);
    }

    void choosingAFolderTurnsWatchingOn()
    {
        PreferenceGeneralVC& pane = general();
        PreferenceFolderPopup* popup = pane.downloadFolderPopup();
        // The keys pick items by position, so the menu has to be filled before the first one is
        // pressed.
        QVERIFY(waitRefreshed(popup));

        // Watching off: the chosen folder switches it on, stored, and the watcher starts.
        const QString first = folder(QStringLiteral("Incoming"));
        press(pane.downloadMonitorPopupBtn(), Qt::Key_End);
        m_chooser.answer(first);
        QVERIFY(VQTest::waitUntil([&] { return monitoring(); }));
        QVERIFY(pane.monitorDownloadBtn()->isChecked());
        // Going from off to on enables the watcher. A folder changed while watching is already on,
        // as in the next step, counts as a start instead.
        QCOMPARE(m_monitor.enables, 1);
        QCOMPARE(m_monitor.starts, 0);
        QVERIFY(waitRefreshed(popup));

        // Watching on: another folder restarts the watcher on it.
        const QString second = folder(QStringLiteral("Other Downloads"));
        press(pane.downloadMonitorPopupBtn(), Qt::Key_End);
        m_chooser.answer(second);
        QVERIFY(VQTest::waitUntil([&] { return m_monitor.starts == 1; }));
        // There is no further wait: once the restart is seen, the new folder must already be in
        // the settings.
        QCOMPARE(VQUtil::standardDefaults().value(QStringLiteral("DownloadFolder")).toString(),
                 second);
        QVERIFY(waitRefreshed(popup));

        // No folder, watching switched off, then the folder item again: on once more.
        press(pane.downloadMonitorPopupBtn(), Qt::Key_Home);
        click(pane.monitorDownloadBtn());
        QVERIFY(!monitoring());
        press(pane.downloadMonitorPopupBtn(), Qt::Key_Down);
        QVERIFY(monitoring());
        QVERIFY(pane.monitorDownloadBtn()->isChecked());
        // One enable came from the first folder and one from this return to the folder item; the
        // second folder added only a start.
        QCOMPARE(m_monitor.enables, 2);
    }

    void theMonitorsAnnouncementsShowInThePane()
    {
        PreferenceGeneralVC& pane = general();
        QVERIFY(waitRefreshed(pane.downloadFolderPopup()));
        const QString watched = folder(QStringLiteral("Watched"));
        // Switched on and a folder chosen elsewhere, announced from another thread.
        VQUtil::set(true, QStringLiteral("MonitorDownloadFolder"));
        VQUtil::set(watched, QStringLiteral("DownloadFolder"));
        QThread* poster = QThread::create([] {
            VQNotificationCenter::defaultCenter().post(
                QString::fromLatin1(kMonitorStatusChangedNotification));
            VQNotificationCenter::defaultCenter().post(
                QString::fromLatin1(kMonitorFolderChangedNotification));
        });
        poster->start();
        // wait() blocks this thread, so posting must not depend on its event loop; the pane
        // catches up afterwards, while waitUntil() polls. Deleting a QThread that is still running
        // would abort the program, hence the wait before the delete.
        QVERIFY(poster->wait(5000));
        delete poster;
        QVERIFY(VQTest::waitUntil([&] { return pane.monitorDownloadBtn()->isChecked(); }));
        QVERIFY(VQTest::waitUntil([&] {
            return pane.downloadMonitorPopupBtn()->currentText() == QStringLiteral("~/Watched");
        }));
        // Taking over an announced state must not count as a user's click. If the pane enabled the
        // watcher in return, one announcement could set off another.
        QCOMPARE(m_monitor.enables + m_monitor.starts, 0);
    }

    void theLanguageMenuListsEachLanguageInItself()
    {
        PreferenceGeneralVC& pane = general();
        QCOMPARE(pane.availableLanguages(), VQUtil::languageList());
        QComboBox* menu = pane.languagePopupBtn();
        QCOMPARE(menu->count(), pane.availableLanguages().size());
        QCOMPARE(menu->currentIndex(), pane.availableLanguages().indexOf(QStringLiteral("en")));
        // The script matters in these names and the region does not: zh-Hans and zh-Hant get
        // different ones, while pt-BR is plain Português. An empty identifier gives an empty name.
        const struct
        {
            const char* identifier;
            const char* name;
        } names[] = {{"en", "English"}, {"zh-Hans", "简体中文"}, {"zh-Hant", "繁體中文"},
                     {"de", "Deutsch"}, {"pt-BR", "Português"},  {"", ""}};
        for (const auto& [identifier, name] : names)
            QCOMPARE(PreferenceGeneralVC::languageDisplayName(QString::fromUtf8(identifier)),
                     QString::fromUtf8(name));
    }

    void changingTheLanguage_data()
    {
        QTest::addColumn<QString>("answer"); // "none": no alert expected
        QTest::addColumn<int>("runningTasks");
        QTest::addColumn<bool>("pickAnother");
        // Picks the entry that is already selected, as a user can by opening the menu and clicking
        // it again. That must not ask for a restart.
        QTest::newRow("the same language") << "none" << 0 << false;
        QTest::newRow("accepted") << "ok" << 0 << true;
        QTest::newRow("accepted while tasks run") << "ok" << 2 << true;
        QTest::newRow("cancelled") << "cancel" << 0 << true;
        QTest::newRow("escape") << "escape" << 0 << true;
    }

    void changingTheLanguage()
    {
        QFETCH(QString, answer);
        QFETCH(int, runningTasks);
        QFETCH(bool, pickAnother);
        m_runningTasks = runningTasks;
        PreferenceGeneralVC& pane = general();
        QComboBox* menu = pane.languagePopupBtn();
        const int english = menu->currentIndex();
        // Any entry but the English one will do: index 1 if English comes first, otherwise 0. The
        // list needs at least two languages for this.
        const int other = english == 0 ? 1 : 0;
        const QString chosen = pane.availableLanguages().at(other);

        if (pickAnother) {
            // setCurrentIndex() does not emit activated, which Qt keeps for choices made by the
            // user, so the test emits it itself. The index moves first because the menu already
            // shows the new entry when a real choice is reported.
            menu->setCurrentIndex(other);
            emit menu->activated(other);
        } else {
            emit menu->activated(english);
        }
        if (answer == QLatin1String("none")) {
            // An alert that should not come can only be given time to appear; the event loop runs
            // for 50 ms before the check.
            QTest::qWait(50);
            QVERIFY(!openAlert(m_window.get()));
            return;
        }
        QMessageBox* box = alert();
        QVERIFY(box);
        QCOMPARE(box->text(), localized("PreferenceGeneralVC.Language.Restart"));
        // Quitting cancels running tasks: the alert says so first.
        QCOMPARE(box->informativeText().isEmpty(), runningTasks == 0);
        // With Qt's automatic text format, a translation that looks like markup could be rendered
        // as such; plain text shows it as written.
        QVERIFY(box->textFormat() == Qt::PlainText);
        if (answer == QLatin1String("ok")) {
            QTest::mouseClick(button(box, localized("Error.OK")), Qt::LeftButton);
            // Read straight after the click, so the language has to be stored by then and not
            // later, on the way out of the application.
            QCOMPARE(VQUtil::standardDefaults().value(QStringLiteral("VQLanguage")).toString(),
                     chosen);
            // The quit comes once the alert has gone, through the application's own quit.
            QVERIFY(VQTest::waitUntil([&] { return m_quits == 1; }));
            QVERIFY(!openAlert(m_window.get()));
            return;
        }
        if (answer == QLatin1String("cancel"))
            QTest::mouseClick(button(box, localized("Error.Cancel")), Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(VQTest::waitUntil([&] { return !openAlert(m_window.get()); }));
        // Both ways out must undo the choice: the menu was moved to the other language above and
        // has to return to English, while the setting still holds what init() stored.
        QCOMPARE(menu->currentIndex(), english);
        QCOMPARE(VQUtil::standardDefaults().value(QStringLiteral("VQLanguage")).toString(),
                 QStringLiteral("en"));
        QCOMPARE(m_quits, 0);
    }

    void theLoginItemFollowsTheBox()
    {
        PreferenceGeneralVC& pane = general();
        click(pane.launchAppCheckBtn());
        click(pane.launchAppCheckBtn());
        // One call per click, first on, then off. The extra parentheses keep the comma inside the
        // braces from splitting the macro's arguments.
        QCOMPARE(m_loginItemCalls, (QList<bool>{true, false}));
        QVERIFY(!VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch));
        QVERIFY(!openAlert(m_window.get()));
    }

    void aLoginItemThatFailsPutsTheBoxBack()
    {
        m_loginItemWorks = false;
        PreferenceGeneralVC& pane = general();
        click(pane.launchAppCheckBtn());
        // Putting the box back must not call the service again; a second entry, false, would show
        // up here.
        QCOMPARE(m_loginItemCalls, QList<bool>{true});
        QVERIFY(!pane.launchAppCheckBtn()->isChecked());
        QVERIFY(!VQUtil::boolForKey(VQSettingsKeys::EnableAutoLaunch));
        QMessageBox* box = alert();
        QVERIFY(box);
        QCOMPARE(box->text(), localized("PreferenceGeneralVC.LoginItem.Failed"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(VQTest::waitUntil([&] { return !openAlert(m_window.get()); }));
    }

    void keepingRunningInTheTrayNeedsATray()
    {
        PreferenceGeneralVC& pane = general();
        QVERIFY(pane.hideAppIconCheckBtn()->isEnabled());
        QVERIFY(!pane.hideAppIconUnavailableLabel()->isVisible());
        click(pane.hideAppIconCheckBtn());
        QVERIFY(VQUtil::boolForKey(VQSettingsKeys::enableHideDockerIcon));
        // With the setting on, closing the last window must leave the application running, which
        // is this flag set to false.
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        click(pane.hideAppIconCheckBtn());
        QVERIFY(QApplication::quitOnLastWindowClosed());

        // Without a tray nothing would bring the application back: closing always quits.
        VQUtil::set(true, QStringLiteral("enableHideDockerIcon"));
        // The setting is on, but the argument false stands for no tray, and that wins: the flag
        // stays true.
        PreferenceGeneralVC::applyHideDockIconSetting(false);
        QVERIFY(QApplication::quitOnLastWindowClosed());
        // m_tray changes while the window exists, and the window is closed and shown again without
        // being rebuilt. The pane therefore has to ask about the tray when it is shown, not just
        // once when it is made.
        m_tray = false;
        m_window->close();
        m_window->showWindow();
        QVERIFY(!pane.hideAppIconCheckBtn()->isEnabled());
        QVERIFY(pane.hideAppIconUnavailableLabel()->isVisible());
    }

    void theSplitWarningComesOnlyWhenTurningOn()
    {
        // Called for its effect, to build the window on the Compression tab; the General pane it
        // returns is not needed.
        general(Tabs::compressionTab);
        PreferenceCompressVC* pane = m_window->tabViewController()->compressionItem();
        click(pane->splitVolumeCheckBtn());
        // Already stored before the alert is answered. The warning has a single button, so it
        // informs and offers no way to take the choice back.
        QVERIFY(VQUtil::boolForKey(VQSettingsKeys::SplitToVolumes));
        QMessageBox* box = alert();
        QVERIFY(box);
        QCOMPARE(box->text(), localized("PreferenceCompressVC.ToggleOnSplitWarning"));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->defaultButton()->text(),
                 localized("PreferenceCompressVC.ToggleOnSplitWarning.OK"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(VQTest::waitUntil([&] { return !openAlert(m_window.get()); }));
        QVERIFY(VQUtil::boolForKey(VQSettingsKeys::SplitToVolumes));

        click(pane->splitVolumeCheckBtn());
        QVERIFY(!VQUtil::boolForKey(VQSettingsKeys::SplitToVolumes));
        QTest::qWait(50);
        QVERIFY(!openAlert(m_window.get()));
    }
};

VQ_QTEST_MAIN(PreferenceGeneralTest)
#include "PreferenceGeneralTest.moc"
