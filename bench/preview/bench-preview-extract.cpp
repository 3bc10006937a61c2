// Extraction from the preview window, each measurement in a child process of its own,
// alternating with its peer tool:
//   - extract all of bench-extract's ~290 MB zip and tar.gz against `bsdtar -xf`;
//   - one 50 MB entry at the end of that tar.gz, not yet cached, delivered into a folder,
//     against `bsdtar -xf ARCHIVE ENTRY`; then the same entry again, now cached, against
//     `cp`, with the engine passes the second delivery made (counted; none expected);
//   - 2,000 small entries of the 50,000-file zip in one delivery against
//     `bsdtar -xf ARCHIVE -T LIST`;
//   - handing out the drag's URLs for a cached 1 GB entry (a hard link);
//   - the longest gap of a 10 ms timer on the GUI thread during each of them.
#include "bench-preview-extract.h"

#include "BenchFigures.h"
#include "BenchStart.h"

#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindowController.h"

#include "VQArchiveKit/VQLAPreviewWrapper.h"
#include "VQArchiveKit/drag/VQEntryDragMimeData.h"
#include "VQArchiveKit/drag/VQEntryDragSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using BenchFigures::median;

// Both paths must match the names that the Python writer in makeArchives gives its entries, or
// findItem returns null and the child ends without a measurement.
const char* const kFiftyEntry = "corpus-end/fifty-megabytes.bin";
const char* const kHugeEntry = "huge/one-gigabyte.bin";
constexpr int kManyEntries = 2000;

// --- The child ---------------------------------------------------------------------

// The GUI thread's longest stall: the largest gap between ticks of a 10 ms timer.
class StallWatch
{
public:
    // The clock starts before the ticker, so the first gap is measured from construction. Each
    // tick reads the time since the one before and restarts the clock in one call. The ticks need
    // a running event loop, which waitFor provides.
    StallWatch()
    {
        m_ticker.setInterval(10);
        QObject::connect(&m_ticker, &QTimer::timeout,
                         [this] { m_longest = qMax(m_longest, m_tick.restart()); });
        m_tick.start();
        m_ticker.start();
    }
    // The time since the last tick counts too, so a stall that is still going on is not missed:
    // with ticks 10 ms apart and then 80 ms without one, the result is 80 although no tick has
    // recorded it.
    qint64 longest() const { return qMax(m_longest, m_tick.elapsed()); }

private:
    QElapsedTimer m_tick;
    QTimer m_ticker;
    qint64 m_longest = 0;
};

