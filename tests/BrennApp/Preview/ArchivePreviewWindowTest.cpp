// The preview window on real archives: listing errors, entries extracted once and shown
// from the cache, a newer selection winning over an older one, opening entries (never one
// that would run), the toolbar's toggles, one window per archive, Escape and the clean-up,
// the media promotion's seam, and a picture of the window.
#include "PreviewTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Kit/ExtractAllButton.h"
#include "BrennApp/Kit/ExtractSelectedButton.h"
#include "BrennApp/Preview/ArchiveEntryFilterModel.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindowController.h"
#include "BrennApp/Preview/ArchivePreviewWindows.h"
#include "BrennApp/Preview/FilterViewController.h"
#include "BrennApp/Preview/PreviewImages.h"
#include "BrennApp/Preview/UnarchiveProgressViewController.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "SharedWidgets/VQQuickLookView.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

#include <sys/stat.h>

using namespace PreviewTest;

namespace {

// Selects an entry through the list view, as a click would, so the preview follows by way of the
// view's selection. A failed check in here returns only from this helper: the failure is recorded,
// but the calling slot goes on.
void select(ArchivePreviewViewController* content, const QString& path)
{
    const QModelIndex index = indexOfPath(content, path);
    QVERIFY2(index.isValid(), qPrintable(path));
    content->archiveContentListView()->setCurrentIndex(index);
}

// Tells whether a file was written again: replacing it gives another inode, and rewriting it in
// place moves its modification time.
struct FileStamp
{
    ino_t inode = 0;
    qint64 mtime = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    struct stat st;
    // A missing file gives the zero stamp. Two missing files would compare equal, so a caller has
    // to check first that the inode is not 0.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Seconds and nanoseconds are joined into one number, so that two writes within the same
    // second still differ: 2 s and 5 ns become 2000000005.
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The task list as the preview windows see it: a signal with a row that carries its file.
struct FakeRow
{
    struct
    {
        QString filePath;
        QString path() const { return filePath; }
    } fileObject;
};

class FakeFileList : public QObject
{
    Q_OBJECT
signals:
    void showArchivePreviewWindow(const FakeRow& row);
};

} // namespace

// Most slots open a window on the same m_archive. Since an archive has one window and one cache
// folder, each slot closes its window and waits until it is gone, so the next starts with a fresh
// one. Extractions, HUDs and deletions finish through the event loop, which is why the checks on
// them wait instead of testing at once.
class ArchivePreviewWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> m_delegate;
    QTemporaryDir m_dir;
    QString m_archive;
    RecordingAnalytics m_analytics;

    // An entry's copy keeps its path inside the archive: docs/readme.txt lies in docs below the
    // archive's cache folder.
    QString cachePath(const QString& archive, const QString& entry) const
    {
        return VQLAPreviewWrapper::cacheFolderPath(archive) + "/" + entry;
    }
    // Compares only which file the pane points at. Where the content matters, the slots check
    // shownText() as well.
    static bool shows(ArchivePreviewViewController* content, const QString& path)
    {
        return content->preview()->previewItemURL() == QUrl::fromLocalFile(path);
    }
    // The window deletes itself some time after close(), so this runs the event loop until the
    // guard is null. The pointer must not be used after the call.
    void closeWindow(ArchivePreviewWindowController* window)
    {
        QPointer<ArchivePreviewWindowController> guard(window);
        window->close();
        QVERIFY(VQTest::waitUntil([&] { return guard.isNull(); }));
    }

private slots:
    void initTestCase();
    void loadErrors_data();
    void loadErrors();
    void aShownEntryIsExtractedOnceAndAnEmptyOneEachTime();
    void aFolderLeavesThePaneAsItWas();
    void aCopyThisWindowDidNotMakeIsNotTrusted();
    void aNewerSelectionWins();
    void doubleClickOpensOnlyWhatWouldNotRun_data();
    void doubleClickOpensOnlyWhatWouldNotRun();
    void toolbarToggles_data();
    void toolbarToggles();
    void theExtractButtonsAskForAFolder();
    void oneWindowPerArchive();
    void escapeClosesAndCleansUp();
    void closingDoesNotWaitForTheDiskAndHidingKeepsTheCache();
    void mediaPromotionIsASeam();
    void pictureOfTheWindow();
};

