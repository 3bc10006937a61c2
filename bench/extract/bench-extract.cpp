// Extracts the same archives with VQLAWrapper (the whole flow: hidden working folder,
// move into place) and with `bsdtar -xf`, each run in a child process, and prints the
// ratio ours / bsdtar of the median wall time and of the peak memory. 7z archives are
// also extracted with `7zz x`, the program our engine runs for them. Each of our runs also
// times itself from the request to its completion, as a run in the application is: the
// benchmark's own start and end left out, and the archive helper, which the application
// starts at its launch, already waiting.
//
//   bench-extract [--runs N] [--work DIR]              the benchmark
//   bench-extract --run ARCHIVE DESTINATION [FILE]     one extraction with our library;
//                                                      its own seconds written to FILE
#include "BenchStart.h"

#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/VQLAWrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Measure
{
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// The largest peak resident memory of the processes that the last run left behind: our
// run's helpers are killed as it ends and come to us (a subreaper) when the run did not
// collect them itself, and they are part of what the run took.
long collectOrphans()
{
    long peak = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        int status = 0;
        struct rusage usage = {};
        const pid_t pid = ::wait4(-1, &status, WNOHANG, &usage);
        if (pid > 0) {
            peak = std::max(peak, usage.ru_maxrss);
            continue;
        }
        // None left (ECHILD), or a helper still on its way down.
        if (pid < 0 || std::chrono::steady_clock::now() >= until)
            return peak;
        ::usleep(1000);
    }
}

