// Archives that try the preview window: a folder of 50,000 entries, paths deeper than
// the views open, names that look like markup or hold control and direction
// characters, duplicate paths, a file and a folder of one name, empty, truncated and
// non-archive files, a picture too large to decode and a huge text. The window lists what
// it can, shows entries as plain text, and stays usable.
#include "PreviewTestSupport.h"

#include "BrennApp/Preview/ArchiveEntryFilterModel.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindowController.h"
#include "BrennApp/Shell/AppDelegate.h"
#include "SharedWidgets/VQQuickLookView.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

#include <zlib.h>

using namespace PreviewTest;

namespace {

// A PNG header that claims a size no one can decode, with a valid first row only.
QByteArray hugePng(quint32 side)
{
    // Builds one PNG chunk: length, type, data and checksum, with both numbers written high byte
    // first. The 13 bytes of the header chunk's data thus make 25 bytes in all.
    auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray out;
        // The length counts the data alone, without the type and the checksum.
        const quint32 length = quint32(data.size());
        out.append(char(length >> 24))
            .append(char(length >> 16))
            .append(char(length >> 8))
            .append(char(length));
        // The checksum covers the type and the data. It has to be right, or a decoder would reject
        // the chunk as damaged before the claimed size matters.
        const QByteArray body = type + data;
        out.append(body);
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        out.append(char(crc >> 24))
            .append(char(crc >> 16))
            .append(char(crc >> 8))
            .append(char(crc));
        return out;
    };
    QByteArray header;
    // Width first, then the height in the same way, four bytes each with the high byte first:
    // 30000 is written as 00 00 75 30.
    for (int shift = 24; shift >= 0; shift -= 8)
        header.append(char(side >> shift));
    for (int shift = 24; shift >= 0; shift -= 8)
        header.append(char(side >> shift));
    // Eight bits per channel in RGB, which matches the three bytes per pixel below; with the two
    // sizes this makes 13 bytes. The explicit length is needed because the text would otherwise
    // end at its first zero byte.
    header.append("\x08\x02\x00\x00\x00", 5);
    // A filter byte and three bytes per pixel: 90,001 bytes for a side of 30000. The full picture
    // would take about 2.7 billion bytes.
    QByteArray row(1 + 3 * int(side), '\0');
    // compressBound() gives the largest size the packed row can have, so the buffer is big enough
    // for any side.
    QByteArray packed(int(compressBound(uLong(row.size()))), '\0');
    // Holds the room in the buffer when compress() is called and the bytes used afterwards, to
    // which the buffer is then cut.
    uLongf size = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(row.constData()), uLong(row.size()));
    packed.resize(int(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
        chunk("IEND", QByteArray());
}

} // namespace

// Each test writes an archive into the temporary folder, opens it in a real window and ends by
// closing that window, which shows that the input has not left it stuck. File names differ, as the
// folder is shared by the whole run.
class PreviewHostileTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> m_delegate;
    QTemporaryDir m_dir;

    // Waits up to a minute for the window to be deleted, because a window closed while it lists
    // has to stop the listing first. The pointer must not be used after this.
    static void closeWindow(ArchivePreviewWindowController* window)
    {
        QPointer<ArchivePreviewWindowController> guard(window);
        window->close();
        QVERIFY(VQTest::waitUntil([&] { return guard.isNull(); }, 60000));
    }
    // Lists the archive in a window, opens every folder with a search that matches all,
    // and returns the rows shown.
    QStringList browse(const QString& archive, ArchivePreviewWindowController** kept = nullptr)
    {
        ArchivePreviewWindowController* window = openListedWindow(archive);
        // The caller's pointer is left untouched here, so callers start it at null and check it to
        // tell a window that did not open from an empty archive.
        if (!window)
            return {};
        ArchivePreviewViewController* content = window->archiverPreviewViewController();
        content->searchField()->setText(".");
        // Setting the text from code is followed by the call that starts the search, in place of a
        // user's typing.
        content->searchFieldDidStartSearching();
        QTest::qWait(50);
        // The rows are copied before the window may be closed below, since the model is reached
        // through the window's content.
        const QStringList rows = visiblePaths(*content->filterModel());
        // A caller that asks for the window gets it open, with the search still in place, and has
        // to close it.
        if (kept)
            *kept = window;
        else
            closeWindow(window);
        return rows;
    }

