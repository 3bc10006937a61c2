// bench-zip: creates zips from the mixed corpus and from the small-files corpus at level 6
// with the library (all on one thread, then with the compression pool), Info-ZIP's
// "zip -r -6" and 7-Zip's "7zz a -tzip -mx=5", rounds interleaved, and prints the ratios
// of median wall times. Not a test: the figures depend on the machine.
#include "BenchStart.h"

#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/VQLAWrapper.h"
#include "VQArchiveKit/zip/VQZipArchiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// One row of the comparison. seconds gains one value per timed round, while bytes is overwritten
// each round and so holds the size from the last one.
struct Contender
{
    QString label;
    std::function<bool(const QString& corpus, const QString& out)> run;
    std::vector<double> seconds;
    qint64 bytes = 0;
};

// Succeeds only on a normal exit with code 0; a program that cannot start makes waitForFinished
// return false. There is no time limit. Standard output is discarded, but errors still reach the
// terminal.
bool runProgram(const QString& program, const QStringList& args, const QString& cwd)
{
    QProcess process;
    process.setProcessEnvironment(BenchStart::startEnvironment());
    process.setWorkingDirectory(cwd);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0;
}

// Turns the callback-based archiving call into a blocking one. The callback captures loop and
// success by reference, which holds because this function stays in loop.exec() until the callback
// quits it. A quit() before exec() would have no effect, so the completion has to arrive while the
// loop runs.
bool runOurs(int workers, const QString& corpus, const QString& out)
{
    // Set on every run, because the one-thread and pool contenders alternate within a round and
    // would otherwise inherit each other's setting.
    VQZipArchiver::setWorkerCount(workers);
    auto wrapper = std::make_shared<VQLAWrapper>();
    QEventLoop loop;
    bool success = false;
    wrapper->archiveZipFile({corpus}, out, QStringLiteral("corpus"), QString(), 6, false, 0,
                            nullptr, [&](bool ok, bool, const QString&, VQLABaseWrapper*) {
                                success = ok;
                                loop.quit();
                            });
    loop.exec();
    return success;
}

// Takes a copy, so sorting leaves the caller's round order alone. Five values give values[2]; four
// give the mean of values[1] and values[2]. The list must not be empty, which main ensures by
// running at least one round.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool makeCorpus(const QString& kind, const QString& dir, const QStringList& extra)
{
    std::printf("preparing the %s corpus in %s\n", qPrintable(kind), qPrintable(dir));
    // Flushed so that the message shows before the script starts, which can keep the terminal
    // silent for a while.
    std::fflush(stdout);
    return runProgram(QStringLiteral("python3"),
                      QStringList{QStringLiteral(BENCH_MAKE_CORPUS), kind, dir} + extra,
                      QDir::currentPath());
}

