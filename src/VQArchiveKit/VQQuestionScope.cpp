/*
 * The list holds weak references, so it keeps no question alive, and one mutex settles whether a
 * question is listed before the scope closes or cancelled by ask() after it.
 */
#include "VQQuestionScope.h"

VQPendingQuestionPtr VQQuestionScope::ask()
{
    VQPendingQuestionPtr question = VQPendingQuestion::create();
    bool closed = false;
    {
        QMutexLocker lock(&m_mutex);
        closed = m_closed;
        if (!closed) {
            m_questions.removeIf(
                [](const std::weak_ptr<VQPendingQuestion>& q) { return q.expired(); });
            m_questions.append(question);
        }
    }
    if (closed)
        question->cancel();
    return question;
}

void VQQuestionScope::close()
{
    QList<std::weak_ptr<VQPendingQuestion>> waiting;
    {
        QMutexLocker lock(&m_mutex);
        m_closed = true;
        // Emptied under the lock but cancelled after it, so cancel() never runs while m_mutex is
        // held.
        waiting.swap(m_questions);
    }
    for (const std::weak_ptr<VQPendingQuestion>& weak : waiting) {
        if (VQPendingQuestionPtr question = weak.lock())
            question->cancel();
    }
}

bool VQQuestionScope::isClosed() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}
