// Protected archives in the preview window: the password alert answered as a user would
// (typed right or wrong, cancelled, Escape), a saved password used without asking and
// forgotten when it is wrong, "remember" making one note, and the alert ending with its
// window so that the waiting engine thread goes on.
#include "PreviewTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Preview/ArchiveEntryFilterModel.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindowController.h"
#include "BrennApp/Preview/VQPasswordAlert.h"
#include "BrennApp/Preview/VQPasswordView.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "SharedWidgets/VQQuickLookView.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace PreviewTest;

namespace {

// An answered alert can stay among the window's children while hidden, so the visibility check
// keeps it from being taken for the next one. Null means that no alert is showing.
VQPasswordAlert* visibleAlert(QWidget* window)
{
    for (VQPasswordAlert* alert : window->findChildren<VQPasswordAlert*>()) {
        if (alert->isVisible())
            return alert;
    }
    return nullptr;
}

// The lambda assigns and tests in one step, so found holds the alert seen at the moment the wait
// ended. When the wait runs out it is null, which callers check with QVERIFY before touching the
// alert.
VQPasswordAlert* waitForAlert(QWidget* window)
{
    VQPasswordAlert* found = nullptr;
    VQTest::waitUntil([&] { return (found = visibleAlert(window)) != nullptr; }, 20000);
    return found;
}

// Presses OK on the visible message boxes; returns their texts.
QStringList dismissMessages(QWidget* window)
{
    QStringList texts;
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (!box->isVisible())
            continue;
        texts.append(box->text());
        // The text is read before the click, because the click ends the box. Taking the first
        // button presumes a box with at least one.
        box->buttons().first()->click();
    }
    return texts;
}

// Relies on the layout protectedZip() writes: the folder "docs" as the first row and readme.txt as
// its first child. A failing QCOMPARE returns from this helper alone; the calling test goes on
// with the failure recorded.
void selectReadme(ArchivePreviewViewController* content)
{
    QAbstractItemModel* model = content->filterModel();
    const QModelIndex folder = model->index(0, 0);
    QCOMPARE(folder.data().toString(), QString("docs"));
    QTreeView* outline = content->archiveContentListView();
    // Another row first, so that choosing the entry again is a new selection.
    outline->setCurrentIndex(folder);
    // Lets the event loop deliver the folder's selection before the entry's, so that the two do
    // not merge into one change.
    QTest::qWait(20);
    outline->setCurrentIndex(model->index(0, 0, folder));
}

} // namespace

// The cases share one AppDelegate, one temporary folder and the password book of the process. They
// stay apart through archive names that never repeat within a run and through init(), which
// switches "remember" off again.
class PreviewPasswordTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> m_delegate;
    QTemporaryDir m_dir;
    int m_archives = 0;

    // A new AES zip of its own name, so that saved passwords of other cases never apply.
    QString protectedZip(const QString& password)
    {
        // The counter goes up before use, so the first archive is protected-1.zip. Reusing a name
        // could let a saved password match, since the book looks entries up by file name and size.
        const QString archive =
            m_dir.filePath(QStringLiteral("protected-%1.zip").arg(++m_archives));
        // An empty path tells the caller that the archive could not be written.
        if (!makeAesZip(archive, {{"docs/readme.txt", "secret content"}}, password))
            return QString();
        return archive;
    }
    // Where the extracted entry lands in the wrapper's cache. The tests use it both ways: as the
    // URL the preview must show, and as a file that must not exist after an abandoned run.
    static QString cachedReadme(const QString& archive)
    {
        return VQLAPreviewWrapper::cacheFolderPath(archive) + "/docs/readme.txt";
    }
    static bool showsReadme(ArchivePreviewViewController* content, const QString& archive)
    {
        return content->preview()->previewItemURL() == QUrl::fromLocalFile(cachedReadme(archive));
    }
    static void closeWindow(ArchivePreviewWindowController* window)
    {
        // The pointer turns null when the window is destroyed, so this waits for the deletion and
        // not just for the window to hide. The window must not be used after this call.
        QPointer<ArchivePreviewWindowController> guard(window);
        window->close();
        QVERIFY(VQTest::waitUntil([&] { return guard.isNull(); }));
    }

