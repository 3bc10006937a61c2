// The task row records: the states' text forms, when two rows are the same task, the
// placeholder of an archive being written, and the rows looked up by file and position.
#include "MainPageTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/MainPage/VQFileListViewController.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QFile>

using S = VQFileActionStatus;

// The slots run in declaration order on one object and share m_dir. More than one slot writes
// a.zip there, so each writes the files it needs before it builds rows from them.
class VQTaskRowTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { installLocalizer(); }

    void statesConvertByTheirExactNames()
    {
        // Collected in the order of kAllVQFileActionStatuses, so the comparison after the loop
        // pins the order and the number of the states as well as their spelling.
        QStringList names;
        for (S status : kAllVQFileActionStatuses) {
            names.append(rawValue(status));
            QCOMPARE(VQFileActionStatusFromRawValue(rawValue(status)), std::optional<S>(status));
        }
        QCOMPARE(names,
                 QStringList({"new", "pending", "extractionParsing", "extracting", "compressing",
                              "readyToPreview", "extractingDone", "compressingDone", "cancelled",
                              "error"}));
        // The lookup is case sensitive and has no default state: a capital letter, a lost capital
        // or an empty text all give nullopt.
        QCOMPARE(VQFileActionStatusFromRawValue("Pending"), std::nullopt);
        QCOMPARE(VQFileActionStatusFromRawValue("extractingdone"), std::nullopt);
        QCOMPARE(VQFileActionStatusFromRawValue(""), std::nullopt);
    }

    void rowsAreTheSameTaskByTheirFileOrPlaceholder()
    {
        const QString path = m_dir.filePath("a.zip");
        QVERIFY(VQTest::writeFile(path, "one"));
        VQFile first = MainPageTest::rowFor(path, S::readyToPreview);
        VQFile second = MainPageTest::rowFor(path, S::extracting);
        second.progress = 0.5;
        // Set on one row only, so the result path is shown not to count either.
        second.resultPath = QStringLiteral("/x");
        QVERIFY(first == second); // state and progress never count

        // The file changed between two intakes: another task.
        QVERIFY(VQTest::writeFile(path, "longer content"));
        const VQFile changed = MainPageTest::rowFor(path, S::readyToPreview);
        QVERIFY(!(first == changed));
        // The first row still holds the hash from its own intake. Were it computed anew on each
        // call, both rows would now describe the same longer file and agree.
        QVERIFY(first.fileObject.hash() != changed.fileObject.hash());

        VQFile placeholder = MainPageTest::rowFor(path, S::pending);
        placeholder.tmpArchiveObject = TmpArchiveFileObject(m_dir.filePath("out/Archive.zip"));
        // These two rows differ in file and in state and share only the archive path, so that path
        // alone makes them equal.
        VQFile samePlaceholder = MainPageTest::rowFor(m_dir.path(), S::compressing);
        samePlaceholder.tmpArchiveObject = TmpArchiveFileObject(m_dir.filePath("out/Archive.zip"));
        QVERIFY(placeholder == samePlaceholder);
        // Compared both ways round, because an equality that looked only at its left operand's
        // placeholder could change its answer when swapped.
        QVERIFY(!(placeholder == first) && !(first == placeholder));
    }

    void thePlaceholderDescribesTheArchiveBeingWritten()
    {
        const TmpArchiveFileObject placeholder(QStringLiteral("/some/folder/Archive.zip"));
        QCOMPARE(placeholder.name(), QStringLiteral("Archive.zip"));
        QCOMPARE(placeholder.path(), QStringLiteral("/some/folder/Archive.zip"));
        QCOMPARE(placeholder.size(), QStringLiteral("--"));
        QCOMPARE(placeholder.type(), localized(TmpArchiveFileObject::typeKey));
        // If the lookup handed back the key for a missing text, the comparison above would still
        // pass; this one would not.
        QVERIFY(placeholder.type() != QLatin1String(TmpArchiveFileObject::typeKey));
        QVERIFY(!placeholder.icon().isNull());
    }

    void aFileThatWentAwayHasNoIconAndNoType()
    {
        const QString path = m_dir.filePath("gone.zip");
        QVERIFY(VQTest::writeFile(path, "g"));
        const VQFile row = MainPageTest::rowFor(path, S::readyToPreview);
        QVERIFY(!row.fileTypeDescription().isEmpty());
        QVERIFY(QFile::remove(path));
        // The row was built while the file existed, so an empty answer now means that icon and
        // type are read from the disk on each call.
        QVERIFY(row.fileIcon().isNull());
        QVERIFY(row.fileTypeDescription().isEmpty());
        QVERIFY(!VQLocalFileItem::fromPath(path));
    }

    void rowsAreFoundByFileAndByPosition()
    {
        VQViewController controller;
        QStringList paths;
        for (const char* name : {"a.zip", "b.zip", "c.zip"}) {
            paths.append(m_dir.filePath(QString::fromLatin1(name)));
            QVERIFY(VQTest::writeFile(paths.last(), name));
        }
        QList<VQFile> rows;
        for (const QString& path : paths)
            rows.append(MainPageTest::rowFor(path, S::readyToPreview));
        controller.setFiles(rows);
        QCOMPARE(controller.indexOfFile(rows.at(2).fileObject.hash()), std::optional<int>(2));
        // An unknown hash gives no position at all, not -1.
        QCOMPARE(controller.indexOfFile(0), std::nullopt);
        // Ascending, and up to the first position outside the list.
        const QList<VQFile> found = controller.filesAtIndexes({2, 0, 7, 1});
        QCOMPARE(found.size(), 3);
        QVERIFY(found.at(0) == rows.at(0) && found.at(2) == rows.at(2));
        // Taken in ascending order, -1 comes first and ends the walk at once, so the valid
        // positions 0 and 1 are not reached.
        QCOMPARE(controller.filesAtIndexes({-1, 0, 1}).size(), 0);
    }
};

VQ_QTEST_MAIN(VQTaskRowTest)
#include "VQTaskRowTest.moc"
