// The extraction road of the main window with real archives made by the zip tool and
// extracted by the archive library: intake, one destination per batch, the rows' states
// and results, cancels and removals of running rows, the queue's limit, the outcomes and
// their messages, the password book's bookkeeping and the hide-when-done rule.
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQError.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQCancellableProgressView.h"
#include "BrennApp/MainPage/IsURLInside.h"
#include "BrennApp/MainPage/VQActionCell.h"
#include "BrennApp/MainPage/VQActionCellItemDelegate.h"
#include "BrennApp/MainPage/VQAsyncExtractionOperation.h"
#include "BrennApp/MainPage/VQFileListModel.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQFileTableView.h"
#include "BrennApp/MainPage/VQFooterViewController.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"

#include "support/VQTestSupport.h"

#include "VQArchiveKit/VQLAWrapper.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>

using namespace MainPageTest;
using S = VQFileActionStatus;

// Adds archives to the list of a shown controller, starts the extraction, waits for the rows to
// reach a status and then checks the disk, the messages and the recorded events. The work runs
// beside the test's own thread, so results are polled for, and tests about running tasks park the
// worker in the middle of an archive and let it go with a semaphore. Other tests skip the run and
// hand a prepared report straight to handleExtractionCompletion. The fixture records what the
// chooser, the revealer, the analytics and the notifications were asked to do. Parked workers must
// be released before the controller is destroyed, which cleanup sees to.
class VQExtractionTest : public MainPageFixture
{
    Q_OBJECT

private:
    // Stays empty until a test first asks for the controller, which is why cleanup tests it before
    // use.
    std::unique_ptr<HoldingViewController> m_controller;

    HoldingViewController& controller() { return shownController(m_controller); }

    // The row is looked up again at every poll, because rows can be removed or shift while a task
    // runs. rowOf is negative for an archive that is not listed, and the status may be asked for
    // only after that check.
    bool waitForStatus(const QString& archive, S status)
    {
        return VQTest::waitUntil([&] {
            return rowOf(controller(), archive) >= 0 && statusOf(controller(), archive) == status;
        });
    }

    // Hands all the archives over in one call, so they form one batch with one destination. Each
    // archive must already be in the list: a negative row would be out of range for at(). The rows
    // are copies, so they show the state before the run and not the later one.
    void extract(const QStringList& archives)
    {
        QList<VQFile> rows;
        for (const QString& archive : archives)
            rows.append(controller().files().at(rowOf(controller(), archive)));
        controller().extractTargetFiles(rows);
    }

    // Dot entries are listed as well, so a temporary folder left behind makes a comparison fail.
    // It looks one level deep and sorts by name, which gives the expected lists a fixed order.
    QStringList visibleEntries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

private slots:
    void initTestCase()
    {
        setUpFixture();
        // The archives are made by the external zip tool. A failure here makes Qt Test skip the
        // test functions instead of letting each fail with a misleading message.
        QVERIFY(VQTest::toolAvailable(QStringLiteral("zip")));
    }

    void init()
    {
        resetFixture();
        // By default the folder sheet is answered with the folder it proposes; a test that needs
        // another answer switches this off itself.
        m_chooser.confirmProposedFolder = true;
        // With this setting on, the window would minimise itself as soon as a run is finished.
        VQUtil::set(false, QStringLiteral("autoExitOnTaskCompletion"));
    }

    void cleanup()
    {
        if (m_controller) {
            // Holding is switched off before the permits are handed out, so that a task starting
            // afterwards does not park again. A hundred permits are far more than the five tasks
            // of the largest test, so even a test that failed halfway leaves no worker blocked.
            m_controller->holdAfterFirstEntry = false;
            m_controller->proceed.release(100);
            VQTest::waitUntil([&] {
                return m_controller->operationQueueManager()->actionQueue()->operationCount() == 0;
            });
            // An empty queue does not mean that the last report has arrived: a cancelled task
            // gives up its slot at once and the library reports later. The extra time lets that
            // report reach a controller that still exists.
            settle(100);
        }
        m_controller.reset();
        // Stored settings outlive the controller and would change the next test. The setting
        // autoExitOnTaskCompletion is not listed because init sets it before each test.
        forgetSettings({"MaximumTasks", "FilesExtractFolder", "kRememberUnarchivePassword",
                        "IgnoreAllHiddenFile", "IgnoreTempFile"});
        forgetGrants();
    }