private slots:
    void initTestCase() { m_delegate = std::make_unique<AppDelegate>(); }
    void aFolderOfFiftyThousandEntries();
    void deepPaths_data();
    void deepPaths();
    void oddNames();
    void brokenFiles_data();
    void brokenFiles();
    void entriesTooLargeToShow();
};

void PreviewHostileTest::aFolderOfFiftyThousandEntries()
{
    QList<Entry> entries;
    // The files are empty, so the test weighs the number of entries and not their size.
    for (int i = 0; i < 50000; ++i)
        entries.append({QStringLiteral("many/f%1.txt").arg(i), QByteArray()});
    const QString archive = m_dir.filePath("many.zip");
    QVERIFY(makeZip(archive, entries));
    const QStringList rows = browse(archive);
    // 50,000 files and one row for the folder "many", which has no entry of its own and is made
    // from the paths.
    QCOMPARE(rows.size(), 50001);
    QCOMPARE(rows.first(), QString("many"));

    // Closed while it lists: the window goes once the listing has stopped.
    ArchivePreviewWindowController* window =
        ArchivePreviewWindowController::showPreviewWindow(archive);
    // Checked with no event loop in between: the window must be back while the listing still runs,
    // or the close below would not meet a listing at all.
    QVERIFY(window->archiverPreviewViewController()->isListing());
    closeWindow(window);
}

void PreviewHostileTest::deepPaths_data()
{
    // Counts the parts of the path, the file itself included.
    QTest::addColumn<int>("components");
    // The deepest path the library lists, and one past it.
    QTest::newRow("1,024 components") << 1024;
    QTest::newRow("2,000 components") << 2000;
}

void PreviewHostileTest::deepPaths()
{
    QFETCH(int, components);
    QStringList parts(components, QStringLiteral("d"));
    // The ending goes on the last part: 1,024 parts give 1,023 slashes and a file called "d.txt"
    // at the bottom.
    const QString path = parts.join('/') + QStringLiteral(".txt");
    const QString archive = m_dir.filePath(QStringLiteral("deep-%1.tar").arg(components));
    QVERIFY(makeTar(archive, {{"top.txt", "t"}, {path, "deep"}}, ""));
    ArchivePreviewWindowController* window = nullptr;
    const QStringList rows = browse(archive, &window);
    QVERIFY(window);
    QVERIFY(rows.contains("top.txt"));
    // Folders open down to the deepest path the library lists; a deeper one is refused
    // as an unsafe name, and the rest of the archive is shown.
    qsizetype deepest = 0;
    // A row's depth is its slashes plus one, so "top.txt" has depth 1. That is also the result
    // when the path of 2,000 parts is refused and no folder of it is shown.
    for (const QString& row : rows)
        deepest = qMax(deepest, row.count('/') + 1);
    QCOMPARE(deepest, components <= 1024 ? qsizetype(components) : qsizetype(1));
    // Still a working window.
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    // Takes the last top-level row, which exists in both cases; where the deep path was refused it
    // is "top.txt", the sole row.
    content->previewSelectedItem(
        content->filterModel()->index(int(content->rootItems().size()) - 1, 0));
    QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
    closeWindow(window);
}

// Puts markup, a line break, a direction character, emoji and clashing paths into one archive, so
// that one odd entry must not cost the others their rows.
void PreviewHostileTest::oddNames()
{
    const QString archive = m_dir.filePath("odd.zip");
    QVERIFY(makeZip(archive,
                    {
                        {"<b>bold</b>", "", true},
                        {"<b>bold</b>/<img src=x>.txt", "m"},
                        {"line\nbreak.txt", "n"},
                        {QString::fromUtf8("invoice\u202Etxt.exe"), "r"},
                        {QString::fromUtf8("😀/🎉.txt"), "e"},
                        {"twice.txt", "1"},
                        {"twice.txt", "2"},
                        {"same", "file"},
                        {"same/inside.txt", "i"},
                    }));
    ArchivePreviewWindowController* window = nullptr;
    const QStringList rows = browse(archive, &window);
    QVERIFY(window);
    for (const QString& expected :
         {QString("<b>bold</b>/<img src=x>.txt"), QString("line\nbreak.txt"),
          QString::fromUtf8("invoice\u202Etxt.exe"), QString::fromUtf8("😀/🎉.txt"),
          QString("twice.txt")})
        QVERIFY2(rows.contains(expected), qPrintable(expected));
    // Two entries of the same path share one row.
    QCOMPARE(rows.count("twice.txt"), 1);
    // Each row's name is shown as it is: the view's cells take text, never markup.
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    content->archiveContentListView()->setCurrentIndex(content->filterModel()->index(0, 0));
    QTest::qWait(50);
    // Read from the native window with an entry selected: the title stays the archive's name and
    // takes nothing from the entry.
    QCOMPARE(window->windowHandle()->title(), QString("odd.zip"));
    closeWindow(window);
}