void ArchivePreviewWindowTest::initTestCase()
{
    m_delegate = std::make_unique<AppDelegate>();
    // From here on events land in m_analytics, where mediaPromotionIsASeam counts them.
    VQAnalytics::setClient(&m_analytics);
    m_archive = m_dir.filePath("window.zip");
    // The entries are chosen for the slots. big.bin has 24 MiB of random bytes, which hardly
    // compress, so its extraction is still running when the next step comes. empty.txt gives a
    // copy of no bytes, and run carries an execute bit.
    QVERIFY(makeZip(m_archive,
                    {
                        {"docs/readme.txt", "hello\nworld\n"},
                        {"docs/sub/deep.txt", "deep"},
                        {"empty.txt", ""},
                        {"big.bin", VQTest::randomBytes(24 * 1024 * 1024)},
                        {"small.txt", "small"},
                        {"tool.desktop", "[Desktop Entry]\nType=Application\nExec=true\n"},
                        {"run", "#!/bin/sh\necho hi\n", false, 0755},
                        {"song.mp3", "not really music"},
                    }));
}

void ArchivePreviewWindowTest::loadErrors_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("message");
    const QString noise = m_dir.filePath("noise.zip");
    // Only the name says zip; the content is noise, so the error must come from reading the file.
    VQTest::writeFile(noise, VQTest::randomBytes(5000, 7));
    QTest::newRow("random bytes named .zip") << noise << "Error.Extract.Support";

    // A split set of three volumes, the middle one gone.
    QTemporaryDir source;
    // The source folder goes away when this function returns; the volumes are written to m_dir and
    // stay for the test.
    VQTest::writeFile(source.filePath("data.bin"), VQTest::randomBytes(60000, 3));
    const QString first = m_dir.filePath("set/set.7z.001");
    QDir().mkpath(m_dir.filePath("set"));
    // Without compression the 60000 bytes keep their size. Volumes of 25 KiB hold 25600 bytes
    // each, so two are full and the remaining 8800 bytes, with the archive's headers, go into a
    // third.
    VQTest::runTool("7zz", {"a", "-bd", "-mx=0", "-v25k", m_dir.filePath("set/set.7z"), "data.bin"},
                    source.path());
    // The first volume stays, so there is still a file to open, and the gap shows only when the
    // set is read.
    QFile::remove(m_dir.filePath("set/set.7z.002"));
    QTest::newRow("a split set missing a volume") << first << "Error.MissingOtherVolumes";
}

void ArchivePreviewWindowTest::loadErrors()
{
    QFETCH(QString, archive);
    QFETCH(QString, message);
    // The data function does not check whether its files were made. If the archive is missing, the
    // test stops here instead of mistaking that for a listing error.
    QVERIFY(QFileInfo::exists(archive));
    ArchivePreviewWindowController* window = openListedWindow(archive);
    QVERIFY(window);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    QVERIFY(content->rootItems().isEmpty());
    // The message is a passing HUD over the content, not an alert, and the window stays open
    // behind it.
    QVERIFY(VQTest::waitUntil([&] { return hudTexts(content).contains(localized(message)); }));
    QVERIFY(window->isVisible());
    closeWindow(window);
}

