// The preview window on the small corpus of bench-list (50,000 files in nested folders,
// zipped with zip -r and packed with tar czf), each measurement in a child process of
// its own, five runs alternating with the peer tools:
//   - first paint of the outline (from the request for the window, as in the running
//     application; the time from the process's start is printed too) against
//     `bsdtar -tf` (`7zz l` printed too; of a tar.gz it would list only the gzip stream, so
//     there it lists the tar that `7zz x -so` decompresses);
//   - a search for \.txt$ that opens every folder, and a click in the type filter;
//   - the heap per entry once every folder is open;
//   - the longest gap of a 10 ms timer on the GUI thread while the archive is listed;
//   - showing a 1 MB entry at the end of a tar.gz, against `bsdtar -xOf`;
//   - extraction from the window (bench-preview-extract.cpp).
// Prints medians and ratios.
// `bench-preview [--runs N] [--work DIR] [--extract-work DIR] [--only outline|extract]`.
#include "bench-preview-extract.h"

#include "BenchFigures.h"
#include "BenchStart.h"

#include "BrennApp/Preview/ArchiveEntryFilterModel.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindowController.h"
#include "BrennApp/Preview/FilterViewController.h"

#include "VQArchiveKit/VQArchiveKit.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

using BenchFigures::heapInUse;
using BenchFigures::median;

constexpr int kDefaultRuns = 5;
const char* const kEndEntry = "corpus-end/one-megabyte.bin";

// Wall time of a program run to its end, output thrown away; negative on failure.
double timeProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(BenchStart::startEnvironment());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

bool run(const QString& program, const QStringList& arguments, const QString& directory)
{
    QProcess process;
    process.setProcessEnvironment(BenchStart::startEnvironment());
    process.setWorkingDirectory(directory);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForStarted(-1) && process.waitForFinished(-1) &&
        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// --- The child: one window, measured from inside ----------------------------------

void paintNow(QTreeView* outline)
{
    QCoreApplication::processEvents();
    // A tree view lays itself out before it paints.
    outline->viewport()->repaint();
}

int childOutline(const QString& archive)
{
    // From the request for the window, as a user of the running application waits.
    QElapsedTimer sinceStart;
    sinceStart.start();
    const qint64 heapBefore = heapInUse();
    ArchivePreviewWindowController* window =
        ArchivePreviewWindowController::showPreviewWindow(archive);
    if (!window)
        return 2;
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    QTreeView* outline = content->archiveContentListView();

    // The GUI thread's longest stall while the archive is listed.
    QElapsedTimer tick;
    tick.start();
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = qMax(longestGap, tick.restart()); });
    ticker.start();
    bool listed = false;
    bool ok = false;
    QObject::connect(content, &ArchivePreviewViewController::archiveListed, [&](bool success) {
        listed = true;
        ok = success;
    });
    while (!listed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!ok)
        return 3;
    paintNow(outline);
    const double firstPaint = sinceStart.nsecsElapsed() / 1e9;
    // The first paint's own time counts as a stall too.
    longestGap = qMax(longestGap, tick.elapsed());
    ticker.stop();

    QElapsedTimer timer;
    timer.start();
    content->searchField()->setText(QStringLiteral("\\.txt$"));
    content->searchFieldDidStartSearching();
    paintNow(outline);
    const double search = timer.nsecsElapsed() / 1e9;
    const int shown = content->filterModel()->rowCount();

    // A click in the type filter: "others" off (every .txt file goes).
    window->toggleFilter(window->filterToolbarItem());
    FilterViewController* filter = window->filterViewController();
    timer.restart();
    filter->cellAtRow(5)->checkButton()->click();
    paintNow(outline);
    const double filterClick = timer.nsecsElapsed() / 1e9;
    // The all row, undecided now, checks every type again.
    filter->cellAtRow(0)->checkButton()->click();

    content->searchField()->clear();
    content->searchFieldDidEndSearching();
    content->expandAllFolders();
    paintNow(outline);
    const qint64 heapOpen = heapInUse();
    // Counted as the view walks: only folders are asked for their rows.
    qint64 entries = 0;
    QList<QModelIndex> pending{QModelIndex()};
    QAbstractItemModel* model = content->filterModel();
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            ++entries;
            const QModelIndex child = model->index(row, 0, parent);
            if (model->hasChildren(child))
                pending.append(child);
        }
    }
    const double perEntry = double(heapOpen - heapBefore) / double(qMax<qint64>(1, entries));
    std::printf("firstPaint %.4f gap %lld search %.4f filter %.4f perEntry %.0f entries %lld "
                "roots %d\n",
                firstPaint, static_cast<long long>(longestGap), search, filterClick, perEntry,
                static_cast<long long>(entries), shown);
    std::fflush(stdout);
    // The window's clean-up is not part of the measurement.
    std::_Exit(0);
}

