// Compression from the main window with real zips written by the archive library: the
// settings sheet (name, place, password, level, the recent and the default passwords), one
// sheet per request, free output names, placeholder rows becoming archive rows, split
// volumes, the empty-folder refusal, failures and the rows that cannot be trashed.
#include "CompressionTestSupport.h"
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQDefaultCompressionPassword.h"
#include "BrennApp/Common/VQDownloadMonitorControl.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/VQRoundTexuredButton.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"

#include "Shared/VQUserDefaults.h"
#include "support/VQTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>

using namespace MainPageTest;
using namespace CompressionTest;
using S = VQFileActionStatus;

namespace {
// Takes compression requests from the file list through the sheet to finished zips, then checks
// the results with outside tools and with the program's own extraction. The secret store and the
// downloads monitor are fakes registered for the whole run, while the fixture's recorders capture
// folder choices, reveals, notifications and trashing. A typical test lists files with list(),
// changes and confirms the sheet, and waits until the placeholder row has become an archive row.
// Tests that call startCompression directly bypass the sheet and whatever it checks. init() resets
// the fakes and grants the test folder again, and cleanup() lets tasks finish before the window
// and the settings go.
const QString kBullet = QString(QChar(0x25CF));

// Gives the text a masked password box shows for a password of that length: bullets(3) for "abc",
// an empty string for 0.
QString bullets(int count)
{
    return kBullet.repeated(count);
}

// The downloads monitor as the compression driver sees it: holds and the outputs.
class RecordingMonitorControl : public VQDownloadMonitorControl
{
public:
    // Counts the holds begun, while holdsEnded gets one list of output paths for each hold let go.
    // Comparing the two shows whether every hold was released.
    int holdsBegun = 0;
    QList<QStringList> holdsEnded;
    void beginHold() override { ++holdsBegun; }
    void endHold(const QStringList& outputPaths) override { holdsEnded.append(outputPaths); }
};
} // namespace

class VQCompressionTest : public MainPageFixture
{
    Q_OBJECT

private:
    // Registered by address in initTestCase, so the object has to stay where it is for the whole
    // run; init() clears it in place. The same holds for m_monitor.
    FakeSecretStore m_secrets;
    RecordingMonitorControl m_monitor;
    // Declared after the fakes and therefore destroyed before them, so the window cannot outlive
    // the objects it may still call.
    std::unique_ptr<VQViewController> m_controller;

    VQViewController& controller() { return shownController(m_controller); }

    /// Lists the files (relative paths; a trailing "/" makes an empty folder).
    QList<VQFile> list(const QStringList& items)
    {
        QList<QUrl> urls;
        for (const QString& item : items) {
            // A file that already exists is left alone, so a test can write its own content first
            // and then list it. Otherwise the file's content is its own relative path.
            if (item.endsWith(QLatin1Char('/')))
                QDir().mkpath(path(item));
            else if (!QFileInfo::exists(path(item)))
                writeTree(m_dir->path(), {{item, item.toUtf8()}});
            urls.append(QUrl::fromLocalFile(path(item)));
        }
        controller().fileListViewController()->addFiles(urls);
        QList<VQFile> rows;
        for (QString item : items) {
            // Rows are looked up without the trailing slash: "one/" is found as "one". The loop
            // works on a copy of the item because chop changes it.
            while (item.endsWith(QLatin1Char('/')))
                item.chop(1);
            const int row = rowOf(controller(), path(item));
            // QVERIFY returns without a value and so cannot be used in a function that returns
            // rows; a missing row ends the whole run instead.
            if (row < 0)
                qFatal("%s is not listed", qPrintable(item));
            rows.append(controller().files().at(row));
        }
        return rows;
    }

    /// Opens the sheet for rows, lets edit change it and presses Compress.
    QString
    compressWithSheet(const QList<VQFile>& rows,
                      const std::function<void(ConfirmCompressionViewController*)>& edit = nullptr)
    {
        controller().compressFiles(rows);
        ConfirmCompressionViewController* sheet = openSheet(controller());
        if (!sheet)
            return QString();
        if (edit)
            edit(sheet);
        // Read before the click, since pressing Compress can close the sheet. This is the path the
        // sheet offered; when that name is taken, the archive is written under another one.
        const QString chosen = sheet->savePath();
        sheet->compressBtn()->click();
        return chosen;
    }

