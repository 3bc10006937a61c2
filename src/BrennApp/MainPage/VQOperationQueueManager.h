// Owns the main window's queue of archive tasks, "com.vq.queue.default", made on first
// use with as many slots as the setting "MaximumTasks" (1 to 10) held at that moment.
#pragma once

#include "VQOperationQueue.h"

#include <QObject>
#include <QPointer>

class VQOperationQueueManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* queueName = "com.vq.queue.default";

    explicit VQOperationQueueManager(QObject* parent = nullptr);

    VQOperationQueue* actionQueue();

    /// "MaximumTasks" kept within 1 to 10.
    static int maximumTasks();

private:
    QPointer<VQOperationQueue> m_actionQueue;
};
