// The questions one window has put to the user on behalf of its engine threads. The
// window closes its scope before it goes away: what still waits is cancelled, and a
// question asked after that is cancelled at once.
#pragma once

#include "VQArchiveKitExport.h"
#include "VQPendingQuestion.h"

#include <QList>
#include <QMutex>

#include <memory>

class VQARCHIVEKIT_EXPORT VQQuestionScope
{
public:
    /// A new question of this scope; already answered as a cancel once the scope is
    /// closed. Any thread.
    VQPendingQuestionPtr ask();
    /// Cancels the waiting questions and every later one. Any thread.
    void close();
    bool isClosed() const;

private:
    mutable QMutex m_mutex;
    bool m_closed = false;
    QList<std::weak_ptr<VQPendingQuestion>> m_questions;
};

using VQQuestionScopePtr = std::shared_ptr<VQQuestionScope>;
