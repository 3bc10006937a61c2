/*
 * Runs works on a shared thread pool and hands them back in push order. Each work has a slot held
 * by both the queue and its pool task, and one mutex and condition announce completion. The queue
 * itself has no lock, so pushing and taking belong to one thread.
 */
#include "VQZipPipeline.h"

#include <QThread>
#include <QThreadPool>

namespace {

// Compression only computes and never waits, so the pool is sized to the cores and
// kept apart from the library's global queue, where the writers themselves run.
QThreadPool* compressionPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

} // namespace

int VQZipPipeline::poolSize()
{
    return compressionPool()->maxThreadCount();
}

VQZipPipeline::VQZipPipeline(int workers)
    : m_inline(workers <= 1)
    , m_window(workers <= 1 ? 1 : 2 * workers)
    , m_shared(std::make_shared<Shared>())
{ }

VQZipPipeline::~VQZipPipeline()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->cancelled = true;
    // running also counts queued works: their tasks still start, see the flag, skip the work and
    // count down.
    m_shared->changed.wait(lock, [this] { return m_shared->running == 0; });
}

void VQZipPipeline::push(Work work)
{
    auto slot = std::make_shared<Slot>();
    slot->work = std::move(work);
    m_slots.push_back(slot);
    if (m_inline)
        return;
    {
        // Counted before the start, or a quick task could bring running below zero.
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->running;
    }
    std::shared_ptr<Shared> shared = m_shared;
    compressionPool()->start([slot, shared] {
        bool cancelled;
        {
            std::lock_guard lock(shared->mutex);
            cancelled = shared->cancelled;
        }
        if (!cancelled)
            slot->work();
        std::lock_guard lock(shared->mutex);
        slot->done = true;
        --shared->running;
        shared->changed.notify_all();
    });
}

void VQZipPipeline::takeFront()
{
    std::shared_ptr<Slot> slot = m_slots.front();
    m_slots.pop_front();
    if (m_inline) {
        slot->work();
        return;
    }
    std::unique_lock lock(m_shared->mutex);
    // Any finished work wakes this wait, so it checks its own slot.
    m_shared->changed.wait(lock, [&] { return slot->done; });
}
