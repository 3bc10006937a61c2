// Lists a zip and a tar.gz of the small corpus (50,000 files in nested folders) with the
// preview wrapper, builds and walks the whole entry tree, and times it against
// `bsdtar -tf` of the same archive in the same run. Prints the ratio of median wall
// times and the heap the listed tree keeps per entry.
//
// Like every program of ours, the benchmark names the time zone at start (TZ); bsdtar runs
// as it would for the user, with the environment the benchmark was started with, and once
// more with TZ set as ours, for comparison.
//
//   bench-list [--runs N] [--work DIR]
#include "BenchFigures.h"
#include "BenchStart.h"

#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQLAPreviewWrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

using BenchFigures::heapInUse;
using BenchFigures::median;

constexpr int kDefaultRuns = 5;

bool run(const QString& program, const QStringList& arguments, const QString& directory,
         bool quiet = true, bool asStarted = false)
{
    QProcess process;
    if (asStarted)
        process.setProcessEnvironment(BenchStart::startEnvironment());
    process.setWorkingDirectory(directory);
    if (quiet)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

struct Walk
{
    qint64 items = 0;
    qint64 bytes = 0;
    qint64 pathCharacters = 0;
};

// What an outline view reads of every row.
void walk(const VQLAArchiveFileItemPtr& item, Walk& total)
{
    ++total.items;
    total.bytes += item->fileSize();
    total.pathCharacters += item->relativePath().size() + item->fullPath().size();
    if (item->numberOfChildren() <= 0)
        return;
    const auto children = item->children();
    for (const VQLAArchiveFileItemPtr& child : *children)
        walk(child, total);
}

struct Listed
{
    QList<VQLAArchiveFileItemPtr> roots;
    bool ok = false;
};

Listed list(const VQLAPreviewWrapperPtr& wrapper, const QString& archive)
{
    Listed result;
    QEventLoop loop;
    wrapper->loadPreviewArchiveItems(
        archive, [&](const QList<VQLAArchiveFileItemPtr>& items, bool ok, VQLABaseWrapper*) {
            result.roots = items;
            result.ok = ok;
            loop.quit();
        });
    loop.exec();
    return result;
}

bool benchArchive(const QString& label, const QString& archive, int runs)
{
    QList<double> ours;
    QList<double> peer;
    QList<double> peerWithZone;
    Walk walked;
    double bytesPerEntry = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), archive}, QDir::tempPath(), true,
                 true)) {
            std::fprintf(stderr, "bsdtar -tf %s failed\n", qPrintable(archive));
            return false;
        }
        peer.append(timer.nsecsElapsed() / 1e9);
        timer.restart();
        run(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), archive}, QDir::tempPath());
        peerWithZone.append(timer.nsecsElapsed() / 1e9);

        auto wrapper = std::make_shared<VQLAPreviewWrapper>();
        const qint64 before = heapInUse();
        timer.restart();
        Listed listed = list(wrapper, archive);
        if (!listed.ok) {
            std::fprintf(stderr, "listing %s failed\n", qPrintable(archive));
            return false;
        }
        Walk total;
        for (const VQLAArchiveFileItemPtr& root : std::as_const(listed.roots))
            walk(root, total);
        ours.append(timer.nsecsElapsed() / 1e9);
        if (qEnvironmentVariableIsSet("BENCH_LIST_VERBOSE"))
            std::printf("  run %d: ours %.3f s, bsdtar %.3f s (with TZ %.3f s)\n", i + 1,
                        ours.last(), peer.last(), peerWithZone.last());
        // Everything a preview keeps: the wrapper's lists, the registered listing and the
        // whole tree, every folder opened; not what the listing let go of meanwhile.
        VQArchiveKit::globalQueue()->waitForDone(30000);
        bytesPerEntry = double(heapInUse() - before) / double(qMax<qint64>(1, total.items));
        walked = total;
    }
    const double ratio = median(ours) / median(peer);
    std::printf("%-7s %6lld entries  list+tree+walk %.3f s  bsdtar -tf %.3f s  ratio %.2f "
                "(target <= 1.0)  [bsdtar with TZ %.3f s, ratio %.2f]  %.0f bytes/entry "
                "(aim < 400)\n",
                qPrintable(label), static_cast<long long>(walked.items), median(ours), median(peer),
                ratio, median(peerWithZone), median(ours) / median(peerWithZone), bytesPerEntry);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    BenchStart::nameTimeZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench-list"));
    VQArchiveKit::ensureUtf8Ctype();
    // As the application does: a helper waits for each listing.
    VQArchiveKit::prestartEngine();

    int runs = kDefaultRuns;
    QString work = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() +
        QStringLiteral("/list-data");
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--runs"))
            runs = qMax(1, arguments.at(++i).toInt());
        else if (arguments.at(i) == QLatin1String("--work"))
            work = arguments.at(++i);
    }

    const QString corpus = work + QStringLiteral("/small");
    const QString zip = work + QStringLiteral("/small.zip");
    const QString tgz = work + QStringLiteral("/small.tar.gz");
    QDir().mkpath(work);
    if (!run(QStringLiteral("python3"),
             {QStringLiteral(BENCH_CORPUS_SCRIPT), QStringLiteral("small"), corpus}, work)) {
        std::fprintf(stderr, "making the corpus failed\n");
        return 1;
    }
    // The archives are made once per corpus; remove them to make them again.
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

    std::printf("bench-list: median of %d runs, listing plus building and walking the whole "
                "tree, against bsdtar -tf (TZ %s for bsdtar, %s for ours)\n",
                runs,
                BenchStart::startEnvironment().contains(QStringLiteral("TZ"))
                    ? qPrintable(BenchStart::startEnvironment().value(QStringLiteral("TZ")))
                    : "unset",
                qgetenv("TZ").constData());
    const bool ok = benchArchive(QStringLiteral("zip"), zip, runs) &&
        benchArchive(QStringLiteral("tar.gz"), tgz, runs);
    return ok ? 0 : 1;
}