    void droppedArchivesExtractWithTheFooterIntoTheirFolder()
    {
        // The two archives differ in shape: a.zip holds one top folder with a subfolder in it,
        // b.zip a single file at its top level. The results below differ accordingly.
        const QString a =
            makeFolderArchive(path("A"), "a", {{"one.txt", "1"}, {"sub/two.txt", "22"}});
        writeTree(path("src"), {{"b.txt", "bee"}});
        const QString b = path("A/b.zip");
        QVERIFY(zip(path("src"), {"b.txt"}, b));

        // One drop carrying the first archive twice (as a file URL and as a URL).
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        QWidget* viewport = controller().fileListViewController()->tableView()->viewport();
        // The drop is preceded by its drag enter event, as in a real drag, and both go to the
        // viewport, which is the widget that receives drags in an item view.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        // Three URLs give two rows, since the archive carried twice is listed once.
        QCOMPARE(controller().files().size(), 2);
        QCOMPARE(statusOf(controller(), a), S::readyToPreview);

        controller().fileListViewController()->tableView()->selectAll();
        controller().footerViewController()->actionExtract();
        // A folder the program may write into: no folder sheet, granted or not.
        QVERIFY(VQBookMarkCacher::shared().currentBookMarks().isEmpty());
        QCOMPARE(m_chooser.requests.size(), 0);

        QVERIFY(waitForStatus(a, S::extractingDone));
        QVERIFY(waitForStatus(b, S::extractingDone));
        const VQFile rowA = controller().files().at(rowOf(controller(), a));
        // The top folder of a.zip becomes A/a. The lone file of b.zip lands directly in A as
        // b.txt, without a folder b around it.
        QCOMPARE(rowA.resultPath.value_or(QString()), path("A/a"));
        QCOMPARE(rowA.progress, 100.0);
        QCOMPARE(VQTest::readFile(path("A/a/sub/two.txt")), QByteArray("22"));
        QCOMPARE(VQTest::readFile(path("A/b.txt")), QByteArray("bee"));
        // The complete listing also shows that the archives are kept and that no temporary folder
        // remains.
        QCOMPARE(visibleEntries(path("A")), QStringList({"a", "a.zip", "b.txt", "b.zip"}));
        QCOMPARE(m_analytics.events(), QStringList({"Extract_Success", "Extract_Success"}));
        QCOMPARE(m_notifications.succeeded.size(), 2);
        // Each result is shown after its (clean) scan, and the last one of the batch once
        // more when the queue has run empty.
        QVERIFY(VQTest::waitUntil([&] { return m_revealer.reveals.size() >= 3; }));
        QVERIFY(m_revealer.reveals.contains({QUrl::fromLocalFile(path("A/a"))}));
        QVERIFY(m_revealer.reveals.contains({QUrl::fromLocalFile(path("A/b.txt"))}));
    }

    void aDestinationThatCannotBeWrittenIsAskedForAndSaysSo_data()
    {
        // The folder picked in the sheet; empty: the one proposed.
        QTest::addColumn<QString>("picked");
        QTest::addColumn<bool>("extracts");
        QTest::newRow("the proposed folder again") << "" << false;
        QTest::newRow("another folder") << "B" << true;
    }
    void aDestinationThatCannotBeWrittenIsAskedForAndSaysSo()
    {
        QFETCH(QString, picked);
        QFETCH(bool, extracts);
        const QString a = makeFolderArchive(path("A"), "a", {{"one.txt", "1"}});
        // Where a folder is expected there is a regular file.
        writeTree(m_dir->path(), {{"plain", "a file"}});
        // A path below a regular file cannot be created by any user. Taking away write permission
        // would not do, because it does not stop a test run as root.
        const QString unusable = path("plain/out");
        VQUtil::set(unusable, QStringLiteral("FilesExtractFolder"));
        // An empty name keeps the answer from init, so the sheet returns the unusable folder it
        // proposed. Otherwise the fixed answer is the folder B, which has to exist.
        if (!picked.isEmpty()) {
            QDir().mkpath(path(picked));
            m_chooser.confirmProposedFolder = false;
            m_chooser.answer = {QUrl::fromLocalFile(path(picked))};
        }
        controller().addFilesToList({QUrl::fromLocalFile(a)});
        extract({a});
        // The sheet is asked for within the extract call, so no waiting is needed. One request is
        // the limit in both rows: confirming an unusable folder does not bring up a second sheet.
        QCOMPARE(m_chooser.requests.size(), 1);
        const VQFileChooserOptions options = m_chooser.requests.first().options;
        QCOMPARE(options.directoryURL, QUrl::fromLocalFile(unusable));
        QVERIFY(options.canChooseDirectories && !options.canChooseFiles);
        QCOMPARE(options.prompt, localized("OpenPanel.ExtractHere"));
        if (extracts) {
            QVERIFY(waitForStatus(a, S::extractingDone));
            QCOMPARE(VQTest::readFile(path(picked + "/a/one.txt")), QByteArray("1"));
            // A folder picked by the user is remembered as a grant, unlike one that could be
            // written to from the start.
            QVERIFY(VQBookMarkCacher::shared().currentBookMarks().contains(path(picked)));
            return;
        }
        const QString message = localized("HUD.message.DestinationNotWritable").arg(unusable);
        QVERIFY(VQTest::waitUntil([&] { return hudTexts(&controller()).contains(message); }));
        // The row returns to its state before the attempt instead of ending in an error, and no
        // task was queued, so the user can try again with another folder.
        QCOMPARE(statusOf(controller(), a), S::readyToPreview);
        QCOMPARE(controller().operationQueueManager()->actionQueue()->operationCount(), 0);
        QVERIFY(alertTexts(&controller()).isEmpty());
    }

