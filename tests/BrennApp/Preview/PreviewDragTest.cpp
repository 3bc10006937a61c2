// Dragging entries out of the preview window, offscreen and on a private session bus:
// the drag's data (export copies of cached entries under their own names, copy only, odd
// names intact, nothing handed out before an uncached entry is ready, the same answer
// every time, copies that outlive the window), and the drag-extract object's checks as a
// table of callers and destinations.
#include "PreviewTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Preview/ArchiveEntryFilterModel.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindowController.h"
#include "BrennApp/Shell/AppDelegate.h"

#include "VQArchiveKit/VQFileControl.h"
#include "VQArchiveKit/drag/VQDndExtractObject.h"
#include "VQArchiveKit/drag/VQEntryDragMimeData.h"
#include "VQArchiveKit/drag/VQEntryDragSession.h"

#include "support/VQPrivateBus.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDrag>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace PreviewTest;

namespace {

// Reads the raw "text/uri-list" bytes, as a drop target would. Splitting at '\n' leaves any '\r'
// of a CRLF line end for trimmed() to remove, and the empty piece after the last line is skipped.
// Without data the split gives one empty piece, so the list is empty.
QList<QUrl> uriList(const QMimeData* data)
{
    QList<QUrl> urls;
    for (const QByteArray& line : data->data("text/uri-list").split('\n')) {
        if (!line.trimmed().isEmpty())
            urls.append(QUrl::fromEncoded(line.trimmed()));
    }
    return urls;
}

// Equal inode numbers on one file system mean hard links to the same file. lstat() does not follow
// a symbolic link, so a link to the cached file would show a number of its own. 0 means the path
// could not be examined.
ino_t inode(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// What the drag runner saw of one drag.
struct SeenDrag
{
    Qt::DropActions supported;
    Qt::DropAction preferred = Qt::IgnoreAction;
    // Turns null when the drag is deleted, since a QDrag owns its mime data.
    QPointer<QMimeData> data;
    // Holding this keeps the session alive after the drag; the runner resets it when a drag is to
    // end completely.
    std::shared_ptr<VQEntryDragSession> session;
    // What the drop target reads to call the drag's object, and the object.
    QString service;
    QString path;
    // Only watches the object, so a non-null value after the drag is gone shows that something
    // other than this test keeps it.
    QPointer<VQDndExtractObject> object;
};

} // namespace

class PreviewDragTest : public QObject
{
    Q_OBJECT

    VQTest::PrivateBus m_bus;
    // Not connected until initTestCase() replaces it.
    QDBusConnection m_caller{QString()};
    std::unique_ptr<AppDelegate> m_delegate;
    QTemporaryDir m_dir;
    // Counts up per archive so that names do not repeat; dndExtract() also numbers its drop folder
    // with it. The third archive is drag-3.zip.
    int m_archives = 0;
    QList<SeenDrag> m_drags;
    // While true, the runner deletes the drag and its data before it returns. dndExtract() sets it
    // around a single drag.
    bool m_dropsEnd = false;