    // Sends one key event per character, so the handlers that run on each keystroke are exercised,
    // which a single setText would not do. Selected text is replaced; otherwise the characters go
    // in at the cursor.
    void typeInto(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

private slots:
    void initTestCase()
    {
        setUpFixture();
        // Both fakes are in place before the first window is made, so no test reaches a real
        // keyring or downloads monitor.
        VQSecretStore::setShared(&m_secrets);
        VQDownloadMonitorControl::setShared(&m_monitor);
        // A missing tool fails the run here rather than skipping it, because the archive checks
        // depend on these programs. After a failure in initTestCase no test function is run.
        for (const char* tool : {"7zz", "bsdtar"})
            QVERIFY2(VQTest::toolAvailable(QString::fromLatin1(tool)), tool);
    }

    void init()
    {
        resetFixture();
        // The folder is granted: Compress goes on without asking for it.
        VQBookMarkCacher::shared().store({QUrl::fromLocalFile(m_dir->path())});
        m_secrets.reset();
        // Assigning a fresh object clears the counts but keeps the address that was registered as
        // shared.
        m_monitor = RecordingMonitorControl();
    }

    // Waits for running tasks before destroying the window they report to. The settings are
    // forgotten afterwards because the tests, and the sheet itself when Compress is pressed, write
    // them, and a leftover value would change the next test's defaults.
    void cleanup()
    {
        if (m_controller)
            waitForTasks(*m_controller);
        m_controller.reset();
        forgetSettings({"MaximumTasks", "CompressionLevel", "SplitToVolumes", "EachVolumeSize",
                        "OpenTargetCompressFolder", "EnablePassword", "FilesCompressFolder",
                        "CompressionPassword"});
        forgetGrants();
    }

    // A single item lends its full name, extension included, so "report.txt" leads to
    // "report.txt.zip". Several items get the localized default name.
    void theSheetNamesTheArchiveAfterItsItems_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("one file") << QStringList{"report.txt"} << "report.txt"
                                  << QStringList{"report.txt"};
        QTest::newRow("several items")
            << QStringList{"a.txt", "b.txt"}
            << localized("ConfirmCompressionViewController.Misc.DefaultArchiveName")
            << QStringList{"a.txt", "b.txt"};
    }
    // Follows one request all the way: the sheet's first values, the edited name, the placeholder,
    // the finished row, and then the reveal and the notification. Level 5 is what the slider shows
    // with no level stored; 9 is set so that the stored value can be told from it.
    void theSheetNamesTheArchiveAfterItsItems()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        controller().compressFiles(list(items));
        ConfirmCompressionViewController* sheet = openSheet(controller());
        QVERIFY(sheet);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->nameTextField()->text(), name);
        QCOMPARE(sheet->savePathTextField()->text(), path(name + ".zip"));
        QCOMPARE(sheet->saveLocationPopupBtn()->currentText(), m_dir->path());
        QCOMPARE(sheet->compressLevelSlider()->value(), 5);
        if (items.size() == 1) // a picture of the sheet for people to look at
            sheet->grab().save(VQTest::outputDirectory() +
                               QStringLiteral("/compression-sheet.png"));

        // Every keystroke reaches the path; the extension stays.
        sheet->nameTextField()->selectAll();
        typeInto(sheet->nameTextField(), "Backup");
        QCOMPARE(sheet->savePathTextField()->text(), path("Backup.zip"));
        sheet->compressLevelSlider()->setValue(9);
        sheet->compressBtn()->click();

        // The placeholder is expected as soon as the click returns, without waiting, so the row
        // has to be added before the archive is written.
        const int placeholder = placeholderRow(controller(), path("Backup.zip"));
        QVERIFY(placeholder >= 0);
        QCOMPARE(controller().files().at(placeholder).tmpArchiveObject->name(),
                 QStringLiteral("Backup.zip"));
        QVERIFY(waitForArchiveRow(controller(), path("Backup.zip")));
        // The row is looked up again because the finished archive takes the placeholder's place; a
        // finished row has full progress and no temporary archive object.
        const VQFile done = controller().files().at(rowOf(controller(), path("Backup.zip")));
        QCOMPARE(done.progress, 100.0);
        QVERIFY(!done.tmpArchiveObject);
        QCOMPARE(entriesOf(path("Backup.zip")), entries);
        QCOMPARE(VQUtil::integerForKey(VQSettingsKeys::CompressionLevel), qint64(9));
        // The outer list holds the reveals and the inner one the URLs of a reveal, so this asks
        // for exactly one reveal of one file.
        QCOMPARE(m_revealer.reveals, QList<QList<QUrl>>{{QUrl::fromLocalFile(path("Backup.zip"))}});
        QCOMPARE(m_notifications.archived, QStringList{path("Backup.zip")});
        QVERIFY(sheets(controller()).isEmpty());
    }

    // The sheet still offers "a.txt.zip" although it exists; the free name "a.txt 2.zip" is picked
    // once Compress is pressed. The old file is not even a zip, and its unchanged bytes show that
    // it was neither overwritten nor added to.
    void aNameClashGivesTheNextFreeName()
    {
        // With this setting off, the finished archive must not be revealed, which the last check
        // confirms.
        VQUtil::set(false, QStringLiteral("OpenTargetCompressFolder"));
        writeTree(m_dir->path(), {{"a.txt.zip", "keep me"}});
        const QString chosen = compressWithSheet(list({"a.txt"}));
        QCOMPARE(chosen, path("a.txt.zip"));
        QVERIFY(placeholderRow(controller(), path("a.txt 2.zip")) >= 0);
        QVERIFY(waitForArchiveRow(controller(), path("a.txt 2.zip")));
        QCOMPARE(VQTest::readFile(path("a.txt.zip")), QByteArray("keep me"));
        QCOMPARE(entriesOf(path("a.txt 2.zip")), QStringList{"a.txt"});
        QVERIFY(m_revealer.reveals.isEmpty());
    }

    void twoCompressionsToOneNameWriteTwoArchives()
    {
        // One task at a time: the second is queued before the first has written anything.
        VQUtil::set(qint64(1), QStringLiteral("MaximumTasks"));
        // Random bytes hardly compress, so three million of them keep the first task busy while
        // the second request comes in.
        writeTree(m_dir->path(), {{"big.bin", VQTest::randomBytes(3'000'000, 7)}});
        const QList<VQFile> first = list({"big.bin"});
        const QList<VQFile> second = list({"small.txt"});
        controller().startCompression(first, path("Same.zip"), QString());
        controller().startCompression(second, path("Same.zip"), QString());
        QVERIFY(placeholderRow(controller(), path("Same.zip")) >= 0);
        // "Same.zip" need not be on disk yet, so the second name can only be free if names
        // promised to queued archives count as taken too.
        QVERIFY(placeholderRow(controller(), path("Same 2.zip")) >= 0);
        QVERIFY(waitForArchiveRow(controller(), path("Same.zip")));
        QVERIFY(waitForArchiveRow(controller(), path("Same 2.zip")));
        QCOMPARE(entriesOf(path("Same.zip")), QStringList{"big.bin"});
        QCOMPARE(entriesOf(path("Same 2.zip")), QStringList{"small.txt"});

        // Once both are written the name is free again only where nothing is on disk.
        controller().startCompression(second, path("Same.zip"), QString());
        QVERIFY(waitForArchiveRow(controller(), path("Same 3.zip")));
    }

    // The two rows cover the two kinds of encryption named in their titles: a single file, and a
    // folder with a file in it.
    void aPasswordGivesAnEncryptedZip_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("inside");
        QTest::newRow("one file (AES)") << "secret.txt"
                                        << "secret.txt";
        QTest::newRow("a folder (traditional)") << "Folder/inner.txt"
                                                << "Folder/inner.txt";
    }
    void aPasswordGivesAnEncryptedZip()
    {
        QFETCH(QString, item);
        QFETCH(QString, inside);
        const QString password = QStringLiteral("s3cret pw");
        writeTree(m_dir->path(), {{item, "classified"}});
        // Takes the part before the first slash, which is what gets listed: "Folder/inner.txt"
        // gives "Folder", and "secret.txt" stays as it is.
        const QString top = item.section(QLatin1Char('/'), 0, 0);
        // A failed check inside this lambda returns from the lambda only; compressWithSheet still
        // presses Compress, and the test is marked as failed.
        compressWithSheet(list({top}), [&](ConfirmCompressionViewController* sheet) {
            typeInto(sheet->passwordComboBox()->lineEdit(), password);
            // Masked while typed; the real password is kept apart.
            QCOMPARE(sheet->passwordComboBox()->currentText(), bullets(password.size()));
            QCOMPARE(sheet->realPassword(), password);
        });
        const QString zip = path(top + ".zip");
        QVERIFY(waitForArchiveRow(controller(), zip));

        QCOMPARE(sevenZipTest(zip, &password), 0);
        const QString wrong = QStringLiteral("wrong");
        // A wrong password and a missing one must both fail; otherwise success with the right one
        // would not show that the data is encrypted.
        QVERIFY(sevenZipTest(zip, &wrong) != 0);
        QVERIFY(sevenZipTest(zip, nullptr) != 0);
        QVERIFY(engineExtracts(zip, password, path("out")));
        QCOMPARE(VQTest::readFile(path("out/" + inside)), QByteArray("classified"));
        QVERIFY(!engineExtracts(zip, QString(), path("refused")));
        // A refused extraction must not leave the file behind either, not even an empty one.
        QVERIFY(!QFileInfo::exists(path("refused/" + inside)));

        // The password joins the recent ones, once.
        QVERIFY(VQTest::waitUntil([&] {
            return VQPasswordManager::shared().retrieveCompressPassword().contains(password);
        }));
    }

    void splitVolumesAreExactlyTheirSize()
    {
        VQUtil::set(true, QStringLiteral("SplitToVolumes"));
        // The setting counts in millions of bytes: 1 gives volumes of 1,000,000 bytes, as the size
        // checks below expect, not 1,048,576.
        VQUtil::set(qint64(1), QStringLiteral("EachVolumeSize"));
        // Random data does not shrink, so 2,500,000 bytes need at least three files of up to
        // 1,000,000 bytes: two or more numbered parts and the closing .zip.
        const QByteArray data = VQTest::randomBytes(2'500'000, 3);
        writeTree(m_dir->path(), {{"data.bin", data}});
        compressWithSheet(list({"data.bin"}));
        const QString zip = path("data.bin.zip");
        QVERIFY(waitForArchiveRow(controller(), zip));

        // Every volume but the one where the data ends is full; none is larger.
        const QFileInfoList parts =
            QDir(m_dir->path()).entryInfoList({"data.bin.z[0-9][0-9]"}, QDir::Files, QDir::Name);
        QVERIFY2(parts.size() >= 2, "a set of volumes");
        qint64 total = QFileInfo(zip).size();
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // The number is padded to two digits, so index 0 has to be "data.bin.z01". Sorting by
            // name puts the parts in volume order, and a gap in the numbering would fail here.
            QCOMPARE(parts.at(i).fileName(),
                     QStringLiteral("data.bin.z%1").arg(i + 1, 2, 10, QLatin1Char('0')));
            // The last numbered part may be shorter than the limit, as the data can end inside it
            // with the rest of the archive going to the .zip file.
            if (i + 1 < parts.size())
                QCOMPARE(parts.at(i).size(), qint64(1'000'000));
            else
                QVERIFY(parts.at(i).size() <= 1'000'000);
            total += parts.at(i).size();
        }
        QVERIFY(QFileInfo(zip).size() > 0 && QFileInfo(zip).size() <= 1'000'000);
        // The set has to be larger than the input, because the zip headers are added to data that
        // cannot be compressed.
        QVERIFY(total > data.size());
        // One row and one reveal for the set: its last part, the one the writer names.
        QCOMPARE(m_revealer.reveals, QList<QList<QUrl>>{{QUrl::fromLocalFile(zip)}});
        QCOMPARE(sevenZipTest(zip, nullptr), 0);
        QVERIFY(engineExtracts(zip, QString(), path("out")));
        QCOMPARE(VQTest::readFile(path("out/data.bin")), data);
        // The downloads monitor was held while the set was written and learnt every file.
        QStringList outputs{zip};
        // The expected order is the .zip first and then the numbered parts in rising order, and
        // the comparison below is sensitive to it.
        for (const QFileInfo& part : parts)
            outputs.append(part.filePath());
        QCOMPARE(m_monitor.holdsBegun, 1);
        QCOMPARE(m_monitor.holdsEnded, QList<QStringList>{outputs});
    }

    // Empty folders alone are refused, but one file beside them is enough for an archive to be
    // made.
    void emptyFoldersAloneMakeNoArchive_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("made");
        QTest::newRow("two empty folders") << QStringList{"one/", "two/"} << false;
        QTest::newRow("an empty folder and a file") << QStringList{"one/", "file.txt"} << true;
    }
    void emptyFoldersAloneMakeNoArchive()
    {
        QFETCH(QStringList, items);
        QFETCH(bool, made);
        const QList<VQFile> rows = list(items);
        const qsizetype before = controller().files().size();
        // Level 7 serves as a marker: it is stored when the compression goes ahead and must not be
        // stored when the request is refused.
        compressWithSheet(rows, [](ConfirmCompressionViewController* sheet) {
            sheet->compressLevelSlider()->setValue(7);
        });
        const QString zip =
            path(localized("ConfirmCompressionViewController.Misc.DefaultArchiveName") + ".zip");
        if (made) {
            QVERIFY(waitForArchiveRow(controller(), zip));
            // In this mix the entries lie below an "Archive/" folder, unlike the flat entries of
            // two plain files, and the empty folder keeps an entry of its own, marked by the
            // trailing slash.
            QCOMPARE(entriesOf(zip), QStringList({"Archive/file.txt", "Archive/one/"}));
            QCOMPARE(VQUtil::integerForKey(VQSettingsKeys::CompressionLevel), qint64(7));
            return;
        }
        // The refusal shows only as a message. The checks after it make sure that nothing else is
        // left: no extra row, no file, no stored level and no queued operation.
        QVERIFY(VQTest::waitUntil(
            [&] { return hudTexts(&controller()).contains(localized("Error.Empty")); }));
        QCOMPARE(controller().files().size(), before);
        QVERIFY(!QFileInfo::exists(zip));
        QVERIFY(!VQUtil::standardDefaults().storedValue("CompressionLevel").isValid());
        QCOMPARE(controller().operationQueueManager()->actionQueue()->operationCount(), 0);
    }

    // Three requests are made before any sheet is answered, and each sheet must keep the rows it
    // was opened with. The first is renamed and confirmed, the second cancelled with Escape and
    // the third confirmed unchanged, so only "first.zip" and "c.txt.zip" may exist at the end.
    void eachSheetCompressesItsOwnSelection()
    {
        const QList<VQFile> a = list({"a.txt"}), b = list({"b.txt"}), c = list({"c.txt"});
        controller().compressFiles(a);
        controller().compressFiles(b);
        controller().compressFiles(c);
        // One sheet at a time; the others wait for their turn.
        QCOMPARE(sheets(controller()).size(), 3);
        ConfirmCompressionViewController* first = openSheet(controller());
        QVERIFY(first);
        QCOMPARE(first->fileItems(), a);
        first->nameTextField()->selectAll();
        typeInto(first->nameTextField(), "first");
        first->compressBtn()->click();

        ConfirmCompressionViewController* second = nullptr;
        // Waits for a sheet other than the first, since the one just confirmed may still be found
        // for a moment while it closes.
        QVERIFY(VQTest::waitUntil([&] {
            second = openSheet(controller());
            return second && second != first;
        }));
        QCOMPARE(second->fileItems(), b);
        QTest::keyClick(second, Qt::Key_Escape);

        ConfirmCompressionViewController* third = nullptr;
        QVERIFY(VQTest::waitUntil([&] {
            third = openSheet(controller());
            return third && third != second;
        }));
        QCOMPARE(third->fileItems(), c);
        // The name typed into the first sheet must not carry over to a later one.
        QCOMPARE(third->nameTextField()->text(), QStringLiteral("c.txt"));
        third->compressBtn()->click();

        QVERIFY(waitForArchiveRow(controller(), path("first.zip")));
        QVERIFY(waitForArchiveRow(controller(), path("c.txt.zip")));
        QCOMPARE(entriesOf(path("first.zip")), QStringList{"a.txt"});
        QCOMPARE(entriesOf(path("c.txt.zip")), QStringList{"c.txt"});
        QVERIFY(!QFileInfo::exists(path("b.txt.zip")));
        QVERIFY(sheets(controller()).isEmpty());
    }

    void recentPasswordsAreOfferedAndTheChosenOneIsUsed()
    {
        // Inserted oldest first, while the box is expected to list the newest first; the two
        // indexes below depend on that order.
        VQPasswordManager::shared().insertCompressPasswordWithPassword("older one");
        VQPasswordManager::shared().insertCompressPasswordWithPassword("newer one");
        compressWithSheet(list({"doc.txt"}), [](ConfirmCompressionViewController* sheet) {
            QComboBox* box = sheet->passwordComboBox();
            QVERIFY(box->count() >= 2);
            QCOMPARE(box->itemText(0), QStringLiteral("newer one"));
            QCOMPARE(box->itemText(1), QStringLiteral("older one"));
            QCOMPARE(box->currentText(), QString()); // nothing chosen yet
            box->setCurrentIndex(1);
            // Changing the index from code does not emit activated, which Qt keeps for choices
            // made by the user, so the signal is sent by hand to run the sheet's handler.
            emit box->activated(1);
            QCOMPARE(sheet->realPassword(), QStringLiteral("older one"));
            QCOMPARE(box->currentText(), QStringLiteral("older one"));
            // A recent password is shown in plain text once chosen, so the mask button has to be
            // off to match the field.
            QVERIFY(!sheet->securePasswordBtn()->isChecked());
        });
        QVERIFY(waitForArchiveRow(controller(), path("doc.txt.zip")));
        const QString used = QStringLiteral("older one");
        QCOMPARE(sevenZipTest(path("doc.txt.zip"), &used), 0);
    }

    // The field's text and the real password are kept separately, and both must stay in step
    // through every change. "abc" is typed masked, "d" is added while the text is plain, and
    // Backspace is pressed on four bullets, which has to take the "d" off the real password and
    // leave "abc".
    void theMaskCanBeLiftedAndPutBack()
    {
        controller().compressFiles(list({"doc.txt"}));
        ConfirmCompressionViewController* sheet = openSheet(controller());
        QVERIFY(sheet);
        QLineEdit* field = sheet->passwordComboBox()->lineEdit();
        typeInto(field, "abc");
        QCOMPARE(field->text(), bullets(3));
        sheet->securePasswordBtn()->click();
        QCOMPARE(field->text(), QStringLiteral("abc"));
        typeInto(field, "d");
        sheet->securePasswordBtn()->click();
        QCOMPARE(field->text(), bullets(4));
        QCOMPARE(sheet->realPassword(), QStringLiteral("abcd"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(sheet->realPassword(), QStringLiteral("abc"));
        sheet->cancelBtn()->click();
        QVERIFY(sheets(controller()).isEmpty());
        QCOMPARE(controller().operationQueueManager()->actionQueue()->operationCount(), 0);
        // Cancelling leaves only the listed input, without a placeholder row.
        QCOMPARE(controller().files().size(), 1);
    }

    // Each row combines the setting, the keyring's presence, a stored password and one left in the
    // plain settings. The note is expected only when the setting is on and there is no keyring; an
    // empty keyring gives no note. A password left in the settings is used only if it can be moved
    // into the keyring.
    void theDefaultPasswordComesFromTheSecretStore_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("note");
        QTest::newRow("on, stored") << true << true << "dflt"
                                    << ""
                                    << "dflt" << false;
        QTest::newRow("off, stored") << false << true << "dflt"
                                     << ""
                                     << "" << false;
        QTest::newRow("on, nothing stored") << true << true << ""
                                            << ""
                                            << "" << false;
        QTest::newRow("on, no keyring") << true << false << ""
                                        << ""
                                        << "" << true;
        QTest::newRow("on, left in the settings") << true << true << ""
                                                  << "legacy"
                                                  << "legacy" << false;
        QTest::newRow("on, left in the settings, no keyring") << true << false << ""
                                                              << "legacy"
                                                              << "" << true;
    }
    void theDefaultPasswordComesFromTheSecretStore()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, keyring);
        QFETCH(QString, stored);
        QFETCH(QString, legacy);
        QFETCH(QString, expected);
        QFETCH(bool, note);
        const QString key =
            FakeSecretStore::keyOf(VQDefaultCompressionPassword::service(),
                                   QString::fromLatin1(VQDefaultCompressionPassword::account));
        if (!stored.isEmpty())
            m_secrets.items.insert(key, stored);
        m_secrets.available = keyring;
        // The fake keeps its answers back until releaseAnswers, so the sheet can be examined while
        // it is still waiting.
        m_secrets.holdAnswers = true;
        VQUtil::set(enabled, QStringLiteral("EnablePassword"));
        if (!legacy.isEmpty())
            VQUtil::set(legacy, QStringLiteral("CompressionPassword"));

        controller().compressFiles(list({"doc.txt"}));
        ConfirmCompressionViewController* sheet = openSheet(controller());
        QVERIFY(sheet);
        // Compress waits for the keyring's answer.
        QCOMPARE(sheet->compressBtn()->isEnabled(), !enabled);
        QCOMPARE(sheet->isReadingDefaultPassword(), enabled);
        // The move and the read are separate requests, so one release may not be enough. Each
        // round first lets pending events run, so that a new request can come in, and then
        // releases its answer.
        for (int round = 0; round < 3; ++round) { // a move into the keyring, then the read
            settle(10);
            m_secrets.releaseAnswers();
        }
        QVERIFY(VQTest::waitUntil([&] { return !sheet->isReadingDefaultPassword(); }));
        QVERIFY(sheet->compressBtn()->isEnabled());
        // With the setting off, the secret store must not be touched at all, neither read nor
        // written.
        QCOMPARE(m_secrets.reads + m_secrets.written.size() > 0, enabled);

        QCOMPARE(sheet->realPassword(), expected);
        QCOMPARE(sheet->passwordComboBox()->currentText(), bullets(int(expected.size())));
        // isVisibleTo asks whether the label would show inside the sheet, whatever the state of
        // the windows above it.
        QCOMPARE(sheet->defaultPasswordNoteLabel()->isVisibleTo(sheet), note);
        if (!legacy.isEmpty()) {
            // The old plain text leaves the settings only once the keyring holds it.
            QCOMPARE(m_secrets.items.value(key), keyring ? legacy : QString());
            QCOMPARE(VQUtil::standardDefaults().storedValue("CompressionPassword").isValid(),
                     !keyring);
        }

        // It goes on with or without the default password.
        sheet->compressBtn()->click();
        QVERIFY(waitForArchiveRow(controller(), path("doc.txt.zip")));
        if (expected.isEmpty())
            QCOMPARE(sevenZipTest(path("doc.txt.zip"), nullptr), 0);
        else
            QCOMPARE(sevenZipTest(path("doc.txt.zip"), &expected), 0);
    }

    // The read is held back while the user types, which ends the waiting and enables Compress at
    // once. The stored "dflt" arrives only afterwards and must not replace "mine".
    void whatTheUserTypedOutlivesALateDefault()
    {
        m_secrets.items.insert(
            FakeSecretStore::keyOf(VQDefaultCompressionPassword::service(),
                                   QString::fromLatin1(VQDefaultCompressionPassword::account)),
            "dflt");
        m_secrets.holdAnswers = true;
        VQUtil::set(true, QStringLiteral("EnablePassword"));
        controller().compressFiles(list({"doc.txt"}));
        ConfirmCompressionViewController* sheet = openSheet(controller());
        QVERIFY(sheet);
        QVERIFY(!sheet->compressBtn()->isEnabled());
        typeInto(sheet->passwordComboBox()->lineEdit(), "mine");
        // The user's own password needs no keyring.
        QVERIFY(!sheet->isReadingDefaultPassword());
        QVERIFY(sheet->compressBtn()->isEnabled());
        QSignalSpy answered(sheet, &ConfirmCompressionViewController::defaultPasswordReadFinished);
        m_secrets.releaseAnswers();
        // Waiting for the signal makes sure that the late answer has really arrived; without it,
        // the checks below could pass before the answer had a chance to overwrite anything.
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(sheet->realPassword(), QStringLiteral("mine"));
        QCOMPARE(sheet->passwordComboBox()->currentText(), bullets(4));
        sheet->reject();
    }

    void onlyAFolderThatCannotBeWrittenIsAskedForOnCompress()
    {
        // A folder the program may write into needs no grant.
        forgetGrants();
        const QString first = compressWithSheet(list({"a.txt"}));
        QVERIFY(waitForArchiveRow(controller(), first));
        QVERIFY(m_chooser.requests.isEmpty());

        // One under a regular file is asked for again when Compress is pressed.
        writeTree(m_dir->path(), {{"plain", "a file"}});
        QDir().mkpath(path("Other"));
        controller().compressFiles(list({"a.txt"}));
        ConfirmCompressionViewController* sheet = openSheet(controller());
        QVERIFY(sheet);
        QComboBox* menu = sheet->saveLocationPopupBtn();
        m_chooser.answer = {QUrl::fromLocalFile(path("plain/sub"))};
        // The index is set and the signal emitted separately, because a change made from code does
        // not count as the user's choice.
        menu->setCurrentIndex(ConfirmCompressionViewController::selectFolderIndex);
        emit menu->activated(ConfirmCompressionViewController::selectFolderIndex);
        QVERIFY(VQTest::waitUntil([&] { return m_chooser.requests.size() == 1; }));
        QVERIFY(VQTest::waitUntil([&] { return sheet->saveFolder() == path("plain/sub"); }));

        // Cancelling the chooser, or choosing such a folder again, keeps the sheet open.
        m_chooser.answer = {};
        sheet->compressBtn()->click();
        QVERIFY(VQTest::waitUntil([&] { return m_chooser.requests.size() == 2; }));
        QCOMPARE(m_chooser.requests.last().options.prompt, localized("CompressSettings.Save"));
        QCOMPARE(m_chooser.requests.last().options.directoryURL,
                 QUrl::fromLocalFile(path("plain/sub")));
        QVERIFY(m_chooser.requests.last().options.canChooseDirectories);
        QVERIFY(m_chooser.requests.last().options.canCreateDirectories);
        // Gives the sheet time to react, so that still being visible means it stayed open and not
        // merely that it had not closed yet.
        settle(20);
        QVERIFY(sheet->isVisible());
        m_chooser.answer = {QUrl::fromLocalFile(path("plain/sub"))};
        sheet->compressBtn()->click();
        const QString message =
            localized("HUD.message.DestinationNotWritable").arg(path("plain/sub"));
        // The message is looked for on the sheet and not on the main window, as the sheet is what
        // stays open.
        QVERIFY(VQTest::waitUntil([&] { return hudTexts(sheet).contains(message); }));
        QVERIFY(sheet->isVisible());
        // The two rows are "a.txt" and the archive from the first part of the test, so the refused
        // attempts added no placeholder.
        QCOMPARE(controller().files().size(), 2);

        // The archive keeps its name in the folder chosen.
        m_chooser.answer = {QUrl::fromLocalFile(path("Other"))};
        sheet->compressBtn()->click();
        QVERIFY(waitForArchiveRow(controller(), path("Other/a.txt.zip")));
        // A folder chosen on Compress is also remembered as granted.
        QVERIFY(VQBookMarkCacher::shared().currentBookMarks().contains(path("Other")));
    }

    // Plays the menu's folder entry twice, first with a cancelled chooser and then with a real
    // choice. The menu has to leave that entry both times: the cancel keeps the old path, and the
    // choice moves "a.txt.zip" to "Elsewhere".
    void theLocationMenuChangesTheFolder()
    {
        QDir().mkpath(path("Elsewhere"));
        controller().compressFiles(list({"a.txt"}));
        ConfirmCompressionViewController* sheet = openSheet(controller());
        QVERIFY(sheet);
        QComboBox* menu = sheet->saveLocationPopupBtn();

        m_chooser.answer = {};
        menu->setCurrentIndex(ConfirmCompressionViewController::selectFolderIndex);
        emit menu->activated(ConfirmCompressionViewController::selectFolderIndex);
        QVERIFY(VQTest::waitUntil([&] { return m_chooser.requests.size() == 1; }));
        settle(20);
        QCOMPARE(menu->currentIndex(), ConfirmCompressionViewController::selectedLocationIndex);
        QCOMPARE(sheet->savePath(), path("a.txt.zip"));

        m_chooser.answer = {QUrl::fromLocalFile(path("Elsewhere"))};
        menu->setCurrentIndex(ConfirmCompressionViewController::selectFolderIndex);
        emit menu->activated(ConfirmCompressionViewController::selectFolderIndex);
        QVERIFY(VQTest::waitUntil([&] { return m_chooser.requests.size() == 2; }));
        settle(20);
        QCOMPARE(menu->currentIndex(), ConfirmCompressionViewController::selectedLocationIndex);
        QCOMPARE(menu->currentText(), path("Elsewhere"));
        QCOMPARE(sheet->savePathTextField()->text(), path("Elsewhere/a.txt.zip"));
        sheet->compressBtn()->click();
        QVERIFY(waitForArchiveRow(controller(), path("Elsewhere/a.txt.zip")));
    }

    void aWriterFailureRemovesThePlaceholder()
    {
        const QList<VQFile> rows = list({"a.txt", "blocker"});
        // The archive would go below a regular file.
        const QString impossible = path("blocker/x.zip");
        // Starting without the sheet skips its check of the folder, so the error comes from the
        // writer itself, after the placeholder row has been added.
        controller().startCompression(rows, impossible, QString());
        QVERIFY(placeholderRow(controller(), impossible) >= 0);
        QVERIFY(VQTest::waitUntil(
            [&] { return hudTexts(&controller()).contains(localized("Error.Archive")); }));
        QCOMPARE(placeholderRow(controller(), impossible), -1);
        // Only the two inputs remain listed; the failed archive leaves no row behind.
        QCOMPARE(controller().files().size(), 2);
        QCOMPARE(m_analytics.events(), QStringList{"Archive_Failed"});
        QCOMPARE(m_notifications.archiveFailed, QStringList{impossible});
        QVERIFY(m_revealer.reveals.isEmpty());
        // The downloads monitor was held while the archive was written, and let go after.
        QCOMPARE(m_monitor.holdsBegun, 1);
        // The hold ends with the intended path even though no archive was made, so a failure does
        // not leave the monitor held.
        QCOMPARE(m_monitor.holdsEnded, QList<QStringList>{{impossible}});
    }

    // The pending status appears twice, once for an archive and once for an extraction. Only the
    // temporary archive object tells the two apart, and the refusal's wording depends on it.
    void runningTasksKeepTheirFiles_data()
    {
        QTest::addColumn<S>("status");
        QTest::addColumn<bool>("placeholder");
        // The refusal's message; none: the file goes to the Trash.
        QTest::addColumn<QString>("refusal");
        const QString compressing = "HUD.message.CompressingCanNotRemove";
        const QString extracting = "HUD.message.ExtractingCanNotTrash";
        QTest::newRow("archive being written, waiting") << S::pending << true << compressing;
        QTest::newRow("archive being written") << S::compressing << true << compressing;
        QTest::newRow("extraction waiting") << S::pending << false << extracting;
        QTest::newRow("extraction reading") << S::extractionParsing << false << extracting;
        QTest::newRow("extraction writing") << S::extracting << false << extracting;
        QTest::newRow("written archive") << S::compressingDone << false << QString();
    }
    // Puts a made-up row straight into the list, so each status can be tested without a task
    // running, and then triggers the delete action on it. A refusal keeps the row and trashes
    // nothing; otherwise the file is trashed and the row goes.
    void runningTasksKeepTheirFiles()
    {
        QFETCH(S, status);
        QFETCH(bool, placeholder);
        QFETCH(QString, refusal);
        writeTree(m_dir->path(), {{"input.txt", "first input"}});
        VQFile row = rowFor(path("input.txt"), status);
        if (placeholder)
            row.tmpArchiveObject = TmpArchiveFileObject(path("Archive.zip"));
        VQFileListViewController* list = controller().fileListViewController();
        list->setFiles({row});
        list->setClickedRow(0);
        list->clickDeleteOriginalFile();
        const bool trashed = refusal.isEmpty();
        QCOMPARE(m_trash.trashed, trashed ? QStringList{path("input.txt")} : QStringList());
        QCOMPARE(list->files().size(), trashed ? 0 : 1);
        if (!trashed) {
            // Waits for some message first and then compares the whole list, so a second or a
            // different message fails as well.
            QVERIFY(VQTest::waitUntil([&] { return !hudTexts(list).isEmpty(); }));
            QCOMPARE(hudTexts(list), QStringList{localized(refusal)});
        }
    }
};

VQ_QTEST_MAIN(VQCompressionTest)
#include "VQCompressionTest.moc"
