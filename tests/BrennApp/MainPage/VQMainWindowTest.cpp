// The main window around the task list: the toolbar's buttons and commands, the task
// list's intake and removal rules, its row commands, the footer, the copy of the remote
// configuration, names shown as plain text, and a picture of the window for people.
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQErrorAlert.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQServerData.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/AddFileButton.h"
#include "BrennApp/Kit/CompressButton.h"
#include "BrennApp/Kit/ExtractButton.h"
#include "BrennApp/Kit/FeedbackButton.h"
#include "BrennApp/Kit/MoreToolsButton.h"
#include "BrennApp/Kit/PasswordButton.h"
#include "BrennApp/Kit/SettingsButton.h"
#include "BrennApp/Kit/TipsButton.h"
#include "BrennApp/Kit/VQDropTargeButton.h"
#include "BrennApp/Kit/VQQuickLookPanel.h"
#include "BrennApp/Kit/VQToolbarTitleAttributes.h"
#include "BrennApp/MainPage/ConfirmCompressionViewController.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQFileListModel.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQFileTableView.h"
#include "BrennApp/MainPage/VQFooterViewController.h"
#include "Shared/VQUserDefaults.h"

#include "support/VQTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

using namespace MainPageTest;
using S = VQFileActionStatus;

namespace {
// QDesktopServices calls its handler by slot name on a QObject, which is why this is a QObject
// with a slot called open taking a QUrl. While it is registered for a scheme, URLs of that scheme
// are collected here and no browser starts.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};
} // namespace

// Each test works on a fresh window that window() builds on first use and cleanup() destroys.
// Steps that must come before the window exists, such as storing a setting, therefore have to come
// before the first call of window(), main() or list().
class VQMainWindowTest : public MainPageFixture
{
    Q_OBJECT

private:
    // Empty until window() is called. A test may reset it halfway to get a second window that
    // reads the stored settings anew.
    std::unique_ptr<MainWindowController> m_window;