    // The window is destroyed some time after close(), so this waits for the guard to turn null;
    // callers must not touch the window or its content afterwards. A failed QVERIFY here leaves
    // only this helper, and the calling test runs on.
    static void closeWindow(ArchivePreviewWindowController* window)
    {
        QPointer<ArchivePreviewWindowController> guard(window);
        window->close();
        QVERIFY(VQTest::waitUntil([&] { return guard.isNull(); }));
    }
    // Returns an empty string when the archive could not be written, which callers check first.
    QString archiveOf(const QList<Entry>& entries)
    {
        const QString archive = m_dir.filePath(QStringLiteral("drag-%1.zip").arg(++m_archives));
        return makeZip(archive, entries) ? archive : QString();
    }
    // Drags the selected entries with the runner below; returns what it saw.
    SeenDrag drag(ArchivePreviewViewController* content)
    {
        // If the runner is not called, the count stays the same and an empty SeenDrag comes back,
        // so an earlier drag's record is never taken for this one.
        const qsizetype before = m_drags.size();
        content->startEntryDrag();
        return m_drags.size() > before ? m_drags.constLast() : SeenDrag();
    }
    // The call must be asynchronous: the object lives in this same process, and a blocking call
    // would stop the event loop that has to answer it.
    QDBusPendingCall callExtract(const SeenDrag& seen, const QString& destination)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            seen.service, seen.path, QStringLiteral("org.kde.ark.DndExtract"),
            QStringLiteral("extractSelectedFilesTo"));
        call << destination;
        return m_caller.asyncCall(call);
    }
    // The error's name, or "" for a plain reply.
    static QString answerOf(QDBusPendingCall pending)
    {
        // A timeout gives a text that matches no expected error name, so the comparison fails
        // instead of passing as a plain reply.
        if (!VQTest::waitUntil([&] { return pending.isFinished(); }, 20000))
            return QStringLiteral("no answer");
        return pending.isError() ? pending.error().name() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), "a private dbus-daemon is needed");
        // Has to come before the first use of QDBusConnection::sessionBus(), which connects once
        // and keeps that connection.
        m_bus.makeSessionBus();
        // A second connection with its own unique name, so calls reach the object through the
        // daemon as they would from another program.
        m_caller = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("file manager"));
        QVERIFY(m_caller.isConnected());
        m_delegate = std::make_unique<AppDelegate>();
        // Records the drag instead of running a real one, which would need a pointer and a drop
        // target.
        ArchivePreviewViewController::setDragRunner(
            [this](QDrag* drag, Qt::DropActions supported, Qt::DropAction preferred) {
                auto* data = qobject_cast<VQEntryDragMimeData*>(drag->mimeData());
                SeenDrag seen{supported, preferred, data, data ? data->session() : nullptr,
                              QString(), QString()};
                if (data) {
                    // Service and path are copied out now because the mime data may be deleted a
                    // few lines below.
                    seen.service =
                        QString::fromUtf8(data->data(VQEntryDragMimeData::dndExtractServiceFormat));
                    seen.path =
                        QString::fromUtf8(data->data(VQEntryDragMimeData::dndExtractPathFormat));
                    seen.object = data->session()->dndExtractObject();
                }
                if (m_dropsEnd) {
                    // As after a real drop: the drag and its data go before the file
                    // manager calls.
                    seen.session.reset();
                    delete drag;
                }
                // Appended after the deletion, so the record already shows what is left: data
                // null, session released, object perhaps still there.
                m_drags.append(seen);
                return Qt::IgnoreAction;
            });
    }
    // The runner captures this test object, so it must be removed before the object goes.
    void cleanupTestCase() { ArchivePreviewViewController::setDragRunner(nullptr); }

    void cachedEntriesAreHandedOutAsCopiesThatOutliveTheWindow();
    void uncachedEntriesAreHandedOutOnlyWhenReady();
    void whatADragIsExtractingIsNotWrittenAgain();
    void dndExtract_data();
    void dndExtract();
};

void PreviewDragTest::cachedEntriesAreHandedOutAsCopiesThatOutliveTheWindow()
{
    // '#', '%' and '?' have a meaning in URLs, a line break would split the URI list if it were
    // not encoded, and the fourth entry shares its file name with the first.
    const QStringList names = {"dir/deep #%? ü.txt", "new\nline.txt", "with space.txt"};
    const QString archive = archiveOf({{names.at(0), "deep"},
                                       {names.at(1), "newline"},
                                       {names.at(2), "space"},
                                       {"other/deep #%? ü.txt", "same name"}});
    QVERIFY(!archive.isEmpty());
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    content->expandAllFolders();
    const QStringList dragged = names + QStringList{"other/deep #%? ü.txt"};
    for (const QString& entry : dragged) {
        content->archiveContentListView()->setCurrentIndex(indexOfPath(content, entry));
        // The window handles a selection a moment later: the entry is in the cache once
        // its run has been.
        const QString cached = VQLAPreviewWrapper::cacheFolderPath(archive) + "/" + entry;
        QVERIFY(VQTest::waitUntil([&] { return QFileInfo::exists(cached); }));
        // The file can exist while its run is still writing, so the end of the run is awaited too
        // before the next selection.
        QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
    }
    selectEntries(content, dragged);
    const SeenDrag seen = drag(content);
    QVERIFY(seen.data && seen.session);
    QCOMPARE(seen.supported, Qt::DropActions(Qt::CopyAction));
    QCOMPARE(seen.preferred, Qt::CopyAction);
    QVERIFY(VQTest::waitUntil([&] { return seen.session->isReady(); }));

    const QList<QUrl> urls = uriList(seen.data);
    QCOMPARE(urls.size(), dragged.size());
    const QString cache = VQLAPreviewWrapper::cacheFolderPath(archive);
    const QString temporary = VQFileControl::sharedInstance().tempFilePath();
    // In the order dragged. The fourth entry comes from another folder but has the first one's
    // file name, so it gets " 2" before its extension.
    const QStringList expectedNames = {"deep #%? ü.txt", "new\nline.txt", "with space.txt",
                                       "deep #%? ü 2.txt"};
    for (int i = 0; i < urls.size(); ++i) {
        const QString path = urls.at(i).toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(), expectedNames.at(i));
        // The copies lie outside the cache folder, which goes with the window.
        QVERIFY(QFileInfo(path).path().startsWith(temporary + "/drag-"));
        // A hard link of the cached file: handed out without copying anything.
        QCOMPARE(inode(path), inode(cache + "/" + dragged.at(i)));
    }
    // As text, the same URLs; asking again gives the same answer.
    QCOMPARE(seen.data->text().toUtf8().trimmed().split('\n').size(), dragged.size());
    QCOMPARE(uriList(seen.data), urls);
    QVERIFY(hudTexts(content).isEmpty());

    closeWindow(window);
    // The cached names are gone, but the exported hard links still hold the contents.
    QVERIFY(!QFileInfo::exists(cache + "/dir"));
    // The target may still be copying: the copies stay until the next start.
    QCOMPARE(VQTest::readFile(urls.at(1).toLocalFile()), QByteArray("newline"));
    QCOMPARE(VQTest::readFile(urls.at(0).toLocalFile()), QByteArray("deep"));
}