private slots:
    void initTestCase()
    {
        m_delegate = std::make_unique<AppDelegate>();
        // A failure here makes Qt Test skip all the cases, instead of letting them fail one by one
        // without the tool.
        QVERIFY(VQTest::toolAvailable("7zz"));
    }
    // Runs before each case and before each data row, so a "remember" switched on by one case does
    // not start the next one checked.
    void init()
    {
        VQUtil::set(false, QString::fromLatin1(VQSettingsKeys::kRememberUnarchivePassword.key));
    }

    void protectedEntry_data();
    void protectedEntry();
    void rememberingTwiceMakesOneNote();
    void closingWithTheAlertOpenReleasesTheEngine();
    void alertOffersEachSavedPasswordOnce();
};

// An empty answer means that no alert is expected, because the saved password is tried by itself.
// The row with "stale" therefore shows nothing, reports the password error and ends with an empty
// savedAfter: the wrong entry has been dropped from the book. Cancel and Escape must end without a
// message.
void PreviewPasswordTest::protectedEntry_data()
{
    QTest::addColumn<QString>("saved"); // in the book before; empty for none
    QTest::addColumn<QString>("answer"); // "type:<text>", "cancel", "escape" or "" (no alert)
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("passwordError"); // the "Error.Password" alert
    QTest::addColumn<QString>("savedAfter");
    QTest::newRow("typed password") << ""
                                    << "type:right" << true << false << "";
    QTest::newRow("wrong typed password") << ""
                                          << "type:nope" << false << true << "";
    QTest::newRow("cancel") << ""
                            << "cancel" << false << false << "";
    QTest::newRow("escape") << ""
                            << "escape" << false << false << "";
    QTest::newRow("saved password") << "right"
                                    << "" << true << false << "right";
    QTest::newRow("wrong saved password") << "stale"
                                          << "" << false << true << "";
}

void PreviewPasswordTest::protectedEntry()
{
    QFETCH(QString, saved);
    QFETCH(QString, answer);
    QFETCH(bool, shown);
    QFETCH(bool, passwordError);
    QFETCH(QString, savedAfter);
    const QString archive = protectedZip("right");
    QVERIFY(!archive.isEmpty());
    const QFileInfo info(archive);
    VQPasswordManager& book = VQPasswordManager::shared();
    if (!saved.isEmpty())
        book.updatePasswordWithUrl(QUrl::fromLocalFile(archive), info.fileName(), info.size(),
                                   saved);

    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    // Read before the selection, since the count may already have risen when selectReadme()
    // returns.
    const int started = content->entryExtractionsStarted();
    selectReadme(content);
    // The window handles a selection a moment later: its run must have begun before
    // "no run in flight" means it has ended.
    QVERIFY(VQTest::waitUntil([&] { return content->entryExtractionsStarted() > started; }));
    if (!answer.isEmpty()) {
        VQPasswordAlert* alert = waitForAlert(window);
        QVERIFY(alert);
        // mid(5) cuts off the prefix, so "type:right" enters "right". Return pressed in the field
        // has to accept the alert just as the OK button does further down.
        if (answer.startsWith("type:")) {
            alert->accessoryView()->pwdComboBox()->setEditText(answer.mid(5));
            QTest::keyClick(alert->accessoryView()->pwdComboBox(), Qt::Key_Return);
        } else if (answer == "cancel") {
            alert->cancelButton()->click();
        } else {
            QTest::keyClick(alert, Qt::Key_Escape);
        }
    }
    QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
    // Leaves time for a late message box, which the exact comparison of messages below would then
    // catch.
    QTest::qWait(100);
    QCOMPARE(showsReadme(content, archive), shown);
    if (shown)
        QCOMPARE(content->preview()->shownText(), QString("secret content"));
    // One message at most: the wrong password, never also "could not be extracted".
    const QStringList messages = dismissMessages(window);
    QCOMPARE(messages, passwordError ? QStringList{localized("Error.Password")} : QStringList{});
    // value_or() turns "nothing saved" into an empty string, the form the savedAfter column uses
    // for it.
    QCOMPARE(book.retrievePasswordMatching(info.fileName(), info.size()).value_or(QString()),
             savedAfter);

    if (!shown) {
        // Looking again asks again (a wrong saved password is not tried a second time).
        selectReadme(content);
        // For the row with "stale" this is the first alert of the case, as the first run took the
        // saved password without asking. The right answer must then show the entry, so a failed
        // run leaves nothing behind that blocks a later one.
        VQPasswordAlert* again = waitForAlert(window);
        QVERIFY(again);
        again->accessoryView()->pwdComboBox()->setEditText("right");
        again->okButton()->click();
        QVERIFY(VQTest::waitUntil([&] { return showsReadme(content, archive); }));
    }
    closeWindow(window);
}