    // Creates the entry on disk and returns its path in the form the rows report it. A name ending
    // in a slash makes a folder, and the bytes are then ignored.
    QString file(const QString& name, const QByteArray& bytes = "data")
    {
        const QString path = m_dir->filePath(name);
        if (name.endsWith(QLatin1Char('/')))
            QDir().mkpath(path);
        else
            VQTest::writeFile(path, bytes);
        // cleanPath drops a trailing slash, so "folder/" comes back as ".../folder" and can be
        // compared with the path of its row.
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    // A window that does not appear gives only a warning: QVERIFY leaves the function with a plain
    // return, which a function returning a reference cannot do.
    MainWindowController& window()
    {
        if (!m_window) {
            m_window = std::make_unique<MainWindowController>();
            m_window->show();
            if (!QTest::qWaitForWindowExposed(m_window.get()))
                qWarning("the main window was not shown");
        }
        return *m_window;
    }
    VQViewController& main() { return *window().vqViewController(); }
    VQFileListViewController& list() { return *main().fileListViewController(); }
    // In list order, so comparing the result checks the order of the rows as well as their
    // presence.
    QStringList paths()
    {
        QStringList result;
        for (const VQFile& row : list().files())
            result.append(row.fileObject.path());
        return result;
    }
    // Replaces the selection with whole rows, added one by one in the order given. Since each step
    // adds without clearing, select({2, 0, 1}) ends with three selected rows that were picked out
    // of order.
    void select(const QList<int>& rows)
    {
        list().tableView()->clearSelection();
        for (int row : rows)
            list().tableView()->selectionModel()->select(list().model()->index(row, 0),
                                                         QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
    }

private slots:
    void initTestCase() { setUpFixture(); }

    void init() { resetFixture(); }

    // Qt Test runs this after each test function and each data row, also when a check failed, so
    // settings that a test must not leave behind are best listed here.
    void cleanup()
    {
        // The window goes first, so that no live window is left while the settings are being
        // cleared.
        m_window.reset();
        forgetSettings({"AddFileBehavior", "alreadyInstalliPhone"});
    }

    // The button size depends on the title alone: the height stays 45, and the width follows the
    // text but does not drop below 68 for a short title.
    void toolbarButtonsAreSizedToTheirTitles()
    {
        QCOMPARE(toolbarButtonSize(QStringLiteral("x")), QSize(68, 45));
        const QString longTitle = QStringLiteral("A much longer toolbar title");
        const QSize wide = toolbarButtonSize(longTitle);
        QCOMPARE(wide.height(), 45);
        QVERIFY(wide.width() > 68);
        // The width is the text's advance plus 20, rounded up: an advance of 150.3 gives 171. It
        // must be measured with the toolbar's own font, or the sum would not match.
        QCOMPARE(wide.width(),
                 int(std::ceil(
                     QFontMetricsF(toolbarTitleAttributes()).horizontalAdvance(longTitle) + 20)));
        // findChildren also searches nested widgets, so a button added to the toolbar later is
        // covered without a change here, as long as it has this base class.
        for (MouseHoverSensitiveButton* button :
             window().toolbar()->findChildren<MouseHoverSensitiveButton*>()) {
            QCOMPARE(button->size(), toolbarButtonSize(button->buttonTitle()));
            QVERIFY(!button->buttonTitle().isEmpty());
        }
        QCOMPARE(window().addFileButton()->buttonTitle(),
                 localized("MainWindowController.Toolbar.AddFile"));
        QCOMPARE(window().windowTitle(), localized("MainWindowController.Window.title"));
    }

    void theAddButtonListsWhatTheChooserGives()
    {
        const QString a = file("a.zip"), folder = file("folder/"), b = file("b.txt");
        m_chooser.answer = {QUrl::fromLocalFile(b), QUrl::fromLocalFile(folder),
                            QUrl::fromLocalFile(a)};
        // The answer must be set before the command runs. The rows may arrive after actionAdd()
        // has returned, hence the wait for all three.
        window().actionAdd();
        QVERIFY(VQTest::waitUntil([&] { return list().files().size() == 3; }));
        // The rows keep the chooser's order, neither sorted by name nor with folders first.
        QCOMPARE(paths(), QStringList({b, folder, a}));
        const VQFileChooserOptions options = m_chooser.requests.first().options;
        QVERIFY(options.canChooseFiles && options.canChooseDirectories);
        QVERIFY(options.allowsMultipleSelection && !options.showsHiddenFiles);
        // Row 0 is the text file and starts as new_, while row 2 is the archive and can be
        // previewed straight away.
        QCOMPARE(list().files().at(0).actionStatus, S::new_);
        QCOMPARE(list().files().at(2).actionStatus, S::readyToPreview);
        settle();
        // Rows just added become the selection. This is looked at only after settle(), since the
        // selection may follow the rows with a delay.
        QCOMPARE(list().selectedFileIndexes(), QList<int>({0, 1, 2}));

        m_chooser.answer.clear(); // cancelled
        window().actionAdd();
        settle();
        QCOMPARE(list().files().size(), 3);
        // The drop area shows only while the list is empty.
        QVERIFY(!list().dropTarget()->isVisible());
    }

    void addingKeepsOneRowPerFile()
    {
        const QString a = file("a.zip");
        // The same file twice in one call makes one row. The result holds the indexes of rows that
        // were created, here just 0.
        QCOMPARE(list().addFiles({QUrl::fromLocalFile(a), QUrl::fromLocalFile(a)}),
                 QList<int>({0}));
        QCOMPARE(list().files().size(), 1);

        // A finished row brought in again starts from scratch, in place.
        VQFile done = list().files().first();
        done.actionStatus = S::extractingDone;
        done.resultPath = m_dir->filePath("a");
        list().setFile(0, done);
        // No row is created, so the result is empty, yet the existing row changes: its status goes
        // back to readyToPreview and its old result path is dropped.
        QVERIFY(list().addFiles({QUrl::fromLocalFile(a)}).isEmpty());
        QCOMPARE(list().files().size(), 1);
        QCOMPARE(list().files().first().actionStatus, S::readyToPreview);
        QVERIFY(!list().files().first().resultPath);

        const QString b = file("b.txt"), gone = m_dir->filePath("gone.zip");
        // gone.zip was not created on disk and gets no row. It leaves no gap either: b.txt becomes
        // row 1 and c.7z row 2.
        QCOMPARE(list().addFiles({QUrl::fromLocalFile(b), QUrl::fromLocalFile(gone),
                                  QUrl::fromLocalFile(file("c.7z"))}),
                 QList<int>({1, 2}));

        // A file manager's selection gets the rows that stand for it, old and new.
        const QString archiveFolder = file("looks-like.zip/");
        // Unlike addFiles(), this also returns rows that were there before: b.txt is already row
        // 1, and the folder becomes the new row 3.
        QCOMPARE(list().addFilesForFinderRequest(
                     {QUrl::fromLocalFile(b), QUrl::fromLocalFile(archiveFolder)}),
                 QList<int>({1, 3}));
        // Coming in this way, a folder is new_ even though its name ends in .zip.
        QCOMPARE(list().files().at(3).actionStatus, S::new_);
        QCOMPARE(list().addFiles({QUrl::fromLocalFile(file("other.zip/"))}), QList<int>({4}));
        // Through addFiles() a folder with an archive's name is listed as readyToPreview, so the
        // two ways in give different states for the same kind of entry.
        QCOMPARE(list().files().at(4).actionStatus, S::readyToPreview);
    }

    // Delete on a mixed selection removes what it can: of the four rows, the new, the previewable
    // and the finished one go, and the compressing one stays.
    void removalKeepsCompressingRowsWithOneMessage()
    {
        const QString a = file("a.txt"), b = file("b.zip"), c = file("c.txt");
        // The placeholder stands for the same file as row 0. Only its status and its temporary
        // archive tell the two apart, so removal cannot go by path alone.
        VQFile placeholder = rowFor(a, S::compressing);
        placeholder.tmpArchiveObject = TmpArchiveFileObject(m_dir->filePath("Archive.zip"));
        list().setFiles({rowFor(a, S::new_), placeholder, rowFor(b, S::readyToPreview),
                         rowFor(c, S::extractingDone)});
        list().tableView()->selectAll();
        // The key event needs the table to have the focus, as it would when a person presses
        // Delete.
        list().tableView()->setFocus();
        QTest::keyClick(list().tableView(), Qt::Key_Delete);
        QCOMPARE(list().files().size(), 1);
        // Having a temporary archive proves that the row left is the placeholder and not the plain
        // row for the same a.txt.
        QVERIFY(list().files().first().tmpArchiveObject.has_value());
        QVERIFY(VQTest::waitUntil([&] { return !hudTexts(&list()).isEmpty(); }));
        // The whole list of messages is compared, so a second message for the same removal would
        // fail here.
        QCOMPARE(hudTexts(&list()),
                 QStringList({localized("HUD.message.CompressingCanNotRemove")}));
    }

    // The file goes to the trash first and the row follows only if that worked. Three cases are
    // run on one list: success, a refusing trash, and a row that is being compressed.
    void deleteOriginalFileUsesTheTrash()
    {
        const QString a = file("a.zip"), b = file("b.zip"), c = file("c.txt");
        VQFile compressing = rowFor(c, S::compressing);
        list().setFiles({rowFor(a, S::readyToPreview), rowFor(b, S::readyToPreview), compressing});

        // The command works on the clicked row, not on the selection, so the test sets that row by
        // hand as a right click would.
        list().setClickedRow(0);
        list().clickDeleteOriginalFile();
        QCOMPARE(m_trash.trashed, QStringList({a}));
        QCOMPARE(paths(), QStringList({b, c}));
        QVERIFY(VQTest::waitUntil([&] {
            return hudTexts(&list()).contains(localized("HUD.message.deleteSuccessfully"));
        }));

        m_trash.refuse = true;
        // After the first deletion the rows have moved up, so row 0 is now b.zip.
        list().setClickedRow(0);
        list().clickDeleteOriginalFile();
        QCOMPARE(paths(), QStringList({b, c})); // the row stays
        QVERIFY(VQTest::waitUntil(
            [&] { return hudTexts(&list()).contains(localized("HUD.message.deleteFailed")); }));

        m_trash.refuse = false;
        // Row 1 is the compressing c.txt. The trash accepts files again, so if nothing new is
        // trashed it is the list that held back.
        list().setClickedRow(1);
        list().clickDeleteOriginalFile();
        QCOMPARE(m_trash.trashed, QStringList({a})); // a compressing row's file stays
        QCOMPARE(paths(), QStringList({b, c}));
    }

    void contextMenuWorksOnTheClickedRowOnly()
    {
        list().setFiles({rowFor(file("a.zip"), S::readyToPreview)});
        // This is the state after a right click below the last row, where a command would have no
        // file to work on.
        list().setClickedRow(VQFileListViewController::notFound);
        list().validateMenuItems();
        QVERIFY(!list().contextualMenuPreview()->isEnabled());
        list().setClickedRow(0);
        list().validateMenuItems();
        for (QAction* action : list().contextMenu()->actions())
            QVERIFY(action->isEnabled());
        // Both commands act on row 0, which is still the clicked row. Removal comes last because
        // it empties the list.
        list().contextualMenuShowInFinder()->trigger();
        QCOMPARE(m_revealer.reveals.size(), 1);
        list().contextualMenuRemoveFromList()->trigger();
        QVERIFY(list().files().isEmpty());
    }

    // Space and double click lead to the same choice: an archive asks for the preview window
    // through a signal, and another file is shown in the quick look panel.
    void previewsOpenTheWindowForArchivesAndQuickLookForTheRest()
    {
        const QString a = file("a.zip"), t = file("notes.txt", "hello\nworld");
        list().setFiles({rowFor(t, S::new_), rowFor(a, S::readyToPreview)});
        QSignalSpy segue(&list(), &VQFileListViewController::showArchivePreviewWindow);

        list().tableView()->setFocus();
        // The focus is set first so that the key really reaches the table. Otherwise "nothing
        // happened" would prove nothing.
        QTest::keyClick(list().tableView(), Qt::Key_Space); // nothing selected: nothing
        QCOMPARE(segue.count(), 0);
        QVERIFY(!VQQuickLookPanel::sharedPreviewPanelExists() ||
                !VQQuickLookPanel::sharedPreviewPanel()->isVisible());

        select({1});
        QTest::keyClick(list().tableView(), Qt::Key_Space);
        QCOMPARE(segue.count(), 1);
        // The signal carries the row itself, so the receiver does not depend on an index that may
        // shift.
        QCOMPARE(segue.at(0).at(0).value<VQFile>().fileObject.path(), a);

        // Row 0 is the text file. It is opened by a double click although row 1 is the selected
        // one, so the given row counts.
        list().tableViewDoubleClick(0);
        VQQuickLookPanel* panel = VQQuickLookPanel::sharedPreviewPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->previewItemURL(), QUrl::fromLocalFile(t));
        QCOMPARE(panel->shownKind(), VQQuickLookPanel::Kind::Text);
        QCOMPARE(panel->shownText(), QStringLiteral("hello\nworld"));

        // The previewed row is found by what it is, not where it was.
        list().removeFiles({list().files().first()});
        // The text row is gone and its old index now belongs to the archive. A remembered index
        // would wrongly report row 0; notFound shows that the row is looked up by identity, and
        // the URL then comes from the row that is left.
        QCOMPARE(list().previewItemIndex(), VQFileListViewController::notFound);
        QCOMPARE(list().previewPanelItemURL(), QUrl::fromLocalFile(a));
        list().removeFiles({list().files().first()});
        // With no rows left the panel is given an empty URL.
        QCOMPARE(list().previewPanelItemURL(), QUrl());
        // The panel is shared and not part of the window, so cleanup() would not put it away.
        panel->hide();
    }

    // The preview opens only when the setting is 1, exactly one file was added and that file is an
    // archive. Each row after the first breaks one of these conditions.
    void addFileBehaviorOpensThePreviewOfOneArchive_data()
    {
        QTest::addColumn<int>("behavior");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("opens");
        QTest::newRow("one archive") << 1 << QStringList{"a.zip"} << true;
        QTest::newRow("two archives") << 1 << QStringList{"a.zip", "b.zip"} << false;
        QTest::newRow("one text file") << 1 << QStringList{"a.txt"} << false;
        QTest::newRow("listing only") << 0 << QStringList{"a.zip"} << false;
    }
    void addFileBehaviorOpensThePreviewOfOneArchive()
    {
        QFETCH(int, behavior);
        QFETCH(QStringList, names);
        QFETCH(bool, opens);
        // Stored before the first call of list(), which builds the window.
        VQUtil::set(qint64(behavior), QStringLiteral("AddFileBehavior"));
        QSignalSpy segue(&list(), &VQFileListViewController::showArchivePreviewWindow);
        QList<QUrl> urls;
        for (const QString& name : names)
            urls.append(QUrl::fromLocalFile(file(name)));
        main().addFilesToList(urls);
        QCOMPARE(list().files().size(), names.size());
        QCOMPARE(segue.count(), opens ? 1 : 0);
        // The files are in the list already, so no row is new and the count stays as it was: 1 for
        // the single archive, 0 for the others.
        main().addFilesToList(urls); // already listed: nothing opens again
        QCOMPARE(segue.count(), opens ? 1 : 0);
    }

    void theFooterHandsOnTheSelectionInRowOrder()
    {
        const QString a = file("a.txt"), b = file("b.txt"), c = file("c.txt");
        list().setFiles({rowFor(a, S::new_), rowFor(b, S::new_), rowFor(c, S::new_)});
        // Picked as 2, 0, 1 on purpose: a footer that passed on the order of selection would hand
        // over c, a, b.
        select({2, 0, 1});
        main().footerViewController()->compressButton()->click();
        // The sheet is looked up as a child of the main controller, which also shows that a single
        // click opens just one.
        const auto sheets = main().findChildren<ConfirmCompressionViewController*>();
        QCOMPARE(sheets.size(), 1);
        QStringList handedOn;
        for (const VQFile& file : sheets.first()->fileItems())
            handedOn.append(file.fileObject.path());
        QCOMPARE(handedOn, QStringList({a, b, c}));
        // Dismissed so that the next step starts without an open sheet.
        sheets.first()->reject();

        list().tableView()->clearSelection();
        // With nothing selected the button still reacts, but with a message over the main view.
        main().footerViewController()->extractButton()->click();
        QVERIFY(VQTest::waitUntil(
            [&] { return hudTexts(&main()).contains(localized("Error.EmptySelection")); }));
    }

    void theCompanionButtonGoesAwayForGood()
    {
        QSignalSpy popover(main().footerViewController(),
                           &VQFooterViewController::referIOSPopoverRequested);
        QPushButton* refer = main().footerViewController()->referIOSButton();
        QVERIFY(refer->isVisible());
        refer->click();
        // A click does not use the button up: each one asks for the popover again and is counted
        // again.
        refer->click();
        QCOMPARE(popover.count(), 2);
        QCOMPARE(m_analytics.events(), QStringList({"openreferiOSVC", "openreferiOSVC"}));

        // The button stays until the notification has been posted, so the setting is stored first.
        // Posting twice checks that the event is reported once, not once per notification.
        VQUtil::set(true, QStringLiteral("alreadyInstalliPhone"));
        VQNotificationCenter::defaultCenter().post(
            VQFooterViewController::refreshiPhoneInstalledStatusNotification);
        VQNotificationCenter::defaultCenter().post(
            VQFooterViewController::refreshiPhoneInstalledStatusNotification);
        QVERIFY(VQTest::waitUntil([&] { return !refer->isVisible(); }));
        // Gives a second report time to turn up before the events are counted.
        settle();
        QCOMPARE(m_analytics.events().count("alreadyInstalliPhone"), 1);

        // The setting is still stored, so a new window must start without the button. The pointer
        // refer belongs to the destroyed window and must not be used from here on. isHidden() asks
        // about the button itself, whereas isVisible() would also be false for a hidden parent.
        m_window.reset();
        QVERIFY(main().footerViewController()->referIOSButton()->isHidden());
    }

    // The toolbar opens no windows by itself: each command sends a signal, and the spies stand in
    // for whoever answers it.
    void toolbarCommandsAskTheirWindows()
    {
        QSignalSpy preferences(&window(), &MainWindowController::preferencesRequested);
        QSignalSpy welcome(&window(), &MainWindowController::welcomeWindowRequested);
        QSignalSpy moreTools(&window(), &MainWindowController::moreToolsRequested);
        window().passwordButton()->click();
        window().settingsButton()->click();
        QCOMPARE(preferences.count(), 2);
        QCOMPARE(preferences.at(0).at(0).toInt(), MainWindowController::passwordTab);
        // The settings button names no tab and passes -1, while the password button passes the tab
        // it wants.
        QCOMPARE(preferences.at(1).at(0).toInt(), -1);
        window().tipsButton()->click();
        QCOMPARE(welcome.count(), 1);
        // The hover mark is set by hand, as no real pointer is over the button. A click has to
        // clear it, or the button would look hovered after another window has come to the front.
        window().moreToolsButton()->setIsMoseHovering(true);
        window().moreToolsButton()->click();
        QCOMPARE(moreTools.count(), 1);
        QVERIFY(!window().moreToolsButton()->isMoseHovering());

        UrlCatcher catcher;
        // The handler applies to the whole process and points to a local object. It is taken back
        // before the checks, because a failing check returns at once and would skip that step.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        window().feedbackButton()->setIsMoseHovering(true);
        window().feedbackButton()->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.opened.size(), 1);
        QVERIFY(catcher.opened.first().path().contains(QStringLiteral("/support/")));
        QVERIFY(!window().feedbackButton()->isMoseHovering());
        QVERIFY(MainWindowController::supportPageURL("cn") !=
                MainWindowController::supportPageURL("tw"));
        // A region without a page of its own gets the same address as "us".
        QCOMPARE(MainWindowController::supportPageURL("us"),
                 MainWindowController::supportPageURL("unknown"));
    }

