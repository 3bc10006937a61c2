// The clean-up of an extraction's result: hidden items go, links are removed as links and
// never followed (what they point to stays whole), and a bundle ends the walk.
#include "BrennApp/MainPage/VQExtractedFolderCleaner.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>

// Builds small trees in a temporary folder, runs the static clean on them and compares what
// remains with a full listing. The data-driven test tries the four combinations of the two flags
// on one tree, and the other two pin down where the walk ends or does not begin. Each test makes
// its own QTemporaryDir, so nothing carries over from one to the next.
class VQExtractedFolderCleanerTest : public QObject
{
    Q_OBJECT

private:
    // A name ending in a slash becomes a folder, any other a file. QVERIFY returns from this
    // helper alone, so after a failed write the calling test still runs on and its later
    // comparison fails as well.
    static void make(const QString& root, const QStringList& files)
    {
        for (const QString& file : files) {
            if (file.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(root + QLatin1Char('/') + file));
            else
                QVERIFY(VQTest::writeFile(root + QLatin1Char('/') + file, "x"));
        }
    }

private slots:
    void cleanUp_data()
    {
        QTest::addColumn<bool>("allHidden");
        QTest::addColumn<bool>("tempFiles");
        QTest::addColumn<QStringList>("left");
        const QStringList everything{".DS_Store",  ".hidden",      ".link-out",     "keep.txt",
                                     "link-dir",   "sub",          "sub/.DS_Store", "sub/.cfg",
                                     "sub/.cfg/x", "sub/keep2.txt"};
        // The folder sub/.cfg goes together with the x inside it, although x itself has no dot.
        // The link link-dir stays because its own name is plain.
        QTest::newRow("every hidden item")
            << true << true << QStringList{"keep.txt", "link-dir", "sub", "sub/keep2.txt"};
        // The first flag covers .DS_Store too, so the result equals the row above.
        QTest::newRow("hidden items without the temp setting")
            << true << false << QStringList{"keep.txt", "link-dir", "sub", "sub/keep2.txt"};
        // Of the ten entries the two .DS_Store files go and eight stay, other dot names included.
        QTest::newRow("only the file manager's files")
            << false << true << QStringList{".hidden", ".link-out", "keep.txt",   "link-dir",
                                            "sub",     "sub/.cfg",  "sub/.cfg/x", "sub/keep2.txt"};
        QTest::newRow("nothing") << false << false << everything;
    }
    void cleanUp()
    {
        QFETCH(bool, allHidden);
        QFETCH(bool, tempFiles);
        QFETCH(QStringList, left);
        QTemporaryDir dir;
        const QString result = dir.filePath("result");
        const QString outside = dir.filePath("Documents");
        make(outside, {"letter.txt", ".profile", "deep/.secret"});
        make(result,
             {".DS_Store", ".hidden", "keep.txt", "sub/.cfg/x", "sub/.DS_Store", "sub/keep2.txt"});
        // A hidden link to a folder outside, and a plain one whose target holds dot files.
        QVERIFY(QFile::link(outside, result + "/.link-out"));
        QVERIFY(QFile::link(outside, result + "/link-dir"));

        VQExtractedFolderCleaner::clean(result, allHidden, tempFiles);
        QCOMPARE(VQTest::listTree(result), left);
        // Both links point here. The dot files still being present shows that neither removing
        // .link-out nor passing link-dir reached into the target.
        QCOMPARE(VQTest::listTree(outside),
                 QStringList({".profile", "deep", "deep/.secret", "letter.txt"}));
    }

    void aBundleEndsTheWalk()
    {
        QTemporaryDir dir;
        const QString result = dir.filePath("result");
        make(result, {"b/Tool.app/.inside", "c/.hidden", "a/.early"});
        // The bundle is not stepped over: the whole walk stops there. Of three dot files a/.early
        // alone is removed, and the emptied folder a remains.
        VQExtractedFolderCleaner::clean(result, true, true);
        // "a" comes before the bundle, "c" after it.
        QCOMPARE(VQTest::listTree(result),
                 QStringList({"a", "b", "b/Tool.app", "b/Tool.app/.inside", "c", "c/.hidden"}));
    }

    void neitherABundleNorALinkNorAFileIsWalked()
    {
        QTemporaryDir dir;
        make(dir.path(), {"Tool.app/.x", "real/.x", "file.txt"});
        QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("link")));
        QCOMPARE(VQExtractedFolderCleaner::clean(dir.filePath("Tool.app"), true, true), 0);
        QCOMPARE(VQExtractedFolderCleaner::clean(dir.filePath("link"), true, true), 0);
        QCOMPARE(VQExtractedFolderCleaner::clean(dir.filePath("file.txt"), true, true), 0);
        QCOMPARE(VQExtractedFolderCleaner::clean(QString(), true, true), 0);
        // The zeros above do not prove that the disk was left alone, so the dot files behind the
        // link and in the bundle are looked up too.
        QVERIFY(QFile::exists(dir.filePath("real/.x")));
        QVERIFY(QFile::exists(dir.filePath("Tool.app/.x")));
    }
};

VQ_QTEST_MAIN(VQExtractedFolderCleanerTest)
#include "VQExtractedFolderCleanerTest.moc"
