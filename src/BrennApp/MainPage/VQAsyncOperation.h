// One archive task on the operation queue. It counts as executing from start() until
// its work reports back (or it is cancelled), not only while start() runs, so that the
// queue's limit counts tasks whose work goes on elsewhere.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class VQAsyncOperation : public std::enable_shared_from_this<VQAsyncOperation>
{
public:
    enum class State { ready, executing, finished };
    /// Queue priorities; a higher one starts first, equal ones in the order added.
    enum QueuePriority : int {
        veryLow = -8,
        low = -4,
        normal = 0,
        high = 4,
        veryHigh = 8,
    };
    /// Told of every state assignment, on the assigning thread.
    using StateObserver = std::function<void(VQAsyncOperation* operation, State state)>;

    VQAsyncOperation() = default;
    virtual ~VQAsyncOperation() = default;
    VQAsyncOperation(const VQAsyncOperation&) = delete;
    VQAsyncOperation& operator=(const VQAsyncOperation&) = delete;

    static QString rawValue(State state);

    State state() const { return m_state.load(); }
    /// Any thread. The observer hears every assignment, a repeated one too.
    void setState(State state);

    bool isAsynchronous() const { return true; }
    bool isReady() const { return state() == State::ready; }
    bool isExecuting() const { return state() == State::executing; }
    bool isFinished() const { return state() == State::finished; }

    /// On a worker thread: executing, then main(). An operation finished before its
    /// start (a cancel while it waited) stays finished and never runs main().
    void start();
    /// Finishes the operation at once, so that its slot of the queue is free.
    virtual void cancel();

    int queuePriority() const { return m_queuePriority; }
    void setQueuePriority(int priority) { m_queuePriority = priority; }

    /// The general completion: run once, on the GUI thread, when the queue has let the
    /// finished operation go.
    void setCompletionBlock(std::function<void()> block) { m_completionBlock = std::move(block); }
    /// Hands the completion block out the first time only.
    std::function<void()> takeCompletionBlock();

    /// Set by the queue before the operation is added.
    void setStateObserver(StateObserver observer) { m_observer = std::move(observer); }

    /// Whether a progress value is worth passing on: more than 0.001 above the last one.
    static bool exceedsLastProgress(double lastProgress, double value);
    /// Compression progress: as above, and also the writer's 0.0 (start) and -1.0 (no
    /// measurable progress) whatever came before.
    static bool passesCompressionProgress(double lastProgress, double value);

protected:
    virtual void main() = 0;

private:
    std::atomic<State> m_state{State::ready};
    int m_queuePriority = normal;
    StateObserver m_observer;
    std::function<void()> m_completionBlock;
    std::atomic<bool> m_completionTaken{false};
};

using VQAsyncOperationPtr = std::shared_ptr<VQAsyncOperation>;
