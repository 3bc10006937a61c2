// The operation queue and its operations: the limit of concurrent tasks, priorities and
// order, cancels that free their slot at once, one general completion per operation, the
// progress filters; with operations whose work the test finishes by hand.
#include "BrennApp/MainPage/VQOperationQueue.h"
#include "BrennApp/MainPage/VQAsyncOperation.h"
#include "BrennApp/MainPage/VQOperationQueueManager.h"

#include "BrennApp/Common/VQUtil.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QMutex>

#include <thread>

namespace {

// Work that goes on after main() returns until the test reports it done, like a task
// whose library reports later.
class ManualOperation : public VQAsyncOperation
{
public:
    // The name identifies the operation in the results, as in "op2", so expected orders can be
    // written as plain strings.
    explicit ManualOperation(QString name)
        : name(std::move(name))
    { }
    const QString name;
    // Atomic because main() may run on a worker thread while the test polls this from its own.
    std::atomic<bool> mainRan{false};
    // Counts the completions of this one operation, where the counter passed to makeOperations()
    // adds up all of them.
    int completions = 0;

    /// The work's report: on the GUI thread, as the library's would be.
    void report() { setState(State::finished); }

protected:
    // Returns without setting a finished state, so the operation keeps its slot until report() or
    // cancel().
    void main() override { mainRan = true; }
};

using ManualPtr = std::shared_ptr<ManualOperation>;

// The names come in the order of the list passed in, not in the order of starting. A test that
// needs the starting order has to record it step by step.
QStringList started(const QList<ManualPtr>& operations)
{
    QStringList names;
    for (const ManualPtr& op : operations) {
        if (op->mainRan)
            names.append(op->name);
    }
    return names;
}

} // namespace

class VQOperationQueueTest : public QObject
{
    Q_OBJECT

private:
    // Makes and queues operations named op0, op1 and so on, whose completions are counted. The
    // queue and both counters are held by reference or pointer, so they must outlive the
    // operations.
    QList<ManualPtr> makeOperations(VQOperationQueue& queue, int count, int* completions,
                                    QStringList* completionOrder = nullptr)
    {
        QList<ManualPtr> operations;
        for (int i = 0; i < count; ++i) {
            auto op = std::make_shared<ManualOperation>(QStringLiteral("op%1").arg(i));
            // The operation owns its completion block. A shared pointer inside the block would
            // make the two keep each other alive, so it holds a weak one.
            std::weak_ptr<ManualOperation> weak = op;
            op->setCompletionBlock([completions, completionOrder, weak, &queue] {
                ++*completions;
                if (auto strong = weak.lock()) {
                    ++strong->completions;
                    // The finished operation has left the queue before its completion.
                    QVERIFY(!queue.operations().contains(strong));
                    if (completionOrder)
                        completionOrder->append(strong->name);
                }
            });
            operations.append(op);
            // Added only once the block is set, because a free slot may start the operation at
            // once.
            queue.addOperation(op);
        }
        return operations;
    }

private slots:
    void limitIsRespectedAndEachFinishStartsTheNext()
    {
        VQOperationQueue queue(QStringLiteral("test"), 3);
        int completions = 0;
        const QList<ManualPtr> ops = makeOperations(queue, 5, &completions);
        QVERIFY(VQTest::waitUntil([&] { return started(ops).size() == 3; }));
        // Three have started already. The extra wait gives a fourth the chance to start by mistake
        // before the names are compared.
        QTest::qWait(50);
        QCOMPARE(started(ops), QStringList({"op0", "op1", "op2"}));
        QCOMPARE(queue.runningCount(), 3);
        // Counts waiting operations too: three running and two waiting.
        QCOMPARE(queue.operationCount(), 5);

        ops.at(1)->report();
        // Checked without a wait: a finish reported on this thread takes the operation out before
        // report() returns.
        QCOMPARE(queue.operationCount(), 4);
        QVERIFY(VQTest::waitUntil([&] { return started(ops).size() == 4; }));
        QVERIFY(ops.at(3)->mainRan);
        QVERIFY(!ops.at(4)->mainRan);

        // op1 reports here for the second time. The total below must still be 5, so a repeated
        // report brings no second completion.
        for (const ManualPtr& op : ops)
            op->report();
        QVERIFY(VQTest::waitUntil([&] { return queue.operationCount() == 0; }));
        QCOMPARE(completions, 5);
    }

