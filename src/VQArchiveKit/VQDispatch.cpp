#include "VQDispatch.h"

#include "VQPendingQuestion.h"
#include "engine/VQEngineHelperSpare.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QtDebug>

#include <atomic>

namespace {

// How long the end of the application object waits for the runs still going. They are
// told to stop, so this is reached only by work that cannot stop (a zip being written).
constexpr int kClosingWaitMs = 10000;

std::atomic<bool> closing{false};
QMutex closingMutex;
QCoreApplication* watchedApplication = nullptr;

QThreadPool* pool()
{
    // Threads of this pool may wait for the user for a long time (password prompts,
    // the encoding sheet), so the limit is far above the number of cores.
    static QThreadPool* queue = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(256);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return queue;
}

// Runs from the application object's destructor, before Qt and the program's globals go:
// a run still going after that would use them when they are gone. The pool itself is cut
// loose (never destroyed), so a thread that outlives the wait finds it still there.
void finishRuns()
{
    closing = true;
    VQEngineHelperSpare::shutdown();
    VQPendingQuestion::cancelAll(false);
    if (!pool()->waitForDone(kClosingWaitMs))
        qWarning() << "VQArchiveKit: runs still going when the application object goes";
    QMutexLocker lock(&closingMutex);
    watchedApplication = nullptr;
}

// Once per application object: its end waits for the library's runs.
void watchApplication()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMutexLocker lock(&closingMutex);
    if (watchedApplication == app)
        return;
    watchedApplication = app;
    closing = false;
    qAddPostRoutine(&finishRuns);
}

} // namespace

namespace VQArchiveKit {

bool isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QThreadPool* globalQueue()
{
    watchApplication();
    return pool();
}

void dispatchGlobal(VQDispatchBlock block)
{
    globalQueue()->start(std::move(block));
}

bool isClosingDown()
{
    return closing;
}

} // namespace VQArchiveKit

void safe_dispatch_async_main(VQDispatchBlock block)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || VQArchiveKit::isMainThread()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void safe_dispatch_async_global(VQDispatchBlock block)
{
    if (VQArchiveKit::isMainThread()) {
        VQArchiveKit::dispatchGlobal(std::move(block));
        return;
    }
    block();
}
