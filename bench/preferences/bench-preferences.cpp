// Times the preferences window: its first opening in a fresh process (made, shown and
// painted once, the string tables already loaded as they are in the running
// application) and a switch of tab (the new pane shown and painted; the window's fitting
// animation runs afterwards and is timed apart, as the cost of one of its frames). Each
// run is a child process with private settings. Prints medians and the ratios to the
// targets: 150 ms for the first opening, 16 ms (one frame) for a tab switch.
//
//   bench-preferences [--runs N]
//
// With DISPLAY set the window is shown on that display, otherwise offscreen.
#include "BenchPreferencesSupport.h"
#include "BenchStart.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Shell/Preferences/PreferenceTabViewController.h"
#include "BrennApp/Shell/Preferences/PreferenceWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

using namespace BenchPreferences;

constexpr int kDefaultRuns = 10;
constexpr int kSwitchRounds = 4;
constexpr double kFirstOpeningTargetMs = 150;
constexpr double kFrameTargetMs = 16;

// One run: prints "first <ms>", then "switch <ms>" and "frame <ms>" lines.
int child(int argc, char** argv)
{
    QApplication app(argc, argv);
    installLocalizer();
    localized("Error.OK");
    EmptySecretStore secrets;
    VQSecretStore::setShared(&secrets);

    QElapsedTimer timer;
    timer.start();
    PreferenceWindowController window(PreferenceServices{.trayAvailable = [] { return true; }});
    window.showWindow(PreferenceTabViewController::generalTab);
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    window.repaint();
    std::printf("first %.3f\n", elapsedMs(timer));

    PreferenceTabViewController* tabs = window.tabViewController();
    for (int round = 0; round < kSwitchRounds; ++round) {
        for (int tab = 1; tab <= PreferenceTabViewController::tabCount; ++tab) {
            timer.restart();
            tabs->selectTab(tab % PreferenceTabViewController::tabCount);
            window.repaint();
            std::printf("switch %.3f\n", elapsedMs(timer));
            while (tabs->isFittingWindow())
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            // A step of the fitting animation: the window a few pixels smaller or larger,
            // laid out and painted again.
            const QSize fitted = window.size();
            for (int step = 0; step < 4; ++step) {
                timer.restart();
                window.resize(fitted + QSize(0, step % 2 ? 0 : -12));
                window.repaint();
                std::printf("frame %.3f\n", elapsedMs(timer));
            }
        }
    }
    std::fflush(stdout);
    VQSecretStore::setShared(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchStart::nameTimeZone();
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0)
            return child(argc, argv);
    }
    QCoreApplication app(argc, argv);
    int runs = kDefaultRuns;
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--runs"));
    if (at >= 0 && at + 1 < arguments.size())
        runs = std::max(1, arguments.at(at + 1).toInt());

    QList<double> first;
    QList<double> switches;
    QList<double> frames;
    for (int run = 0; run < runs; ++run) {
        // Fresh settings for each run, never the user's own.
        QTemporaryDir home;
        QProcessEnvironment environment = BenchStart::startEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.insert(QString::fromLatin1(name), home.path());
        if (!environment.contains(QStringLiteral("DISPLAY")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed: %s\n", run,
                         process.readAllStandardError().constData());
            return 1;
        }
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 2)
                continue;
            const double ms = fields.at(1).toDouble();
            if (fields.first() == "first")
                first.append(ms);
            else if (fields.first() == "switch")
                switches.append(ms);
            else if (fields.first() == "frame")
                frames.append(ms);
        }
    }
    const char* where = qEnvironmentVariableIsSet("DISPLAY") ? "on DISPLAY" : "offscreen";
    std::printf("preferences window, %d runs, %s\n", runs, where);
    std::printf("  first opening: median %.1f ms, worst %.1f ms; target %.0f ms, ratio %.2f\n",
                median(first), worst(first), kFirstOpeningTargetMs,
                median(first) / kFirstOpeningTargetMs);
    std::printf("  tab switch:    median %.2f ms, worst %.2f ms; target %.0f ms, ratio %.2f\n",
                median(switches), worst(switches), kFrameTargetMs,
                median(switches) / kFrameTargetMs);
    std::printf("  fitting frame: median %.2f ms, worst %.2f ms; target %.0f ms, ratio %.2f\n",
                median(frames), worst(frames), kFrameTargetMs, median(frames) / kFrameTargetMs);
    return 0;
}