    void higherPrioritiesFirstThenTheOrderAdded()
    {
        VQOperationQueue queue(QStringLiteral("test"), 1);
        int completions = 0;
        QList<ManualPtr> ops;
        const int priorities[] = {VQAsyncOperation::normal, VQAsyncOperation::veryLow,
                                  VQAsyncOperation::high, VQAsyncOperation::veryLow,
                                  VQAsyncOperation::high};
        // The first one starts at once and holds the slot while the others wait.
        for (int i = 0; i < 5; ++i) {
            // Built by hand, since the priority has to be set before the operation enters the
            // queue.
            auto op = std::make_shared<ManualOperation>(QStringLiteral("op%1").arg(i));
            op->setQueuePriority(priorities[i]);
            op->setCompletionBlock([&completions] { ++completions; });
            ops.append(op);
            queue.addOperation(op);
        }
        QStringList order;
        while (order.size() < 5) {
            // With one slot, one more operation can start only after the last one has reported.
            // Recording each as it appears gives the true starting order.
            QVERIFY(VQTest::waitUntil([&] { return started(ops).size() == order.size() + 1; }));
            for (const ManualPtr& op : ops) {
                if (op->mainRan && !order.contains(op->name)) {
                    order.append(op->name);
                    op->report();
                }
            }
        }
        // op0 is only normal but was alone when it was added, so it runs first. Then come the high
        // ones, op2 and op4, and last the very low ones, op1 and op3, each pair in the order
        // added.
        QCOMPARE(order, QStringList({"op0", "op2", "op4", "op1", "op3"}));
    }

    void cancelOfAWaitingOperationNeverStartsItButCompletesIt()
    {
        VQOperationQueue queue(QStringLiteral("test"), 1);
        int completions = 0;
        const QList<ManualPtr> ops = makeOperations(queue, 2, &completions);
        QVERIFY(VQTest::waitUntil([&] { return ops.at(0)->mainRan.load(); }));
        ops.at(1)->cancel();
        // A cancelled operation that is still waiting leaves the queue and completes inside
        // cancel(), without waiting for op0 to free the slot.
        QCOMPARE(queue.operationCount(), 1);
        QCOMPARE(ops.at(1)->completions, 1);
        ops.at(0)->report();
        QVERIFY(VQTest::waitUntil([&] { return queue.operationCount() == 0; }));
        // The slot is free now. If the cancelled operation were still to be started, it would
        // happen in this time.
        QTest::qWait(50);
        QVERIFY(!ops.at(1)->mainRan);
        QCOMPARE(completions, 2);
    }

    void cancelOfARunningOperationFreesItsSlotAtOnceAndCompletesOnce()
    {
        VQOperationQueue queue(QStringLiteral("test"), 1);
        int completions = 0;
        const QList<ManualPtr> ops = makeOperations(queue, 2, &completions);
        QVERIFY(VQTest::waitUntil([&] { return ops.at(0)->mainRan.load(); }));
        ops.at(0)->cancel();
        QCOMPARE(queue.runningCount(), 1); // the next one took the slot at once
        QVERIFY(VQTest::waitUntil([&] { return ops.at(1)->mainRan.load(); }));
        // The work of the cancelled one still reports later: no second completion.
        ops.at(0)->report();
        // Cancelling after the report is also tried: whichever of the two comes again, the
        // completion has already been given.
        ops.at(0)->cancel();
        ops.at(1)->report();
        QVERIFY(VQTest::waitUntil([&] { return queue.operationCount() == 0; }));
        QTest::qWait(50);
        QCOMPARE(ops.at(0)->completions, 1);
        QCOMPARE(completions, 2);
    }

