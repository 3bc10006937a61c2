// The companions, each measurement of the previewer in a child process of its own:
//   - the previewer on the small corpus of bench-list (50,000 files in nested folders,
//     zipped with zip -r): time from the request to the first paint of its top level,
//     against `bsdtar -tf` in the same run (target: at most 1.5), and the heap per entry
//     above the empty window (target: at most 400 bytes);
//   - the longest gap of a 10 ms timer on the GUI thread while a 2 GB tar.gz is listed
//     and then streamed again for its last entry (target: at most 100 ms);
//   - closing the window while the 2 GB tar.gz is listed: from the close to the end of
//     the process (target: at most 1 s);
//   - the thumbnailer: wall time and peak memory per call, for large, sparse, FIFO and
//     missing inputs (targets: at most 50 ms and 30 MB).
// Prints medians and ratios. `bench-companions [--runs N] [--work DIR]`.
#include "BenchFigures.h"
#include "BenchStart.h"

#include "VQPreviewExtension/PreviewViewController.h"
#include "VQPreviewExtension/VQPreviewExtensionProgram.h"
#include "VQPreviewExtension/VQPreviewProcessFolder.h"

#include "BrennApp/Common/StringLocalized.h"
#include "SharedWidgets/ArchiveEntryModel.h"
#include "SharedWidgets/ArchiveOutlineView.h"
#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/VQFileControl.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using BenchFigures::heapInUse;
using BenchFigures::median;

// Used when --runs is not given; main() raises a given count to at least 1, so the medians and
// maxima below have at least one run to work on.
constexpr int kDefaultRuns = 5;
// Relative to the source folder of makeStream(). childStream() finds this entry by the literal
// folder name "after" and takes its first child, so both places must change together.
const char* const kLastEntry = "after/last.txt";

// True only when the program started, ended normally and returned 0. Its standard output is
// discarded, so this serves for preparation steps and not for measurements.
bool run(const QString& program, const QStringList& arguments, const QString& directory)
{
    QProcess process;
    process.setProcessEnvironment(BenchStart::startEnvironment());
    process.setWorkingDirectory(directory);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // -1 switches off QProcess's default limit of 30 seconds, which packing the 2 GB stream can
    // exceed.
    return process.waitForStarted(-1) && process.waitForFinished(-1) &&
        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Wall time of a program run to its end, its output kept; negative on failure.
double timeProgram(const QString& program, const QStringList& arguments,
                   QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(BenchStart::startEnvironment());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // Started before the process, so the figure includes the program's own start, as the
    // previewer's first paint leaves its start out and begins at the request.
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    // Read before the output is copied out, so that copy is not part of the time.
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (output)
        *output = process.readAllStandardOutput();
    return seconds;
}

// --- The children: one window each, measured from inside ---------------------------

struct Child
{
    std::unique_ptr<VQPreviewProcessFolder> folder;
    PreviewViewController* controller = nullptr;

    // Sets the temporary path to a folder of this process, so a child function creates this object
    // before its controller. When no folder could be made, the path is left as it was.
    Child()
    {
        installLocalizer();
        folder = VQPreviewProcessFolder::create(VQFileControl::processTemporaryDirectory());
        if (folder)
            VQFileControl::sharedInstance().setTempFilePath(folder->path());
    }
};

// Runs the event loop until the condition holds. It sleeps between events and has no time limit,
// so the condition has to be changed by something this loop delivers, such as a signal handler.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Takes the heap and the clock around a single request, inside the process that shows the window,
// and prints the results as name and value pairs for runChild().
int childOutline(const QString& archive)
{
    Child child;
    auto* controller = new PreviewViewController;
    controller->show();
    QCoreApplication::processEvents();
    // Paints the empty window now, so that what a first paint allocates is already in heapBefore
    // and is not charged to the entries.
    controller->archiveOutlineView()->viewport()->repaint();
    const qint64 heapBefore = heapInUse();

    QElapsedTimer timer;
    timer.start();
    bool listed = false;
    // Connected before the request, so the signal cannot be missed however soon it comes.
    QObject::connect(controller, &PreviewViewController::archiveListed,
                     [&](bool) { listed = true; });
    controller->preparePreviewOfFileAtURL(QUrl::fromLocalFile(archive));
    waitFor([&] { return listed; });
    QCoreApplication::processEvents();
    // repaint() paints at once instead of queuing an update, so the clock below stops after the
    // top level has been drawn.
    controller->archiveOutlineView()->viewport()->repaint();
    const double firstPaint = timer.nsecsElapsed() / 1e9;
    const qint64 heapAfter = heapInUse();
    std::printf("firstPaint %.4f heap %lld roots %d\n", firstPaint,
                static_cast<long long>(heapAfter - heapBefore),
                controller->entryModel()->rowCount());
    // _Exit() does not flush stdio, and into a pipe the line would still be in the buffer; without
    // this the parent would read nothing.
    std::fflush(stdout);
    std::_Exit(0);
}

// Keeps one ticker running through both the listing and the second read of the stream, so the
// printed gap is the worst of the two phases.
int childStream(const QString& archive)
{
    Child child;
    auto* controller = new PreviewViewController;
    controller->show();
    QElapsedTimer tick;
    tick.start();
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    // restart() returns the milliseconds since the previous tick and begins the next interval. An
    // idle thread gives about 10; if the GUI thread is held for 70 ms, the tick comes late and the
    // gap is at least about 70.
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = qMax(longestGap, tick.restart()); });
    ticker.start();
    bool listed = false;
    QObject::connect(controller, &PreviewViewController::archiveListed,
                     [&](bool) { listed = true; });
    controller->preparePreviewOfFileAtURL(QUrl::fromLocalFile(archive));
    waitFor([&] { return listed; });
    // The entry after the 2 GB one: its extraction reads the whole stream again.
    QAbstractItemModel* model = controller->entryModel();
    QModelIndex last;
    // The folder is looked up by name because its row among the top-level entries depends on the
    // model's order.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex folder = model->index(row, 0);
        if (folder.data().toString() == QLatin1String("after"))
            last = model->index(0, 0, folder);
    }
    // Ending without a "gap" line is what tells benchStream() that this run failed.
    if (!last.isValid())
        return 3;
    bool shown = false;
    QObject::connect(controller, &PreviewViewController::previewFileShown,
                     [&](const QUrl&) { shown = true; });
    // Selecting the row is what asks for the preview; the handler above is connected first so that
    // its signal is not missed.
    controller->archiveOutlineView()->setCurrentIndex(last);
    waitFor([&] { return shown; });
    // Stopped before the window closes, so the work of closing does not count as a stall.
    ticker.stop();
    std::printf("gap %lld\n", static_cast<long long>(longestGap));
    std::fflush(stdout);
    controller->close();
    controller->stopWork(5000);
    std::_Exit(0);
}

