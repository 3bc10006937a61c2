// Times the file-manager companion brenn-fm and the application's side of its commands,
// each against its target, on a private session bus and in a private home:
//   menu      `brenn-fm menu --json` for 1 and for 1,000 archives, spawn to exit (30 ms)
//   running   a command handed to a main window in this process: spawn to brenn-fm's
//             end, which follows BrennApp's reply (100 ms), and spawn to the new row
//             painted (300 ms after the reply; counted here from the spawn)
//   starting  a command while BrennApp does not run: brenn-fm's end (150 ms), and the
//             real BrennApp (offscreen) from its start to the archive extracted by the
//             command, against its plain start to the same moment of readiness (0.8 s
//             more at most)
//   bench-fm [--runs N]   (default 15; the starting runs are a third of that)
#include "BenchFigures.h"
#include "BenchStart.h"

#include "BrennApp/MainPage/VQFileListModel.h"
#include "BrennApp/MainPage/VQFileListViewController.h"
#include "BrennApp/MainPage/VQFileTableView.h"
#include "BrennApp/MainPage/VQViewController.h"
#include "Shared/VQSharedIdentifiers.h"
#include "Shared/VQUserDefaults.h"
#include "Shared/VQWormholeListener.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

using BenchFigures::median;

constexpr double kMenuTargetMs = 30;
constexpr double kReplyTargetMs = 100;
constexpr double kRowTargetMs = 300;
constexpr double kReturnTargetMs = 150;
constexpr double kStartTargetMs = 800;

QString g_busAddress;
QString g_root;

double ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void line(const char* what, const QList<double>& values, double target)
{
    const double m = median(values);
    std::printf("%-44s median %8.1f ms   target %6.0f ms   ratio %.2f   (%lld runs)\n", what, m,
                target, m / target, static_cast<long long>(values.size()));
    std::fflush(stdout);
}

// A home of its own for a run: the companion and BrennApp read their settings there.
QProcessEnvironment environmentFor(const QString& home)
{
    QProcessEnvironment env = BenchStart::startEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("DBUS_SESSION_BUS_ADDRESS", g_busAddress);
    env.insert("XDG_RUNTIME_DIR", home + "/.runtime");
    QDir().mkpath(home + "/.runtime");
    QFile::setPermissions(home + "/.runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LANG", "C.UTF-8");
    return env;
}

bool startBus(QProcess& daemon, const QString& folder)
{
    const QString config = folder + "/bus.conf";
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                              "<auth>EXTERNAL</auth><policy context=\"default\">"
                              "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                              "</busconfig>")
                   .arg(folder)
                   .toUtf8());
    file.close();
    daemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted(10000) || !daemon.waitForReadyRead(10000))
        return false;
    g_busAddress = QString::fromUtf8(daemon.readLine()).trimmed();
    return !g_busAddress.isEmpty();
}

double runToEnd(const QStringList& arguments, const QProcessEnvironment& env,
                bool serveEvents = false)
{
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(BRENN_FM_PROGRAM, arguments);
    if (serveEvents) {
        while (process.state() != QProcess::NotRunning)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
    } else {
        process.waitForFinished(30000);
    }
    return ms(timer);
}

void benchMenu(int runs)
{
    const QString folder = g_root + "/menu";
    QDir().mkpath(folder);
    const QProcessEnvironment env = environmentFor(g_root + "/menu-home");
    for (int count : {1, 1000}) {
        QStringList arguments{"menu", "--json", "--"};
        for (int i = 0; i < count; ++i) {
            const QString path = folder + QStringLiteral("/archive %1.zip").arg(i);
            QFile(path).open(QIODevice::WriteOnly);
            arguments.append(path);
        }
        QList<double> times;
        runToEnd(arguments, env);
        for (int run = 0; run < runs; ++run)
            times.append(runToEnd(arguments, env));
        line(count == 1 ? "menu, 1 item" : "menu, 1,000 items", times, kMenuTargetMs);
    }
}

// Notes when the table's viewport paints after new rows came in.
class PaintWatch : public QObject
{
public:
    bool rowsIn = false;
    QElapsedTimer* clock = nullptr;
    double paintedAt = -1;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && rowsIn && paintedAt < 0)
            paintedAt = ms(*clock);
        return false;
    }
};

