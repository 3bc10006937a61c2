// Extraction from the preview window on real archives: extract all (files on disk, the
// notifications, the reveal, the Trash, a password typed for a preview, the sheet's
// Cancel) and extract selected as a table of deliveries (cached or not, clashing names,
// planted links, partly cached folders, a folder that cannot be written, the reveal).
#include "PreviewTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/ExtractAllButton.h"
#include "BrennApp/Kit/ExtractSelectedButton.h"
#include "BrennApp/Preview/ArchiveEntryFilterModel.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindowController.h"
#include "BrennApp/Preview/UnarchiveProgressViewController.h"
#include "BrennApp/Preview/VQPasswordAlert.h"
#include "BrennApp/Preview/VQPasswordView.h"
#include "BrennApp/Shell/AppDelegate.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <unistd.h>

using namespace PreviewTest;

namespace {

// Counts the progress sheets a controller makes: one per extraction run. A child is
// announced while it is still being made, so it is looked at a moment later.
class SheetCounter : public QObject
{
public:
    // The filter sees events sent to the watched object itself, so a sheet is counted when it
    // becomes a direct child of that object, not when it is parented further down.
    explicit SheetCounter(QObject* watched) { watched->installEventFilter(this); }
    int made = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false here and below lets the event go on to the watched object: the counter
        // looks on and swallows nothing.
        if (event->type() != QEvent::ChildAdded)
            return false;
        // The child may be deleted before the queued call runs; the QPointer is null by then, and
        // the cast below yields null instead of reading a dead object.
        QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
        // The queued call needs a running event loop to be counted, and it is dropped if the
        // counter itself dies first, because the counter is its context object.
        QMetaObject::invokeMethod(
            this,
            [this, child] {
                if (qobject_cast<UnarchiveProgressViewController*>(child.data()))
                    ++made;
            },
            Qt::QueuedConnection);
        return false;
    }
};

// Polls the window's descendants until a password alert is visible. After 20 seconds without one
// it returns null, so callers check the result before they use it.
VQPasswordAlert* waitForAlert(QWidget* window)
{
    VQPasswordAlert* found = nullptr;
    VQTest::waitUntil(
        [&] {
            // A hidden alert does not count: it may exist before it is shown, and clicking its
            // buttons then would not be what a user can do.
            for (VQPasswordAlert* alert : window->findChildren<VQPasswordAlert*>()) {
                if (alert->isVisible())
                    found = alert;
            }
            return found != nullptr;
        },
        20000);
    return found;
}

// Closes the message boxes on show by clicking their first button, so that a test can go on or
// close the window. Boxes that are not visible are left as they are.
void dismissMessages(QWidget* window)
{
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible())
            box->buttons().first()->click();
    }
}

} // namespace

// Drives real preview windows on archives built in one temporary folder, while recording objects
// take the place of the notifications, the file revealer and the folder chooser. Those objects
// serve all tests, so init() empties them before each one. Archive names differ from test to test
// and row to row, since cached entries are looked up by the archive's path.
class PreviewExtractionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> m_delegate;
    // One folder for the whole run, removed with the test object: what a test leaves here is still
    // present for the later ones, so new tests need names of their own.
    QTemporaryDir m_dir;
    // The application holds plain pointers to this object and the two below. The delegate is
    // declared first and so is destroyed after them, which is why cleanupTestCase() takes the
    // pointers back beforehand.
    RecordingNotifications m_notifications;
    RecordingRevealer m_revealer;
    AnsweringChooser m_chooser;
    // Raised by newFolder(). It also numbers the archives and link targets of extractSelected(),
    // where one new folder per row keeps the names apart.
    int m_folders = 0;

    // Makes an empty target folder that no earlier test has used, so that a listing of it shows
    // just what the current test put there.
    QString newFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("out-%1").arg(++m_folders));
        QDir().mkpath(folder);
        return folder;
    }
    // Closes the window and waits until the object is really gone; the caller's pointer must not
    // be used afterwards. A QVERIFY that fails in here marks the test as failed but returns from
    // this helper alone, so the caller carries on.
    static void closeWindow(ArchivePreviewWindowController* window)
    {
        // The guard turns null when the window is deleted, which is how the wait below notices it
        // without touching the old pointer.
        QPointer<ArchivePreviewWindowController> guard(window);
        window->close();
        QVERIFY(VQTest::waitUntil([&] { return guard.isNull(); }));
    }
    // Writes the setting under its own key. The value stays for the tests that follow until init()
    // writes it again, so a test that changes another setting has to add it there.
    static void setBool(const VQBoolSetting& setting, bool value)
    {
        VQUtil::set(value, QString::fromLatin1(setting.key));
    }
    // Where the window keeps an entry it has extracted for the pane. Tests wait for this path to
    // appear to know that an entry is cached.
    static QString cachePath(const QString& archive, const QString& entry)
    {
        return VQLAPreviewWrapper::cacheFolderPath(archive) + "/" + entry;
    }