// The close is armed before the program starts, since run() returns only at its end. The timer
// fires once an event loop is running, 300 ms or more after this point.
int childClose(const QString& archive)
{
    // The program itself; the window is closed while it lists.
    QTimer::singleShot(300, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* controller = qobject_cast<PreviewViewController*>(widget)) {
                // Printed before close(), so the parent's clock covers the closing itself; flushed
                // because the parent has to see the word while this process is still running.
                std::printf("closing\n");
                std::fflush(stdout);
                controller->close();
            }
        }
    });
    return VQPreviewExtensionProgram::run({archive});
}

// --- The parent -------------------------------------------------------------------

struct ChildResult
{
    // The numbers a child printed, by the name in front of each; a name that is missing means the
    // child did not get that far.
    QMap<QString, double> values;
    // Seconds from the "closing" line to the end of the process; stays negative when that line was
    // never seen.
    double closeToExit = -1;
};

// Starts this same program again with --child and gathers what it prints. The exit code is not
// part of the result: callers recognise a failure by a missing name or a negative closeToExit.
ChildResult runChild(const QString& mode, const QString& archive)
{
    ChildResult result;
    QProcess process;
    QProcessEnvironment environment = BenchStart::startEnvironment();
    // The offscreen platform lets the windows be created and painted without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), mode, archive});
    if (!process.waitForStarted(-1))
        return result;
    QByteArray output;
    QElapsedTimer sinceClose;
    // Reads while the child runs instead of after it, because the moment "closing" arrives starts
    // the clock. The wait ends early when data comes, and 10 ms is the longest it sleeps between
    // two looks at the state.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(10);
        output += process.readAllStandardOutput();
        if (!sinceClose.isValid() && output.contains("closing\n"))
            sinceClose.start();
    }
    if (sinceClose.isValid())
        result.closeToExit = sinceClose.nsecsElapsed() / 1e9;
    // Picks up what arrived between the last read and the end of the process.
    output += process.readAllStandardOutput();
    const QStringList words = QString::fromUtf8(output).simplified().split(QLatin1Char(' '));
    // Looks at each pair of neighbouring words and keeps those whose second word is a number. From
    // "firstPaint 0.2500 heap 900" it stores firstPaint = 0.25, skips the pair "0.2500 heap", and
    // stores heap = 900.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        bool ok = false;
        const double value = words.at(i + 1).toDouble(&ok);
        if (ok)
            result.values.insert(words.at(i), value);
    }
    return result;
}

