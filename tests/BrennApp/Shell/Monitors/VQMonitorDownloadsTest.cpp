// The downloads-folder monitor on real folders with real file operations: a table of
// what is in the folder at the start, what happens to it step by step and what must be
// announced after each step, read through change notification and by the once-per-
// interval fallback; restarts, holds around compressions, a growing download and a burst
// of ten thousand files.
#include "MonitorTestSupport.h"

#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Monitors/VQMonitorArchiveType.h"

#include "support/VQTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest/QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace MonitorTest;

namespace {

using Batches = QList<QStringList>;

// One step of a table row. In expected, the outer list holds announcements and the inner ones
// their names: {} means silence, and {{"a.zip", "b.rar"}} means one announcement of two archives,
// not two announcements.
struct Step
{
    // Gets the watched folder and the temporary root above it, and returns false when a file
    // operation failed, which fails the test at that step.
    std::function<bool(const QString& folder, const QString& root)> act;
    Batches expected; // the announcements after the step, each sorted
};
using Steps = QList<Step>;

bool run(const QString& program, const QStringList& arguments)
{
    return VQTest::runTool(program, arguments) == 0;
}

// A folder made beside the watched one and moved into its place in one step.
bool replaceFolder(const QString& folder, const QString& root, const QByteArrayList& names)
{
    // The archives are written before the rename, so the monitor finds them already there when the
    // folder appears at the watched path. Callers must first delete or move the old folder,
    // because rename() does not replace a directory that has entries.
    const QString fresh = root + QStringLiteral("/fresh");
    if (!QDir().mkpath(fresh))
        return false;
    for (const QByteArray& name : names) {
        if (!write(fresh, name))
            return false;
    }
    return ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(folder).constData()) ==
        0;
}