void PreviewHostileTest::brokenFiles_data()
{
    QTest::addColumn<QString>("archive");
    const QString empty = m_dir.filePath("empty.zip");
    VQTest::writeFile(empty, QByteArray());
    QTest::newRow("empty file") << empty;
    const QString text = m_dir.filePath("text.zip");
    VQTest::writeFile(text, "this is no archive\n");
    QTest::newRow("not an archive") << text;
    const QString whole = m_dir.filePath("whole.zip");
    // Random bytes hardly compress, so the archive is larger than 200,000 bytes and the cut at
    // 100,000 falls inside "a.bin". A zip's directory stands at the end and is lost with the rest.
    makeZip(whole, {{"a.bin", VQTest::randomBytes(200000)}, {"b.txt", "b"}});
    const QString truncated = m_dir.filePath("truncated.zip");
    VQTest::writeFile(truncated, VQTest::readFile(whole).left(100000));
    QTest::newRow("truncated") << truncated;
    const QString tgz = m_dir.filePath("cut.tar.gz");
    makeTar(m_dir.filePath("full.tar.gz"), {{"a.bin", VQTest::randomBytes(300000)}}, "gz");
    // About half of the packed stream is left, so it breaks off within the data of "a.bin", after
    // the entry's header.
    VQTest::writeFile(tgz, VQTest::readFile(m_dir.filePath("full.tar.gz")).left(150000));
    QTest::newRow("truncated tar.gz") << tgz;
}

void PreviewHostileTest::brokenFiles()
{
    QFETCH(QString, archive);
    ArchivePreviewWindowController* window = openListedWindow(archive);
    QVERIFY(window);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    // Whatever could be listed can be selected; then the window closes cleanly.
    const QAbstractItemModel* model = content->filterModel();
    // An archive that lists nothing has no rows, and then the test comes down to opening and
    // closing the window.
    for (int row = 0; row < model->rowCount(); ++row) {
        content->previewSelectedItem(model->index(row, 0));
        QVERIFY(VQTest::waitUntil([&] { return !content->hasRunsInFlight(); }));
        // An error may come up as a dialog. It is looked for among the top-level windows and among
        // the window's own descendants, then rejected, so that it does not stand in the way of the
        // next row or the close.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QDialog*>(widget); box && box->isVisible())
                box->reject();
        }
        for (QDialog* box : window->findChildren<QDialog*>()) {
            if (box->isVisible())
                box->reject();
        }
    }
    closeWindow(window);
}

void PreviewHostileTest::entriesTooLargeToShow()
{
    const QString archive = m_dir.filePath("large.zip");
    QByteArray text;
    // 27 characters 400,000 times: 10.8 million, repetitive enough to pack small.
    for (int i = 0; i < 400000; ++i)
        text.append("a line of a very long text\n");
    QVERIFY(makeZip(archive, {{"huge.png", hugePng(30000)}, {"huge.txt", text}}));
    ArchivePreviewWindowController* window = openListedWindow(archive);
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = content->filterModel()->index(row, 0);
        // The name is read from the row, so the checks do not depend on the order in which the two
        // entries are listed.
        const QString name = index.data().toString();
        content->archiveContentListView()->setCurrentIndex(index);
        // Comparing the file name makes sure that the pane has moved on to this row and is not
        // still showing the one before.
        QVERIFY(VQTest::waitUntil(
            [&] { return content->preview()->previewItemURL().fileName() == name; }));
        // The picture must be shown as some other kind than an image. The text is shown, but cut
        // to exactly the view's limit.
        if (name == "huge.png")
            QVERIFY(content->preview()->shownKind() != VQQuickLookView::Kind::Image);
        else
            QCOMPARE(content->preview()->shownText().size(), int(VQQuickLookView::textLimit));
    }
    closeWindow(window);
}

VQ_QTEST_MAIN(PreviewHostileTest)
#include "PreviewHostileTest.moc"
