// The queue of the main window's archive tasks, kept on the GUI thread: at most a given
// number run at once, higher priorities first and equal ones in order. Each started
// operation runs on a worker thread of the queue's own pool (never the archive library's).
#pragma once

#include "VQAsyncOperation.h"

#include <QList>
#include <QObject>
#include <QString>

class QThreadPool;

class VQOperationQueue : public QObject
{
    Q_OBJECT
public:
    VQOperationQueue(const QString& name, int maxConcurrentOperationCount,
                     QObject* parent = nullptr);
    /// Cancels what is left and waits a little for the workers.
    ~VQOperationQueue() override;

    QString name() const { return m_name; }
    int maxConcurrentOperationCount() const { return m_maxConcurrent; }

    /// GUI thread. Starts it at once when a slot is free.
    void addOperation(const VQAsyncOperationPtr& operation);
    /// The operations not finished yet, in the order added.
    QList<VQAsyncOperationPtr> operations() const;
    int operationCount() const { return int(m_entries.size()); }
    /// The operations that hold a slot (started and not finished).
    int runningCount() const;

    /// The pool the queue starts its operations on.
    QThreadPool* threadPool() const { return m_pool; }

signals:
    /// An operation left the queue, just before its general completion runs.
    void operationRemoved(VQAsyncOperation* operation);

private:
    struct Entry
    {
        VQAsyncOperationPtr operation;
        quint64 sequence = 0;
        bool started = false;
    };

    void stateChanged(VQAsyncOperation* operation, VQAsyncOperation::State state);
    void finishOperation(VQAsyncOperation* operation);
    void startWaitingOperations();

    const QString m_name;
    const int m_maxConcurrent;
    QThreadPool* m_pool;
    QList<Entry> m_entries;
    quint64 m_nextSequence = 0;
};
