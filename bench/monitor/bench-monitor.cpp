// Measures the downloads-folder monitor on real folders: the readings of an idle watched
// folder, a burst of 10,000 archives made by a child process within a second (readings,
// CPU time of the monitor's thread, announcements, offers, the longest stall of the GUI
// thread while the offer is shown), the start on a folder of 100,000 entries, and the
// once-per-interval fallback on a 10,000-entry folder. Each figure stands beside the
// plain way of watching a folder: a sorted listing (QDir) every 2 seconds.
//
//   bench-monitor [--idle-seconds N] [--poll-seconds N] [--work DIR]
#include "BenchStart.h"

#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Shell/Monitors/VQMonitorDownloads.h"
#include "BrennApp/Shell/StatusItem/VQStatusItem.h"
#include "BrennApp/Shell/StatusItem/VQStatusItemController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Only a copy for the arithmetic here: it is not passed to the monitor, so it has to follow the
// monitor's interval by hand. It also sets the quiet time after the burst and the rate of the
// plain poll.
constexpr int kIntervalMs = 2000; // the monitor's own interval
// 60000 / 2000 gives 30 listings a minute, the figure the idle readings are divided by.
constexpr double kPlainListingsPerMinute = 60000.0 / kIntervalMs;

// A tray that is there and shows nothing: the offer's popover still appears.
class BenchStatusItem : public VQStatusItem
{
public:
    bool isAvailable() const override { return true; }
    void setImage(const QIcon&) override { }
    void setVisible(bool) override { }
    void setMenu(QMenu*) override { }
    bool popUpMenu(QMenu*) override { return false; }
    // No real icon exists to ask for its place, so a fixed, non-empty rectangle is reported.
    QRect geometry() const override { return QRect(800, 0, 24, 24); }
};

// Counts offers by the analytics event sent when the popup appears, so the bench needs no access
// to the popup itself. The match is on the exact event name: if that text changes, the count stays
// 0 and the burst scenario waits out its full timeout.
class CountingAnalytics : public VQAnalyticsClient
{
public:
    std::atomic<int> offers{0};
    void trackEvent(const QString& name, const QMap<QString, QString>&) override
    {
        if (name == QLatin1String("VQAutoExtractViewController popup"))
            ++offers;
    }
};

// The longest time the GUI thread's event loop did not come round.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(1);
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// CPU time of the calling thread alone, user and system together, so the other threads of the
// process do not blur the figure. Seconds and microseconds are summed apart: 1.9 s user and 0.3 s
// system become 1 + 1,200,000 / 1e6 = 2.2.
double threadSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The reading has to be taken on the monitor's own thread, so it is posted there and waited for.
// The wait is also what lets the lambda write to a local by reference. Calling this from the
// monitor's thread would deadlock.
double monitorThreadSeconds(VQMonitorDownloads& monitor)
{
    double seconds = 0;
    QMetaObject::invokeMethod(
        monitor.threadContext(), [&seconds] { seconds = threadSeconds(); },
        Qt::BlockingQueuedConnection);
    return seconds;
}

// Waits with the event loop running, so timers, queued calls and painting go on in the meantime; a
// plain sleep would stop them and show up as a stall.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The condition is tested before the clock, so one that already holds returns at once. Between
// tests the loop runs for 5 ms, which is also the coarseness of any time measured through this
// function.
bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        spin(5);
    }
    return true;
}

// Makes count files named prefix00000.zip ... in folder, in a child process.
QString makeFilesScript()
{
    return QStringLiteral("import os, sys\n"
                          "folder, count, prefix = sys.argv[1], int(sys.argv[2]), sys.argv[3]\n"
                          "for i in range(count):\n"
                          "    with open(os.path.join(folder, '%s%06d.zip' % (prefix, i)), 'wb') "
                          "as f:\n"
                          "        f.write(b'x')\n");
}

// Blocks without running the event loop, which suits preparing a folder before a monitor exists.
// The burst scenario starts its own child instead, because there the loop must keep turning.
bool makeFiles(const QString& folder, int count, const QString& prefix)
{
    QProcess child;
    child.start(QStringLiteral("python3"),
                {QStringLiteral("-c"), makeFilesScript(), folder, QString::number(count), prefix});
    return child.waitForFinished(-1) && child.exitCode() == 0;
}