    void aRunThatFailsInAFolderThatCannotBeWrittenSaysSo()
    {
        QVERIFY(VQTest::writeFile(path("A/x.zip"), "x"));
        writeTree(m_dir->path(), {{"plain", "a file"}});
        controller().addFilesToList({QUrl::fromLocalFile(path("A/x.zip"))});
        auto wrapper = std::make_shared<VQLAWrapper>();
        // The report is neither a success nor a cancel, so it counts as a failure. The destination
        // passed last decides the message: since it cannot be written to, the note names the
        // folder and does not blame the archive.
        controller().handleExtractionCompletion(false, false, QString(), 0, wrapper.get(),
                                                path("plain/out"));
        QCOMPARE(controller().files().first().actionStatus, S::error);
        const QString message =
            localized("HUD.message.DestinationNotWritable").arg(path("plain/out"));
        QVERIFY(VQTest::waitUntil([&] { return hudTexts(&controller()).contains(message); }));
        QVERIFY2(alertTexts(&controller()).isEmpty(), "not the damaged-archive alert");
        QCOMPARE(m_analytics.events(), QStringList({"Extract_Failed"}));
    }

    void aDestinationClashKeepsWhatWasThere()
    {
        const QString a = makeFolderArchive(path("A"), "a", {{"new.txt", "new"}});
        // A folder with the name of the archive's top folder is already in place, holding a file
        // of the user's.
        writeTree(path("A"), {{"a/keep.txt", "mine"}});
        controller().addFilesToList({QUrl::fromLocalFile(a)});
        extract({a});
        QVERIFY(waitForStatus(a, S::extractingDone));
        const QString result =
            controller().files().at(rowOf(controller(), a)).resultPath.value_or(QString());
        // The new name is not fixed here, just that it differs from the taken one and lies in the
        // same folder. The old folder must keep its single file, so nothing was merged into it.
        QVERIFY(result != path("A/a"));
        QCOMPARE(QFileInfo(result).path(), path("A"));
        QCOMPARE(VQTest::readFile(result + "/new.txt"), QByteArray("new"));
        QCOMPARE(visibleEntries(path("A/a")), QStringList({"keep.txt"}));
        QCOMPARE(VQTest::readFile(path("A/a/keep.txt")), QByteArray("mine"));
        for (const QString& entry : visibleEntries(path("A")))
            QVERIFY2(!entry.startsWith(".VQTemp"), qPrintable(entry));
    }

    void destinationRule_data()
    {
        QTest::addColumn<QStringList>("archives");
        QTest::addColumn<QString>("fixedFolder");
        QTest::addColumn<QString>("expected");
        // The rule shown by these rows: a fixed folder wins; otherwise the destination is the
        // folder of the first archive, unless another archive lies in a folder that contains it.
        QTest::newRow("same folder") << QStringList{"A/1.zip", "A/2.zip"} << ""
                                     << "A";
        // The first archive gives A/X, but the second lies in A, which contains A/X, so the wider
        // folder A is taken although it comes later.
        QTest::newRow("folder and its subfolder") << QStringList{"A/X/1.zip", "A/2.zip"} << ""
                                                  << "A";
        QTest::newRow("subfolder two levels down") << QStringList{"A/2.zip", "A/X/Y/1.zip"} << ""
                                                   << "A";
        // Neither folder contains the other. The common parent A is not chosen, because no archive
        // lies there.
        QTest::newRow("sibling folders: the first") << QStringList{"A/X/1.zip", "A/Y/2.zip"} << ""
                                                    << "A/X";
        // As plain text A/XY begins with A/X, and a simple prefix test would take A/X for the
        // containing folder. Compared by whole folder names they are siblings, so the first one
        // stands.
        QTest::newRow("sibling whose name starts alike")
            << QStringList{"A/XY/1.zip", "A/X/2.zip"} << ""
            << "A/XY";
        QTest::newRow("fixed folder") << QStringList{"A/1.zip", "B/2.zip"} << "F"
                                      << "F";
        // If the text file counted, its folder A would contain A/X and move the destination up.
        QTest::newRow("text files are skipped") << QStringList{"A/X/1.zip", "A/notes.txt"} << ""
                                                << "A/X";
    }
    void destinationRule()
    {
        QFETCH(QStringList, archives);
        QFETCH(QString, fixedFolder);
        QFETCH(QString, expected);
        QList<QUrl> urls;
        for (const QString& archive : archives) {
            QVERIFY(VQTest::writeFile(path(archive), "not read"));
            urls.append(QUrl::fromLocalFile(path(archive)));
        }
        if (!fixedFolder.isEmpty()) {
            QDir().mkpath(path(fixedFolder));
            VQUtil::set(path(fixedFolder), QStringLiteral("FilesExtractFolder"));
        }
        controller().addFilesToList(urls);
        // The full list goes in, text files included, so that the filtering is put to the test as
        // well.
        controller().extractTargetFiles(controller().files());
        // One destination for every task of the batch (the tasks end at once: their
        // archives are not archives).
        const QList<VQAsyncOperationPtr> tasks =
            controller().operationQueueManager()->actionQueue()->operations();
        // Text files get no task: the row with A/X/1.zip and A/notes.txt expects one. The list
        // copied above shares ownership of the tasks, so they can still be examined after the
        // queue has dropped them.
        QCOMPARE(tasks.size(), archives.filter(".zip").size());
        for (const VQAsyncOperationPtr& task : tasks) {
            auto extraction = std::dynamic_pointer_cast<VQAsyncExtractionOperation>(task);
            QVERIFY(extraction);
            QCOMPARE(extraction->desDir(), path(expected));
            extraction->cancel();
        }
        QVERIFY(m_chooser.requests.isEmpty());
    }