bool benchOutline(const QString& zip, int runs)
{
    QByteArray listing;
    // This first listing is not timed into the results: it supplies the entry count, one line per
    // entry, and shows that bsdtar can read the archive.
    if (timeProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), zip}, &listing) < 0)
        return false;
    const qint64 entries = listing.count('\n');
    QList<double> ours, bsdtar, perEntry;
    double roots = 0;
    for (int i = 0; i < runs; ++i) {
        // The two programs take turns within each run, so a change in the machine's load touches
        // both sides of the ratio.
        bsdtar.append(timeProgram(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), zip}));
        const ChildResult child = runChild(QStringLiteral("outline"), zip);
        if (!child.values.contains(QStringLiteral("firstPaint"))) {
            std::fprintf(stderr, "the previewer failed on %s\n", qPrintable(zip));
            return false;
        }
        ours.append(child.values.value(QStringLiteral("firstPaint")));
        // The growth of the heap spread over the entries: 10,000,000 bytes for 50,000 entries are
        // 200 bytes each. The lower bound of 1 avoids a division by zero for an empty listing.
        perEntry.append(child.values.value(QStringLiteral("heap")) /
                        double(qMax<qint64>(1, entries)));
        roots = child.values.value(QStringLiteral("roots"));
        if (qEnvironmentVariableIsSet("BENCH_COMPANIONS_VERBOSE"))
            std::printf("  run %d: ours %.3f s, bsdtar %.3f s\n", i + 1, ours.last(),
                        bsdtar.last());
    }
    std::printf("previewer  zip of %lld entries (%.0f at the top)  top level painted %.3f s  "
                "bsdtar -tf %.3f s  ratio %.2f (target <= 1.5)  %.0f bytes/entry above the "
                "empty window (target <= 400)\n",
                static_cast<long long>(entries), roots, median(ours), median(bsdtar),
                median(ours) / median(bsdtar), median(perEntry));
    std::fflush(stdout);
    return true;
}

// Each run uses two children, one that streams to the end and one that is closed while listing,
// since closing ends the process. Gaps are in milliseconds, closing times in seconds.
bool benchStream(const QString& tgz, int runs)
{
    QList<double> gaps, closes;
    for (int i = 0; i < runs; ++i) {
        const ChildResult stream = runChild(QStringLiteral("stream"), tgz);
        const ChildResult close = runChild(QStringLiteral("close"), tgz);
        if (!stream.values.contains(QStringLiteral("gap")) || close.closeToExit < 0) {
            std::fprintf(stderr, "the previewer failed on %s\n", qPrintable(tgz));
            return false;
        }
        gaps.append(stream.values.value(QStringLiteral("gap")));
        closes.append(close.closeToExit);
    }
    std::printf("previewer  2 GB tar.gz listed, then streamed for its last entry: longest "
                "stall %.0f ms (target <= 100)  closed mid-listing: exit %.3f s after the "
                "close, worst %.3f s (target <= 1)\n",
                median(gaps), median(closes), *std::max_element(closes.begin(), closes.end()));
    std::fflush(stdout);
    return true;
}

