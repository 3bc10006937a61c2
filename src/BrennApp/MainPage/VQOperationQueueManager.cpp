/*
 * Builds the queue on the first request, with the limit taken from the settings, and hands out
 * that same queue afterwards.
 */
#include "VQOperationQueueManager.h"

#include "BrennApp/Common/VQUtil.h"

#include <algorithm>

VQOperationQueueManager::VQOperationQueueManager(QObject* parent)
    : QObject(parent)
{ }

int VQOperationQueueManager::maximumTasks()
{
    // Clamped as 64 bits before narrowing: 0 gives 1 and 25 gives 10.
    return int(std::clamp<qint64>(VQUtil::integerForKey(VQSettingsKeys::MaximumTasks), 1, 10));
}

VQOperationQueue* VQOperationQueueManager::actionQueue()
{
    if (!m_actionQueue)
        m_actionQueue = new VQOperationQueue(QString::fromLatin1(queueName), maximumTasks(), this);
    return m_actionQueue;
}