    void finishReportedFromAWorkerThreadReachesTheQueue()
    {
        VQOperationQueue queue(QStringLiteral("test"), 2);
        int completions = 0;
        const QList<ManualPtr> ops = makeOperations(queue, 2, &completions);
        QVERIFY(VQTest::waitUntil([&] { return started(ops).size() == 2; }));
        std::thread worker([&] { ops.at(0)->report(); });
        worker.join();
        // After join() the report has been made, but the queue may take note of it only later on
        // its own thread, hence the wait.
        QVERIFY(VQTest::waitUntil([&] { return queue.operationCount() == 1; }));
        QCOMPARE(completions, 1);
        // Ends the last operation so that none is left running when the queue is destroyed.
        ops.at(1)->report();
    }

    // Numbers outside 1 to 10 move to the nearer end, so 0 gives 1 and 50 gives 10. A missing
    // value or one that is not stored as a number gives 3, so the text "7" does not count as 7.
    void maximumTasksIsKeptWithinOneToTen_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("slotCount");
        QTest::newRow("absent") << QVariant() << 3;
        QTest::newRow("one") << QVariant(qint64(1)) << 1;
        QTest::newRow("ten") << QVariant(qint64(10)) << 10;
        QTest::newRow("zero") << QVariant(qint64(0)) << 1;
        QTest::newRow("fifty") << QVariant(qint64(50)) << 10;
        QTest::newRow("text") << QVariant(QStringLiteral("7")) << 3;
    }
    void maximumTasksIsKeptWithinOneToTen()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, slotCount);
        VQUtil::set(stored, QStringLiteral("MaximumTasks"));
        // Created after the setting is stored, since the limit is taken over when the queue is
        // made.
        VQOperationQueueManager manager;
        QCOMPARE(manager.actionQueue()->maxConcurrentOperationCount(), slotCount);
        QCOMPARE(manager.actionQueue()->name(), QStringLiteral("com.vq.queue.default"));
        // Read once: a later change waits for the next queue.
        VQUtil::set(qint64(2), QStringLiteral("MaximumTasks"));
        QCOMPARE(manager.actionQueue()->maxConcurrentOperationCount(), slotCount);
        VQUtil::set(QVariant(), QStringLiteral("MaximumTasks"));
    }

    // Both filters let a value through when it is more than 0.001 above the last one; exactly
    // 0.001 is not enough. They differ at zero and below: compression passes a restart at 0 and
    // the -1 of unmeasurable progress, and extraction holds both back.
    void progressFilter_data()
    {
        QTest::addColumn<double>("last");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("extraction");
        QTest::addColumn<bool>("compression");
        QTest::newRow("exactly 0.001 above") << 0.0 << 0.001 << false << false;
        QTest::newRow("0.0011 above") << 0.0 << 0.0011 << true << true;
        QTest::newRow("same value") << 0.5 << 0.5 << false << false;
        QTest::newRow("retry restarting at zero") << 0.7 << 0.0 << false << true;
        // A retry at 0.4 after 0.7 is hidden by both filters, so the bar does not move until the
        // retry gets past 0.7.
        QTest::newRow("retry below the highest shown") << 0.7 << 0.4 << false << false;
        QTest::newRow("retry passing the highest shown") << 0.7 << 0.75 << true << true;
        QTest::newRow("no measurable progress") << 0.0 << -1.0 << false << true;
        QTest::newRow("no measurable progress after some") << 0.3 << -1.0 << false << true;
        QTest::newRow("complete") << 0.998 << 1.0 << true << true;
    }
    void progressFilter()
    {
        QFETCH(double, last);
        QFETCH(double, value);
        QFETCH(bool, extraction);
        QFETCH(bool, compression);
        QCOMPARE(VQAsyncOperation::exceedsLastProgress(last, value), extraction);
        QCOMPARE(VQAsyncOperation::passesCompressionProgress(last, value), compression);
    }
};

VQ_QTEST_MAIN(VQOperationQueueTest)
#include "VQOperationQueueTest.moc"