private slots:
    void initTestCase()
    {
        m_delegate = std::make_unique<AppDelegate>();
        NotificationsManager::setShared(&m_notifications);
        VQFileRevealer::setShared(&m_revealer);
        VQFileChooser::setShared(&m_chooser);
    }
    void cleanupTestCase()
    {
        // The recording objects are members and die with the test object, so the shared pointers
        // to them are cleared while they are still alive.
        NotificationsManager::setShared(nullptr);
        VQFileRevealer::setShared(nullptr);
        VQFileChooser::setShared(nullptr);
    }
    void init()
    {
        // Assigning a fresh value empties the record but keeps the object's address, so the
        // pointer given to setShared() stays good.
        m_notifications = RecordingNotifications();
        m_revealer = RecordingRevealer();
        // The list of questions is cleared but the answer is not: a test that goes through a
        // button sets the answer itself, or it would get the folder of an earlier test.
        m_chooser.asked.clear();
        // The starting point for each test is to keep the archive and reveal the result; tests
        // that need something else override it after this.
        setBool(VQSettingsKeys::DeleteArchiveFile, false);
        setBool(VQSettingsKeys::OpenTargetExtractFolder, true);
        // Drops the requester installed by the password test. It captures a local counter of that
        // test by reference, so it must not be called once the test has returned.
        ArchivePreviewViewController::setExtractionPasswordRequester(nullptr);
    }

    void extractAllPutsTheArchiveOnDiskAndSaysSo();
    void extractAllTrashesTheArchiveWhenAsked();
    void extractAllOfAnEmptyArchiveIsDoneWithNothingToShow();
    void theSheetsCancelCancels();
    void extractAllReusesOnlyAPasswordThatOpenedAnEntry_data();
    void extractAllReusesOnlyAPasswordThatOpenedAnEntry();
    void aQuestionGoesAboveTheProgressSheet();
    void extractSelected_data();
    void extractSelected();
    void theArchiveGoneWhileTheWindowIsOpen();
};

// Goes the whole way a user does, from the button through the folder question to the files, the
// notification and the reveal. The other extract-all tests call extractAll() directly and skip the
// chooser.
void PreviewExtractionTest::extractAllPutsTheArchiveOnDiskAndSaysSo()
{
    const QString archive = m_dir.filePath("all.zip");
    QVERIFY(makeZip(archive, {{"top/a.txt", "a"}, {"top/sub/b.txt", "b"}}));
    const QString folder = newFolder();
    m_chooser.answer = QUrl::fromLocalFile(folder);
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    // The spy has to exist before the click, or an early signal would be missed. The signal
    // carries three values: whether it succeeded, whether it was cancelled, and the path of the
    // result.
    QSignalSpy ended(content, &ArchivePreviewViewController::extractAllEnded);
    window->extractAllButton()->click();
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    // With a single top-level entry the result is that entry itself, "top" directly in the chosen
    // folder. Several top-level entries get a folder around them, as the password test shows.
    const QString result = ended.at(0).at(2).toString();
    QCOMPARE(result, folder + "/top");
    QCOMPARE(VQTest::listTree(folder),
             (QStringList{"top", "top/a.txt", "top/sub", "top/sub/b.txt"}));
    QCOMPARE(VQTest::readFile(folder + "/top/sub/b.txt"), QByteArray("b"));
    // Success is announced once, with the path of the result; the failure notice of extract all
    // names the archive instead.
    QCOMPARE(m_notifications.extractSucceeded, QStringList{result});
    QVERIFY(m_notifications.extractFailed.isEmpty());
    QCOMPARE(m_revealer.requests, QList<QList<QUrl>>{{QUrl::fromLocalFile(result)}});
    QVERIFY(QFileInfo::exists(archive));
    closeWindow(window);
}