// Takes a reference because the flag is set by a callback while events are processed here; a copy
// would stay false for good. Between events the loop sleeps instead of spinning, so waiting takes
// no processor time from the work being measured.
void waitFor(const bool& done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Opens the preview window and blocks until the archive's listing has ended. Returns null both
// when no window comes up and when the listing reports failure, so a caller that gets a pointer
// can use rootItems() at once.
ArchivePreviewViewController* openListed(const QString& archive)
{
    ArchivePreviewWindowController* window =
        ArchivePreviewWindowController::showPreviewWindow(archive);
    if (!window)
        return nullptr;
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    bool listed = false;
    bool ok = false;
    QObject::connect(content, &ArchivePreviewViewController::archiveListed, [&](bool success) {
        listed = true;
        ok = success;
    });
    waitFor(listed);
    return ok ? content : nullptr;
}

// Goes down one tree level for each path segment: for "huge/one-gigabyte.bin" it finds "huge"
// among the root items, then the file among its children. If two items of a level share a name,
// the later one is taken.
VQLAArchiveFileItemPtr findItem(ArchivePreviewViewController* content, const QString& path)
{
    QList<VQLAArchiveFileItemPtr> level = content->rootItems();
    VQLAArchiveFileItemPtr found;
    for (const QString& name : path.split(QLatin1Char('/'))) {
        // Cleared for each segment, or a name missing at this level would be hidden by the match
        // from the level above.
        found.reset();
        for (const VQLAArchiveFileItemPtr& item : std::as_const(level)) {
            if (item->relativePath() == name)
                found = item;
        }
        if (!found)
            return nullptr;
        // An item without children gives an empty level, so a path that goes on below a file ends
        // in null at the next segment.
        level = found->children().value_or(QList<VQLAArchiveFileItemPtr>());
    }
    return found;
}

// Delivers items into folder and returns the seconds it took; negative on failure.
double deliver(ArchivePreviewViewController* content, const QList<VQLAArchiveFileItemPtr>& items,
               const QString& folder)
{
    QDir().mkpath(folder);
    bool ended = false;
    int failures = 0;
    QElapsedTimer timer;
    // Started after the folder is made, so creating it is not counted.
    timer.start();
    content->copyOrExtractEntries(
        items, QUrl::fromLocalFile(folder), nullptr,
        [&](const QList<ArchivePreviewViewController::EntryDelivery>& deliveries) {
            for (const auto& delivery : deliveries)
                failures += delivery.error ? 1 : 0;
            ended = true;
        });
    // The callback writes to locals of this function, so the function must not return before it
    // has run.
    waitFor(ended);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // One failed entry spoils the whole delivery: the time of a partial delivery would look better
    // than it is.
    return failures == 0 ? seconds : -1;
}

// Does not return, as _Exit ends the process; the int result just lets the modes write "return
// finish(...)". The line holds names and numbers in turn, which is the form child() parses.
int finish(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // _Exit need not flush the stdio buffers, so without this the measurement could be lost on its
    // way into the parent's pipe.
    std::fflush(stdout);
    // What this child put into its own temporary folder goes; the window's own clean-up
    // is not part of any measurement.
    VQLAPreviewWrapper::cleanTemporaryDirectoryCache();
    std::_Exit(0);
}

} // namespace