int childEntry(const QString& archive)
{
    ArchivePreviewWindowController* window =
        ArchivePreviewWindowController::showPreviewWindow(archive);
    if (!window)
        return 2;
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    bool listed = false;
    QObject::connect(content, &ArchivePreviewViewController::archiveListed,
                     [&](bool) { listed = true; });
    while (!listed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QModelIndex index;
    QAbstractItemModel* model = content->filterModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == QLatin1String("corpus-end"))
            index = model->index(0, 0, model->index(row, 0));
    }
    if (!index.isValid())
        return 3;
    bool shown = false;
    QObject::connect(content, &ArchivePreviewViewController::previewFileShown,
                     [&](const QUrl&) { shown = true; });
    QElapsedTimer timer;
    timer.start();
    content->archiveContentListView()->setCurrentIndex(index);
    while (!shown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("entry %.4f\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    std::_Exit(0);
}

// --- The parent -------------------------------------------------------------------

struct ChildResult
{
    double wall = -1;
    QMap<QString, double> values;
};

ChildResult runChild(const QString& mode, const QString& archive)
{
    ChildResult result;
    QProcess process;
    QProcessEnvironment environment = BenchStart::startEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), mode, archive});
    if (!process.waitForStarted(-1))
        return result;
    // The first line arrives once the outline has painted; wall time to there.
    if (!process.waitForReadyRead(-1))
        return result;
    result.wall = timer.nsecsElapsed() / 1e9;
    process.waitForFinished(-1);
    const QStringList words =
        QString::fromUtf8(process.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    for (qsizetype i = 0; i + 1 < words.size(); i += 2)
        result.values.insert(words.at(i), words.at(i + 1).toDouble());
    return result;
}

// `7zz l` of the archive's entries. Of a tar.gz it lists the one gzip stream, so the tar
// inside is decompressed into a pipe and listed from there.
double sevenZipListing(const QString& archive)
{
    if (!archive.endsWith(QLatin1String(".tar.gz")))
        return timeProgram(QStringLiteral("7zz"), {QStringLiteral("l"), archive});
    return timeProgram(QStringLiteral("sh"),
                       {QStringLiteral("-c"),
                        QStringLiteral("7zz x -so -- \"$1\" | 7zz l -si -ttar"),
                        QStringLiteral("sh"), archive});
}

bool benchOutline(const QString& label, const QString& archive, int runs)
{
    QList<double> ours, wall, bsdtar, sevenZip, search, filter, perEntry, gap;
    double entries = 0;
    for (int i = 0; i < runs; ++i) {
        bsdtar.append(timeProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), archive}));
        sevenZip.append(sevenZipListing(archive));
        const ChildResult child = runChild(QStringLiteral("outline"), archive);
        if (child.wall < 0 || !child.values.contains(QStringLiteral("firstPaint"))) {
            std::fprintf(stderr, "the preview of %s failed\n", qPrintable(archive));
            return false;
        }
        ours.append(child.values.value(QStringLiteral("firstPaint")));
        wall.append(child.wall);
        search.append(child.values.value(QStringLiteral("search")));
        filter.append(child.values.value(QStringLiteral("filter")));
        perEntry.append(child.values.value(QStringLiteral("perEntry")));
        gap.append(child.values.value(QStringLiteral("gap")) / 1000.0);
        entries = child.values.value(QStringLiteral("entries"));
        if (qEnvironmentVariableIsSet("BENCH_PREVIEW_VERBOSE"))
            std::printf("  run %d: ours %.3f s (process %.3f s), bsdtar %.3f s, 7zz %.3f s\n",
                        i + 1, ours.last(), wall.last(), bsdtar.last(), sevenZip.last());
    }
    std::printf("%-7s %6.0f rows  first paint %.3f s  bsdtar -tf %.3f s  ratio %.2f (target <= "
                "1.5)  %s %.3f s  (process start to first paint %.3f s)\n",
                qPrintable(label), entries, median(ours), median(bsdtar),
                median(ours) / median(bsdtar),
                archive.endsWith(QLatin1String(".tar.gz")) ? "7zz x -so | 7zz l -si" : "7zz l",
                median(sevenZip), median(wall));
    std::printf("        expand all + search %.3f s (target <= 0.5)  filter click %.3f s (target "
                "<= 0.3)  %.0f bytes/entry (target <= 600)  longest stall %.0f ms (target <= "
                "50)\n",
                median(search), median(filter), median(perEntry), median(gap) * 1000);
    std::fflush(stdout);
    return true;
}

