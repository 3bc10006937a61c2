// The folder menus of the three panes (the watched folder, the extraction and the
// compression destination): no folder, a folder with spaces in its name, a folder that
// goes missing and comes back, the home folder shortened by whole path components only,
// "none" and the folder item chosen in turn, and the chooser (where it starts, a cancel
// that changes nothing, a chosen folder stored with its grant).
#include "PreferencesTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Preferences/PreferenceCompressVC.h"
#include "BrennApp/Shell/Preferences/PreferenceExtractVC.h"
#include "BrennApp/Shell/Preferences/PreferenceFolderPopup.h"
#include "BrennApp/Shell/Preferences/PreferenceGeneralVC.h"
#include "BrennApp/Shell/Preferences/PreferenceTabViewController.h"
#include "BrennApp/Shell/Preferences/PreferenceWindowController.h"
#include "Shared/VQUserDefaults.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QToolButton>

using namespace PreferencesTest;
using Tabs = PreferenceTabViewController;
using Popup = PreferenceFolderPopup;

// Drives one folder menu at a time through a real preferences window and checks the menu, the
// stored setting and the fakes together. Most tests run once per pane, from the rows of
// panes_data(): pane() turns the row name into a tab, a key and a text, the test stores a setting,
// shown() builds or reuses the window, and press() picks items with the keyboard. The menu's
// refresh has to be waited for, so checks that depend on it follow waitRefreshed(). cleanup()
// removes the window and the settings after each test.
class PreferenceFolderPopupTest : public QObject
{
    Q_OBJECT

private:
    FakeFolderChooser m_chooser;
    FakeMonitorControl m_monitor;
    std::unique_ptr<PreferenceWindowController> m_window;

    struct Pane
    {
        int tab;
        QString key;
        QString brokenText;
    };
    // Any name other than the first two falls through to the compression pane, so a misspelt row
    // would test that pane without complaint. The text is localized here, which needs the
    // localizer that initTestCase() installs.
    static Pane pane(const QString& name)
    {
        if (name == QLatin1String("general"))
            return {Tabs::generalTab, QStringLiteral("DownloadFolder"),
                    localized("PreferenceGeneralVC.NSPopUpButton.menu.BrokenLocation")};
        if (name == QLatin1String("extraction"))
            return {Tabs::extractionTab, QStringLiteral("FilesExtractFolder"),
                    localized("PreferenceExtractVC.NSPopUpButton.menu.BrokenLocation")};
        return {Tabs::compressionTab, QStringLiteral("FilesCompressFolder"),
                localized("PreferenceCompressVC.NSPopUpButton.menu.BrokenLocation")};
    }
    // Asks the live window for the popup each time, so m_window must already exist; shown() sees
    // to that.
    Popup* popupOn(int tab)
    {
        Tabs* tabs = m_window->tabViewController();
        if (tab == Tabs::generalTab)
            return tabs->generalItem()->downloadFolderPopup();
        if (tab == Tabs::extractionTab)
            return tabs->extractionItem()->extractFolderPopup();
        return tabs->compressionItem()->compressFolderPopup();
    }
    // The window shown on the pane's tab, its menu refreshed.
    Popup* shown(const Pane& p)
    {
        // The window is built on first use, which lets a test store its setting beforehand, and is
        // then kept until cleanup(). Pointers to the popup and its combo box therefore stay good
        // across reopened().
        if (!m_window)
            m_window = std::make_unique<PreferenceWindowController>();
        m_window->showWindow(p.tab);
        // QVERIFY leaves a function with a bare return, which does not compile where a pointer is
        // returned. The helper only warns and leaves the failure to the checks in the calling
        // test.
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qWarning("the preferences were not shown");
        Popup* popup = popupOn(p.tab);
        if (!waitRefreshed(popup))
            qWarning("the folder menu was not refreshed");
        return popup;
    }
    // Shown again, as a person closing and reopening the window.
    Popup* reopened(const Pane& p)
    {
        if (m_window)
            m_window->close();
        return shown(p);
    }
    // Returns the very string that the tests store and later compare with the setting. mkpath()
    // also succeeds for a folder that exists, and calling this again after a removal brings the
    // folder back.
    static QString folder(const QString& relative)
    {
        const QString path = QDir::homePath() + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        return QDir::cleanPath(path);
    }
    // Home picks "none", Down from there the folder item, and End the last item, which opens the
    // chooser. A key on a closed combo box counts as the user's choice and emits activated(),
    // which setCurrentIndex() alone would not.
    static void press(Popup* popup, Qt::Key key)
    {
        popup->popupButton()->setFocus();
        QTest::keyClick(popup->popupButton(), key);
    }
    // A missing key and a stored empty string both come back empty, so comparing with QString()
    // means "no folder" either way.
    static QString setting(const QString& key)
    {
        return VQUtil::standardDefaults().value(key).toString();
    }

private slots:
    void initTestCase()
    {
        installLocalizer();
        // Both fakes are members of the test object, which outlives all its slots, so the
        // addresses given here stay valid to the last test.
        VQFileChooser::setShared(&m_chooser);
        VQDownloadMonitorControl::setShared(&m_monitor);
    }