void benchRunning(int runs)
{
    const QString home = g_root + "/running-home";
    const QProcessEnvironment env = environmentFor(home);
    QDBusConnection bus = QDBusConnection::connectToBus(g_busAddress, "bench-app");
    VQViewController controller;
    controller.resize(900, 400);
    controller.show();
    VQWormholeListener::shared().exportOn(bus);
    VQWormholeListener::shared().setAcceptingMessages(true);
    bus.registerService(QString::fromLatin1(VQShared::kMainAppIdentifier));

    const QString archive = g_root + "/running.zip";
    QFile(archive).open(QIODevice::WriteOnly);
    QElapsedTimer clock;
    PaintWatch watch;
    watch.clock = &clock;
    controller.fileListViewController()->tableView()->viewport()->installEventFilter(&watch);
    QObject::connect(controller.fileListViewController()->model(),
                     &QAbstractItemModel::rowsInserted, &watch, [&watch] { watch.rowsIn = true; });

    QList<double> replies;
    QList<double> rows;
    for (int run = 0; run <= runs; ++run) {
        controller.setFiles({});
        QApplication::processEvents();
        watch.rowsIn = false;
        watch.paintedAt = -1;
        QProcess process;
        process.setProcessEnvironment(env);
        clock.start();
        process.start(BRENN_FM_PROGRAM, {"preview", "--", archive});
        while (process.state() != QProcess::NotRunning)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        const double returned = ms(clock);
        QElapsedTimer wait;
        wait.start();
        while (watch.paintedAt < 0 && wait.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (run == 0)
            continue; // the first run loads what every later one finds loaded
        replies.append(returned);
        rows.append(watch.paintedAt);
    }
    line("running: invocation to BrennApp's reply", replies, kReplyTargetMs);
    // Counted from the invocation: stricter than from the reply, which comes later.
    line("running: invocation to the row painted", rows, kRowTargetMs);
    bus.unregisterService(QString::fromLatin1(VQShared::kMainAppIdentifier));
}

bool nameOwned(QDBusConnection& bus)
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
    question << QString::fromLatin1(VQShared::kMainAppIdentifier);
    const QDBusMessage reply = bus.call(question);
    return !reply.arguments().isEmpty() && reply.arguments().first().toBool();
}

void endApplication(QDBusConnection& bus)
{
    QDBusMessage question =
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "GetConnectionUnixProcessID");
    question << QString::fromLatin1(VQShared::kMainAppIdentifier);
    const QDBusMessage reply = bus.call(question);
    if (reply.arguments().isEmpty())
        return;
    const qint64 pid = reply.arguments().first().toLongLong();
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer wait;
    wait.start();
    while (nameOwned(bus) && wait.elapsed() < 10000)
        QThread::msleep(10);
}

// A fresh home whose settings extract next to a folder of its own, without revealing.
QString prepareHome(int run, const QString& outFolder)
{
    const QString home = g_root + QStringLiteral("/start-home-%1").arg(run);
    QDir(home).removeRecursively();
    QDir().mkpath(outFolder);
    VQUserDefaults settings(home + "/.config/BrennApp/settings.json");
    // The folder was granted before, so the extraction asks for nothing.
    const QVariantMap granted{{outFolder, outFolder.toUtf8()}};
    settings.setValues({{"FilesExtractFolder", outFolder},
                        {"VQBookMarks", granted},
                        {"OpenTargetExtractFolder", false},
                        {"autoExitOnTaskCompletion", false},
                        {"alreadyShowTutorial", true}});
    return home;
}

void benchStarting(int runs)
{
    const QString sample = g_root + "/sample";
    QDir().mkpath(sample + "/inner");
    QFile text(sample + "/inner/hello.txt");
    text.open(QIODevice::WriteOnly);
    text.write("hello\n");
    text.close();
    const QString archive = g_root + "/starting.zip";
    QProcess zip;
    zip.setWorkingDirectory(sample);
    zip.start("zip", {"-qr", archive, "inner"});
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0) {
        std::printf("starting: skipped (the zip tool is needed)\n");
        return;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(g_busAddress, "bench-watch");

    QList<double> plain;
    QList<double> returns;
    QList<double> extracted;
    for (int run = 0; run <= runs; ++run) {
        // A plain start, to the moment the application answers on the bus.
        const QString out = g_root + QStringLiteral("/out-%1").arg(run);
        const QProcessEnvironment plainEnv = environmentFor(prepareHome(run, out));
        QProcess app;
        app.setProcessEnvironment(plainEnv);
        app.setProgram(BRENNAPP_PROGRAM);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        app.startDetached();
        while (!nameOwned(bus) && clock.elapsed() < 20000)
            QThread::msleep(2);
        const double ready = ms(clock);
        endApplication(bus);

        // The same start through the companion, to the archive extracted.
        const QProcessEnvironment env = environmentFor(prepareHome(run, out));
        clock.restart();
        QProcess companion;
        companion.setProcessEnvironment(env);
        companion.start(BRENN_FM_PROGRAM, {"extract", "--", archive});
        companion.waitForFinished(30000);
        const double returned = ms(clock);
        while (!QFileInfo::exists(out + "/starting/inner/hello.txt") &&
               !QFileInfo::exists(out + "/inner/hello.txt") && clock.elapsed() < 20000)
            QThread::msleep(2);
        const double done = ms(clock);
        endApplication(bus);
        if (run == 0)
            continue;
        plain.append(ready);
        returns.append(returned);
        extracted.append(done - ready);
    }
    line("starting: brenn-fm returns", returns, kReturnTargetMs);
    std::printf("starting: BrennApp's plain start to its bus name: median %.1f ms\n",
                median(plain));
    line("starting: extracted, beyond the plain start", extracted, kStartTargetMs);
}

} // namespace

int main(int argc, char** argv)
{
    BenchStart::nameTimeZone();
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, QByteArray(argv[++i]).toInt());
    }
    QTemporaryDir root;
    g_root = root.path();
    // This process plays the running application with a home of its own.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = g_root + "/self/" + QLatin1String(name);
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QProcess daemon;
    if (!startBus(daemon, g_root)) {
        std::fprintf(stderr, "bench-fm: dbus-daemon is needed\n");
        return 1;
    }
    benchMenu(runs);
    benchRunning(runs);
    benchStarting(std::max(3, runs / 3));
    daemon.terminate();
    daemon.waitForFinished(5000);
    return 0;
}