// Runs a program to its end in the environment the benchmark was started with; wall time
// and the peak resident memory of the child and of what it started.
Measure measure(const QStringList& command)
{
    static const bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)subreaper;
    std::vector<QByteArray> arguments;
    for (const QString& argument : command)
        arguments.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environment = BenchStart::startEnvironmentStrings();
    std::vector<char*> envp;
    for (QByteArray& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    ::wait4(pid, &status, 0, &usage);
    Measure result;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakKb = std::max(usage.ru_maxrss, collectOrphans());
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

bool run(const QString& program, const QStringList& arguments, const QString& directory = {})
{
    QProcess process;
    process.setProcessEnvironment(BenchStart::startEnvironment());
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int extractOnce(const QString& archive, const QString& destination, const QString& timeFile)
{
    auto wrapper = std::make_shared<VQLAWrapper>();
    int code = 1;
    QDir().mkpath(destination);
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point end;
    wrapper->unarchiveFile(archive, destination, {}, QString(), false, nullptr, nullptr,
                           [&code, &end](bool success, bool, const QString&, VQLABaseWrapper*) {
                               end = std::chrono::steady_clock::now();
                               code = success ? 0 : 1;
                               QCoreApplication::quit();
                           });
    QCoreApplication::exec();
    if (!timeFile.isEmpty()) {
        QFile file(timeFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        file.write(QByteArray::number(std::chrono::duration<double>(end - start).count(), 'g', 9));
    }
    return code;
}

// The 7z rows: the library hands a 7z, or the first part of a set, to 7-Zip's program,
// which every run here has (main checks).
bool readsWithSevenZip(const char* archive)
{
    const QString name = QString::fromLocal8Bit(archive).toLower();
    return name.endsWith(QLatin1String(".7z")) || name.endsWith(QLatin1String(".7z.001"));
}

// What a run of ours wrote about itself; a negative figure when it wrote nothing.
double readRunSeconds(const QString& timeFile)
{
    QFile file(timeFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double seconds = file.readAll().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

struct Archive
{
    QString label;
    QString path;
    /// Also timed with 7-Zip's program.
    bool sevenZip = false;
};

} // namespace

int main(int argc, char** argv)
{
    BenchStart::nameTimeZone();
    // As the application does at its start: the helper loads while the program does. A
    // 7z run has 7-Zip's program read the archive and never uses the helper: the
    // application started that long before, and here its start would only take cores
    // from 7-Zip's decoding threads, and its end would lengthen the program's exit.
    const bool helperAhead = (argc == 4 || argc == 5) && std::strcmp(argv[1], "--run") == 0 &&
        !readsWithSevenZip(argv[2]);
    if (helperAhead)
        VQArchiveKit::prestartEngine();
    QCoreApplication app(argc, argv);
    VQArchiveKit::ensureUtf8Ctype();
    const QStringList args = app.arguments();
    if ((args.size() == 4 || args.size() == 5) && args[1] == QLatin1String("--run")) {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        // The run is timed from here: the helper has loaded, as it has long before a run
        // of the application. Its start still counts in the program's wall time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (helperAhead && !VQArchiveKit::engineIsWaiting() &&
               std::chrono::steady_clock::now() < until)
            ::usleep(200);
        return extractOnce(args[2], args[3], args.value(4));
    }

    int runs = 5;
    QString work = app.applicationDirPath() + QStringLiteral("/extract/data");
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--work"))
            work = args[i + 1];
    }
    if (QStandardPaths::findExecutable(QStringLiteral("bsdtar")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("7zz")).isEmpty()) {
        std::fprintf(stderr, "bench-extract needs bsdtar, zip and 7zz (scripts/install-deps)\n");
        return 1;
    }
    QDir().mkpath(work);
    const QString makeCorpus = QStringLiteral(BRENN_SOURCE_DIR "/bench/corpus/make-corpus");

    // Corpora with a fixed seed, and their archives, made once and kept.
    std::printf("preparing the corpus in %s\n", qPrintable(work));
    std::fflush(stdout);
    const struct
    {
        const char* kind;
        const char* folder;
        QStringList extra;
    } corpora[] = {{"mixed", "mixed", {}},
                   {"small", "small", {}},
                   {"mixed", "mixed-30", {QStringLiteral("--size-mb"), QStringLiteral("30")}}};
    for (const auto& corpus : corpora) {
        const QString folder = work + QLatin1Char('/') + QLatin1String(corpus.folder);
        if (!run(QStringLiteral("python3"),
                 QStringList{makeCorpus, QLatin1String(corpus.kind), folder} + corpus.extra)) {
            std::fprintf(stderr, "make-corpus failed\n");
            return 1;
        }
    }
    const QList<Archive> archives = {
        {QStringLiteral("mixed files, zip (~290 MB)"), work + QStringLiteral("/mixed.zip")},
        {QStringLiteral("mixed files, tar.gz (~290 MB)"), work + QStringLiteral("/mixed.tar.gz")},
        {QStringLiteral("50,000 small files, zip"), work + QStringLiteral("/small.zip")},
        {QStringLiteral("mixed files, zip (~30 MB)"), work + QStringLiteral("/mixed-30.zip")},
        {QStringLiteral("mixed files, 7z LZMA2 (~30 MB)"), work + QStringLiteral("/mixed-30.7z"),
         true},
        {QStringLiteral("large 7z, LZMA2 8 MB chunks"), work + QStringLiteral("/large.7z"), true},
    };
    const struct
    {
        const char* archive;
        const char* folder;
        const char* program;
        QStringList arguments;
    } makers[] = {
        {"mixed.zip", "mixed", "zip", {"-qr", "../mixed.zip", "corpus"}},
        {"mixed.tar.gz", "mixed", "bsdtar", {"-czf", "../mixed.tar.gz", "corpus"}},
        {"small.zip", "small", "zip", {"-qr", "../small.zip", "corpus"}},
        {"mixed-30.zip", "mixed-30", "zip", {"-qr", "../mixed-30.zip", "corpus"}},
        {"mixed-30.7z",
         "mixed-30",
         "7zz",
         {"a", "-bd", "-mx=5", "-mmt=8", "-m0=LZMA2", "../mixed-30.7z", "corpus"}},
        // In chunks of 8 MB, which 7-Zip decodes on several cores at once.
        {"large.7z",
         "mixed",
         "7zz",
         {"a", "-bd", "-mx=5", "-mmt=8", "-m0=LZMA2:c=8m", "../large.7z", "corpus"}},
    };
    for (const auto& maker : makers) {
        const QString archive = work + QLatin1Char('/') + QLatin1String(maker.archive);
        const QString stamp = work + QLatin1Char('/') + QLatin1String(maker.folder) +
            QStringLiteral("/.corpus-stamp");
        if (QFileInfo::exists(archive) &&
            QFileInfo(archive).lastModified() >= QFileInfo(stamp).lastModified())
            continue;
        QFile::remove(archive);
        if (!run(QLatin1String(maker.program), maker.arguments,
                 work + QLatin1Char('/') + QLatin1String(maker.folder))) {
            std::fprintf(stderr, "could not make %s\n", maker.archive);
            return 1;
        }
    }

    const QString self = app.applicationFilePath();
    const QString out = work + QStringLiteral("/out");
    const QString timeFile = work + QStringLiteral("/run-seconds");
    std::printf("%d runs each, median wall time; peak = maximum resident memory of the run's\n"
                "largest process (ours: our program, its archive helper or 7zz);\n"
                "ours s = our program's whole life: its start, its helper's start, the run;\n"
                "ours run = the run from the request to its completion, with the helper\n"
                "waiting as in the application (which starts it at launch)\n\n",
                runs);
    std::printf("%-32s %10s %10s %7s %11s %11s %7s %9s %8s %10s %10s %8s\n", "archive", "ours s",
                "bsdtar s", "ratio", "ours peak", "bsdtar peak", "ratio", "7zz x s", "ours/7zz",
                "ours run s", "run/bsdtar", "run/7zz");
    bool allOk = true;
    for (const Archive& archive : archives) {
        std::vector<double> ours, theirs, sevenZip, oursRun;
        long oursPeak = 0, theirsPeak = 0;
        // One untimed run of each first, so each reads the archive from the page cache.
        for (int i = -1; i < runs; ++i) {
            for (int tool = 0; tool < (archive.sevenZip ? 3 : 2); ++tool) {
                QDir(out).removeRecursively();
                QDir().mkpath(out);
                QFile::remove(timeFile);
                const Measure m = tool == 0
                    ? measure({self, QStringLiteral("--run"), archive.path, out, timeFile})
                    : tool == 1
                    ? measure({QStringLiteral("bsdtar"), QStringLiteral("-xf"), archive.path,
                               QStringLiteral("-C"), out})
                    : measure({QStringLiteral("7zz"), QStringLiteral("x"), QStringLiteral("-y"),
                               QStringLiteral("-bso0"), QStringLiteral("-bsp0"),
                               QStringLiteral("-o") + out, archive.path});
                const double runSeconds = tool == 0 ? readRunSeconds(timeFile) : 0;
                allOk = allOk && m.ok && runSeconds >= 0;
                if (i < 0)
                    continue;
                if (tool == 0)
                    oursRun.push_back(runSeconds);
                (tool == 0 ? ours : tool == 1 ? theirs : sevenZip).push_back(m.seconds);
                if (tool < 2) {
                    long& peak = tool == 0 ? oursPeak : theirsPeak;
                    peak = std::max(peak, m.peakKb);
                }
            }
        }
        const double a = median(ours);
        const double b = median(theirs);
        std::printf("%-32s %10.3f %10.3f %7.3f %8ld KB %8ld KB %7.2f", qPrintable(archive.label), a,
                    b, a / b, oursPeak, theirsPeak, double(oursPeak) / double(theirsPeak));
        const double r = median(oursRun);
        if (archive.sevenZip) {
            const double c = median(sevenZip);
            std::printf(" %9.3f %8.3f %10.3f %10.3f %8.3f", c, a / c, r, r / b, r / c);
        } else {
            std::printf(" %9s %8s %10.3f %10.3f", "", "", r, r / b);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    QDir(out).removeRecursively();
    QFile::remove(timeFile);
    if (!allOk) {
        std::fprintf(stderr, "\nsome extraction failed\n");
        return 1;
    }
    return 0;
}