bool benchEntry(const QString& archive, int runs)
{
    QList<double> ours, bsdtar;
    for (int i = 0; i < runs; ++i) {
        bsdtar.append(
            timeProgram(QStringLiteral("bsdtar"),
                        {QStringLiteral("-xOf"), archive, QString::fromLatin1(kEndEntry)}));
        const ChildResult child = runChild(QStringLiteral("entry"), archive);
        if (!child.values.contains(QStringLiteral("entry"))) {
            std::fprintf(stderr, "showing the entry of %s failed\n", qPrintable(archive));
            return false;
        }
        ours.append(child.values.value(QStringLiteral("entry")));
    }
    std::printf("tar.gz  1 MB entry at the end shown %.3f s  bsdtar -xOf %.3f s  ratio %.2f "
                "(target <= 1.2)\n",
                median(ours), median(bsdtar), median(ours) / median(bsdtar));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    BenchStart::nameTimeZone();
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("bench-preview"));
        VQArchiveKit::ensureUtf8Ctype();
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const QString archive = QString::fromLocal8Bit(argv[3]);
        if (mode == QLatin1String("entry"))
            return childEntry(archive);
        if (mode == QLatin1String("outline"))
            return childOutline(archive);
        return childExtract(mode, QApplication::arguments().mid(3));
    }
    QCoreApplication app(argc, argv);

    int runs = kDefaultRuns;
    const QString binary = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    QString work = binary + QStringLiteral("/list-data");
    // bench-extract's data: the ~290 MB archives are made once for both.
    QString extractWork = binary + QStringLiteral("/extract/data");
    QString only;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs"))
            runs = qMax(1, arguments.at(++i).toInt());
        else if (arguments.at(i) == QLatin1String("--work"))
            work = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--extract-work"))
            extractWork = arguments.at(++i);
        else if (arguments.at(i) == QLatin1String("--only"))
            only = arguments.at(++i);
    }
    // The same corpus and archives as bench-list, made the same way when missing.
    const QString corpus = work + QStringLiteral("/small");
    const QString zip = work + QStringLiteral("/small.zip");
    const QString tgz = work + QStringLiteral("/small.tar.gz");
    const QString endTgz = work + QStringLiteral("/small-end.tar.gz");
    QDir().mkpath(work);
    if (!run(QStringLiteral("python3"),
             {QStringLiteral(BENCH_CORPUS_SCRIPT), QStringLiteral("small"), corpus}, work)) {
        std::fprintf(stderr, "making the corpus failed\n");
        return 1;
    }
    if (!QFileInfo::exists(zip) &&
        !run(QStringLiteral("zip"), {QStringLiteral("-qr"), zip, QStringLiteral("corpus")},
             corpus)) {
        std::fprintf(stderr, "zip -r failed\n");
        return 1;
    }
    if (!QFileInfo::exists(tgz) &&
        !run(QStringLiteral("tar"), {QStringLiteral("czf"), tgz, QStringLiteral("corpus")},
             corpus)) {
        std::fprintf(stderr, "tar czf failed\n");
        return 1;
    }
    if (!QFileInfo::exists(endTgz)) {
        // The corpus, then 1 MB of random bytes as the stream's last entry.
        const QString end = work + QStringLiteral("/end");
        QDir().mkpath(end + QStringLiteral("/corpus-end"));
        QFile big(end + QLatin1Char('/') + QString::fromLatin1(kEndEntry));
        if (!big.open(QIODevice::WriteOnly))
            return 1;
        QByteArray bytes(1024 * 1024, Qt::Uninitialized);
        quint32 state = 12345;
        for (char& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        big.write(bytes);
        big.close();
        if (!run(QStringLiteral("tar"),
                 {QStringLiteral("czf"), endTgz, QStringLiteral("-C"), corpus,
                  QStringLiteral("corpus"), QStringLiteral("-C"), end,
                  QStringLiteral("corpus-end")},
                 work)) {
            std::fprintf(stderr, "tar czf failed\n");
            return 1;
        }
    }

    std::printf("bench-preview: median of %d runs, each in a process of its own, alternating "
                "with the peers\n",
                runs);
    bool ok = true;
    if (only.isEmpty() || only == QLatin1String("outline")) {
        ok = benchOutline(QStringLiteral("zip"), zip, runs) &&
            benchOutline(QStringLiteral("tar.gz"), tgz, runs) && benchEntry(endTgz, runs);
    }
    if (ok && (only.isEmpty() || only == QLatin1String("extract")))
        ok = benchExtract(extractWork, zip, runs);
    return ok ? 0 : 1;
}