void ArchivePreviewWindowTest::aShownEntryIsExtractedOnceAndAnEmptyOneEachTime()
{
    ArchivePreviewWindowController* window = openListedWindow(m_archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    const QString readme = cachePath(m_archive, "docs/readme.txt");
    content->archiveContentListView()->expandAll();

    select(content, "docs/readme.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(content, readme); }));
    QCOMPARE(content->preview()->shownText(), QString("hello\nworld\n"));
    const FileStamp first = stampOf(readme);
    QVERIFY(first.inode != 0);

    // Back to it: shown from the cache, not extracted again.
    select(content, "small.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(content, cachePath(m_archive, "small.txt")); }));
    // Used as a probe: an extraction fills this list, so if it is still empty after the next
    // selection, no run was started.
    content->previewWrapper()->setSelectedFileItems({});
    select(content, "docs/readme.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(content, readme); }));
    // Gives an extraction that should not happen the time to start before the list is checked.
    QTest::qWait(100);
    QVERIFY(content->previewWrapper()->selectedFileItems().isEmpty());
    // The second proof: the same inode and modification time mean that the copy on the disk was
    // not touched.
    QCOMPARE(stampOf(readme), first);

    // An empty copy proves nothing: the entry is extracted again each time.
    const QString empty = cachePath(m_archive, "empty.txt");
    // The first round creates the empty copy; the second finds it already there and must extract
    // all the same.
    for (int round = 0; round < 2; ++round) {
        // The selection has to leave empty.txt first, because choosing the current row again
        // changes nothing. small.txt is already cached, so this step starts no run that would fill
        // the list.
        select(content, "small.txt");
        content->previewWrapper()->setSelectedFileItems({});
        select(content, "empty.txt");
        QVERIFY(VQTest::waitUntil(
            [&] { return !content->previewWrapper()->selectedFileItems().isEmpty(); }));
        QVERIFY(VQTest::waitUntil([&] { return shows(content, empty); }));
    }
    closeWindow(window);
}

void ArchivePreviewWindowTest::aFolderLeavesThePaneAsItWas()
{
    ArchivePreviewWindowController* window = openListedWindow(m_archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    select(content, "small.txt");
    const QString small = cachePath(m_archive, "small.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(content, small); }));
    select(content, "docs");
    // Nothing is expected to happen, so there is no condition to wait for; the pause lets a wrong
    // change show itself.
    QTest::qWait(200);
    QVERIFY(shows(content, small));
    // Double-clicking a folder opens nothing.
    FileUrlHandler handler;
    content->doubleClick(indexOfPath(content, "docs"));
    QTest::qWait(100);
    QVERIFY(handler.opened.isEmpty());
    closeWindow(window);
}

void ArchivePreviewWindowTest::aCopyThisWindowDidNotMakeIsNotTrusted()
{
    // Left by a run that outlived its window, or half written by another one.
    const QString small = cachePath(m_archive, "small.txt");
    // Planted before the window opens and deliberately not empty, so a check of the copy's
    // existence or size alone would accept it.
    QVERIFY(VQTest::writeFile(small, "half written"));
    ArchivePreviewWindowController* window = openListedWindow(m_archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    select(content, "small.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(content, small); }));
    // The text is the entry's own, so the planted copy was replaced before it was shown.
    QCOMPARE(content->preview()->shownText(), QString("small"));
    closeWindow(window);
}

void ArchivePreviewWindowTest::aNewerSelectionWins()
{
    ArchivePreviewWindowController* window = openListedWindow(m_archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    // The big entry's extraction is on its way when the small one is chosen.
    content->previewSelectedItem(indexOfPath(content, "big.bin"));
    // Checked straight after the call, before any event is handled. Without a run under way there
    // would be no older result for the newer selection to win over, and the rest would prove
    // nothing.
    QVERIFY(content->hasRunsInFlight());
    select(content, "small.txt");
    const QString small = cachePath(m_archive, "small.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(content, small); }));
    // Whatever the big entry's run does from here on, it is not shown.
    QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
    // A late result may still be queued after the run has ended; this lets it arrive before the
    // pane is checked again.
    QTest::qWait(100);
    QVERIFY(shows(content, small));
    // Being overtaken by a newer selection is not a failure to report to the user.
    QVERIFY(alertTexts(window).isEmpty());
    // Every progress sheet went with its extraction, none is left waiting to appear.
    QVERIFY(VQTest::waitUntil(
        [&] { return window->findChildren<UnarchiveProgressViewController*>().isEmpty(); }));
    closeWindow(window);
}

void ArchivePreviewWindowTest::doubleClickOpensOnlyWhatWouldNotRun_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("opens");
    QTest::newRow("text") << "small.txt" << true;
    // Refused for its kind, as the entry was packed without an execute bit. The next row is the
    // opposite case: no extension to go by, only the mode 0755.
    QTest::newRow("launcher") << "tool.desktop" << false;
    QTest::newRow("script with an execute bit") << "run" << false;
}

void ArchivePreviewWindowTest::doubleClickOpensOnlyWhatWouldNotRun()
{
    QFETCH(QString, entry);
    QFETCH(bool, opens);
    ArchivePreviewWindowController* window = openListedWindow(m_archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    FileUrlHandler handler;
    const QString cached = cachePath(m_archive, entry);
    // Not yet cached: extracted first, then opened (or only shown).
    content->doubleClick(indexOfPath(content, entry));
    QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
    // An entry that may open is awaited at the handler. One that may not never arrives there, so
    // the pane is watched instead.
    QVERIFY(VQTest::waitUntil(
        [&] { return opens ? !handler.opened.isEmpty() : shows(content, cached); }));
    // Cached now: opened (or shown) at once.
    content->doubleClick(indexOfPath(content, entry));
    // Two double-clicks give two URLs. The second is compared without waiting, so opening a cached
    // entry has to happen within the call itself.
    const QList<QUrl> expected = opens
        ? QList<QUrl>{QUrl::fromLocalFile(cached), QUrl::fromLocalFile(cached)}
        : QList<QUrl>{};
    QCOMPARE(handler.opened, expected);
    // A refused entry must be visible in the pane. For an opened one the pane only has to agree
    // with the content's own current file.
    QVERIFY(shows(content, opens ? content->previewFileUrl().toLocalFile() : cached));
    closeWindow(window);
}

void ArchivePreviewWindowTest::toolbarToggles_data()
{
    QTest::addColumn<QString>("clicks"); // s: search toggle, f: filter toggle, c: popover closes
    QTest::addColumn<QString>("searchImage");
    QTest::addColumn<QString>("filterImage");
    QTest::addColumn<bool>("searchBar");
    QTest::newRow("nothing") << ""
                             << "search_normal"
                             << "filter_list_normal" << false;
    QTest::newRow("search on") << "s"
                               << "search_selected"
                               << "filter_list_normal" << true;
    QTest::newRow("search on and off") << "ss"
                                       << "search_normal"
                                       << "filter_list_normal" << false;
    QTest::newRow("filter on") << "f"
                               << "search_normal"
                               << "filter_list_selected" << false;
    QTest::newRow("filter on, popover closed") << "fc"
                                               << "search_normal"
                                               << "filter_list_normal" << false;
    // Order matters: turning the search on takes the filter's selected state away, whereas in the
    // next row the filter comes second and both stay on.
    QTest::newRow("filter on, then search resets it") << "fs"
                                                      << "search_selected"
                                                      << "filter_list_normal" << true;
    QTest::newRow("search on, filter on") << "sf"
                                          << "search_selected"
                                          << "filter_list_selected" << true;
}

void ArchivePreviewWindowTest::toolbarToggles()
{
    QFETCH(QString, clicks);
    QFETCH(QString, searchImage);
    QFETCH(QString, filterImage);
    QFETCH(bool, searchBar);
    ArchivePreviewWindowController* window = openListedWindow(m_archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    for (const QChar click : clicks) {
        if (click == 's') {
            window->toggleSearch();
        } else if (click == 'f') {
            // The toolbar item is passed along as the popover's anchor.
            window->toggleFilter(window->filterToolbarItem());
        } else if (window->filterViewController()) {
            // Closes the popover itself, as a click outside would, so the button has to return to
            // normal without a second toggle.
            window->filterViewController()->popover()->close();
        }
    }
    // Icons cannot be compared by name, so the window keeps the name of the current image in a
    // property of each item.
    const char* property = ArchivePreviewWindowController::imageNameProperty;
    QCOMPARE(window->searchToolbarItem()->property(property).toString(), searchImage);
    QCOMPARE(window->filterToolbarItem()->property(property).toString(), filterImage);
    QCOMPARE(content->searchView()->isVisible(), searchBar);
    QCOMPARE(content->isSearchSelected(), searchBar);
    // Derived from the expected image, so that the button and the content's own flag cannot drift
    // apart.
    QCOMPARE(content->isFilterSelected(), filterImage == "filter_list_selected");
    closeWindow(window);
}

void ArchivePreviewWindowTest::theExtractButtonsAskForAFolder()
{
    ArchivePreviewWindowController* window = openListedWindow(m_archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    AnsweringChooser chooser; // answers Cancel
    // The shared chooser is a global pointer to a local object, so it is set back to null further
    // down, before this one goes out of scope.
    VQFileChooser::setShared(&chooser);
    QSignalSpy delivered(content, &ArchivePreviewViewController::entriesDelivered);
    QSignalSpy extracted(content, &ArchivePreviewViewController::extractAllEnded);
    // Nothing selected: extract selected asks nothing.
    window->extractSelectedButton()->click();
    // The chooser was not asked at all, so an empty selection ends before the folder question.
    QCOMPARE(chooser.asked.size(), 0);
    window->extractAllButton()->click();
    select(content, "small.txt");
    window->extractSelectedButton()->click();
    QCOMPARE(chooser.asked.size(), 2);
    // Extract all starts beside the archive, with its own texts; both choose one folder.
    QCOMPARE(chooser.asked.at(0).directoryURL,
             QUrl::fromLocalFile(QFileInfo(m_archive).absolutePath()));
    QCOMPARE(chooser.asked.at(0).prompt, localized("OpenPanel.ExtractHere"));
    QCOMPARE(chooser.asked.at(0).message, localized("OpenPanel.SelectExtractLocation.Message"));
    // Extract selected suggests no starting folder, unlike extract all.
    QVERIFY(chooser.asked.at(1).directoryURL.isEmpty());
    for (const VQFileChooserOptions& options : std::as_const(chooser.asked)) {
        QVERIFY(options.canChooseDirectories && !options.canChooseFiles);
        QVERIFY(!options.allowsMultipleSelection && !options.showsHiddenFiles);
    }
    // Cancelled: nothing runs.
    QTest::qWait(50);
    // One sum covers both spies, as either kind of run would be wrong after Cancel.
    QCOMPARE(delivered.size() + extracted.size(), 0);
    VQFileChooser::setShared(nullptr);
    // Buttons fit their titles, and are never narrower than 68.
    QVERIFY(window->extractAllButton()->width() >= 68);
    QCOMPARE(window->extractAllButton()->height(), 45);
    closeWindow(window);
}

void ArchivePreviewWindowTest::oneWindowPerArchive()
{
    FakeFileList list;
    // Connects the fake list's signal to the preview windows, so the test needs no real task list.
    installArchivePreviewWindows(&list);
    FakeRow row;
    row.fileObject.filePath = m_archive;
    emit list.showArchivePreviewWindow(row);
    ArchivePreviewWindowController* window =
        ArchivePreviewWindowController::windowForArchive(m_archive);
    QVERIFY(window);
    QVERIFY(
        VQTest::waitUntil([&] { return !window->archiverPreviewViewController()->isListing(); }));
    // Minimized first, so that raising the window leaves a visible trace to check.
    window->showMinimized();
    // A second request raises the window it has.
    emit list.showArchivePreviewWindow(row);
    QCOMPARE(ArchivePreviewWindowController::windowForArchive(m_archive), window);
    QVERIFY(!window->isMinimized());
    // A name with "[*]" stays as it is in the title.
    const QString odd = m_dir.filePath("odd [*] name.zip");
    // A copy under another path counts as another archive, even with the same content, and gets a
    // window of its own.
    QVERIFY(QFile::copy(m_archive, odd));
    ArchivePreviewWindowController* other = openListedWindow(odd);
    QVERIFY(other != window);
    // Qt treats "[*]" in a window title as the place of its modified mark and removes it. The test
    // therefore reads the title that reached the platform window, not the one that was set.
    QCOMPARE(other->windowHandle()->title(), QString("odd [*] name.zip"));
    closeWindow(other);
    closeWindow(window);
    // The lookup must forget a closed window, or the next request would be handed a deleted one.
    QVERIFY(!ArchivePreviewWindowController::windowForArchive(m_archive));
}

void ArchivePreviewWindowTest::escapeClosesAndCleansUp()
{
    ArchivePreviewWindowController* window = openListedWindow(m_archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    content->archiveContentListView()->expandAll();
    select(content, "docs/sub/deep.txt");
    const QString deep = cachePath(m_archive, "docs/sub/deep.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(content, deep); }));
    QPointer<ArchivePreviewWindowController> guard(window);
    // Sent to the list, which handles keys of its own; Escape has to get through it to the window.
    QTest::keyClick(content->archiveContentListView(), Qt::Key_Escape);
    QVERIFY(VQTest::waitUntil([&] { return guard.isNull(); }));
    // The root entries' copies go, the whole folder with them.
    QVERIFY(VQTest::waitUntil([&] { return !QFileInfo::exists(cachePath(m_archive, "docs")); }));
}

void ArchivePreviewWindowTest::closingDoesNotWaitForTheDiskAndHidingKeepsTheCache()
{
    ArchivePreviewWindowController* window = openListedWindow(m_archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    select(content, "small.txt");
    const QString small = cachePath(m_archive, "small.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(content, small); }));
    // Neither minimizing nor hiding is closing, so the clean-up must not start and the copy has to
    // survive both.
    window->showMinimized();
    window->hide();
    QTest::qWait(100);
    QVERIFY(QFileInfo::exists(small));
    window->show();
    // Closed in the middle of an extraction: the copy goes once that run has ended.
    content->previewSelectedItem(indexOfPath(content, "big.bin"));
    // Makes sure the close below really falls into a running extraction.
    QVERIFY(content->hasRunsInFlight());
    QPointer<ArchivePreviewWindowController> guard(window);
    window->close();
    QVERIFY(VQTest::waitUntil([&] { return guard.isNull(); }));
    // Two copies are watched because they come at different times: small.txt was there before the
    // close, while big.bin may still be written after it. A clean-up that did not wait for the run
    // could leave the second behind.
    QVERIFY(VQTest::waitUntil([&] {
        return !QFileInfo::exists(small) && !QFileInfo::exists(cachePath(m_archive, "big.bin"));
    }));
}

void ArchivePreviewWindowTest::mediaPromotionIsASeam()
{
    ArchivePreviewWindowController* window = openListedWindow(m_archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    QSignalSpy asked(content, &ArchivePreviewViewController::videoPromoteViewRequested);
    // The recorder is shared by all slots, so events are counted from here and not from zero.
    const int eventsBefore = int(m_analytics.events().count("VideoPromoteView_ShownFromExtracter"));
    select(content, "song.mp3");
    QVERIFY(VQTest::waitUntil([&] { return asked.size() == 1; }));
    // No promotion view exists yet: nothing is shown and nothing is counted.
    QCOMPARE(int(m_analytics.events().count("VideoPromoteView_ShownFromExtracter")), eventsBefore);

    // The factory is static and applies to every window, so it is taken out again at the end of
    // the slot. A plain label stands for the promotion.
    ArchivePreviewViewController::setVideoPromoteViewFactory(
        [](const QUrl&) -> QWidget* { return new QLabel("promotion"); });
    // Moves the selection away first; choosing song.mp3 while it is still current would raise no
    // new request.
    select(content, "small.txt");
    QVERIFY(VQTest::waitUntil([&] { return shows(content, cachePath(m_archive, "small.txt")); }));
    select(content, "song.mp3");
    QVERIFY(VQTest::waitUntil([&] { return asked.size() == 2; }));
    const QString name = ArchivePreviewViewController::videoPromoteViewName;
    // The label was created without an object name, so finding it by this one shows that the
    // content view names it and puts it into the container.
    QCOMPARE(content->previewContainerView()->findChildren<QWidget*>(name).size(), 1);
    QCOMPARE(int(m_analytics.events().count("VideoPromoteView_ShownFromExtracter")),
             eventsBefore + 1);
    // A text after the media file takes the promotion away.
    select(content, "small.txt");
    QVERIFY(VQTest::waitUntil(
        [&] { return content->previewContainerView()->findChildren<QWidget*>(name).isEmpty(); }));
    ArchivePreviewViewController::setVideoPromoteViewFactory(nullptr);
    closeWindow(window);
}

void ArchivePreviewWindowTest::pictureOfTheWindow()
{
    const QString archive = m_dir.filePath("Holiday photos [*] 2024.zip");
    QVERIFY(makeZip(archive,
                    {
                        {"Holiday/notes.txt", "Day 1: the beach.\nDay 2: the hills.\n"},
                        {"Holiday/Day 1/beach.jpg", "j"},
                        {"Holiday/Day 1/sea.mp4", "v"},
                        {"Holiday/Day 2/hills.png", "p"},
                        {"Holiday/<b>not bold<i>.txt", "b"},
                        {"Holiday/Budget.xlsx", "x"},
                        {"README", "r"},
                    }));
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    // A fixed size keeps the pictures of different runs comparable.
    window->resize(1000, 560);
    window->toggleSearch();
    // Matches names with an "e" or a "<": notes.txt, beach.jpg and the name that looks like markup
    // stay, while hills.png goes. The picture thus shows a filtered list and a name that must
    // appear as plain text.
    content->searchField()->setText("e|<");
    content->searchFieldDidStartSearching();
    select(content, "Holiday/notes.txt");
    // Waits for the text itself, so that the picture is not taken of an empty pane.
    QVERIFY(VQTest::waitUntil(
        [&] { return content->preview()->shownKind() == VQQuickLookView::Kind::Text; }));
    QTest::qWait(100);
    const QString path = VQTest::outputDirectory() + "/preview.png";
    // Only the saving is checked. How the window looks is left for a person to judge from
    // preview.png in the output directory.
    QVERIFY(window->grab().save(path));
    closeWindow(window);
}

VQ_QTEST_MAIN(ArchivePreviewWindowTest)
#include "ArchivePreviewWindowTest.moc"