void PreviewExtractionTest::extractAllTrashesTheArchiveWhenAsked()
{
    const QString archive = m_dir.filePath("trash-me.zip");
    QVERIFY(makeZip(archive, {{"t.txt", "t"}}));
    // Both settings are the reverse of what init() sets, so one run shows that the archive goes
    // and that nothing is revealed.
    setBool(VQSettingsKeys::DeleteArchiveFile, true);
    setBool(VQSettingsKeys::OpenTargetExtractFolder, false);
    const QString folder = newFolder();
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    QSignalSpy ended(content, &ArchivePreviewViewController::extractAllEnded);
    content->extractAll(QUrl::fromLocalFile(folder), *content->previewFile());
    QVERIFY(ended.wait(30000));
    QCOMPARE(VQTest::readFile(folder + "/t.txt"), QByteArray("t"));
    QVERIFY(!QFileInfo::exists(archive));
    // The trash folder of the desktop standard lies below XDG_DATA_HOME. The variable must be set
    // for the run: without it the path would start at "/Trash".
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/trash-me.zip";
    QVERIFY(QFileInfo::exists(trash));
    QVERIFY(m_revealer.requests.isEmpty());
    closeWindow(window);
}

void PreviewExtractionTest::extractAllOfAnEmptyArchiveIsDoneWithNothingToShow()
{
    // A zip of nothing but its end record: done, with nothing to reveal and no error.
    const QString archive = m_dir.filePath("empty.zip");
    // Four signature bytes and 18 zeros make the 22 bytes of an end record without a comment; the
    // zeros also say that there are no entries.
    QVERIFY(VQTest::writeFile(archive, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
    const QString folder = newFolder();
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    QSignalSpy ended(content, &ArchivePreviewViewController::extractAllEnded);
    content->extractAll(QUrl::fromLocalFile(folder), *content->previewFile());
    QVERIFY(ended.wait(30000));
    // Success with an empty path is its own outcome: not failed, not cancelled, yet with nothing
    // to show. Code that handles the signal has to test the path before it reveals or announces
    // it.
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QCOMPARE(ended.at(0).at(1).toBool(), false);
    QCOMPARE(ended.at(0).at(2).toString(), QString());
    QVERIFY(m_notifications.extractFailed.isEmpty());
    QVERIFY(m_notifications.extractSucceeded.isEmpty());
    QVERIFY(hudTexts(content).isEmpty());
    QVERIFY(m_revealer.requests.isEmpty());
    QCOMPARE(VQTest::listTree(folder), QStringList());
    QVERIFY(QFileInfo::exists(archive));
    closeWindow(window);
}

void PreviewExtractionTest::theSheetsCancelCancels()
{
    const QString archive = m_dir.filePath("cancel.zip");
    // Random bytes hardly compress, so the run has about 8 MB to read and write and would leave a
    // visible file if the cancel were ignored.
    QVERIFY(makeZip(archive, {{"big.bin", VQTest::randomBytes(8 * 1024 * 1024)}}));
    const QString folder = newFolder();
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    QSignalSpy ended(content, &ArchivePreviewViewController::extractAllEnded);
    content->extractAll(QUrl::fromLocalFile(folder), *content->previewFile());
    // The sheet's Cancel, pressed at once: before the run has even read the archive.
    auto* sheet = content->findChild<UnarchiveProgressViewController*>();
    // The sheet has to exist as soon as extractAll() returns, since no event loop has run in
    // between. A sheet made later would fail here.
    QVERIFY(sheet);
    sheet->btnCancel()->click();
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(1).toBool(), true); // cancelled
    QVERIFY(m_notifications.extractFailed.isEmpty());
    QVERIFY(m_notifications.extractSucceeded.isEmpty());
    QVERIFY(hudTexts(content).isEmpty());
    QCOMPARE(VQTest::listTree(folder), QStringList());
    // The sheet may outlive the signal for a moment, so its removal is waited for instead of being
    // checked at once.
    QVERIFY(
        VQTest::waitUntil([&] { return !content->findChild<UnarchiveProgressViewController*>(); }));
    closeWindow(window);
}

void PreviewExtractionTest::extractAllReusesOnlyAPasswordThatOpenedAnEntry_data()
{
    QTest::addColumn<QString>("typedForPreview");
    QTest::addColumn<bool>("asked"); // extract all asks for the password
    // The preview opened an entry with this password, so extract all takes it over and the
    // requester is called 0 times. The wrong one opened nothing and must be forgotten, which costs
    // 1 request.
    QTest::newRow("the right password") << "right" << false;
    QTest::newRow("a wrong password") << "wrong" << true;
}

// Types a password for a preview first, then runs extract all and counts how often it asks. Two
// ways of asking are involved: the preview uses the alert in the window, extract all uses the
// requester installed here.
void PreviewExtractionTest::extractAllReusesOnlyAPasswordThatOpenedAnEntry()
{
    QFETCH(QString, typedForPreview);
    QFETCH(bool, asked);
    // Without the 7zz tool the row fails; it is not skipped.
    QVERIFY(VQTest::toolAvailable("7zz"));
    const QString archive = m_dir.filePath(QStringLiteral("aes-%1.zip").arg(typedForPreview));
    QVERIFY(makeAesZip(archive, {{"a.txt", "secret a"}, {"b.txt", "secret b"}}, "right"));
    int requests = 0;
    // The answer is the right password in both rows, so extract all succeeds either way and the
    // number of requests is what tells the rows apart.
    ArchivePreviewViewController::setExtractionPasswordRequester(
        [&requests](const ArchivePreviewFile&, VQLAWrapper*, QWidget*, const VQQuestionScopePtr&) {
            ++requests;
            return QStringLiteral("right");
        });
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    // Making the row current starts its preview, and that brings up the password alert.
    content->archiveContentListView()->setCurrentIndex(indexOfPath(content, "a.txt"));
    VQPasswordAlert* alert = waitForAlert(window);
    QVERIFY(alert);
    alert->accessoryView()->pwdComboBox()->setEditText(typedForPreview);
    alert->okButton()->click();
    // Extract all must start after the preview run has ended, because until then it is not settled
    // whether the typed password opened an entry.
    QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
    dismissMessages(window); // "Error.Password" for the wrong one

    const QString folder = newFolder();
    QSignalSpy ended(content, &ArchivePreviewViewController::extractAllEnded);
    content->extractAll(QUrl::fromLocalFile(folder), *content->previewFile());
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QCOMPARE(requests, asked ? 1 : 0);
    // Several top-level entries come out in a folder named after the archive.
    QCOMPARE(VQTest::readFile(ended.at(0).at(2).toString() + "/b.txt"), QByteArray("secret b"));
    // No password alert came up for extract all.
    for (VQPasswordAlert* open : window->findChildren<VQPasswordAlert*>())
        QVERIFY(!open->isVisible());
    closeWindow(window);
}

// Checks the order of the queue. Presented are the sheet, the second sheet, the question and the
// next message; shown are the sheet, the question, the next message and then the second sheet. If
// the question had to wait behind the sheet, the extraction would wait for the answer and the
// sheet for the extraction, for ever.
void PreviewExtractionTest::aQuestionGoesAboveTheProgressSheet()
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    auto* sheet = new UnarchiveProgressViewController(&window);
    sheet->presentAsSheet(&window);
    QVERIFY(VQTest::waitUntil([&] { return sheet->isVisible(); }));
    // Another extraction's sheet waits its turn...
    auto* second = new UnarchiveProgressViewController(&window);
    second->presentAsSheet(&window);
    // ...but the extraction behind the sheet waits for this question: it goes ahead.
    auto* question =
        new QMessageBox(QMessageBox::Question, QString(), "password?", QMessageBox::Ok, &window);
    VQSheetQueue::present(&window, question);
    QVERIFY(question->isVisible());
    // An ordinary sheet still holds the next one back.
    auto* next =
        new QMessageBox(QMessageBox::Information, QString(), "next", QMessageBox::Ok, &window);
    VQSheetQueue::present(&window, next);
    // Gives the queue time to show something too early; without the pause the two checks below
    // could pass just because nothing had happened yet.
    QTest::qWait(20);
    QVERIFY(!next->isVisible());
    QVERIFY(!second->isVisible());
    question->accept();
    // The next message comes up while the first progress sheet is still open, ahead of the second
    // sheet, which was presented before it.
    QVERIFY(VQTest::waitUntil([&] { return next->isVisible(); }));
    next->accept();
    sheet->dismiss();
    QVERIFY(VQTest::waitUntil([&] { return second->isVisible(); }));
    second->dismiss();
    QVERIFY(VQTest::waitUntil([&] { return !VQSheetQueue::hasSheet(&window); }));
}