// The plain way: a sorted listing of the whole folder, names compared as a set.
double plainListingSeconds(const QString& folder)
{
    // CPU time rather than wall time, to be comparable with the monitor thread's figures. The set
    // is built only for its cost, as a poller would need it to find new names.
    const double before = threadSeconds();
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    QSet<QString> archives;
    for (const QString& name : names) {
        if (name.endsWith(QLatin1String(".zip")))
            archives.insert(name);
    }
    return threadSeconds() - before;
}

// startMonitor takes no folder, so the choice goes through the settings and is stored before each
// monitor is created.
void useFolder(const QString& folder)
{
    VQUtil::set(folder, QString::fromLatin1(VQSettingsKeys::DownloadFolder));
}

// The number of the last settled listing is noted before the start, so only a listing that settles
// afterwards ends the wait. The time is written even when the wait runs out, and then shows
// roughly the 60 s limit.
bool startAndWait(VQMonitorDownloads& monitor, double* ms = nullptr)
{
    const quint64 before = monitor.lastSettledListing();
    QElapsedTimer clock;
    clock.start();
    monitor.startMonitor();
    const bool started = spinUntil([&] { return monitor.lastSettledListing() > before; }, 60000);
    if (ms)
        *ms = double(clock.nsecsElapsed()) / 1e6;
    return started;
}

} // namespace

