// An ordered, bounded run of independent works: the writer pushes works in the zip's
// order, they run on the shared compression pool, and the writer takes them back in the
// same order. At most window() works are pushed and not yet taken, which bounds memory.
// With one worker nothing goes to the pool: each work runs when the writer waits for it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class VQZipPipeline
{
public:
    using Work = std::function<void()>;

    explicit VQZipPipeline(int workers);
    /// Waits for works already running; works not yet started are dropped.
    ~VQZipPipeline();
    VQZipPipeline(const VQZipPipeline&) = delete;
    VQZipPipeline& operator=(const VQZipPipeline&) = delete;

    int window() const { return m_window; }
    bool isFull() const { return static_cast<int>(m_slots.size()) >= m_window; }
    bool isEmpty() const { return m_slots.empty(); }

    void push(Work work);
    /// Blocks until the oldest work is done, then forgets it.
    void takeFront();

    /// Threads of the compression pool, shared by every zip being written.
    static int poolSize();

private:
    struct Slot
    {
        Work work;
        bool done = false;
    };
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool cancelled = false;
        int running = 0;
    };

    bool m_inline;
    int m_window;
    std::deque<std::shared_ptr<Slot>> m_slots;
    std::shared_ptr<Shared> m_shared;
};
