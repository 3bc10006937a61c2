// The suspicious-file scan of an extracted result as a table of results, the secure-extract
// sheet's rows and buttons, and the removal, which takes only what the sheet listed, only
// inside the result, into the desktop's Trash (the test's private data folder).
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/CancelSecureExtractButton.h"
#include "BrennApp/Kit/SecureExtractButton.h"
#include "BrennApp/MainPage/FindSuspiciousFiles.h"
#include "BrennApp/MainPage/SecureExtractViewController.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"

#include "support/VQTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>

using namespace MainPageTest;
using Report = SecureExtractViewController::RemovalReport;

// Small tables of paths and bytes become extracted folders, which are put through the scan alone,
// through a sheet opened directly on a given list, and through the whole way from an archive in
// the main window to the sheet it brings up. A removal ends in a report delivered by signal, and
// the tests hold it against what is left on disk, in the Trash and among the recorded reveals. The
// settings and the shared Trash are global state that outlives a test, so init, cleanup or the
// test itself sets them back.
Q_DECLARE_METATYPE(SecureExtractViewController::RemovalReport)

namespace {

// Entries of a test result: a relative path and its bytes, or, for "link:<target>", a
// symbolic link to that target (relative to the folder beside the result).
using Tree = QMap<QString, QByteArray>;

} // namespace

class VQSuspiciousFileTest : public MainPageFixture
{
    Q_OBJECT

private:
    QString result() const { return m_dir->filePath("result"); }
    QString outside() const { return m_dir->filePath("outside"); }

    // Builds the result folder, which exists even for an empty tree, and the folder beside it that
    // links point to. A failed check in here leaves only this helper; the calling test runs on.
    void makeResult(const Tree& tree)
    {
        QVERIFY(QDir().mkpath(result()));
        // These two files are bait as well as link targets: a scan that entered a linked folder
        // would find a program and a shortcut to report.
        writeTree(outside(), {{"evil.exe", "MZ"}, {"shortcut.url", "[InternetShortcut]"}});
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            const QString at = result() + '/' + it.key();
            if (it.value().startsWith("link:")) {
                // QFile::link does not create missing parent folders, so they are made first.
                QDir().mkpath(QFileInfo(at).path());
                // Dropping the five characters of "link:" leaves the target: "link:shortcut.url"
                // points to outside/shortcut.url, and a bare "link:" to the outside folder itself.
                const QString target = outside() + '/' + QString::fromUtf8(it.value().mid(5));
                QVERIFY(QFile::link(target, at));
            } else {
                QVERIFY(VQTest::writeFile(at, it.value()));
            }
        }
    }

    static QString trashFiles()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            "/Trash/files";
    }

    // Opens the sheet for paths relative to result(). The outcome of the wait is not checked here,
    // so a test that depends on visibility checks it itself. The sheet deletes itself some time
    // after closing, so a test that looks at it later holds it in a QPointer.
    SecureExtractViewController* presentOn(QWidget* host, const QStringList& paths,
                                           std::function<void()> onCancel = {})
    {
        SecureExtractViewController* sheet =
            SecureExtractViewController::present(host, paths, result(), std::move(onCancel));
        VQTest::waitUntil([&] { return sheet->isVisible(); });
        return sheet;
    }

    // Clicks the removal button and returns the report carried by the signal. The wait counts only
    // emissions that come after it starts, so this relies on the removal finishing later, from the
    // event loop. After 30 seconds without a signal an empty report comes back, and the caller's
    // comparison with the expected paths fails.
    Report removeThrough(SecureExtractViewController* sheet)
    {
        QSignalSpy finished(sheet, &SecureExtractViewController::removalFinished);
        sheet->secureExtractBtn()->click();
        if (!finished.wait(30000))
            return {};
        return finished.first().first().value<Report>();
    }