int main(int argc, char* argv[])
{
    BenchStart::nameTimeZone();
    // A home of its own: the bench stores the watched folder in the settings.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/bench-monitor-home-XXXXXX"));
    // The variables must be in place before the application object and the first settings access,
    // or the user's own settings could be read and changed.
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(home.path() + QLatin1Char('/') + variable));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("bench-monitor"));

    int idleSeconds = 60;
    int pollSeconds = 20;
    QString work = QCoreApplication::applicationDirPath() + QStringLiteral("/monitor-data");
    const QStringList arguments = QCoreApplication::arguments();
    // Options are taken as name and value pairs. An unknown name is skipped together with its
    // value, and a last name without a value is ignored.
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--idle-seconds"))
            idleSeconds = arguments.at(i + 1).toInt();
        else if (arguments.at(i) == QLatin1String("--poll-seconds"))
            pollSeconds = arguments.at(i + 1).toInt();
        else if (arguments.at(i) == QLatin1String("--work"))
            work = arguments.at(i + 1);
    }
    // The temporary folder below creates only its own last level, so its parent has to exist
    // first.
    QDir().mkpath(work);
    QTemporaryDir data(work + QStringLiteral("/run-XXXXXX"));
    VQUtil::set(true, QString::fromLatin1(VQSettingsKeys::MonitorDownloadFolder.key));
    std::printf("bench-monitor: interval %d ms, data in %s\n", kIntervalMs,
                qPrintable(data.path()));

    // 1. An idle folder, watched.
    {
        const QString folder = data.filePath(QStringLiteral("idle"));
        QDir().mkpath(folder);
        makeFiles(folder, 100, QStringLiteral("old"));
        useFolder(folder);
        VQMonitorDownloads monitor;
        startAndWait(monitor);
        // Counted from after the first reading, so the start does not weigh on the idle figure.
        // With 3 readings in 60 s the rate is 3 a minute, and the ratio to the plain poll is 3 /
        // 30 = 0.1.
        const quint64 before = monitor.listingCount();
        const double cpuBefore = monitorThreadSeconds(monitor);
        spin(idleSeconds * 1000);
        const double cpu = monitorThreadSeconds(monitor) - cpuBefore;
        const double perMinute = double(monitor.listingCount() - before) * 60.0 / idleSeconds;
        std::printf("idle folder (%d s): %.1f readings per minute, monitor thread %.4f s CPU; "
                    "plain poll %.0f readings (ratio %.3f)\n",
                    idleSeconds, perMinute, cpu, kPlainListingsPerMinute,
                    perMinute / kPlainListingsPerMinute);
    }

    // 2. 10,000 archives made within a second, offered through the status item.
    {
        const QString folder = data.filePath(QStringLiteral("burst"));
        QDir().mkpath(folder);
        useFolder(folder);
        // The monitor, the analytics client and the item are declared before the controller that
        // uses them, so they are destroyed after it.
        VQMonitorDownloads monitor;
        CountingAnalytics analytics;
        VQAnalytics::setClient(&analytics);
        BenchStatusItem item;
        VQStatusItemController::Environment environment;
        environment.statusItem = &item;
        environment.monitor = &monitor;
        VQStatusItemController controller(environment);
        controller.installStatusItem();
        controller.startDownloadMonitor();
        spinUntil([&] { return monitor.lastSettledListing() > 0; }, 10000);
        spin(2000); // as in a running application, where the popover was prepared by now
        // Notifications and the paths they carry are counted apart: one notification with 10,000
        // paths gives 1 and 10,000, while a split burst raises only the first number.
        std::atomic<int> announcements{0};
        std::atomic<int> announced{0};
        VQNotificationCenter::defaultCenter().observe(
            QString::fromLatin1(kMonitorDownloadsNewArchiveFile), &app,
            [&](const QVariantMap& userInfo) {
                ++announcements;
                announced += int(userInfo.value(QString::fromLatin1(kMonitorNewArchivePathsKey))
                                     .toStringList()
                                     .size());
            });

        const quint64 listingsBefore = monitor.listingCount();
        const double cpuBefore = monitorThreadSeconds(monitor);
        StallMeter stalls;
        stalls.start();
        QElapsedTimer made;
        made.start();
        QProcess child;
        child.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"), makeFilesScript(), folder, QStringLiteral("10000"),
                     QStringLiteral("new")});
        // Waiting through the event loop keeps the GUI thread responsive; blocking on the child
        // would itself be measured as the longest stall.
        spinUntil([&] { return child.state() == QProcess::NotRunning; }, 60000);
        const double makeSeconds = double(made.elapsed()) / 1000.0;
        spinUntil([&] { return announcements > 0 && analytics.offers > 0; }, 60000);
        spin(3 * kIntervalMs); // anything more would show now
        // Read before the plain listing below, which runs on this thread and would hold up the
        // loop.
        const double longestStall = stalls.longestMs();
        const double cpu = monitorThreadSeconds(monitor) - cpuBefore;
        const quint64 listings = monitor.listingCount() - listingsBefore;
        const double plainCpu = plainListingSeconds(folder);
        std::printf("10,000 archives in %.2f s: %llu readings, monitor thread %.3f s CPU, "
                    "%d announcement(s) of %d paths, %d offer(s), longest GUI stall %.1f ms\n",
                    makeSeconds, static_cast<unsigned long long>(listings), cpu, int(announcements),
                    int(announced), int(analytics.offers), longestStall);
        std::printf("  plain poll: one sorted listing of that folder %.3f s CPU, every %d s "
                    "while watching\n",
                    plainCpu, kIntervalMs / 1000);
        // The client is a local of this block, so it is unregistered before it goes out of scope.
        VQAnalytics::setClient(nullptr);
    }

    // 3. The start on a folder of 100,000 entries.
    {
        const QString folder = data.filePath(QStringLiteral("large"));
        QDir().mkpath(folder);
        makeFiles(folder, 100000, QStringLiteral("entry"));
        useFolder(folder);
        VQMonitorDownloads monitor;
        double startMs = 0;
        startAndWait(monitor, &startMs);
        const double plainMs = plainListingSeconds(folder) * 1000.0;
        std::printf("start on 100,000 entries: %.1f ms to the first reading; plain sorted listing "
                    "%.1f ms CPU (ratio %.2f)\n",
                    startMs, plainMs, plainMs > 0 ? startMs / plainMs : 0.0);
    }

    // 4. The fallback: read once per interval, 10,000 entries.
    {
        // The folder still holds the 10,000 archives of the burst scenario, which therefore has to
        // run first.
        const QString folder = data.filePath(QStringLiteral("burst"));
        useFolder(folder);
        VQMonitorDownloads::Options options;
        // Refusing every folder forces the monitor off change notification and onto reading by
        // interval.
        options.canWatch = [](const QString&) { return false; };
        VQMonitorDownloads monitor(options);
        startAndWait(monitor);
        const double cpuBefore = monitorThreadSeconds(monitor);
        const quint64 before = monitor.listingCount();
        QElapsedTimer clock;
        clock.start();
        spin(pollSeconds * 1000);
        const double cpu = monitorThreadSeconds(monitor) - cpuBefore;
        // CPU seconds over wall seconds: 0.1 s in 20 s is 0.5 % of a core.
        const double share = 100.0 * cpu / (double(clock.elapsed()) / 1000.0);
        // One listing spread over one interval: 0.02 s every 2 s is 1 %.
        const double plainShare =
            100.0 * plainListingSeconds(folder) / (double(kIntervalMs) / 1000.0);
        std::printf("fallback on 10,000 entries (%d s, %llu readings): %.3f %% of a core; plain "
                    "poll %.3f %% (ratio %.2f)\n",
                    pollSeconds, static_cast<unsigned long long>(monitor.listingCount() - before),
                    share, plainShare, plainShare > 0 ? share / plainShare : 0.0);
    }
    return 0;
}