// Uses the system's rename() because it replaces an existing target in one step, where
// QFile::rename() refuses. The placeholder case needs that: "x.zip.part" is moved over an existing
// "x.zip".
bool rename(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// Lets QTest carry a Steps value in a data column and hand it back through QFETCH.
Q_DECLARE_METATYPE(Steps)

class VQMonitorDownloadsTest : public QObject
{
    Q_OBJECT

private slots:
    void announcesNewArchivesOnce_data()
    {
        QTest::addColumn<bool>("canWatch");
        QTest::addColumn<QByteArrayList>("atStart");
        QTest::addColumn<Steps>("steps");

        // The returned function runs long after this call, so it keeps its own copy of the names.
        // It stops at the first file that cannot be written and reports false.
        const auto writing = [](QByteArrayList names) {
            return [names](const QString& folder, const QString&) {
                return std::all_of(names.cbegin(), names.cend(),
                                   [&](const QByteArray& name) { return write(folder, name); });
            };
        };
        const auto removing = [](QString name) {
            return [name](const QString& folder, const QString&) {
                return QFile::remove(folder + QLatin1Char('/') + name);
            };
        };

        const struct
        {
            const char* name;
            QByteArrayList atStart;
            Steps steps;
        } cases[] = {
            {"an archive there at the start", {"a.zip"}, {{writing({"notes.txt"}), {}}}},
            {"two archives added between two readings",
             {},
             {{writing({"a.zip", "b.rar"}), {{"a.zip", "b.rar"}}}}},
            {"one archive removed and another added between two readings",
             {"a.zip"},
             {{[](const QString& folder, const QString&) {
                   // Both changes belong to one step with no settling between them. The number of
                   // archives stays at one, so counting would miss the change; the names have to
                   // be compared.
                   return QFile::remove(folder + "/a.zip") && write(folder, "b.zip");
               },
               {{"b.zip"}}}}},
            {"an archive removed and added again",
             {"a.zip"},
             {{removing("a.zip"), {}}, {writing({"a.zip"}), {{"a.zip"}}}}},
            {"an upper-case extension", {}, {{writing({"A.ZIP"}), {}}}},
            {"a folder named x.zip",
             {},
             {{[](const QString& folder, const QString&) {
                   // A directory is announced when its name matches, unlike the FIFO, the link and
                   // the empty file in the cases below.
                   return QDir().mkdir(folder + "/x.zip") && write(folder + "/x.zip", "inside.txt");
               },
               {{"x.zip"}}}}},
            {"a FIFO named x.zip",
             {},
             {{[](const QString& folder, const QString&) {
                   // Opening a FIFO for reading normally blocks until a writer comes, and none
                   // comes here, so the name alone must not lead to its being opened.
                   return ::mkfifo(QFile::encodeName(folder + "/x.zip").constData(), 0644) == 0;
               },
               {}}}},
            {"a link named x.zip to an archive",
             {},
             {{[](const QString& folder, const QString& root) {
                   // The real archive lies outside the watched folder, so the link is the only
                   // thing that could be announced, and it must not be.
                   return write(root, "real.zip") &&
                       QFile::link(root + "/real.zip", folder + "/x.zip");
               },
               {}}}},
            {"a name that is not UTF-8", {}, {{writing({"caf\xe9.zip"}), {}}}},
            {"an empty file",
             {},
             {{[](const QString& folder, const QString&) {
                   // The explicit empty array replaces write()'s default of "data", which leaves a
                   // file of zero bytes.
                   return write(folder, "x.zip", QByteArray());
               },
               {}}}},
            {"a browser's placeholder beside its .part file",
             {},
             {{[](const QString& folder, const QString&) {
                   return write(folder, "x.zip", QByteArray()) && write(folder, "x.zip.part");
               },
               {}},
              {[](const QString& folder, const QString&) {
                   // The rename replaces the empty placeholder and removes the .part name
                   // together, so "x.zip" now has content and no companion, and is announced.
                   return rename(folder + "/x.zip.part", folder + "/x.zip");
               },
               {{"x.zip"}}}}},
            {"a .crdownload file renamed at the end",
             {},
             {{writing({"x.zip.crdownload"}), {}},
              {[](const QString& folder, const QString&) {
                   // The content does not change here, only the name, so the new name has to be
                   // enough to make the file a new archive.
                   return rename(folder + "/x.zip.crdownload", folder + "/x.zip");
               },
               {{"x.zip"}}}}},
            {"a .download file beside the archive",
             {},
             {{writing({"x.tar.gz", "x.tar.gz.download"}), {}},
              {removing("x.tar.gz.download"), {{"x.tar.gz"}}}}},
            {"a download tool's .aria2 file beside the archive",
             {},
             {{writing({"x.7z", "x.7z.aria2"}), {}}, {removing("x.7z.aria2"), {{"x.7z"}}}}},
            {"the later volumes of split sets",
             {},
             {{writing(
                   {"a.part1.rar", "a.part2.rar", "a.part03.rar", "b.z01", "b.zip", "c.7z.001"}),
               {{"a.part1.rar", "b.zip"}}}}},
            {"the folder replaced by a file for a while",
             {"a.zip"},
             {{[](const QString& folder, const QString& root) {
                   // The watched path now names a regular file that cannot be listed. That must
                   // not be announced, nor make the monitor forget "a.zip".
                   return rename(folder, root + "/aside") && write(root, "Downloads");
               },
               {}},
              {[](const QString& folder, const QString& root) {
                   // The same folder comes back with "a.zip" inside, which was known from the
                   // start and so stays silent. The next step shows that new archives are still
                   // noticed.
                   return QFile::remove(folder) && rename(root + "/aside", folder);
               },
               {}},
              {writing({"b.zip"}), {{"b.zip"}}}}},
            {"the folder deleted and made again with the same archives",
             {"a.zip"},
             {{[](const QString& folder, const QString&) {
                   return QDir(folder).removeRecursively();
               },
               {}},
              {[](const QString& folder, const QString& root) {
                   // "a.zip" is a new file here but stays silent, unlike in the case where it is
                   // removed and added again. There the folder itself remained; here the whole
                   // folder went away and came back with it.
                   return replaceFolder(folder, root, {"a.zip"});
               },
               {}},
              {writing({"b.zip"}), {{"b.zip"}}}}},
            {"the folder moved away and another put in its place",
             {"a.zip"},
             {{[](const QString& folder, const QString& root) {
                   // The path changes hands within one step. A watch tied to the directory itself
                   // would go on following the one now called "old".
                   return rename(folder, root + "/old") && replaceFolder(folder, root, {"a.zip"});
               },
               {}},
              {[](const QString& folder, const QString& root) {
                   // One archive goes into each folder. Only "b.zip" may be announced, which shows
                   // that the monitor follows the stored path and not the directory that was moved
                   // away.
                   return write(root + "/old", "c.zip") && write(folder, "b.zip");
               },
               {{"b.zip"}}}}},
        };
        // Each case runs in both modes with the same expectations, so the fallback has to announce
        // exactly what change notification does.
        for (bool canWatch : {true, false}) {
            for (const auto& c : cases) {
                QTest::addRow("%s, %s", canWatch ? "watched" : "read each interval", c.name)
                    << canWatch << c.atStart << c.steps;
            }
        }
    }

    void announcesNewArchivesOnce()
    {
        QFETCH(bool, canWatch);
        QFETCH(QByteArrayList, atStart);
        QFETCH(Steps, steps);
        WatchedFolder watched(200, canWatch);
        // Written before the monitor starts, so its first reading takes these archives as known.
        for (const QByteArray& name : atStart)
            QVERIFY(write(watched.folder(), name));
        QVERIFY(watched.start());
        // Makes sure the row runs in the mode it is named for; otherwise a watch that failed and
        // fell back to polling would go unnoticed.
        QCOMPARE(watched.monitor().mode(),
                 canWatch ? VQMonitorDownloads::Mode::watching : VQMonitorDownloads::Mode::polling);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QVERIFY2(steps.at(i).act(watched.folder(), watched.root()),
                     qPrintable(QStringLiteral("step %1").arg(i + 1)));
            QVERIFY(watched.settle());
            // Taking empties the list, so each step is compared with its own announcements only.
            // Nothing is taken after start(), so a wrong announcement of an archive from the start
            // would show up in the first step.
            QCOMPARE(watched.takeAnnouncements(), steps.at(i).expected);
        }
    }

    void threeStartsKeepOneWatch()
    {
        WatchedFolder watched;
        // Each start reads the folder once and makes what it holds the known archives.
        const quint64 before = watched.monitor().listingCount();
        for (int start = 0; start < 3; ++start)
            watched.monitor().startMonitor();
        // Waits for the third start's reading, not just the first. If "a.zip" were written
        // earlier, a late start could take it as already known and it would never be announced.
        QVERIFY(VQTest::waitUntil(
            [&] { return watched.monitor().lastSettledListing() >= before + 3; }));
        QVERIFY(write(watched.folder(), "a.zip"));
        QVERIFY(watched.settle());
        // One announcement for one file: three starts must not leave three watches that each
        // report it.
        QCOMPARE(watched.takeAnnouncements(), Batches{{"a.zip"}});
        QCOMPARE(watched.monitor().mode(), VQMonitorDownloads::Mode::watching);
    }

    void aStartThatCannotWatchKeepsTheEarlierWatch_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("no folder set") << QString();
        QTest::newRow("a folder that is not there") << QStringLiteral("missing");
        QTest::newRow("a file") << QStringLiteral("file");
    }
    void aStartThatCannotWatchKeepsTheEarlierWatch()
    {
        QFETCH(QString, folder);
        WatchedFolder watched;
        QVERIFY(watched.start());
        // Made for every row, though only the row "a file" points at it. Nothing is made at
        // "missing", so that path stays absent.
        QVERIFY(write(watched.root(), "file"));
        // The empty value is stored as it is. Joined like the others, it would become the root
        // followed by a slash, which is a real folder that could be watched.
        VQUtil::set(folder.isEmpty() ? QString() : watched.root() + QLatin1Char('/') + folder,
                    QString::fromLatin1(VQSettingsKeys::DownloadFolder));
        // Called directly and not through start(), which waits for a new reading that a failed
        // start need not bring.
        watched.monitor().startMonitor();
        // folder() still returns the original path although the setting has changed, so this
        // checks the earlier watch.
        QVERIFY(write(watched.folder(), "a.zip"));
        QVERIFY(watched.settle());
        QCOMPARE(watched.takeAnnouncements(), Batches{{"a.zip"}});
    }

    // Holds are nested: announcements wait until each beginHold() has been matched by an
    // endHold(). The outputs named in those calls are then left out, and other archives that
    // arrived meanwhile are announced.
    void holdsKeepCompressionsOutputsAndOfferDownloadsAfter()
    {
        WatchedFolder watched;
        QVERIFY(watched.start());
        VQMonitorDownloads& monitor = watched.monitor();
        const QString folder = watched.folder();
        // Two compressions write into the watched folder; a download arrives meanwhile.
        monitor.beginHold();
        monitor.beginHold();
        // Written under a temporary name and then renamed, so "first.zip" appears complete in one
        // step.
        QVERIFY(write(folder, ".first.zip.vqzip-1") &&
                rename(folder + "/.first.zip.vqzip-1", folder + "/first.zip"));
        QVERIFY(write(folder, "download.zip"));
        QVERIFY(watched.settle());
        // The folder has been read with both archives in it, so the silence comes from the hold
        // and not from a reading still to come.
        QCOMPARE(watched.takeAnnouncements(), Batches{});

        // The first one ends while the second still writes.
        monitor.endHold({folder + "/first.zip"});
        QVERIFY(write(folder, "second.z01") && write(folder, "second.zip"));
        QVERIFY(watched.settle());
        QCOMPARE(watched.takeAnnouncements(), Batches{});

        // The last hold ends here. "first.zip" was named only in the earlier call, so that list
        // must have been remembered until now; of the four files written, just "download.zip" is
        // left to announce.
        monitor.endHold({folder + "/second.zip", folder + "/second.z01"});
        QVERIFY(watched.settle());
        QCOMPARE(watched.takeAnnouncements(), Batches{{"download.zip"}});

        // Shows that the holds leave nothing behind: an archive that arrives later is announced as
        // usual.
        QVERIFY(write(folder, "later.zip"));
        QVERIFY(watched.settle());
        QCOMPARE(watched.takeAnnouncements(), Batches{{"later.zip"}});
    }

    void aGrowingDownloadIsOfferedOnceItHoldsStill()
    {
        // Longer than the usual 200 ms, to leave room for an append and a reading within one
        // interval.
        constexpr int kInterval = 1000;
        WatchedFolder watched(kInterval);
        QVERIFY(watched.start());
        const QString path = watched.folder() + QStringLiteral("/grown.tar.xz");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A loaded machine may stall this test for longer than an interval between two
        // appends: the file then did hold still, and offering it is right. Only an offer
        // while it kept growing faster than that is a fault.
        QElapsedTimer sinceAppend;
        // Each round appends 4096 bytes, 16384 after all four, and then waits for a reading, so
        // that successive readings see different sizes.
        for (int i = 0; i < 4; ++i) {
            const quint64 readings = watched.monitor().listingCount();
            // Worked out before the append because restart() below clears the elapsed time. In the
            // first round the timer is not yet valid, so nothing counts as stalled. The 100 ms
            // margin sets the limit at 900 ms.
            const bool stalled = sinceAppend.isValid() && sinceAppend.elapsed() >= kInterval - 100;
            // Without flush() the bytes could stay in QFile's buffer and the file would not appear
            // to grow.
            QVERIFY(file.write(QByteArray(4096, 'x')) == 4096 && file.flush());
            sinceAppend.restart();
            // Ends at a new reading or at an announcement, whichever comes first, so an early
            // offer is looked at while the elapsed time still means something.
            QVERIFY(VQTest::waitUntil([&] {
                return watched.monitor().listingCount() > readings ||
                    !watched.announcements.isEmpty();
            }));
            if (!watched.announcements.isEmpty()) {
                QVERIFY2(stalled || sinceAppend.elapsed() >= kInterval - 100,
                         "offered while it was still growing");
                // Once rightly offered, the file must not grow further, so that the single
                // announcement expected at the end still holds.
                break;
            }
        }
        file.close();
        QVERIFY(watched.settle());
        // The loop only looks at the announcements without taking them, so an offer made there is
        // still in the list. Either way there must be exactly one, and closing the file must not
        // cause a second.
        QCOMPARE(watched.takeAnnouncements(), Batches{{"grown.tar.xz"}});
    }

    void tenThousandFilesMakeOneAnnouncement()
    {
        WatchedFolder watched(2000);
        QVERIFY(watched.start());
        // Taken after the start, so the first reading does not count towards the limit below.
        const quint64 readings = watched.monitor().listingCount();
        // Written beside the folder first and renamed in, so that the burst lands well
        // inside one interval even on a loaded machine.
        const QString script = QStringLiteral(
            "import os, sys\n"
            "stage = os.path.join(sys.argv[1], '.stage')\n"
            "os.mkdir(stage)\n"
            "for i in range(10000):\n"
            "    with open(os.path.join(stage, 'f%05d.zip' % i), 'wb') as f:\n"
            "        f.write(b'x')\n"
            "for i in range(10000):\n"
            "    name = 'f%05d.zip' % i\n"
            "    os.rename(os.path.join(stage, name), os.path.join(sys.argv[1], name))\n"
            "os.rmdir(stage)\n");
        // With -c, Python puts the first argument after the script into sys.argv[1], which is the
        // watched folder here.
        QVERIFY(run(QStringLiteral("python3"), {QStringLiteral("-c"), script, watched.folder()}));
        // Three times the usual limit, because ten thousand new files have to settle.
        QVERIFY(watched.settle(60000));
        QCOMPARE(watched.announcements.size(), 1);
        QCOMPARE(watched.announcements.first().size(), 10000);
        // Five readings at most for ten thousand files: changes have to be gathered into shared
        // readings instead of each causing its own. The message gives the actual number.
        QVERIFY2(watched.monitor().listingCount() - readings <= 5,
                 qPrintable(QString::number(watched.monitor().listingCount() - readings)));
    }

    void theListIsCaseSensitiveAndLeavesOutLaterVolumes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("zip") << QByteArray("a.zip") << true;
        // The extension is compared with its case, so "Zip" is not "zip".
        QTest::newRow("upper case") << QByteArray("a.Zip") << false;
        QTest::newRow("no extension") << QByteArray("zip") << false;
        // A name needs something before the extension: ".zip" alone does not match, while ".a.zip"
        // in the next row does.
        QTest::newRow("only an extension") << QByteArray(".zip") << false;
        QTest::newRow("hidden archive") << QByteArray(".a.zip") << true;
        QTest::newRow("first rar volume") << QByteArray("a.part01.rar") << true;
        // The volume marker is recognised whatever its case, unlike the extension: "Part10" is
        // still a later volume.
        QTest::newRow("later rar volume") << QByteArray("a.Part10.rar") << false;
        // "part" marks a volume only when digits follow it, so "partly" is an ordinary name.
        QTest::newRow("rar named part") << QByteArray("a.partly.rar") << true;
        // Numbered volumes are left out whatever their number; the table above expects the same
        // silence for "c.7z.001".
        QTest::newRow("numbered volume") << QByteArray("a.7z.002") << false;
        QTest::newRow("zip volume") << QByteArray("a.z02") << false;
    }
    void theListIsCaseSensitiveAndLeavesOutLaterVolumes()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, matches);
        // Only the name is judged, so no file has to exist. It is passed as bytes, the form in
        // which a folder lists it.
        QCOMPARE(VQMonitorArchiveType::shared().matchesName(name), matches);
    }
};

VQ_QTEST_MAIN(VQMonitorDownloadsTest)
#include "VQMonitorDownloadsTest.moc"