// Runs one measurement in the child process. Success leaves through finish() with exit code 0 and
// a printed line; the returned codes 2 to 11 each mark a different point of failure. The parent
// does not read them but notices that the expected name is missing from the output.
int childExtract(const QString& mode, const QStringList& arguments)
{
    const QString archive = arguments.value(0);
    const QString out = arguments.value(1);
    ArchivePreviewViewController* content = openListed(archive);
    if (!content)
        return 3;
    // Taken once the listing is done, so that passes() counts what the measured operations ask for
    // and leaves out anything counted while opening the archive.
    const quint64 passesBefore = content->previewWrapper()->extractionsAsked();
    auto passes = [&] { return content->previewWrapper()->extractionsAsked() - passesBefore; };

    if (mode == QLatin1String("all")) {
        StallWatch stalls;
        bool ended = false;
        bool ok = false;
        // Connected before extractAll is called, so that an early end cannot be missed and leave
        // waitFor hanging.
        QObject::connect(content, &ArchivePreviewViewController::extractAllEnded,
                         [&](bool success, bool, const QString&) {
                             ended = true;
                             ok = success;
                         });
        QElapsedTimer timer;
        timer.start();
        content->extractAll(QUrl::fromLocalFile(out), *content->previewFile());
        waitFor(ended);
        if (!ok)
            return 4;
        return finish(
            QStringLiteral("all %1 gap %2").arg(timer.nsecsElapsed() / 1e9).arg(stalls.longest()));
    }
    if (mode == QLatin1String("deliver")) {
        const VQLAArchiveFileItemPtr item = findItem(content, QString::fromLatin1(kFiftyEntry));
        if (!item)
            return 5;
        StallWatch stalls;
        // The order matters: the first delivery has to find the entry uncached and the second has
        // to find it cached. Separate folders keep the second from meeting the first one's file.
        const double uncached = deliver(content, {item}, out + QStringLiteral("/first"));
        // Read between the deliveries to split the count: if the total is 1 here and still 1 at
        // the end, firstPasses is 1 and cachedPasses 0.
        const quint64 firstPasses = passes();
        const double cached = deliver(content, {item}, out + QStringLiteral("/second"));
        if (uncached < 0 || cached < 0)
            return 6;
        return finish(QStringLiteral("uncached %1 cached %2 firstPasses %3 cachedPasses %4 gap %5")
                          .arg(uncached)
                          .arg(cached)
                          .arg(firstPasses)
                          .arg(passes() - firstPasses)
                          .arg(stalls.longest()));
    }
    if (mode == QLatin1String("many")) {
        // The first files of the tree, in the order of a walk, and their list for bsdtar.
        QList<VQLAArchiveFileItemPtr> items;
        QList<VQLAArchiveFileItemPtr> pending = content->rootItems();
        while (!pending.isEmpty() && items.size() < kManyEntries) {
            const VQLAArchiveFileItemPtr item = pending.takeFirst();
            // A folder is replaced by its children at the front of the queue, which gives a
            // depth-first walk: with a folder holding x and y followed by b, the queue becomes x,
            // y, b. Items without a children list are taken as files, and an empty folder adds
            // nothing.
            if (const auto children = item->children())
                pending = *children + pending;
            else
                items.append(item);
        }
        QFile list(arguments.value(2));
        if (!list.open(QIODevice::WriteOnly))
            return 7;
        for (const VQLAArchiveFileItemPtr& item : std::as_const(items))
            list.write(item->fullPath().toUtf8() + '\n');
        // Needed here because finish() ends the process without running destructors, so data still
        // buffered in the file would not reach the disk for bsdtar to read.
        list.close();
        StallWatch stalls;
        const double seconds = deliver(content, items, out);
        if (seconds < 0)
            return 8;
        return finish(QStringLiteral("many %1 entries %2 passes %3 gap %4")
                          .arg(seconds)
                          .arg(items.size())
                          .arg(passes())
                          .arg(stalls.longest()));
    }
    if (mode == QLatin1String("handout")) {
        const VQLAArchiveFileItemPtr item = findItem(content, QString::fromLatin1(kHugeEntry));
        if (!item)
            return 9;
        bool cached = false;
        // Preparation, not measured: it brings the big entry into the cache, and the timer, the
        // stall watch and the pass count start after it.
        content->extractEntriesForPreview(archive, {item}, nullptr, nullptr, nullptr,
                                          [&](const QString&, bool) { cached = true; });
        waitFor(cached);
        const quint64 cachedPasses = passes();
        StallWatch stalls;
        QElapsedTimer timer;
        timer.start();
        QDrag* drag = content->makeEntryDrag({item});
        // Null when no drag was made and also when its data is of another class; both end the
        // mode, as there is no session to wait for.
        auto* data = drag ? qobject_cast<VQEntryDragMimeData*>(drag->mimeData()) : nullptr;
        if (!data)
            return 10;
        // Holding the shared pointer keeps the session alive through the event loop below,
        // whatever becomes of the drag.
        const std::shared_ptr<VQEntryDragSession> session = data->session();
        while (!session->isReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QList<QUrl> urls = session->urls();
        const double seconds = timer.nsecsElapsed() / 1e9;
        // Checked after the clock has been read. One URL whose file has the full size of the entry
        // is required, so an early answer with a missing or partly written file does not pass as a
        // fast one.
        if (urls.size() != 1 || QFileInfo(urls.first().toLocalFile()).size() != item->fileSize())
            return 11;
        return finish(QStringLiteral("handout %1 passes %2 gap %3")
                          .arg(seconds)
                          .arg(passes() - cachedPasses)
                          .arg(stalls.longest()));
    }
    return 2;
}

// --- The parent --------------------------------------------------------------------

namespace {

// Waits without a time limit, since big archives can take longer than QProcess's default of 30
// seconds. A program that cannot be started gives false, just like a crash or a non-zero exit
// code. Its standard output is discarded.
bool run(const QString& program, const QStringList& arguments, const QString& directory = {})
{
    QProcess process;
    process.setProcessEnvironment(BenchStart::startEnvironment());
    process.setWorkingDirectory(directory);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForStarted(-1) && process.waitForFinished(-1) &&
        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The figure includes starting the process. Arguments are evaluated before the call, so a
// fresh(out) among them empties the folder before the clock starts.
double timeProgram(const QString& program, const QStringList& arguments,
                   const QString& directory = {})
{
    QElapsedTimer timer;
    timer.start();
    return run(program, arguments, directory) ? timer.nsecsElapsed() / 1e9 : -1;
}

// Returns the child's figures by name: "all 1.5 gap 12" becomes all = 1.5 and gap = 12. A child
// that fails yields a map without the expected name, so callers must test contains() before using
// a value, because value() would give 0.
QMap<QString, double> child(const QString& mode, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = BenchStart::startEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList{QStringLiteral("--child"), mode} + arguments);
    QMap<QString, double> values;
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return values;
    // The window prints debug lines of its own; the measurement is the last line.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList words =
        lines.isEmpty() ? QStringList() : lines.last().simplified().split(QLatin1Char(' '));
    // Steps by two over name and number; a last word without a partner is left out.
    for (qsizetype i = 0; i + 1 < words.size(); i += 2)
        values.insert(words.at(i), words.at(i + 1).toDouble());
    return values;
}

// A fresh, empty folder.
QString fresh(const QString& path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// The zip and tar.gz files are kept between calls and made just when they are absent, so repeated
// benchmarks reuse them. To have one rebuilt, delete it from the work folder. The corpus script,
// in contrast, is run on each call.
bool makeArchives(const QString& work)
{
    // BENCH_CORPUS_SCRIPT has to be defined by the build as a string literal, because
    // QStringLiteral does not accept a run-time value.
    const QString makeCorpus = QStringLiteral(BENCH_CORPUS_SCRIPT);
    const QString mixed = work + QStringLiteral("/mixed");
    if (!run(QStringLiteral("python3"), {makeCorpus, QStringLiteral("mixed"), mixed}))
        return false;
    // As bench-extract makes them.
    if (!QFileInfo::exists(work + QStringLiteral("/mixed.zip")) &&
        !run(QStringLiteral("zip"),
             {QStringLiteral("-qr"), QStringLiteral("../mixed.zip"), QStringLiteral("corpus")},
             mixed))
        return false;
    if (!QFileInfo::exists(work + QStringLiteral("/mixed.tar.gz")) &&
        !run(QStringLiteral("bsdtar"),
             {QStringLiteral("-czf"), QStringLiteral("../mixed.tar.gz"), QStringLiteral("corpus")},
             mixed))
        return false;
    // The same tar.gz with 50 MB of random bytes as its last entry, and one 1 GB entry of
    // zeros (a small archive, a big file once extracted).
    const char* const writer = R"PY(
import io, os, random, sys, tarfile
kind, archive, source = sys.argv[1], sys.argv[2], sys.argv[3]
if kind == 'end':
    with tarfile.open(archive, 'w:gz') as t:
        t.add(os.path.join(source, 'corpus'), 'corpus')
        data = random.Random(50).randbytes(50 * 1024 * 1024)
        info = tarfile.TarInfo('corpus-end/fifty-megabytes.bin')
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
else:
    class Zeros(io.RawIOBase):
        def readable(self):
            return True
        def readinto(self, b):
            b[:] = bytes(len(b))
            return len(b)
    with tarfile.open(archive, 'w:gz', compresslevel=1) as t:
        info = tarfile.TarInfo('huge/one-gigabyte.bin')
        info.size = 1024 * 1024 * 1024
        t.addfile(info, io.BufferedReader(Zeros(), 1 << 20))
)PY";
    // Pairs the writer's first argument with the file it makes: "end" takes the branch that adds
    // the corpus and then the random bytes, while "huge" falls to the else branch. The random
    // generator has a fixed seed, so a rebuilt archive gets the same 50 MB again.
    const struct
    {
        const char* kind;
        const char* name;
    } extra[] = {{"end", "mixed-end.tar.gz"}, {"huge", "huge.tar.gz"}};
    for (const auto& made : extra) {
        const QString archive = work + QLatin1Char('/') + QLatin1String(made.name);
        if (QFileInfo::exists(archive))
            continue;
        // Written under a .part name and renamed once complete, so an interrupted run leaves no
        // half-made archive that the exists test would accept next time.
        if (!run(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(writer), QLatin1String(made.kind),
                  archive + QStringLiteral(".part"), mixed}) ||
            !QFile::rename(archive + QStringLiteral(".part"), archive))
            return false;
    }
    return true;
}

} // namespace