    // Review mode is on when the served version is lower than the application's 1.0.0. A missing
    // part counts as zero, so "1.0" equals "1.0.0" and leaves the mode off.
    void theRemoteConfigurationGoesIntoTheSettings_data()
    {
        QTest::addColumn<QString>("served");
        QTest::addColumn<bool>("reviewMode");
        QTest::newRow("older than ours") << "0.9" << true;
        QTest::newRow("ours") << "1.0.0" << false;
        QTest::newRow("ours, shorter") << "1.0" << false;
        QTest::newRow("newer by number, not text") << "1.10.0" << false;
        QTest::newRow("newer") << "2.0" << false;
    }
    void theRemoteConfigurationGoesIntoTheSettings()
    {
        QFETCH(QString, served);
        QFETCH(bool, reviewMode);
        // The expected results in the data rows hold only for this application version.
        QCOMPARE(VQUtil::appVersion().value_or(QString()), QStringLiteral("1.0.0"));
        // The user has switched the paste monitor off. The configuration asks for it below and
        // must not switch it on again.
        VQUtil::set(false, QStringLiteral("enablePasteMonitor"));
        main(); // listening before the configuration arrives
        VQNotificationCenter::defaultCenter().post(VQViewController::serverConfigLoadedNotification,
                                                   {{"version", served},
                                                    {"rating_interval", 7},
                                                    {"web_ad_list", QStringList{"a", "b"}},
                                                    {"enable_zip_force_recommand_paste", true},
                                                    {"enable_secure_extract", true},
                                                    {"enable_iphone_zip_ad", true}});
        QVERIFY(VQTest::waitUntil(
            [] { return VQUtil::standardDefaults().value("rating_interval").isValid(); }));
        // The fallback is the opposite of the expected value, so a key that was never written
        // fails the check instead of passing by luck.
        QCOMPARE(VQUtil::boolForKey("isInReviewMode", !reviewMode), reviewMode);
        QCOMPARE(VQUtil::integerForKey("rating_interval", 0), 7);
        QCOMPARE(VQUtil::webAdList(), std::optional<QStringList>(QStringList{"a", "b"}));
        QVERIFY(VQUtil::boolForKey("enableSecureExtract", false));
        QVERIFY(!VQUtil::boolForKey(VQSettingsKeys::enablePasteMonitor)); // the user's choice
        // A served advertising switch must not be taken for the user having the companion.
        QVERIFY(!VQUtil::boolForKey(VQSettingsKeys::alreadyInstalliPhone));
        // Writing an empty QVariant takes the key out again, so later tests find their defaults.
        // cleanup() does not cover these keys.
        for (const char* key :
             {"enablePasteMonitor", "rating_interval", "web_ad_list", "isInReviewMode"})
            VQUtil::set(QVariant(), QString::fromLatin1(key));
    }