// Two archives with the same password are remembered one after the other. Both get their own entry
// in the book, found by name and size, but the list of notes grows by one and the notification is
// posted once.
void PreviewPasswordTest::rememberingTwiceMakesOneNote()
{
    int posted = 0;
    QObject context;
    VQNotificationCenter::defaultCenter().observe(
        VQPasswordManager::savedNewPasswordToNoteNotification, &context,
        [&posted](const QVariantMap&) { ++posted; });
    // The book outlives the single case, so the notes are compared with this starting list and not
    // with an empty one. The sum at the end also fixes the place of the new note: last.
    const QStringList notesBefore = VQPasswordManager::shared().retrievePasswordNotes();
    for (int round = 0; round < 2; ++round) {
        const QString archive = protectedZip("kept pw");
        ArchivePreviewWindowController* window = openListedWindow(archive);
        ArchivePreviewViewController* content = window->archiverPreviewViewController();
        selectReadme(content);
        VQPasswordAlert* alert = waitForAlert(window);
        QVERIFY(alert);
        // Unchecked in round 0 because init() cleared the setting, checked in round 1 because the
        // click of round 0 stored it. A second click would switch it off again, hence the
        // condition below.
        QCOMPARE(alert->accessoryView()->checkBox()->isChecked(), round == 1);
        if (round == 0)
            alert->accessoryView()->checkBox()->click();
        alert->accessoryView()->pwdComboBox()->setEditText("kept pw");
        alert->okButton()->click();
        QVERIFY(VQTest::waitUntil([&] { return showsReadme(content, archive); }));
        const QFileInfo info(archive);
        // Polled, because the password may reach the book after the preview has already changed.
        QVERIFY(VQTest::waitUntil([&] {
            return VQPasswordManager::shared().retrievePasswordMatching(
                       info.fileName(), info.size()) == std::optional<QString>("kept pw");
        }));
        closeWindow(window);
    }
    QVERIFY(VQUtil::boolForKey(VQSettingsKeys::kRememberUnarchivePassword));
    QCOMPARE(VQPasswordManager::shared().retrievePasswordNotes(),
             notesBefore + QStringList{"kept pw"});
    QCOMPARE(posted, 1);
}

void PreviewPasswordTest::closingWithTheAlertOpenReleasesTheEngine()
{
    const QString archive = protectedZip("right");
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    selectReadme(content);
    // A guarded pointer, as the alert is destroyed together with the window and a plain pointer
    // could not show that.
    QPointer<VQPasswordAlert> alert = waitForAlert(window);
    QVERIFY(alert);
    // Proves that a run is really pending on the unanswered alert; without it the case could pass
    // with nothing to release.
    QVERIFY(content->hasRunsInFlight());
    // The window goes only once the engine thread that waits on the alert has ended.
    closeWindow(window);
    QVERIFY(alert.isNull());
    // The run ended without a password, so no extracted file may be left in the cache.
    QVERIFY(!QFileInfo::exists(cachedReadme(archive)));
}

void PreviewPasswordTest::alertOffersEachSavedPasswordOnce()
{
    QCOMPARE(VQPasswordAlert::candidateList({}), QStringList{""});
    // The empty entry comes first, then the passwords in the order of their first appearance: a,
    // b, a, c, b gives "", a, b, c.
    QCOMPARE(VQPasswordAlert::candidateList({"a", "b", "a", "c", "b"}),
             (QStringList{"", "a", "b", "c"}));
    QWidget host;
    VQPasswordAlert* alert = VQPasswordAlert::passwordAlert(
        "x.zip", 10, VQPasswordAlertPurpose::preview, {"one", "one", "two"}, &host);
    QComboBox* field = alert->accessoryView()->pwdComboBox();
    // The empty entry, "one" and "two". The field starts on the empty entry, so no saved password
    // is filled in unasked.
    QCOMPARE(field->count(), 3);
    QCOMPARE(field->currentText(), QString());
    QCOMPARE(alert->messageLabel()->text(), localized("VQPasswordAlert.Pwd.Message.Preview"));
    // Toggling "remember" writes the setting at once, whatever the alert's ending.
    alert->accessoryView()->checkBox()->click();
    QVERIFY(VQUtil::boolForKey(VQSettingsKeys::kRememberUnarchivePassword));
    alert->reject();
    delete alert;
}

VQ_QTEST_MAIN(PreviewPasswordTest)
#include "PreviewPasswordTest.moc"