void PreviewExtractionTest::extractSelected_data()
{
    QTest::addColumn<QStringList>("viewed"); // entries shown in the pane first
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("existing"); // in the folder before; "link:" a dangling link
    // The target folder's path leads through a regular file, so it cannot be created.
    QTest::addColumn<bool>("folderUnderAFile");
    QTest::addColumn<bool>("reveal"); // "OpenTargetExtractFolder"
    QTest::addColumn<QStringList>("tree"); // the folder afterwards
    QTest::addColumn<int>("runs"); // extraction runs (progress sheets) of the delivery
    QTest::addColumn<bool>("failed");

    // The current row of a selection is shown in the pane, and so extracted, unless it is
    // a folder.
    QTest::newRow("a cached entry") << QStringList{"a.txt"} << QStringList{"a.txt"} << QStringList{}
                                    << false << true << QStringList{"a.txt"} << 0 << false;
    // Whatever is not cached yet is fetched in a single run, however many entries are selected:
    // hence 1 and not one run per file.
    QTest::newRow("two uncached entries")
        << QStringList{} << QStringList{"a.txt", "dir"} << QStringList{} << false << true
        << QStringList{"a.txt", "dir", "dir/sub", "dir/sub/z.txt", "dir/x.txt", "dir/y.txt"} << 1
        << false;
    // Names are counted up until one is free: "a.txt" and "a 2.txt" are taken, so the copy becomes
    // "a 3.txt". No run is needed, as the selection's own preview has cached the entry.
    QTest::newRow("a name taken twice")
        << QStringList{} << QStringList{"a.txt"} << QStringList{"a.txt", "a 2.txt"} << false << true
        << QStringList{"a 2.txt", "a 3.txt", "a.txt"} << 0 << false;
    // A plain existence check follows the link, finds no target and takes the name for free;
    // writing there would then create a file outside the folder. The link has to count as taken,
    // so the copy becomes "a 2.txt" and the link stays.
    QTest::newRow("a dangling link under the name")
        << QStringList{} << QStringList{"a.txt"} << QStringList{"link:a.txt"} << false << true
        << QStringList{"a 2.txt", "a.txt"} << 0 << false;
    // One cached file must not pass for the whole folder: the run brings "y.txt" and "sub/z.txt",
    // and the delivered folder is complete.
    QTest::newRow("a partly cached folder")
        << QStringList{"dir/x.txt"} << QStringList{"dir"} << QStringList{} << false << true
        << QStringList{"dir", "dir/sub", "dir/sub/z.txt", "dir/x.txt", "dir/y.txt"} << 1 << false;
    QTest::newRow("a folder below a regular file")
        << QStringList{} << QStringList{"a.txt"} << QStringList{} << true << true << QStringList{}
        << 0 << true;
    // A selected file arrives under its bare name: "dir/y.txt" becomes "y.txt" at the top of the
    // folder, without its parent.
    QTest::newRow("nothing revealed")
        << QStringList{} << QStringList{"dir/y.txt", "a.txt"} << QStringList{} << false << false
        << QStringList{"a.txt", "y.txt"} << 1 << false;
}