    void insideTest_data()
    {
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("inside");
        // The test is strict and goes by whole path parts: a folder is not inside itself, and AB
        // is not inside A.
        QTest::newRow("two levels below") << "A/X/f.zip"
                                          << "A" << true;
        QTest::newRow("itself") << "A"
                                << "A" << false;
        QTest::newRow("the parent in the child") << "A"
                                                 << "A/X" << false;
        QTest::newRow("sibling starting alike") << "AB/f.zip"
                                                << "A" << false;
        // L is a link to A/X, so L/f.zip really lies at A/X/f.zip, two levels below A, although
        // its written path does not mention A.
        QTest::newRow("through a link, by the real place") << "L/f.zip"
                                                           << "A" << true;
        QTest::newRow("letter case counts") << "a/X/f.zip"
                                            << "A" << false;
    }
    void insideTest()
    {
        QFETCH(QString, child);
        QFETCH(QString, parent);
        QFETCH(bool, inside);
        QDir().mkpath(path("A/X"));
        QDir().mkpath(path("AB"));
        QFile::link(path("A/X"), path("L"));
        // Just the folders and the link are created. The f.zip files do not exist, so the answer
        // must also hold for a path whose last part is missing.
        QCOMPARE(isURL(QUrl::fromLocalFile(path(child)), QUrl::fromLocalFile(path(parent))),
                 inside);
    }

