/*
 * Moves an operation from ready to finished and tells the observer of each change. main() runs
 * only if start() wins the change from ready, and the derived class assigns finished when its work
 * reports back.
 */
#include "VQAsyncOperation.h"

QString VQAsyncOperation::rawValue(State state)
{
    switch (state) {
    case State::ready:
        return QStringLiteral("ready");
    case State::executing:
        return QStringLiteral("executing");
    case State::finished:
        return QStringLiteral("finished");
    }
    return QString();
}

void VQAsyncOperation::setState(State state)
{
    m_state.store(state);
    if (m_observer)
        m_observer(this, state);
}

void VQAsyncOperation::start()
{
    State expected = State::ready;
    // A cancel may come between the queue's decision and this thread's start.
    if (!m_state.compare_exchange_strong(expected, State::executing)) {
        // Assigned again so that the observer also hears that this start ended without main().
        setState(State::finished);
        return;
    }
    // The exchange bypassed setState(), so the observer is told here.
    if (m_observer)
        m_observer(this, State::executing);
    main();
}

void VQAsyncOperation::cancel()
{
    setState(State::finished);
}

std::function<void()> VQAsyncOperation::takeCompletionBlock()
{
    // Only one caller gets false from exchange(), even when two threads ask together.
    if (m_completionTaken.exchange(true))
        return nullptr;
    return std::move(m_completionBlock);
}

bool VQAsyncOperation::exceedsLastProgress(double lastProgress, double value)
{
    return value - lastProgress > 0.001;
}

bool VQAsyncOperation::passesCompressionProgress(double lastProgress, double value)
{
    return exceedsLastProgress(lastProgress, value) || value == 0.0 || value == -1.0;
}