private slots:
    void initTestCase()
    {
        setUpFixture();
        // QSignalSpy stores signal arguments as QVariants, which needs the report type to be known
        // to the meta-type system.
        qRegisterMetaType<Report>();
        QVERIFY(VQTest::toolAvailable("zip"));
    }

    void init()
    {
        resetFixture();
        // Beside the private home, so that the Trash in its data folder takes our files.
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + "/work-XXXXXX");
        QVERIFY(m_dir->isValid());
        m_chooser.confirmProposedFolder = true;
        VQTrash::setShared(nullptr); // the desktop's Trash
        VQUtil::set(false, "autoExitOnTaskCompletion");
    }

    // Qt Test calls this even after a test has stopped at a failed check, so the false set by
    // whereTheTrashRefusesTheFilesAreDeleted does not depend on that test reaching its end.
    void cleanup() { VQUtil::set(QVariant(), "OpenTargetExtractFolder"); }

    // Read together, the rows give the scan's rules: programs and shortcuts count only when the
    // tree also holds media, letter case does not matter, and findings are paths relative to the
    // result in sorted order.
    void theScan_data()
    {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QStringList>("expected");
        // Only the last suffix counts: movie.mp4.exe is a program, and holiday.jpg supplies the
        // media that makes it worth reporting.
        QTest::newRow("a photo and a program named like a video")
            << Tree{{"holiday.jpg", "j"}, {"movie.mp4.exe", "MZ"}} << QStringList{"movie.mp4.exe"};
        QTest::newRow("a program in capitals")
            << Tree{{"a.png", "p"}, {"SETUP.EXE", "MZ"}} << QStringList{"SETUP.EXE"};
        QTest::newRow("an internet shortcut among photos")
            << Tree{{"a.png", "p"}, {"link.url", "u"}} << QStringList{"link.url"};
        QTest::newRow("the same shortcut without media")
            << Tree{{"notes.txt", "t"}, {"link.url", "u"}} << QStringList{};
        // Without the page, run.exe beside a.jpg would be reported; a single .html file empties
        // the whole list.
        QTest::newRow("an html page ends the scan")
            << Tree{{"a.jpg", "j"}, {"run.exe", "MZ"}, {"page.html", "h"}} << QStringList{};
        // With the shorter suffix the page does not stop the scan and is itself a finding, listed
        // before run.exe by name.
        QTest::newRow("the same page as htm")
            << Tree{{"a.jpg", "j"}, {"run.exe", "MZ"}, {"page.htm", "h"}}
            << QStringList{"page.htm", "run.exe"};
        // Sound counts as media too, and the media file need not share a folder with the program:
        // song.mp3 at the top is enough for the tool two levels down.
        QTest::newRow("sound, a saved page and a program deep down")
            << Tree{{"song.mp3", "s"}, {"page.mht", "m"}, {"sub/deeper/tool.exe", "MZ"}}
            << QStringList{"page.mht", "sub/deeper/tool.exe"};
        QTest::newRow("media known to the type database only")
            << Tree{{"picture.webp", "w"}, {"run.exe", "MZ"}} << QStringList{"run.exe"};
        QTest::newRow("programs and links without media")
            << Tree{{"a.exe", "MZ"}, {"b.url", "u"}} << QStringList{};
        QTest::newRow("an empty result") << Tree{} << QStringList{};
        // The link leads to the folder holding evil.exe and shortcut.url, so following it would
        // add two findings below "elsewhere".
        QTest::newRow("a link to a folder outside is not followed")
            << Tree{{"a.jpg", "j"}, {"elsewhere", "link:"}} << QStringList{};
        QTest::newRow("a link named as a shortcut is an item of its own")
            << Tree{{"a.jpg", "j"}, {"x.url", "link:shortcut.url"}} << QStringList{"x.url"};
    }
    void theScan()
    {
        QFETCH(Tree, tree);
        QFETCH(QStringList, expected);
        makeResult(tree);
        // value_or treats "no value" and "an empty list" alike, so the rows that expect nothing do
        // not settle which of the two is returned.
        QCOMPARE(findSuspiciousFiles(result()).value_or(QStringList()), expected);
    }

    // Here the difference does matter: a path that is a plain file, empty or missing must give no
    // value at all, not an empty list.
    void nothingIsReportedForASingleFileOrNoPath()
    {
        makeResult({{"a.jpg", "j"}});
        QCOMPARE(findSuspiciousFiles(result() + "/a.jpg"), std::nullopt);
        QCOMPARE(findSuspiciousFiles(QString()), std::nullopt);
        QCOMPARE(findSuspiciousFiles(result() + "/missing"), std::nullopt);
    }

    void theSheetListsRiskAndTypeAsPlainText()
    {
        // The name with "<b>" is there to show up any place that would take a file name for
        // markup.
        makeResult({{"a.jpg", "j"}, {"SETUP.EXE", "MZ"}, {"<b>offer.url", "u"}});
        QWidget host;
        host.show();
        // gone.exe is never created, so three names go in and two rows must come out, in the order
        // given.
        QPointer<SecureExtractViewController> sheet =
            presentOn(&host, {"SETUP.EXE", "gone.exe", "<b>offer.url"});
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->pageTitle()->text(), localized("SecureExtractViewController.pageTitle"));
        QCOMPARE(sheet->trashNote()->text(), localized("SecureExtractViewController.trashNote"));
        QTableWidget* table = sheet->tableview();
        QCOMPARE(table->rowCount(), 2); // the file that is gone is left out
        QCOMPARE(table->horizontalHeaderItem(SecureExtractViewController::pathColumn)->text(),
                 localized("SecureExtractViewController.pathColumn"));
        // Expected rows as localization keys: the program is a high risk, the shortcut a low one.
        const struct
        {
            const char* path;
            const char* level;
            const char* type;
        } rows[] = {
            {"SETUP.EXE", "SuspiciousFileObject.RiskLevel.High",
             "SuspiciousFileObject.FileType.baniry"},
            {"<b>offer.url", "SuspiciousFileObject.RiskLevel.Low",
             "SuspiciousFileObject.FileType.weblink"},
        };
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(table->item(row, SecureExtractViewController::pathColumn)->text(),
                     QString::fromUtf8(rows[row].path));
            QCOMPARE(table->item(row, SecureExtractViewController::levelColumn)->text(),
                     localized(rows[row].level));
            QVERIFY(!table->item(row, SecureExtractViewController::levelColumn)->icon().isNull());
            QCOMPARE(table->item(row, SecureExtractViewController::typeColumn)->text(),
                     localized(rows[row].type));
        }
        // QLabel's default format guesses from the text and would render "<b>" as bold, so each
        // label has to be set to plain text explicitly.
        for (QLabel* label : sheet->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        sheet->pressCancel();
    }

    void keepingTheFilesClosesTheSheetFirst_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("the cancel button") << false;
        QTest::newRow("Escape") << true;
    }
    void keepingTheFilesClosesTheSheetFirst()
    {
        QFETCH(bool, byEscape);
        makeResult({{"a.jpg", "j"}, {"run.exe", "MZ"}});
        QWidget host;
        host.show();
        int kept = 0;
        bool closedFirst = false;
        // The callback reads the sheet variable by reference, which works because it runs only
        // after presentOn has returned and filled it. At that moment the sheet must still exist
        // but be hidden already, so whatever the caller does next does not happen behind an open
        // sheet.
        QPointer<SecureExtractViewController> sheet = presentOn(&host, {"run.exe"}, [&] {
            ++kept;
            closedFirst = sheet && !sheet->isVisible();
        });
        if (byEscape)
            QTest::keyClick(sheet, Qt::Key_Escape);
        else
            sheet->cancelBtn()->click();
        // Checked without waiting: the callback has to run within the click or key press itself.
        // Only the deletion of the sheet may come later, hence the wait further down.
        QCOMPARE(kept, 1);
        QVERIFY(closedFirst);
        QVERIFY(VQTest::waitUntil([&] { return sheet.isNull(); }));
        QVERIFY(QFile::exists(result() + "/run.exe"));
        QVERIFY(m_revealer.reveals.isEmpty()); // the caller's action reveals, not the sheet
    }

    void secureExtractTrashesOnlyWhatItListed()
    {
        makeResult({{"a.jpg", "j"},
                    {"keep.txt", "k"},
                    {"SETUP.EXE", "MZ"},
                    {"x.url", "link:shortcut.url"},
                    {"sub/offer.url", "u"},
                    {"swapped/run.exe", "MZ"}});
        QWidget host;
        host.show();
        // Taking the value directly is possible because the result is a folder that holds a photo
        // and programs. The order is by character code, so the capitals of SETUP.EXE come before
        // "sub", and keep.txt is not listed.
        const QStringList listed = *findSuspiciousFiles(result());
        QCOMPARE(listed, QStringList({"SETUP.EXE", "sub/offer.url", "swapped/run.exe", "x.url"}));
        SecureExtractViewController* sheet = presentOn(&host, listed);
        // After the scan, a listed file's folder is swapped for a link to another place that
        // holds a file of the same name: that one must stay.
        writeTree(outside(), {{"run.exe", "theirs"}});
        // The real run.exe moves away with its folder, and the listed path swapped/run.exe now
        // resolves through the link to outside/run.exe.
        QVERIFY(QDir(result()).rename("swapped", "swapped-away"));
        QVERIFY(QFile::link(outside(), result() + "/swapped"));

        const Report report = removeThrough(sheet);
        QCOMPARE(report.trashed,
                 QStringList(
                     {result() + "/SETUP.EXE", result() + "/sub/offer.url", result() + "/x.url"}));
        // The swapped path is reported as kept, neither trashed nor deleted.
        QCOMPARE(report.kept, QStringList({result() + "/swapped/run.exe"}));
        QVERIFY(report.deleted.isEmpty());
        // Emptied folders stay: "sub" is still there without its shortcut. The link "swapped" is
        // listed but not entered, and the moved run.exe is untouched because its new path was
        // never listed.
        QCOMPARE(VQTest::listTree(result()),
                 QStringList({"a.jpg", "keep.txt", "sub", "swapped", "swapped-away",
                              "swapped-away/run.exe"}));
        QCOMPARE(VQTest::readFile(outside() + "/run.exe"), QByteArray("theirs"));
        // For x.url the link itself was trashed; the file it pointed to keeps its place and its
        // content.
        QCOMPARE(VQTest::readFile(outside() + "/shortcut.url"), QByteArray("[InternetShortcut]"));
        // entryList leaves out symbolic links with a missing target unless QDir::System is given.
        const QStringList inTrash = QDir(trashFiles()).entryList(QDir::AllEntries | QDir::System);
        for (const char* name : {"SETUP.EXE", "offer.url", "x.url"})
            QVERIFY2(inTrash.contains(name), name);
        QVERIFY(QFileInfo(trashFiles() + "/x.url").isSymLink());
        // The result is shown once the sheet has gone.
        QCOMPARE(m_revealer.reveals, QList<QList<QUrl>>{{QUrl::fromLocalFile(result())}});
    }

    void whereTheTrashRefusesTheFilesAreDeleted()
    {
        FakeTrash refusing;
        refusing.refuse = true;
        VQTrash::setShared(&refusing);
        // With this setting off, the removal must not reveal the result afterwards, which the last
        // check confirms.
        VQUtil::set(false, "OpenTargetExtractFolder");
        // tool.exe is a folder here, made by the key "tool.exe/inner.txt", so deleting it has to
        // take its content along.
        makeResult({{"a.jpg", "j"}, {"run.exe", "MZ"}, {"tool.exe/inner.txt", "i"}});
        QWidget host;
        host.show();
        const Report report = removeThrough(presentOn(&host, {"run.exe", "tool.exe"}));
        // Put back before the checks, because a failed check returns at once and the shared
        // pointer would outlive the local object.
        VQTrash::setShared(nullptr);
        QCOMPARE(report.deleted, QStringList({result() + "/run.exe", result() + "/tool.exe"}));
        QCOMPARE(VQTest::listTree(result()), QStringList({"a.jpg"}));
        QVERIFY(m_revealer.reveals.isEmpty());
    }

    void anExtractionWithSuspiciousFilesShowsTheSheet()
    {
        VQViewController controller;
        controller.resize(800, 400);
        controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(&controller));
        const QString archive = makeFolderArchive(m_dir->filePath("A"), "gift",
                                                  {{"photo.jpg", "j"}, {"setup.exe", "MZ"}});
        controller.addFilesToList({QUrl::fromLocalFile(archive)});
        controller.extractTargetFiles(controller.files());
        SecureExtractViewController* sheet = nullptr;
        // The sheet comes up on its own once extraction and scan are through, so it is looked up
        // among the controller's children until it is visible; the lambda leaves the pointer in
        // the outer variable.
        QVERIFY(VQTest::waitUntil([&] {
            const auto sheets = controller.findChildren<SecureExtractViewController*>();
            sheet = sheets.isEmpty() ? nullptr : sheets.first();
            return sheet && sheet->isVisible();
        }));
        const QString folder = m_dir->filePath("A/gift");
        QCOMPARE(sheet->folderPath(), std::optional<QString>(folder));
        QCOMPARE(sheet->suspiciousFiles().size(), 1);
        // The path is relative to the extracted folder, while the removal report below gives
        // absolute ones.
        QCOMPARE(sheet->suspiciousFiles().first().archivePath, QStringLiteral("setup.exe"));
        QCOMPARE(sheet->suspiciousFiles().first().riskLevel, SuspiciousRiskLevel::high);
        // The last task of the queue is shown while the sheet is still open.
        QVERIFY(VQTest::waitUntil([&] { return m_revealer.reveals.size() == 1; }));
        const Report report = removeThrough(sheet);
        QCOMPARE(report.trashed, QStringList{folder + "/setup.exe"});
        QCOMPARE(VQTest::listTree(folder), QStringList{"photo.jpg"});
        // One reveal came from the queue while the sheet was open, the second from the finished
        // removal.
        QCOMPARE(m_revealer.reveals.size(), 2);
    }

    void withoutTheScanOnlyTheLastResultIsShown()
    {
        VQUtil::set(false, "CheckSuspiciousFile");
        VQViewController controller;
        controller.show();
        const QString archive = makeFolderArchive(m_dir->filePath("A"), "gift",
                                                  {{"photo.jpg", "j"}, {"setup.exe", "MZ"}});
        controller.addFilesToList({QUrl::fromLocalFile(archive)});
        controller.extractTargetFiles(controller.files());
        QVERIFY(VQTest::waitUntil([&] { return !m_revealer.reveals.isEmpty(); }));
        // The first reveal ends the wait above; this pause gives a second reveal or a late sheet
        // time to appear before the checks that there is none.
        settle(200);
        QCOMPARE(m_revealer.reveals,
                 QList<QList<QUrl>>{{QUrl::fromLocalFile(m_dir->filePath("A/gift"))}});
        QVERIFY(controller.findChildren<SecureExtractViewController*>().isEmpty());
        VQUtil::set(QVariant(), "CheckSuspiciousFile");
    }
};

VQ_QTEST_MAIN(VQSuspiciousFileTest)
#include "VQSuspiciousFileTest.moc"