    void onlyNonArchivesOrNothingGiveAWarning_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("message");
        // An empty list has a message of its own, different from the one for a list that holds
        // files but no archive.
        QTest::newRow("nothing selected") << QStringList{} << "Error.EmptySelection";
        QTest::newRow("text files only")
            << QStringList{"a.txt", "b.doc"} << "Error.NoValidArchiveFiles";
        QTest::newRow("a program") << QStringList{"setup.exe"} << "Error.NoValidArchiveFiles";
    }
    void onlyNonArchivesOrNothingGiveAWarning()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        QList<QUrl> urls;
        for (const QString& name : names) {
            QVERIFY(VQTest::writeFile(path(name), "x"));
            urls.append(QUrl::fromLocalFile(path(name)));
        }
        controller().addFilesToList(urls);
        // No row passes as an archive, so the warning must come before a folder is asked for; the
        // last check makes sure that no sheet was requested.
        controller().extractTargetFiles(controller().files());
        QVERIFY(VQTest::waitUntil(
            [&] { return hudTexts(&controller()).contains(localized(message)); }));
        if (names.contains("setup.exe"))
            QVERIFY(hudTexts(&controller()).size() == 1); // the last message replaces the first
        QVERIFY(m_chooser.requests.isEmpty());
    }

    void cancelFromTheRowEndsCancelledAndLeavesNothing()
    {
        QMap<QString, QByteArray> files;
        // Random bytes hardly compress, and seeding by the index makes them the same on every run.
        for (int i = 0; i < 6; ++i)
            files.insert(QStringLiteral("f%1.bin").arg(i), VQTest::randomBytes(20000, i));
        const QString a = makeFolderArchive(path("A"), "a", files);
        controller().holdAfterFirstEntry = true;
        controller().addFilesToList({QUrl::fromLocalFile(a)});
        extract({a});
        // The worker announces that it is parked. From here on the archive is surely half
        // extracted, so the cancel cannot come too early or too late.
        QVERIFY(VQTest::waitUntil([&] { return controller().reachedHold.tryAcquire(); }));

        VQFileListViewController* list = controller().fileListViewController();
        // The cancel goes through the cell of the row, the same way a click takes, and not
        // straight to the task.
        VQActionCell* cell = list->actionCellDelegate()->cellFor(rowOf(controller(), a), {170, 44});
        cell->cancelExtractionActionWithSender();
        QVERIFY(!controller().extractSuccess());
        // The slot is free at once; the library's report still comes.
        QCOMPARE(controller().operationQueueManager()->actionQueue()->operationCount(), 0);
        controller().proceed.release();
        QVERIFY(waitForStatus(a, S::cancelled));
        // Some more time for late reports, so that the checks below would notice a message or
        // files that arrive after the status has changed.
        settle(100);
        // The entry already written is gone, and just the archive is left in the folder.
        QCOMPARE(visibleEntries(path("A")), QStringList({"a.zip"}));
        QVERIFY(alertTexts(&controller()).isEmpty());
        QVERIFY(!m_analytics.events().contains("Extract_Failed"));
    }

    void removingARunningRowCancelsItsTask()
    {
        // Entries big enough for progress to be reported while the first one is written.
        QMap<QString, QByteArray> files;
        for (int i = 0; i < 3; ++i)
            files.insert(QStringLiteral("f%1.bin").arg(i), VQTest::randomBytes(300 * 1024, i));
        const QString a = makeFolderArchive(path("A"), "a", files);
        controller().holdAfterFirstEntry = true;
        controller().holdAtEntry = 2; // the folder, then the first file
        controller().addFilesToList({QUrl::fromLocalFile(a)});
        extract({a});
        QVERIFY(VQTest::waitUntil([&] { return controller().reachedHold.tryAcquire(); }));
        // The row turns to extracting as progress comes in, so this wait makes sure that a running
        // row is removed and not one that still waits.
        QVERIFY(waitForStatus(a, S::extracting));

        controller().fileListViewController()->removeFiles(
            {controller().files().at(rowOf(controller(), a))});
        QVERIFY(controller().files().isEmpty());
        QCOMPARE(controller().operationQueueManager()->actionQueue()->operationCount(), 0);
        // The worker goes on only after its row has left the list. Its report then finds no row,
        // and it must neither bring the row back nor leave files, an alert or an event behind.
        controller().proceed.release();
        settle(300);
        QVERIFY(controller().files().isEmpty());
        QCOMPARE(visibleEntries(path("A")), QStringList({"a.zip"}));
        QVERIFY(alertTexts(&controller()).isEmpty());
        QVERIFY(m_analytics.events().isEmpty());
    }

    void removingAWaitingRowTakesItsTaskAlong()
    {
        // With a single slot the first archive runs and is held, which keeps the second one
        // waiting for as long as the test needs.
        VQUtil::set(qint64(1), QStringLiteral("MaximumTasks"));
        const QString a = makeFolderArchive(path("A"), "a", {{"1.txt", "1"}, {"2.txt", "2"}});
        const QString b = makeFolderArchive(path("A"), "b", {{"1.txt", "1"}, {"2.txt", "2"}});
        controller().holdAfterFirstEntry = true;
        controller().addFilesToList({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        extract({a, b});
        QVERIFY(VQTest::waitUntil([&] { return controller().reachedHold.tryAcquire(); }));
        QCOMPARE(statusOf(controller(), b), S::pending);

        controller().fileListViewController()->removeFiles(
            {controller().files().at(rowOf(controller(), b))});
        // Two tasks were queued and one is left. Without this the waiting task would start once
        // the slot is free and extract an archive that is no longer listed.
        QCOMPARE(controller().operationQueueManager()->actionQueue()->operationCount(), 1);
        // The flag is cleared before the permit is given, so that nothing that starts later can
        // park again.
        controller().holdAfterFirstEntry = false;
        controller().proceed.release();
        QVERIFY(waitForStatus(a, S::extractingDone));
        settle(200);
        // There is no folder b: its task was dropped and not merely hidden with the row.
        QCOMPARE(visibleEntries(path("A")), QStringList({"a", "a.zip", "b.zip"}));
    }

    void maximumTasksIsRespectedWithMoreArchivesThanSlots()
    {
        VQUtil::set(qint64(2), QStringLiteral("MaximumTasks"));
        QStringList archives;
        QList<QUrl> urls;
        for (int i = 0; i < 5; ++i) {
            archives.append(makeFolderArchive(path("A"), QStringLiteral("a%1").arg(i),
                                              {{"1.txt", "1"}, {"2.txt", "2"}}));
            urls.append(QUrl::fromLocalFile(archives.last()));
        }
        controller().holdAfterFirstEntry = true;
        controller().addFilesToList(urls);
        extract(archives);
        // The counter adds up the tasks that have parked so far and does not go down when one is
        // released. Two means that both slots are taken.
        QVERIFY(VQTest::waitUntil([&] { return controller().held == 2; }));
        // Time for a third task to start by mistake; the count is then read once more.
        settle(300);
        QCOMPARE(controller().held.load(), 2);
        VQOperationQueue* queue = controller().operationQueueManager()->actionQueue();
        QCOMPARE(queue->runningCount(), 2);
        QCOMPARE(queue->operationCount(), 5);
        int pending = 0;
        // Each comparison adds 0 or 1. Of five rows two are running, which leaves three pending.
        for (const VQFile& row : controller().files())
            pending += row.actionStatus == S::pending;
        QCOMPARE(pending, 3);

        controller().proceed.release(); // one finishes, the next one starts
        // One permit ends one task, and the next to start parks in its turn, which takes the total
        // from 2 to 3.
        QVERIFY(VQTest::waitUntil([&] { return controller().held == 3; }));
        // Four tasks are left, two parked and two waiting. Ten permits cover them all without
        // turning the hold off.
        controller().proceed.release(10);
        for (const QString& archive : archives)
            QVERIFY(waitForStatus(archive, S::extractingDone));
    }

    void failuresEndTheRowWithTheirMessage()
    {
        // The file ending lets the file in as an archive, but its content is random, so the
        // failure comes from the library. The fixed seed gives the same bytes each time.
        QVERIFY(VQTest::writeFile(path("A/broken.zip"), VQTest::randomBytes(4000, 7)));
        const QString broken = path("A/broken.zip");
        controller().addFilesToList({QUrl::fromLocalFile(broken)});
        extract({broken});
        QVERIFY(waitForStatus(broken, S::error));
        // The alert can appear later than the status, so it is waited for separately.
        QVERIFY(VQTest::waitUntil([&] { return !alertTexts(&controller()).isEmpty(); }));
        QCOMPARE(alertTexts(&controller()), QStringList({VQErrorMessage(VQError::extractError)}));
        QCOMPARE(m_analytics.events(), QStringList({"Extract_Failed"}));
        // The alert is closed here so that no sheet is left open on the window when cleanup
        // destroys it.
        for (QMessageBox* box : controller().findChildren<QMessageBox*>())
            box->reject();
    }

    void anEmptyArchiveIsDoneAndSaysSo()
    {
        // A zip of nothing but its end record.
        const QString empty = path("A/empty.zip");
        // Four signature bytes and 18 zeros make 22, the size of an end record without a comment.
        // The length 4 is given explicitly, so the array does not depend on a terminating null.
        QVERIFY(VQTest::writeFile(empty, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
        controller().addFilesToList({QUrl::fromLocalFile(empty)});
        extract({empty});
        QVERIFY(waitForStatus(empty, S::extractingDone));
        const VQFile row = controller().files().at(rowOf(controller(), empty));
        // The path is present but empty. That differs from a row without a value and lets the cell
        // tell an empty archive from one with a result to show.
        QCOMPARE(row.resultPath, std::optional<QString>(QString()));
        QVERIFY(alertTexts(&controller()).isEmpty());
        QCOMPARE(m_analytics.events(), QStringList({"Extract_Success"}));
        VQActionCell cell;
        cell.configure(row);
        QCOMPARE(cell.progressActionView()->primaryTextField()->text(),
                 localized(VQActionCell::emptyArchiveKey));
        // This cell is not on screen, so isVisible would be false for any child. isVisibleTo asks
        // whether the button would appear along with its parent.
        QVERIFY(!cell.progressActionView()->cancelButton()->isVisibleTo(cell.progressActionView()));
        QCOMPARE(visibleEntries(path("A")), QStringList({"empty.zip"}));
    }

    void aProtectedArchiveWithoutAnAnswerEndsCancelled()
    {
        // The extra arguments go to the zip tool, where -P sets the password that encrypts the
        // entry.
        const QString locked =
            makeFolderArchive(path("A"), "locked", {{"secret.txt", "s"}}, {"-P", "right"});
        controller().addFilesToList({QUrl::fromLocalFile(locked)});
        extract({locked});
        // Giving no password counts as a cancel by the user, not as a failure, so the row gets no
        // error and no alert appears.
        QVERIFY(waitForStatus(locked, S::cancelled));
        // The number of questions is left open; it just has to be shown that one was asked.
        QVERIFY(controller().passwordQuestions >= 1);
        QVERIFY(alertTexts(&controller()).isEmpty());
        QCOMPARE(visibleEntries(path("A")), QStringList({"locked.zip"}));
    }

    void outcomeOfAReport_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("triedBook");
        QTest::addColumn<bool>("stoppedByUser");
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<S>("status");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("message");
        QTest::newRow("success") << true << false << false << false << false << S::extractingDone
                                 << "Extract_Success"
                                 << "";
        QTest::newRow("success with the password book")
            << true << true << true << false << false << S::extractingDone
            << "Extract_TryPasswordBook_Success"
            << "";
        // A declined prompt is the user's choice: no event is recorded and no message is expected.
        QTest::newRow("prompt declined")
            << false << true << false << false << false << S::cancelled << ""
            << "";
        // The report says cancelled here too, yet the row ends in an error, because the saved
        // passwords were tried and failed. The book is therefore looked at before the cancel flag.
        QTest::newRow("password book tried in vain") << false << true << true << false << true
                                                     << S::error << "Extract_TryPasswordBook_Failed"
                                                     << "Error.Password";
        // Neither success nor cancelled is set, which would otherwise mean a failure. The stop
        // mark on the wrapper is what turns it into a cancel.
        QTest::newRow("stopped from the row")
            << false << false << false << true << false << S::cancelled << ""
            << "";
        QTest::newRow("wrong typed password")
            << false << false << false << false << true << S::error << "Extract_Password_Failed"
            << "Error.Password";
    }
    void outcomeOfAReport()
    {
        QFETCH(bool, success);
        QFETCH(bool, cancelled);
        QFETCH(bool, triedBook);
        QFETCH(bool, stoppedByUser);
        QFETCH(bool, wrongPassword);
        QFETCH(S, status);
        QFETCH(QString, event);
        QFETCH(QString, message);
        QVERIFY(VQTest::writeFile(path("A/x.zip"), "x"));
        controller().addFilesToList({QUrl::fromLocalFile(path("A/x.zip"))});
        const VQFile row = controller().files().first();
        // A password is saved for this archive beforehand, so that the last check can tell whether
        // the outcome removed it.
        VQPasswordManager::shared().updatePasswordWithUrl(
            row.fileObject.url(), row.fileObject.name(), row.fileObject.size(), "saved");
        auto wrapper = std::make_shared<VQLAWrapper>();
        auto record = std::make_shared<VQLibArchivePassword>();
        // The failure mark lives in the password record while the other flags are set on the
        // wrapper, so both have to be filled for a report to be complete.
        record->setPwdFailedBreak(wrongPassword);
        wrapper->setInputPwdStruct(record);
        wrapper->setIsTry(triedBook);
        wrapper->setIsCancel(cancelled);
        if (stoppedByUser)
            wrapper->setIsStop(true);
        controller().handleExtractionCompletion(success, cancelled, success ? path("A/x") : "", 0,
                                                wrapper.get());
        QCOMPARE(controller().files().first().actionStatus, status);
        QCOMPARE(m_analytics.events(), event.isEmpty() ? QStringList() : QStringList{event});
        if (!message.isEmpty())
            QVERIFY(VQTest::waitUntil(
                [&] { return hudTexts(&controller()).contains(localized(message)); }));
        // Only a typed password that failed takes the archive's saved one away.
        const bool keptSaved =
            VQPasswordManager::shared()
                .retrievePasswordMatching(row.fileObject.name(), row.fileObject.size())
                .has_value();
        // The password book tried in vain also ends in the password message but keeps the saved
        // entry. The comparison goes by the event because the message is the same in both cases.
        QCOMPARE(keptSaved, event != QLatin1String("Extract_Password_Failed"));
    }

    void aWorkingPasswordIsRememberedWithOneNote()
    {
        VQUtil::set(true, QStringLiteral("kRememberUnarchivePassword"));
        QVERIFY(VQTest::writeFile(path("A/kept.zip"), "k"));
        controller().addFilesToList({QUrl::fromLocalFile(path("A/kept.zip"))});
        const VQFile row = controller().files().first();
        int posted = 0;
        QObject context;
        VQNotificationCenter::defaultCenter().observe(
            VQViewController::savedNewPasswordToNoteNotification, &context,
            [&posted](const QVariantMap&) { ++posted; });
        // The same report comes twice, as when an archive is extracted again. The second time the
        // password is already known and must not add a note or post again.
        for (int run = 0; run < 2; ++run) {
            auto wrapper = std::make_shared<VQLAWrapper>();
            auto record = std::make_shared<VQLibArchivePassword>();
            record->setPassword(QStringLiteral("w0rks"));
            wrapper->setInputPwdStruct(record);
            // The report carries the row it belongs to. The lookup below goes by that row's name
            // and size.
            wrapper->setArchiveObject(row);
            controller().handleExtractionCompletion(true, false, path("A/kept"), 0, wrapper.get());
        }
        QCOMPARE(VQPasswordManager::shared().retrievePasswordMatching(row.fileObject.name(),
                                                                      row.fileObject.size()),
                 std::optional<QString>(QStringLiteral("w0rks")));
        // One entry in the notes and one notification after two runs show that repeats are
        // recognised.
        QCOMPARE(VQPasswordManager::shared().retrievePasswordNotes().count("w0rks"), 1);
        QCOMPARE(posted, 1);
    }

    void hiddenItemsAreCleanedFromTheResult()
    {
        // The archive has dot entries at the top and in a subfolder, and one dot folder with a
        // plain file inside, which has to go along with its folder.
        const QString a = makeFolderArchive(path("A"), "a",
                                            {{"keep.txt", "k"},
                                             {".hidden", "h"},
                                             {"sub/.DS_Store", "d"},
                                             {"sub/.cfg/x", "x"},
                                             {"sub/keep2.txt", "k2"}});
        controller().addFilesToList({QUrl::fromLocalFile(a)});
        extract({a});
        QVERIFY(waitForStatus(a, S::extractingDone));
        // The done status alone is not taken as the sign that the result is in its final form; the
        // listing waits until the result has been revealed.
        QVERIFY(VQTest::waitUntil([&] { return !m_revealer.reveals.isEmpty(); }));
        QCOMPARE(VQTest::listTree(path("A/a")), QStringList({"keep.txt", "sub", "sub/keep2.txt"}));
    }

    void theApplicationHidesWhenDoneUnlessASheetIsOpen()
    {
        VQUtil::set(true, QStringLiteral("autoExitOnTaskCompletion"));
        auto* sheet = new QMessageBox(QMessageBox::Information, "t", "a sheet", QMessageBox::Ok,
                                      &controller());
        // The box deletes itself when closed, so the pointer must not be used after accept().
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        VQSheetQueue::present(&controller(), sheet);
        const QString a = makeFolderArchive(path("A"), "a", {{"1.txt", "1"}});
        controller().addFilesToList({QUrl::fromLocalFile(a)});
        extract({a});
        QVERIFY(waitForStatus(a, S::extractingDone));
        // Leaves time for the window to minimise by mistake. An absence can only be checked after
        // a wait.
        settle(200);
        QVERIFY(!controller().isMinimized());

        sheet->accept();
        settle();
        // The second run takes place in the same window with the sheet gone, so the open sheet is
        // the one thing that differs from the first.
        const QString b = makeFolderArchive(path("A"), "b", {{"1.txt", "1"}});
        controller().addFilesToList({QUrl::fromLocalFile(b)});
        extract({b});
        QVERIFY(waitForStatus(b, S::extractingDone));
        QVERIFY(VQTest::waitUntil([&] { return controller().isMinimized(); }));
    }

    void openedDocumentsAreExtractedByIdentityHalfASecondLater()
    {
        const QString a = makeFolderArchive(path("A"), "a", {{"1.txt", "1"}});
        const QString b = makeFolderArchive(path("A"), "b", {{"1.txt", "1"}});
        QVERIFY(VQTest::writeFile(path("A/first.txt"), "f"));
        controller().addFilesToList({QUrl::fromLocalFile(path("A/first.txt"))});
        // The opened URLs are left in shared storage, where openFiles picks them up, so they must
        // be set before the call.
        VQUtil::setApplicationOpenFromFileUrls(
            QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        controller().openFiles();
        // The rows are added at once, one text file and two archives, while the extraction starts
        // later. The removal below falls into that gap.
        QCOMPARE(controller().files().size(), 3);
        // The row before them goes away: positions shift, the rows are still found.
        controller().fileListViewController()->removeFiles({controller().files().first()});
        QVERIFY(waitForStatus(a, S::extractingDone));
        QVERIFY(waitForStatus(b, S::extractingDone));
        QVERIFY(m_chooser.requests.isEmpty()); // a folder the program may use
        // The stored URLs are used up once the extraction has started, so they are not opened a
        // second time.
        QVERIFY(!VQUtil::applicationOpenFromFileUrls().has_value());
    }

    void anOpenedTextFileStopsTheExtraction()
    {
        const QString a = makeFolderArchive(path("A"), "a", {{"1.txt", "1"}});
        QVERIFY(VQTest::writeFile(path("A/read.me"), "r"));
        const QList<QUrl> urls{QUrl::fromLocalFile(a), QUrl::fromLocalFile(path("A/read.me"))};
        VQUtil::setApplicationOpenFromFileUrls(urls);
        controller().openFiles();
        // Longer than the half second after which an extraction would start, so an untouched
        // status means that none was started.
        settle(800);
        QCOMPARE(controller().files().size(), 2);
        QCOMPARE(statusOf(controller(), a), S::readyToPreview);
        // The list is left as it was, since nothing was extracted from it.
        QCOMPARE(VQUtil::applicationOpenFromFileUrls(), std::optional<QList<QUrl>>(urls));
        // The storage is shared by the whole program and would hand these URLs to a later test, so
        // it is cleared by hand.
        VQUtil::setApplicationOpenFromFileUrls(std::nullopt);
    }

    void openAndExtractTakesTheFirstPathOnly()
    {
        const QString a = makeFolderArchive(path("A"), "a", {{"1.txt", "1"}});
        const QString b = makeFolderArchive(path("A"), "b", {{"1.txt", "1"}});
        controller(); // listening from now on
        // The controller has to exist before this post, as a notification reaches only those who
        // observe it at that moment.
        VQNotificationCenter::defaultCenter().post(
            QString::fromLatin1(kNotificationGlobalOpenAndExtract),
            {{QStringLiteral("files"), QStringList{a, b}}});
        QVERIFY(waitForStatus(a, S::extractingDone));
        // The second path is dropped altogether: b gets no row, not even a waiting one.
        QCOMPARE(controller().files().size(), 1);
    }
};

VQ_QTEST_MAIN(VQExtractionTest)
#include "VQExtractionTest.moc"