void benchCorpus(const QString& title, const QString& root, int rounds, const QString& work)
{
    const QString corpus = root + QStringLiteral("/corpus");
    // The order matters: the warm-up and the ratios below pick contenders by index, 0 and 1 for
    // the library, 2 for zip and 3 for 7zz. The two programs ignore the corpus path and run inside
    // root instead, so their entry names start with "corpus".
    std::vector<Contender> contenders = {
        {QStringLiteral("ours, one thread"),
         [](const QString& c, const QString& o) { return runOurs(1, c, o); }},
        {QStringLiteral("ours, pool"),
         [](const QString& c, const QString& o) { return runOurs(0, c, o); }},
        {QStringLiteral("zip -r -6"),
         [root](const QString&, const QString& o) {
             return runProgram(QStringLiteral("zip"),
                               {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"), o,
                                QStringLiteral("corpus")},
                               root);
         }},
        {QStringLiteral("7zz a -tzip -mx=5"),
         [root](const QString&, const QString& o) {
             return runProgram(QStringLiteral("7zz"),
                               {QStringLiteral("a"), QStringLiteral("-tzip"),
                                QStringLiteral("-mx=5"), QStringLiteral("-bso0"),
                                QStringLiteral("-bsp0"), o, QStringLiteral("corpus")},
                               root);
         }},
    };
    const QString out = work + QStringLiteral("/bench.zip");
    // One untimed run fills the page cache, so every contender reads from memory.
    QFile::remove(out);
    contenders[1].run(corpus, out);
    for (int round = 0; round < rounds; ++round) {
        for (Contender& c : contenders) {
            // Both zip and "7zz a" update an archive that already exists, so a leftover would
            // change the work being measured. Removing it before the timer starts keeps the
            // deletion out of the figure.
            QFile::remove(out);
            QElapsedTimer timer;
            timer.start();
            // A failure leaves before the table, so every median below rests on exactly rounds
            // values.
            if (!c.run(corpus, out)) {
                std::printf("  %s failed\n", qPrintable(c.label));
                return;
            }
            c.seconds.push_back(timer.nsecsElapsed() / 1e9);
            c.bytes = QFileInfo(out).size();
        }
    }
    QFile::remove(out);

    const double infoZip = median(contenders[2].seconds);
    const double sevenZip = median(contenders[3].seconds);
    std::printf("\n%s (%d rounds, median wall time)\n", qPrintable(title), rounds);
    std::printf("  %-20s %9s %12s %10s %10s\n", "", "seconds", "zip MB", "/ zip", "/ 7zz");
    for (const Contender& c : contenders) {
        const double m = median(c.seconds);
        // The last two columns divide by the peers' medians: 6 s against 5 s for zip prints 1.200,
        // and below 1 means faster than that peer. Sizes are in units of 1,000,000 bytes.
        std::printf("  %-20s %9.3f %12.1f %10.3f %10.3f\n", qPrintable(c.label), m, c.bytes / 1e6,
                    m / infoZip, m / sevenZip);
    }
    std::printf("  one thread / Info-ZIP: %.3f (target <= 1.05)\n",
                median(contenders[0].seconds) / infoZip);
    std::printf("  pool / 7-Zip:          %.3f (target <= 1.00)\n",
                median(contenders[1].seconds) / sevenZip);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    BenchStart::nameTimeZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench-zip"));
    VQArchiveKit::ensureUtf8Ctype();
    int rounds = 5;
    QString sizeMb = QStringLiteral("300");
    QString count = QStringLiteral("50000");
    QString only;
    const QStringList args = app.arguments();
    // Options are read as name and value pairs. An unknown pair is skipped, and a last name
    // without a value is ignored. A --rounds value that is not a number converts to 0 and is
    // raised to 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--size-mb"))
            sizeMb = args[i + 1];
        else if (args[i] == QLatin1String("--count"))
            count = args[i + 1];
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
    }
    // Checked up front, so a missing tool ends the run before any corpus is made.
    for (const char* program : {"zip", "7zz", "python3"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            std::printf("bench-zip: %s is missing (scripts/install-deps installs it)\n", program);
            return 1;
        }
    }
    const QString work = QStringLiteral(BENCH_WORK_DIR);
    const QString corpora =
        qEnvironmentVariable("BRENN_BENCH_CORPUS", work + QStringLiteral("/../corpus"));
    // cleanPath resolves the ".." of the default: with a work folder of /b/zip this becomes
    // /b/corpus/mixed, beside the work folder.
    const QString mixed = QDir::cleanPath(corpora + QStringLiteral("/mixed"));
    const QString small = QDir::cleanPath(corpora + QStringLiteral("/small"));
    std::printf("bench-zip: level 6, %d threads in the compression pool\n",
                VQZipArchiver::workerCount());

    if (only.isEmpty() || only == QLatin1String("mixed")) {
        if (!makeCorpus(QStringLiteral("mixed"), mixed, {QStringLiteral("--size-mb"), sizeMb}))
            return 1;
        benchCorpus(QStringLiteral("mixed files, %1 MB").arg(sizeMb), mixed, rounds, work);
    }
    if (only.isEmpty() || only == QLatin1String("small")) {
        if (!makeCorpus(QStringLiteral("small"), small, {QStringLiteral("--count"), count}))
            return 1;
        benchCorpus(QStringLiteral("%1 small files").arg(count), small, rounds, work);
    }
    return 0;
}
