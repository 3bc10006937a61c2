#include "VQDispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace VQArchiveKit {

bool isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QThreadPool* globalQueue()
{
    // Threads of this pool may wait for the user for a long time (password prompts,
    // the encoding sheet), so the limit is far above the number of cores.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(256);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

void dispatchGlobal(VQDispatchBlock block)
{
    globalQueue()->start(std::move(block));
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