void PreviewDragTest::uncachedEntriesAreHandedOutOnlyWhenReady()
{
    // Random bytes hardly compress, so the first entry gives the extraction real work while the
    // checks below look at an unfinished drag.
    const QString archive =
        archiveOf({{"first.bin", VQTest::randomBytes(4 * 1024 * 1024)}, {"folder/x.txt", "x"}});
    QVERIFY(!archive.isEmpty());
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    selectEntries(content, {"first.bin", "folder"});
    // The current row is a folder: nothing is extracted for the pane.
    QTest::qWait(20);
    QVERIFY(!content->hasRunsInFlight());
    const SeenDrag seen = drag(content);
    QVERIFY(seen.data && seen.session);
    // Nothing has come out yet: no URL at all, but the drag-extract formats are there.
    QVERIFY(!seen.session->isReady());
    QVERIFY(uriList(seen.data).isEmpty());
    QCOMPARE(seen.service, QDBusConnection::sessionBus().baseService());
    QVERIFY(
        QRegularExpression("^/org/brennapp/DndExtract/d[0-9a-f]{32}$").match(seen.path).hasMatch());
    QVERIFY(VQTest::waitUntil([&] {
        return hudTexts(content).contains(localized("ArchivePreviewViewController.drag.notReady"));
    }));
    QVERIFY(VQTest::waitUntil([&] { return seen.session->isReady(); }));
    // The same mime data that gave no URL above now gives two: it looks at the session when asked,
    // not when the drag starts.
    const QList<QUrl> urls = uriList(seen.data);
    QCOMPARE(urls.size(), 2);
    QCOMPARE(VQTest::readFile(urls.at(0).toLocalFile()).size(), 4 * 1024 * 1024);
    // A folder is handed out as one URL, with its contents below it.
    QCOMPARE(VQTest::readFile(urls.at(1).toLocalFile() + "/x.txt"), QByteArray("x"));
    QCOMPARE(uriList(seen.data), urls);
    closeWindow(window);
}

void PreviewDragTest::whatADragIsExtractingIsNotWrittenAgain()
{
    const QString archive = archiveOf({{"docs/big.bin", VQTest::randomBytes(4 * 1024 * 1024)},
                                       {"docs/readme.txt", "read me"},
                                       {"docs/sub/deep.txt", "deep"}});
    QVERIFY(!archive.isEmpty());
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    content->expandAllFolders();
    // Only the difference matters: the folder drag, the drag of a file inside it and the preview
    // of another file in it must together add one extraction.
    const int before = content->entryExtractionsStarted();
    selectEntries(content, {"docs"});
    const SeenDrag first = drag(content);
    // Dragged again before the folder has come out, and a file of it selected: the cache
    // file the first drag's copy links to is not written a second time while a drop
    // target may be reading it.
    selectEntries(content, {"docs/sub/deep.txt"});
    const SeenDrag second = drag(content);
    QVERIFY(first.session && second.session);
    // Connected before the selection changes, so the signal cannot be missed.
    QSignalSpy shown(content, &ArchivePreviewViewController::previewFileShown);
    content->archiveContentListView()->setCurrentIndex(indexOfPath(content, "docs/readme.txt"));
    QVERIFY(
        VQTest::waitUntil([&] { return first.session->isReady() && second.session->isReady(); }));
    QVERIFY(VQTest::waitUntil([&] { return !shown.isEmpty(); }));
    QCOMPARE(shown.first().first().toUrl().fileName(), QString("readme.txt"));
    QCOMPARE(content->entryExtractionsStarted(), before + 1);

    const QList<QUrl> folder = uriList(first.data);
    const QList<QUrl> deep = uriList(second.data);
    QCOMPARE(folder.size(), 1);
    QCOMPARE(deep.size(), 1);
    // Both drags export the same cached file, once inside the folder and once alone, so the inode
    // numbers agree.
    QCOMPARE(inode(deep.first().toLocalFile()),
             inode(folder.first().toLocalFile() + "/sub/deep.txt"));
    QCOMPARE(VQTest::readFile(deep.first().toLocalFile()), QByteArray("deep"));
    closeWindow(window);
}