// Each row prepares the target folder, fills the cache by viewing entries, selects, and then
// presses the button. Runs of the preparation are waited out and left uncounted, so the checks
// concern the delivery alone.
void PreviewExtractionTest::extractSelected()
{
    QFETCH(QStringList, viewed);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, existing);
    QFETCH(bool, folderUnderAFile);
    QFETCH(bool, reveal);
    QFETCH(QStringList, tree);
    QFETCH(int, runs);
    QFETCH(bool, failed);
    setBool(VQSettingsKeys::OpenTargetExtractFolder, reveal);
    // Named before newFolder() raises the counter, the target after it: at a count of 4 the
    // archive is "selected-4.zip", the folder "out-5" and the link's target "outside-5".
    const QString archive = m_dir.filePath(QStringLiteral("selected-%1.zip").arg(m_folders));
    QVERIFY(makeZip(archive,
                    {{"a.txt", "entry a"},
                     {"dir/x.txt", "entry x"},
                     {"dir/y.txt", "entry y"},
                     {"dir/sub/z.txt", "entry z"}}));
    QString folder = newFolder();
    const QString outside = m_dir.filePath(QStringLiteral("outside-%1").arg(m_folders));
    for (const QString& name : existing) {
        // The prefix "link:" has five characters, so mid(5) leaves the name of the link.
        if (name.startsWith("link:"))
            QCOMPARE(::symlink(qPrintable(outside), qPrintable(folder + "/" + name.mid(5))), 0);
        else
            QVERIFY(VQTest::writeFile(folder + "/" + name, "there before"));
    }
    // A regular file in the middle of the path stops the folder from being made whatever the
    // user's rights are; a read-only folder would not stop root.
    if (folderUnderAFile) {
        QVERIFY(VQTest::writeFile(folder + "/plain", "a file"));
        folder += "/plain/inside";
    }

    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    for (const QString& entry : viewed) {
        content->archiveContentListView()->setCurrentIndex(indexOfPath(content, entry));
        // The file can appear before the run that writes it is over, so both are waited for.
        QVERIFY(VQTest::waitUntil([&] { return QFileInfo::exists(cachePath(archive, entry)); }));
        QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
    }
    FileUrlHandler opened;
    SheetCounter sheets(content);
    QSignalSpy delivered(content, &ArchivePreviewViewController::entriesDelivered);
    selectEntries(content, selected);
    // The preview may start a little after the selection. Without the pause the wait below could
    // find no run yet and pass at once.
    QTest::qWait(50); // the selection's own preview
    QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
    // Sheets made up to here belong to the preparation.
    sheets.made = 0;
    m_chooser.answer = QUrl::fromLocalFile(folder);
    window->extractSelectedButton()->click();
    QVERIFY(delivered.wait(30000));

    QCOMPARE(sheets.made, runs);
    if (folderUnderAFile)
        QVERIFY(!QFileInfo::exists(folder));
    else
        QCOMPARE(VQTest::listTree(folder), tree);
    // Files that were in the folder before, and the planted link, are left out; the others must
    // hold an entry's text. With "a.txt" and "a 2.txt" there before, "a 3.txt" is the one checked.
    for (const QString& path : tree) {
        if (path.endsWith(".txt") && !existing.contains(path) && !existing.contains("link:" + path))
            QVERIFY2(VQTest::readFile(folder + "/" + path).startsWith("entry "), qPrintable(path));
    }
    QVERIFY(!QFileInfo::exists(outside)); // the planted link's target stays untouched
    // The folder is opened once in each row, even when the delivery fails or the reveal is
    // switched off.
    QCOMPARE(opened.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    if (failed) {
        // A failed delivery names the target folder, as that is what could not be written.
        QCOMPARE(m_notifications.extractFailed, QStringList{folder});
        QVERIFY(m_notifications.extractSucceeded.isEmpty());
        QVERIFY(m_revealer.requests.isEmpty());
        QVERIFY(VQTest::waitUntil(
            [&] { return hudTexts(content).join(' ').contains(localized("Error.CopyFile")); }));
    } else {
        QVERIFY(m_notifications.extractFailed.isEmpty());
        // The signal lists one path for each selected entry, and the notifications must name the
        // same paths in the same order.
        const QStringList paths = delivered.at(0).at(0).toStringList();
        QCOMPARE(paths.size(), selected.size());
        QCOMPARE(m_notifications.extractSucceeded, paths);
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        // All delivered files are revealed in one request; with the setting off there is no
        // request at all, not an empty one.
        QCOMPARE(m_revealer.requests, reveal ? QList<QList<QUrl>>{urls} : QList<QList<QUrl>>{});
    }
    closeWindow(window);
}