    void aFieldTheConfigurationLacksIsWrittenWithItsBuiltInValue()
    {
        // Run before the configuration arrives, so that values found later come from it, and again
        // at the end, because cleanup() does not know these keys.
        auto forget = [] {
            forgetSettings({"rating_interval", "web_ad_list", "enableZipFreePromote",
                            "flagAfterFreePromote", "bundleUrl", "disableAutologinReminder",
                            "isInReviewMode"});
        };
        forget();
        main();
        // Neither "version" nor anything else: the built-in "1.0" is our 1.0.0.
        VQNotificationCenter::defaultCenter().post(VQViewController::serverConfigLoadedNotification,
                                                   {{"enable_zip_free_promote", true}});
        // The other values are read right after this wait, so they have to be written by the time
        // isInReviewMode is.
        QVERIFY(VQTest::waitUntil(
            [] { return VQUtil::standardDefaults().value("isInReviewMode").isValid(); }));
        const VQUserDefaults& settings = VQUtil::standardDefaults();
        QCOMPARE(settings.value("isInReviewMode"), QVariant(false));
        QCOMPARE(settings.value("enableZipFreePromote"), QVariant(true));
        QCOMPARE(settings.value("rating_interval").toLongLong(), 3);
        QCOMPARE(settings.value("flagAfterFreePromote").toLongLong(), 0);
        QCOMPARE(settings.value("disableAutologinReminder"), QVariant(true));
        QCOMPARE(settings.value("bundleUrl").toString(), VQServerData::defaultBundleURL());
        // A missing list becomes a list of one built-in address, not an empty list.
        QCOMPARE(VQUtil::webAdList(),
                 std::optional<QStringList>(QStringList{VQServerData::defaultRecommendationURL()}));
        QVERIFY(VQUtil::boolForKey("enableSecureExtract", false));
        forget();
    }