void PreviewDragTest::dndExtract_data()
{
    QTest::addColumn<QString>("destination"); // "%f" is a folder that exists
    QTest::addColumn<bool>("foreignCaller");
    QTest::addColumn<bool>("windowClosed");
    QTest::addColumn<QString>("error"); // "" for delivered
    const QString invalid = "org.freedesktop.DBus.Error.InvalidArgs";
    const QString denied = "org.freedesktop.DBus.Error.AccessDenied";
    QTest::newRow("a folder") << "%f" << false << false << "";
    QTest::newRow("a folder with a trailing slash") << "%f/" << false << false << "";
    // Has no "%f", so it reaches the object unchanged.
    QTest::newRow("a relative path") << "out" << false << false << invalid;
    QTest::newRow("a URL") << "file://%f" << false << false << invalid;
    QTest::newRow("a regular file") << "%f/plain" << false << false << invalid;
    QTest::newRow("below a regular file") << "%f/plain/below" << false << false << invalid;
    QTest::newRow("a missing folder") << "%f/missing" << false << false << invalid;
    QTest::newRow("an empty path") << "" << false << false << invalid;
    QTest::newRow("another user") << "%f" << true << false << denied;
    // The object still answers once its window is gone, but with a general failure instead of a
    // refusal of the caller or the path.
    QTest::newRow("after the window closed")
        << "%f" << false << true << "org.freedesktop.DBus.Error.Failed";
}

void PreviewDragTest::dndExtract()
{
    QFETCH(QString, destination);
    QFETCH(bool, foreignCaller);
    QFETCH(bool, windowClosed);
    QFETCH(QString, error);
    const QString archive = archiveOf({{"a.txt", "from the archive"}, {"b/c.txt", "c"}});
    QVERIFY(!archive.isEmpty());
    // Numbered like the archive just made, so each row gets a fresh folder: with drag-5.zip comes
    // drop-5, and "%f/" becomes a path ending in "drop-5/".
    const QString folder = m_dir.filePath(QStringLiteral("drop-%1").arg(m_archives));
    QVERIFY(VQTest::writeFile(folder + "/a.txt", "there before"));
    QVERIFY(VQTest::writeFile(folder + "/plain", "a file"));
    destination.replace("%f", folder);

    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    selectEntries(content, {"a.txt", "b"});
    QTest::qWait(20);
    m_dropsEnd = true;
    const SeenDrag seen = drag(content);
    m_dropsEnd = false;
    // The drag's data is gone, yet the object must still be there for the file manager's later
    // call.
    QVERIFY(seen.object && !seen.data);
    // The call always comes from this process's own user, so moving the allowed user id by one
    // makes that caller the foreign one.
    if (foreignCaller)
        seen.object->setAllowedUid(::getuid() + 1);
    QSignalSpy delivered(content, &ArchivePreviewViewController::entriesDelivered);
    if (windowClosed)
        closeWindow(window);

    QCOMPARE(answerOf(callExtract(seen, destination)), error);
    if (!error.isEmpty()) {
        // Gives a wrongly started delivery time to show up before the folder is listed. For
        // "%f/missing" the list also proves that the folder was not created.
        QTest::qWait(50);
        QCOMPARE(VQTest::listTree(folder), (QStringList{"a.txt", "plain"}));
        // Once closed, the window is already destroyed and its pointer must not be used.
        if (!windowClosed)
            closeWindow(window);
        return;
    }
    // The files are looked for only after the delivery signal; the reply alone is not taken as
    // proof that they are in place.
    QVERIFY(VQTest::waitUntil([&] { return delivered.size() == 1; }));
    // Our own naming: nothing that was there is replaced.
    QCOMPARE(VQTest::listTree(folder), (QStringList{"a 2.txt", "a.txt", "b", "b/c.txt", "plain"}));
    QCOMPARE(VQTest::readFile(folder + "/a 2.txt"), QByteArray("from the archive"));
    QCOMPARE(VQTest::readFile(folder + "/a.txt"), QByteArray("there before"));
    // One call per drag.
    QCOMPARE(answerOf(callExtract(seen, destination)),
             QString("org.freedesktop.DBus.Error.AccessDenied"));
    closeWindow(window);
    // The five are "a 2.txt", "a.txt", "b", "b/c.txt" and "plain": the refused second call added
    // nothing, and closing the window took nothing away.
    QCOMPARE(VQTest::listTree(folder).size(), 5);
}

VQ_QTEST_MAIN(PreviewDragTest)
#include "PreviewDragTest.moc"