void PreviewExtractionTest::theArchiveGoneWhileTheWindowIsOpen()
{
    const QString archive = m_dir.filePath("going.zip");
    QVERIFY(makeZip(archive, {{"a.txt", "entry a"}, {"b.txt", "entry b"}}));
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    // Viewing "a.txt" puts it in the cache while "b.txt" stays uncached; the second half of the
    // test rests on that difference.
    content->archiveContentListView()->setCurrentIndex(indexOfPath(content, "a.txt"));
    QVERIFY(VQTest::waitUntil([&] { return QFileInfo::exists(cachePath(archive, "a.txt")); }));
    QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
    QVERIFY(QFile::rename(archive, m_dir.filePath("moved away.zip")));

    QSignalSpy ended(content, &ArchivePreviewViewController::extractAllEnded);
    // Extract all needs the archive itself, so a cached entry does not save it. It ends as a
    // failure and not as a cancellation.
    content->extractAll(QUrl::fromLocalFile(newFolder()), *content->previewFile());
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    QCOMPARE(ended.at(0).at(1).toBool(), false);
    QCOMPARE(m_notifications.extractFailed, QStringList{archive});
    QVERIFY(VQTest::waitUntil(
        [&] { return hudTexts(content).contains(localized("Error.Extract.Support")); }));

    // What the window has extracted still comes; the rest cannot, and says so.
    const QString folder = newFolder();
    QList<ArchivePreviewViewController::EntryDelivery> results;
    bool done = false;
    // Called directly to get at the list of deliveries through the callback. Both entries are
    // asked for together, so the missing one must not hold back the cached one.
    content->copyOrExtractEntries(
        {content->itemForIndex(indexOfPath(content, "a.txt")),
         content->itemForIndex(indexOfPath(content, "b.txt"))},
        QUrl::fromLocalFile(folder), nullptr,
        [&](const QList<ArchivePreviewViewController::EntryDelivery>& deliveries) {
            results = deliveries;
            done = true;
        });
    QVERIFY(VQTest::waitUntil([&] { return done; }));
    // The list holds what was delivered: an entry that could not be extracted is left out of it.
    QCOMPARE(results.size(), 1);
    QCOMPARE(VQTest::listTree(folder), QStringList{"a.txt"});
    // The message may come after the callback, so it is polled for. It is a message box here,
    // whereas extract all showed the same text in the window's HUD.
    QVERIFY(VQTest::waitUntil([&] {
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible() && box->text() == localized("Error.Extract.Support"))
                return true;
        }
        return false;
    }));
    dismissMessages(window);
    closeWindow(window);
}

VQ_QTEST_MAIN(PreviewExtractionTest)
#include "PreviewExtractionTest.moc"