    void namesFromDiskAreShownAsText()
    {
        // The name has quotes, an ampersand and unclosed tags but no closing tag, since a slash
        // would make it a path. Windows does not allow several of these characters in file names,
        // while Linux and macOS do.
        const QString name = QStringLiteral("<a href=\"x\"><b>bold<b> & <i>.zip");
        const QString path = file(name);
        list().setFiles({rowFor(path, S::readyToPreview)});
        const QModelIndex nameCell = list().model()->index(0, VQFileListModel::NameColumn);
        // The cell hands out the raw name, whereas the tooltip must escape it: Qt shows tooltips
        // that look like HTML as rich text, so "<b>" has to become "&lt;b&gt;" to be read as
        // typed.
        QCOMPARE(nameCell.data().toString(), name);
        const QString tip = nameCell.data(Qt::ToolTipRole).toString();
        QVERIFY(tip.contains(name.toHtmlEscaped()));
        QVERIFY(!tip.contains(name));
    }

    void sheetsOfAWindowComeOneAfterTheOther()
    {
        auto* first = new QDialog;
        // The flags must be passed along: setParent() without them would turn the dialog into a
        // plain child widget inside the window.
        first->setParent(&window(), Qt::Dialog);
        // The dialog deletes itself after closing, so the pointer is not touched again after
        // accept().
        first->setAttribute(Qt::WA_DeleteOnClose);
        VQSheetQueue::present(&main(), first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowModality(), Qt::WindowModal);
        // An error alert asked for meanwhile waits for its turn.
        int answered = 0;
        // The callback counts instead of setting a flag, so an alert answered twice would be
        // noticed.
        showSimpleErrorAlert(VQError::extractError, &window(), false,
                             [&answered](int) { ++answered; });
        auto alerts = [this] { return alertTexts(&window()); };
        settle();
        QVERIFY(alerts().isEmpty());
        // The sheet was queued under the main controller and the alert under the window, yet they
        // wait for each other: the queue belongs to the window that both are part of.
        QVERIFY(VQSheetQueue::hasSheet(&main()));
        QVERIFY(VQSheetQueue::anySheetOpen());

        // Closing the first sheet is what lets the alert appear, which may take a turn of the
        // event loop.
        first->accept();
        QVERIFY(VQTest::waitUntil([&] { return alerts().size() == 1; }));
        for (QMessageBox* box : window().findChildren<QMessageBox*>())
            box->reject(); // Escape
        QVERIFY(VQTest::waitUntil([&] { return answered == 1; }));
        QVERIFY(VQTest::waitUntil([&] { return !VQSheetQueue::hasSheet(&window()); }));
    }

