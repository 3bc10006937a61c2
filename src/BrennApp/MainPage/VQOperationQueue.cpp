#include "VQOperationQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

VQOperationQueue::VQOperationQueue(const QString& name, int maxConcurrentOperationCount,
                                   QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_maxConcurrent(std::max(1, maxConcurrentOperationCount))
    , m_pool(new QThreadPool)
{
    // A task may block its thread while the user answers a question, and a cancelled
    // task keeps its thread until the engine notices; the pool must outgrow the limit.
    m_pool->setMaxThreadCount(64);
    m_pool->setExpiryTimeout(30000);
    m_pool->setObjectName(name);
}

VQOperationQueue::~VQOperationQueue()
{
    const QList<Entry> left = m_entries;
    m_entries.clear();
    for (const Entry& entry : left)
        entry.operation->cancel();
    // Stopped engines end quickly; a thread that does not (a question nobody answers
    // any more) must not keep the application from quitting.
    if (m_pool->waitForDone(5000))
        delete m_pool;
}

void VQOperationQueue::addOperation(const VQAsyncOperationPtr& operation)
{
    if (!operation || operation->isFinished())
        return;
    QPointer<VQOperationQueue> guard(this);
    operation->setStateObserver([guard](VQAsyncOperation* op, VQAsyncOperation::State state) {
        if (state != VQAsyncOperation::State::finished)
            return;
        VQOperationQueue* queue = guard.data();
        if (!queue)
            return;
        if (QThread::currentThread() == queue->thread()) {
            // At once: a cancel frees its slot before the caller goes on.
            queue->stateChanged(op, state);
            return;
        }
        std::weak_ptr<VQAsyncOperation> weak = op->weak_from_this();
        QMetaObject::invokeMethod(
            queue,
            [guard, weak, state] {
                if (auto strong = weak.lock(); strong && guard)
                    guard->stateChanged(strong.get(), state);
            },
            Qt::QueuedConnection);
    });
    m_entries.append(Entry{operation, m_nextSequence++, false});
    startWaitingOperations();
}

QList<VQAsyncOperationPtr> VQOperationQueue::operations() const
{
    QList<VQAsyncOperationPtr> list;
    for (const Entry& entry : m_entries)
        list.append(entry.operation);
    return list;
}

int VQOperationQueue::runningCount() const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const Entry& entry) { return entry.started; }));
}

void VQOperationQueue::stateChanged(VQAsyncOperation* operation, VQAsyncOperation::State state)
{
    if (state == VQAsyncOperation::State::finished)
        finishOperation(operation);
}

void VQOperationQueue::finishOperation(VQAsyncOperation* operation)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [operation](const Entry& e) {
        return e.operation.get() == operation;
    });
    // A second finish (a cancel, then the task's own report) finds nothing to do.
    if (it == m_entries.end())
        return;
    const VQAsyncOperationPtr keep = it->operation;
    m_entries.erase(it);
    emit operationRemoved(keep.get());
    if (auto completion = keep->takeCompletionBlock())
        completion();
    startWaitingOperations();
    // The operation may be inside its own cancel() or report right now: let it go later.
    QMetaObject::invokeMethod(
        this, [keep] { Q_UNUSED(keep) }, Qt::QueuedConnection);
}

void VQOperationQueue::startWaitingOperations()
{
    while (runningCount() < m_maxConcurrent) {
        Entry* next = nullptr;
        for (Entry& entry : m_entries) {
            if (entry.started)
                continue;
            if (!next || entry.operation->queuePriority() > next->operation->queuePriority())
                next = &entry;
        }
        if (!next)
            return;
        next->started = true;
        VQAsyncOperationPtr operation = next->operation;
        m_pool->start([operation]() mutable {
            operation->start();
            // Let go of the operation on the GUI thread, after the reports it queued.
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app, [held = std::move(operation)] { Q_UNUSED(held) }, Qt::QueuedConnection);
            }
        });
    }
}
