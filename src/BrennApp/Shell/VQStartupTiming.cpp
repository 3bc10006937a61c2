/*
 * begin() records two starting points, elapsed time and the calling thread's CPU time, and an
 * event filter subtracts them at the window's first paint. The CPU clock belongs to one thread, so
 * begin() has to run on the thread that later paints.
 */
#include "VQStartupTiming.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

QElapsedTimer sinceMain;
qint64 threadStartNs = 0;

// CPU time of the GUI thread: the work it did, not the time it waited.
qint64 threadCpuNs()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class FirstPaintFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // The filter sees the event before the window does, so the painting itself is not
            // counted.
            std::fprintf(stderr,
                         "startup: first window painted after %.1f ms, GUI thread busy %.1f ms\n",
                         double(sinceMain.nsecsElapsed()) / 1e6,
                         double(threadCpuNs() - threadStartNs) / 1e6);
            // Removed at once so that one line is printed; deletion waits because this method is
            // still running.
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

bool enabled()
{
    return qEnvironmentVariableIsSet("BRENN_STARTUP_TIMING");
}

} // namespace

namespace VQStartupTiming {

void begin()
{
    if (!enabled())
        return;
    sinceMain.start();
    threadStartNs = threadCpuNs();
}

void watch(QWidget* window)
{
    if (enabled() && window)
        window->installEventFilter(new FirstPaintFilter(window));
}

} // namespace VQStartupTiming