    void closingTheWindowEndsTheApplication()
    {
        // The status cell painter is a widget of its own, "shown" off screen: it must not
        // keep the application alive.
        list().setFiles({rowFor(file("a.zip"), S::extractionParsing)});
        QSignalSpy last(qApp, &QGuiApplication::lastWindowClosed);
        // The close must happen inside exec(), so it is put off by 50 ms. Closing earlier would
        // send the signal before the loop that should end is running.
        QTimer::singleShot(50, &window(), [this] { window().close(); });
        // If the application stayed alive, exec() would not return and the run would hang. After
        // 20 seconds this timer ends the loop instead.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
        guard.start(20000);
        qApp->exec();
        // A single-shot timer is inactive once it has fired, so an active one shows that closing
        // the window ended the loop, not the guard.
        QVERIFY(guard.isActive());
        QCOMPARE(last.count(), 1);
    }

    // The picture is made to be looked at and is not compared with a stored one. The test fails
    // only if it cannot be drawn or saved.
    void pictureOfTheMainWindow()
    {
        const QString images = m_dir->filePath("Holiday photos.zip");
        // The contents are random bytes and no real archives. What matters here is the name and
        // the size, while the status of each row is set by hand.
        QVERIFY(VQTest::writeFile(images, VQTest::randomBytes(3'400'000)));
        const QString manual = file("Manual (English).pdf", VQTest::randomBytes(820'000));
        const QString backup = file("Backup 2024-05.7z", VQTest::randomBytes(12'000));
        const QString music = file("Music.tar.gz", VQTest::randomBytes(54'000));
        const QString broken = file("broken.rar", VQTest::randomBytes(900));
        const QString project = file("Project/");
        file("Project/readme.txt");
        const QString setup = file("Setup files.zip", VQTest::randomBytes(230'000));
        VQFile extracting = rowFor(music, S::extracting);
        // Fits the text below: 7848 of 40001 is about 0.196, so bar and count agree in the
        // picture.
        extracting.progress = 0.196;
        extracting.secondaryProgressText =
            localized("VQViewController.extracting.extractedOfKnownTotalNum")
                .replace("%CUR%", "7848")
                .replace("%TOT%", "40001");
        VQFile done = rowFor(images, S::extractingDone);
        done.resultPath = m_dir->filePath("Holiday photos");
        VQFile placeholder = rowFor(project, S::compressing);
        placeholder.tmpArchiveObject = TmpArchiveFileObject(m_dir->filePath("Project.zip"));
        placeholder.progress = 0.67;
        window().resize(1080, 470);
        // Seven rows with seven different states, so that one picture shows them all next to each
        // other.
        list().setFiles({done, rowFor(backup, S::readyToPreview), extracting,
                         rowFor(setup, S::pending), rowFor(broken, S::error),
                         rowFor(manual, S::new_), placeholder});
        // Selected rows show their status icons in the selected text colour.
        select({0, 1, 2});
        // Gives the window time to lay out and repaint at its new size before it is grabbed.
        settle(100);
        const QImage picture = window().grab().toImage();
        QVERIFY(!picture.isNull());
        const QString target = VQTest::outputDirectory() + QStringLiteral("/mainwindow.png");
        QVERIFY(picture.save(target));
        qInfo().noquote() << "picture:" << target;
    }
};

VQ_QTEST_MAIN(VQMainWindowTest)
#include "VQMainWindowTest.moc"