// Prepares the archives, then runs four comparisons and prints each as it is finished. The first
// failure ends it with false, so later sections are not run. The out folder is shared by the tools
// and the children, which is why it is emptied between them.
bool benchExtract(const QString& work, const QString& smallZip, int runs)
{
    QDir().mkpath(work);
    if (!makeArchives(work)) {
        std::fprintf(stderr, "making the extraction archives failed\n");
        return false;
    }
    const QString out = work + QStringLiteral("/preview-out");
    qint64 longestStall = 0;
    // Keeps the largest gap over the four sections for the last line of the report. It is called
    // after the warm-up rounds are skipped, so their stalls do not count.
    auto stall = [&](const QMap<QString, double>& values) {
        longestStall = qMax(longestStall, qint64(values.value(QStringLiteral("gap"))));
    };

    std::printf("\nextraction from the window (bench-extract's corpus in %s)\n", qPrintable(work));
    for (const char* name : {"mixed.zip", "mixed.tar.gz"}) {
        const QString archive = work + QLatin1Char('/') + QLatin1String(name);
        QList<double> ours, bsdtar;
        // One untimed round first, so that both read the archive from the page cache.
        for (int i = -1; i < runs; ++i) {
            const double peer =
                timeProgram(QStringLiteral("bsdtar"),
                            {QStringLiteral("-xf"), archive, QStringLiteral("-C"), fresh(out)});
            const QMap<QString, double> values =
                child(QStringLiteral("all"), {archive, fresh(out)});
            if (peer < 0 || !values.contains(QStringLiteral("all"))) {
                std::fprintf(stderr, "extract all of %s failed\n", name);
                return false;
            }
            if (i < 0)
                continue;
            bsdtar.append(peer);
            ours.append(values.value(QStringLiteral("all")));
            stall(values);
        }
        std::printf("%-13s extract all %.3f s  bsdtar -xf %.3f s  ratio %.2f (target <= 1.10)\n",
                    name, median(ours), median(bsdtar), median(ours) / median(bsdtar));
        std::fflush(stdout);
    }

    {
        const QString archive = work + QStringLiteral("/mixed-end.tar.gz");
        QList<double> uncached, bsdtar, cached, cp;
        double passes = 0;
        for (int i = -1; i < runs; ++i) {
            const double peer = timeProgram(
                QStringLiteral("bsdtar"),
                {QStringLiteral("-xf"), archive, QString::fromLatin1(kFiftyEntry)}, fresh(out));
            // Copies the file that bsdtar has just extracted into out, so it must come after that
            // step and before the child's fresh(out) removes the file.
            const double copy = timeProgram(
                QStringLiteral("cp"),
                {out + QLatin1Char('/') + QString::fromLatin1(kFiftyEntry), fresh(out + "-cp")});
            const QMap<QString, double> values =
                child(QStringLiteral("deliver"), {archive, fresh(out)});
            if (peer < 0 || copy < 0 || !values.contains(QStringLiteral("uncached"))) {
                std::fprintf(stderr, "delivering the 50 MB entry failed\n");
                return false;
            }
            if (i < 0)
                continue;
            bsdtar.append(peer);
            cp.append(copy);
            uncached.append(values.value(QStringLiteral("uncached")));
            cached.append(values.value(QStringLiteral("cached")));
            // The maximum is kept rather than a median, since the target is zero and a single run
            // that needs the engine again should show.
            passes = qMax(passes, values.value(QStringLiteral("cachedPasses")));
            stall(values);
        }
        std::printf("mixed-end.tar.gz  50 MB entry at the end, not cached %.3f s  bsdtar -xf "
                    "ARCHIVE ENTRY %.3f s  ratio %.2f (target <= 1.15)\n",
                    median(uncached), median(bsdtar), median(uncached) / median(bsdtar));
        std::printf("                  the same entry cached %.3f s  cp %.3f s  ratio %.2f (target "
                    "<= 1.2)  engine passes for it %.0f (target 0)\n",
                    median(cached), median(cp), median(cached) / median(cp), passes);
        std::fflush(stdout);
    }

    {
        const QString list = work + QStringLiteral("/preview-many.list");
        QList<double> ours, bsdtar;
        double entries = 0;
        double passes = 0;
        for (int i = -1; i < runs; ++i) {
            // Here the child goes first, unlike in the sections above, because it writes the list
            // of entries that bsdtar then reads with -T. Both therefore extract the same files.
            const QMap<QString, double> values =
                child(QStringLiteral("many"), {smallZip, fresh(out), list});
            const double peer = timeProgram(
                QStringLiteral("bsdtar"),
                {QStringLiteral("-xf"), smallZip, QStringLiteral("-T"), list}, fresh(out));
            if (peer < 0 || !values.contains(QStringLiteral("many"))) {
                std::fprintf(stderr, "delivering %d entries failed\n", kManyEntries);
                return false;
            }
            if (i < 0)
                continue;
            bsdtar.append(peer);
            ours.append(values.value(QStringLiteral("many")));
            // The real number of files is reported, as it is below kManyEntries when the archive
            // holds fewer.
            entries = values.value(QStringLiteral("entries"));
            passes = values.value(QStringLiteral("passes"));
            stall(values);
        }
        std::printf("small.zip     %.0f selected entries in %.0f run(s) %.3f s  bsdtar -xf -T LIST "
                    "%.3f s  ratio %.2f (target <= 1.3)\n",
                    entries, passes, median(ours), median(bsdtar), median(ours) / median(bsdtar));
        std::fflush(stdout);
    }

    {
        const QString archive = work + QStringLiteral("/huge.tar.gz");
        QList<double> ours;
        double passes = 0;
        // No warm-up round here: the child caches the entry itself before its clock starts, and
        // there is no peer tool to compare with.
        for (int i = 0; i < runs; ++i) {
            const QMap<QString, double> values = child(QStringLiteral("handout"), {archive, out});
            if (!values.contains(QStringLiteral("handout"))) {
                std::fprintf(stderr, "handing out the 1 GB entry failed\n");
                return false;
            }
            ours.append(values.value(QStringLiteral("handout")));
            passes = qMax(passes, values.value(QStringLiteral("passes")));
            stall(values);
        }
        // The child reports seconds, hence the factor: a median of 0.012 prints as 12.0 ms.
        std::printf("huge.tar.gz   URLs of a cached 1 GB entry handed out in %.1f ms (target <= "
                    "50)  engine passes for it %.0f (target 0)\n",
                    median(ours) * 1000, passes);
    }
    // Just the extracted output goes; the archives stay in the work folder for the next call.
    QDir(out).removeRecursively();
    QDir(out + QStringLiteral("-cp")).removeRecursively();
    std::printf("longest GUI stall during the extractions %lld ms (target <= 100)\n",
                static_cast<long long>(longestStall));
    std::fflush(stdout);
    return true;
}