// One call: wall seconds and peak resident memory in MB; negative on failure.
std::pair<double, double> timeThumbnail(const QStringList& arguments)
{
    // Owns the text that argv points into, so it must stay alive and unchanged until the exec. The
    // vectors are built before fork(), which leaves the child only execve() and _exit() to call.
    QList<QByteArray> bytes;
    bytes.append(QByteArray(BENCH_THUMBNAILER));
    for (const QString& argument : arguments)
        bytes.append(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // The thumbnailer runs as the desktop starts it: in the benchmark's start environment.
    std::vector<QByteArray> environment = BenchStart::startEnvironmentStrings();
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage;
    // A failed fork is tested first, because wait4() with -1 would wait for any child. A failed
    // exec also ends here, through its exit code 127.
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {-1, -1};
    // Linux gives ru_maxrss in kilobytes, so 30,720 becomes 30 MB.
    return {timer.nsecsElapsed() / 1e9, usage.ru_maxrss / 1024.0};
}

bool benchThumbnailer(const QString& work, const QString& zip, const QString& tgz, int runs)
{
    const QString fifo = work + QStringLiteral("/thumbnail-fifo.zip");
    // mkfifo() fails on a name that exists, so one left by an earlier run is removed first.
    QFile::remove(fifo);
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    const QString sparse = work + QStringLiteral("/thumbnail-sparse.zip");
    QFile file(sparse);
    // Gives the file a length of 2,147,483,648 bytes without writing data. The cast comes before
    // the shift because the value does not fit an int.
    if (file.open(QIODevice::WriteOnly))
        file.resize(qint64(2) << 30);
    file.close();
    const QString output = work + QStringLiteral("/thumbnail.png");
    // Nothing writes to the FIFO and the last path is not created here, yet a call on either must
    // still exit with 0, or the benchmark stops as failed.
    const QStringList inputs{zip, tgz, sparse, fifo, work + QStringLiteral("/missing.zip")};
    // Each size has its own line, whose figures mix all five inputs: with 5 runs, the median and
    // the worst are taken from 25 calls.
    for (int size : {128, 256, 300, 1024}) {
        QList<double> times, memories;
        for (int i = 0; i < runs; ++i) {
            for (const QString& input : inputs) {
                const auto [seconds, megabytes] =
                    timeThumbnail({QStringLiteral("-s"), QString::number(size), input, output});
                if (seconds < 0) {
                    std::fprintf(stderr, "the thumbnailer failed on %s\n", qPrintable(input));
                    return false;
                }
                times.append(seconds);
                memories.append(megabytes);
            }
        }
        std::printf("thumbnailer -s %-4d  %.1f ms per call, worst %.1f ms (target <= 50)  peak "
                    "%.1f MB, worst %.1f MB (target <= 30)\n",
                    size, median(times) * 1000,
                    *std::max_element(times.begin(), times.end()) * 1000, median(memories),
                    *std::max_element(memories.begin(), memories.end()));
    }
    std::fflush(stdout);
    QFile::remove(fifo);
    QFile::remove(sparse);
    return true;
}

// Builds the archive once and keeps it for later runs; an existing file is taken as it is, without
// a look at its contents.
bool makeStream(const QString& work, const QString& tgz)
{
    if (QFileInfo::exists(tgz))
        return true;
    // 2 GB that cost no disk (a sparse file), then one small entry after it.
    const QString source = work + QStringLiteral("/stream");
    QDir().mkpath(source + QStringLiteral("/after"));
    QFile big(source + QStringLiteral("/two-gigabytes.bin"));
    if (!big.open(QIODevice::WriteOnly) || !big.resize(qint64(2) << 30))
        return false;
    big.close();
    QFile last(source + QLatin1Char('/') + QString::fromLatin1(kLastEntry));
    if (!last.open(QIODevice::WriteOnly))
        return false;
    last.write("the end of the stream\n");
    last.close();
    std::printf("making a 2 GB tar.gz once (about a minute)...\n");
    std::fflush(stdout);
    // Run inside the source folder so the stored names are relative and "after" is a top-level
    // folder. The order of the two names puts the small entry behind the 2 GB one.
    const bool ok = run(
        QStringLiteral("tar"),
        {QStringLiteral("czf"), tgz, QStringLiteral("two-gigabytes.bin"), QStringLiteral("after")},
        source);
    QDir(source).removeRecursively();
    return ok;
}

} // namespace

// Serves as parent and as child. The child branch comes first because a process can have only one
// application object: the child needs a QApplication for its windows, the parent only a
// QCoreApplication.
int main(int argc, char** argv)
{
    BenchStart::nameTimeZone();
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("bench-companions"));
        VQArchiveKit::ensureUtf8Ctype();
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const QString archive = QString::fromLocal8Bit(argv[3]);
        if (mode == QLatin1String("stream"))
            return childStream(archive);
        if (mode == QLatin1String("close"))
            return childClose(archive);
        // A mode other than "stream" or "close" is treated as the outline measurement.
        return childOutline(archive);
    }
    QCoreApplication app(argc, argv);

    int runs = kDefaultRuns;
    const QString binary = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    QString work = binary + QStringLiteral("/list-data");
    const QStringList arguments = app.arguments();
    // An option in last place has no value and is ignored. A --runs value that is not a number
    // converts to 0 and becomes 1.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs"))
            runs = qMax(1, arguments.at(++i).toInt());
        else if (arguments.at(i) == QLatin1String("--work"))
            work = arguments.at(++i);
    }
    // The same corpus and zip as bench-list, made the same way when missing.
    const QString corpus = work + QStringLiteral("/small");
    const QString zip = work + QStringLiteral("/small.zip");
    const QString tgz = work + QStringLiteral("/two-gigabytes.tar.gz");
    QDir().mkpath(work);
    // The order matters: the zip is made from the corpus that the script prepares. The script is
    // called each time, zip only when the archive is missing, and the first failure skips the
    // rest.
    if (!run(QStringLiteral("python3"),
             {QStringLiteral(BENCH_CORPUS_SCRIPT), QStringLiteral("small"), corpus}, work) ||
        (!QFileInfo::exists(zip) &&
         !run(QStringLiteral("zip"), {QStringLiteral("-qr"), zip, QStringLiteral("corpus")},
              corpus)) ||
        !makeStream(work, tgz)) {
        std::fprintf(stderr, "making the archives failed\n");
        return 1;
    }

    std::printf("bench-companions: median of %d runs, each in a process of its own\n", runs);
    // The first benchmark that fails keeps the later ones from running and makes the exit code 1.
    const bool ok =
        benchOutline(zip, runs) && benchStream(tgz, runs) && benchThumbnailer(work, zip, tgz, runs);
    return ok ? 0 : 1;
}