    void cleanup()
    {
        // The window goes first, so that no pane is alive to react while the settings are cleared
        // and the folder is removed.
        m_window.reset();
        m_chooser.requests.clear();
        // The fakes live through all tests, so their counts must return to zero here: the cancel
        // test expects a sum of exactly 0.
        m_monitor.enables = m_monitor.starts = 0;
        clearSettings();
        QDir(QDir::homePath() + QStringLiteral("/My Archives")).removeRecursively();
    }

    void panes_data()
    {
        QTest::addColumn<QString>("name");
        // Qt Test stores a const char* given to a row as a QString, which is why these names fit
        // the QString column.
        for (const char* name : {"general", "extraction", "compression"})
            QTest::newRow(name) << name;
    }

    void noFolderShowsNone_data() { panes_data(); }
    void noFolderShowsNone()
    {
        QFETCH(QString, name);
        Popup* popup = shown(pane(name));
        QCOMPARE(popup->popupButton()->currentIndex(), Popup::noneIndex);
        QVERIFY(!popup->hasFolderItem());
        // isVisible() is also false for a child of a hidden window or tab, so this check means
        // something only because shown() has waited for the window on this pane's tab.
        QVERIFY(!popup->revealButton()->isVisible());
    }

    void aFolderGoesMissingAndComesBack_data() { panes_data(); }
    void aFolderGoesMissingAndComesBack()
    {
        QFETCH(QString, name);
        const Pane p = pane(name);
        const QString path = folder(QStringLiteral("My Archives"));
        VQUtil::set(path, p.key);
        // Has to exist before the reveal button is clicked, so that the opened URL is recorded;
        // exactly one is expected below.
        UrlCatcher catcher;

        Popup* popup = shown(p);
        QComboBox* menu = popup->popupButton();
        QCOMPARE(menu->currentIndex(), Popup::folderIndex);
        QCOMPARE(menu->itemText(Popup::folderIndex), QStringLiteral("~/My Archives"));
        QVERIFY(!menu->itemIcon(Popup::folderIndex).isNull());
        QCOMPARE(menu->itemData(Popup::folderIndex, Qt::ToolTipRole).toString(), path);
        QVERIFY(popup->revealButton()->isVisible());
        QTest::mouseClick(popup->revealButton(), Qt::LeftButton);
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(path)});

        // Deleted: the broken-location text, no icon, no reveal; the setting is kept.
        QVERIFY(QDir(path).removeRecursively());
        popup = reopened(p);
        QCOMPARE(menu->itemText(Popup::folderIndex), p.brokenText);
        QVERIFY(menu->itemIcon(Popup::folderIndex).isNull());
        QVERIFY(!popup->revealButton()->isVisible());
        QCOMPARE(menu->currentIndex(), Popup::folderIndex);
        // The path must survive while the folder is away. The next step recreates the folder
        // without storing anything, so the item depends on this value to come back.
        QCOMPARE(setting(p.key), path);

        // Back again: the folder item returns.
        folder(QStringLiteral("My Archives"));
        popup = reopened(p);
        QCOMPARE(menu->itemText(Popup::folderIndex), QStringLiteral("~/My Archives"));
        QVERIFY(popup->revealButton()->isVisible());
        QCOMPARE(menu->count(), 4); // none, the folder, a separator, choose
    }

    void aMissingFolderIsShownAsSuch_data() { panes_data(); }
    void aMissingFolderIsShownAsSuch()
    {
        // Never shown before and missing (a file where a folder should be, a relative
        // path): the menu says so rather than "none".
        QFETCH(QString, name);
        const Pane p = pane(name);
        const QString file = QDir::homePath() + QStringLiteral("/not-a-folder");
        QVERIFY(VQTest::writeFile(file, "x"));
        // The two paths fail in different ways: the file is absolute but no folder, while "."
        // names an existing folder but is not absolute. A bare test for existence would accept
        // both.
        for (const QString& path : {file, QStringLiteral(".")}) {
            VQUtil::set(path, p.key);
            Popup* popup = reopened(p);
            QCOMPARE(popup->popupButton()->currentIndex(), Popup::folderIndex);
            QCOMPARE(popup->popupButton()->currentText(), p.brokenText);
            QVERIFY(!popup->revealButton()->isVisible());
        }
    }

    void noneAndTheFolderItemInTurn_data() { panes_data(); }
    void noneAndTheFolderItemInTurn()
    {
        QFETCH(QString, name);
        const Pane p = pane(name);
        const QString path = folder(QStringLiteral("My Archives"));
        VQUtil::set(path, p.key);
        Popup* popup = shown(p);

        // Home empties the setting, yet the folder item stays in the menu. The popup therefore
        // remembers the folder apart from the setting, which is what lets Down store the same path
        // again.
        press(popup, Qt::Key_Home);
        QVERIFY(waitRefreshed(popup));
        QCOMPARE(setting(p.key), QString());
        QVERIFY(popup->hasFolderItem());
        QVERIFY(!popup->revealButton()->isVisible());

        press(popup, Qt::Key_Down);
        QVERIFY(waitRefreshed(popup));
        QCOMPARE(setting(p.key), path);
        QCOMPARE(popup->popupButton()->currentIndex(), Popup::folderIndex);
        QVERIFY(popup->revealButton()->isVisible());
    }

    void theHomeFolderIsShortenedByWholeComponents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("shown");
        QTest::newRow("home itself") << "/home/bob"
                                     << "/home/bob"
                                     << "~";
        QTest::newRow("inside home") << "/home/bob/Downloads"
                                     << "/home/bob"
                                     << "~/Downloads";
        // Cutting off "/home/bob/" and putting ~ in front would give "~x"; the slash at the end of
        // home must not swallow the separator.
        QTest::newRow("home with a slash") << "/home/bob/x"
                                           << "/home/bob/"
                                           << "~/x";
        // "/home/bob" is a textual prefix here, but the next character is a b and not a slash, so
        // the path is left whole.
        QTest::newRow("a longer name") << "/home/bobby/x"
                                       << "/home/bob"
                                       << "/home/bobby/x";
        QTest::newRow("a longer name at the end") << "/home/bobby"
                                                  << "/home/bob"
                                                  << "/home/bobby";
        QTest::newRow("a copy further in") << "/media/disk/home/bob/x"
                                           << "/home/bob"
                                           << "/media/disk~/x";
        QTest::newRow("elsewhere") << "/srv/data"
                                   << "/home/bob"
                                   << "/srv/data";
        // "/" starts every absolute path, and the empty string in the next row starts every text,
        // so neither may count as a home folder to shorten.
        QTest::newRow("home is the root") << "/x"
                                          << "/"
                                          << "/x";
        QTest::newRow("no home") << "/x"
                                 << ""
                                 << "/x";
    }

    void theHomeFolderIsShortenedByWholeComponents()
    {
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(QString, shown);
        QCOMPARE(Popup::abbreviatingHome(path, home), shown);
    }

    void aFolderBesideHomeIsNotShortened()
    {
        // "<home>by" to the home folder is "/home/bobby" to "/home/bob".
        const QString beside = QDir::cleanPath(QDir::homePath() + QStringLiteral("by/x"));
        QVERIFY(QDir().mkpath(beside));
        const Pane p = pane(QStringLiteral("extraction"));
        VQUtil::set(beside, p.key);
        Popup* popup = shown(p);
        QCOMPARE(popup->popupButton()->itemText(Popup::folderIndex), beside);
        // This folder lies beside home, where cleanup() does not look, so the test removes it
        // itself.
        QVERIFY(QDir(QDir::homePath() + QStringLiteral("by")).removeRecursively());
    }

    void theChooserStartsInTheFolderSetAndACancelChangesNothing_data() { panes_data(); }
    void theChooserStartsInTheFolderSetAndACancelChangesNothing()
    {
        QFETCH(QString, name);
        const Pane p = pane(name);
        const QString path = folder(QStringLiteral("My Archives"));
        VQUtil::set(path, p.key);
        // Read before the window is shown, so that the later comparison also covers a switch
        // flipped by merely opening the pane.
        const bool monitoring = VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder);
        Popup* popup = shown(p);

        press(popup, Qt::Key_End);
        QCOMPARE(m_chooser.requests.size(), 1);
        const VQFileChooserOptions options = m_chooser.requests.first().options;
        // A stored path with spaces, read as a path and not as a URL text.
        QCOMPARE(options.directoryURL, QUrl::fromLocalFile(path));
        QVERIFY(options.canChooseDirectories);
        QVERIFY(!options.canChooseFiles);
        QVERIFY(!options.allowsMultipleSelection);
        QVERIFY(options.canCreateDirectories);
        QCOMPARE(m_chooser.requests.first().window, m_window.get());
        // While the chooser is open, the menu shows the folder set, not the chooser's item.
        QCOMPARE(popup->popupButton()->currentIndex(), Popup::folderIndex);

        // The spy is attached before the answer, but its wait() counts only signals that arrive
        // while it runs. chooserFinished therefore has to come from the event loop after answer()
        // has returned; answer() without a path is the cancel.
        QSignalSpy closed(popup, &Popup::chooserFinished);
        m_chooser.answer();
        QVERIFY(closed.wait());
        QVERIFY(waitRefreshed(popup));
        QCOMPARE(setting(p.key), path);
        QCOMPARE(popup->popupButton()->currentIndex(), Popup::folderIndex);
        QVERIFY(VQBookMarkCacher::shared().currentBookMarks().isEmpty());
        QCOMPARE(VQUtil::boolForKey(VQSettingsKeys::MonitorDownloadFolder), monitoring);
        QCOMPARE(m_monitor.enables + m_monitor.starts, 0);
    }

    void withNoFolderTheChooserStartsInDownloads()
    {
        const QString downloads = VQUtil::downloadsFolderPath().value_or(QString());
        // An empty path gives an empty QUrl, and two empty URLs compare equal, so without this
        // check the test could pass with no folder on either side.
        QVERIFY(!downloads.isEmpty());
        Popup* popup = shown(pane(QStringLiteral("compression")));
        press(popup, Qt::Key_End);
        QCOMPARE(m_chooser.requests.size(), 1);
        QCOMPARE(m_chooser.requests.first().options.directoryURL, QUrl::fromLocalFile(downloads));
        // Answered so that no request is left open when cleanup() destroys the window.
        m_chooser.answer();
    }

    void aChosenFolderIsStoredWithItsGrant_data() { panes_data(); }
    void aChosenFolderIsStoredWithItsGrant()
    {
        QFETCH(QString, name);
        const Pane p = pane(name);
        Popup* popup = shown(p);
        // Both folders lie below My Archives, so the one removal in cleanup() takes them away.
        const QString first = folder(QStringLiteral("My Archives/first"));
        const QString second = folder(QStringLiteral("My Archives/second"));
        for (const QString& chosen : {first, second}) {
            press(popup, Qt::Key_End);
            m_chooser.answer(chosen);
            // Storing may come after answer() has returned, so the setting is polled first and the
            // menu refresh waited for next. Checking the menu earlier could still see the previous
            // folder.
            QVERIFY(VQTest::waitUntil([&] { return setting(p.key) == chosen; }));
            QVERIFY(waitRefreshed(popup));
            QCOMPARE(popup->storedFolder(), chosen);
            QVERIFY(VQBookMarkCacher::shared().currentBookMarks().contains(chosen));
            QCOMPARE(popup->popupButton()->currentIndex(), Popup::folderIndex);
            QCOMPARE(popup->popupButton()->currentText(),
                     Popup::abbreviatingHome(chosen, QDir::homePath()));
        }
        // One folder item, taking each new folder in turn.
        QCOMPARE(popup->popupButton()->count(), 4);
    }
};

VQ_QTEST_MAIN(PreferenceFolderPopupTest)
#include "PreferenceFolderPopupTest.moc"
