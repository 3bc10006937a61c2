// Starts the engine's helper for one parse of a one-entry zip, many times, and prints the
// median and the 90th percentile of a pass against the target of 15 ms per helper.
//
//   bench-engine-start [--runs N]
#include "VQArchiveKit/engine/VQEngineUnpacker.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

// Makes a one-entry zip with Python in a temporary folder, parses it once untimed to show that it
// can be read, then times a parse on a new unpacker for each run. The sorted times give the
// printed figures; a parse that fails ends the program with 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 200;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--runs"));
    if (at >= 0)
        runs = std::max(1, arguments.value(at + 1).toInt());

    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("one.zip"));
    const int made = QProcess::execute(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w').writestr('a.txt', "
                        "'alpha')"),
         archive});
    auto engine = VQEngineUnpacker::unpackerForPath(archive);
    if (made != 0 || !engine || engine->parse() != 0) {
        std::fprintf(stderr, "bench-engine-start: cannot parse %s\n", qPrintable(archive));
        return 1;
    }
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        // Created before the clock starts, so the time covers parse() alone.
        auto pass = engine->unpackerOnSameArchive();
        const auto start = std::chrono::steady_clock::now();
        if (pass->parse() != 0)
            return 1;
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    // With 200 sorted times this is index 100, and the 90th percentile is index 180. A single run
    // gives index 0 for both, and size * 9 / 10 stays below the size.
    const double median = ms[ms.size() / 2];
    const double p90 = ms[ms.size() * 9 / 10];
    std::printf("engine pass with its helper (one-entry zip, %d runs): median %.2f ms, 90th "
                "percentile %.2f ms; target under 15 ms: ratio %.2f\n",
                runs, median, p90, median / 15.0);
    return 0;
}
