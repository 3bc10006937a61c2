/*
 * Checks on which thread a task runs and whether it has run when the call returns.
 * safe_dispatch_async_main runs it at once on the main thread and queues it there from a worker;
 * safe_dispatch_async_global does so the other way round. Queued tasks hold the test's locals by
 * reference, so a test has to wait for them before it returns.
 */
#include "VQArchiveKit/VQDispatch.h"

#include "support/VQTestSupport.h"

#include <QThread>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(VQDispatch, MainOnMainThreadRunsBeforeReturning)
{
    bool ran = false;
    safe_dispatch_async_main([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(VQDispatch, GlobalOnWorkerThreadRunsBeforeReturning)
{
    std::atomic<bool> ranInline{false};
    std::thread worker([&] {
        const auto self = QThread::currentThread();
        bool ran = false;
        // The inner flag needs no atomic, as an inline task shares the thread; a queued one would
        // leave it false.
        safe_dispatch_async_global([&] { ran = QThread::currentThread() == self; });
        ranInline = ran;
    });
    worker.join();
    EXPECT_TRUE(ranInline);
}

TEST(VQDispatch, GlobalOnMainThreadQueuesOnAnotherThread)
{
    std::atomic<bool> done{false};
    std::atomic<bool> onMain{true};
    safe_dispatch_async_global([&] {
        onMain = VQArchiveKit::isMainThread();
        done = true;
    });
    ASSERT_TRUE(VQTest::waitUntil([&] { return done.load(); }));
    EXPECT_FALSE(onMain);
}

TEST(VQDispatch, MainFromWorkerArrivesOnMainThreadLater)
{
    std::atomic<bool> arrived{false};
    std::atomic<bool> onMain{false};
    std::thread worker([&] {
        safe_dispatch_async_main([&] {
            onMain = VQArchiveKit::isMainThread();
            arrived = true;
        });
    });
    worker.join();
    EXPECT_FALSE(arrived) << "queued, not run on the worker";
    ASSERT_TRUE(VQTest::waitUntil([&] { return arrived.load(); }));
    EXPECT_TRUE(onMain);
}

TEST(VQDispatch, BlockedGlobalTasksDoNotStarveOthers)
{
    // Runs waiting for a prompt must not keep later work from starting.
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    // Twice the usual number of threads: with 8, a pool limited to 8 would be full of 16 waiting
    // tasks and the late one would never start.
    const int blockers = QThread::idealThreadCount() * 2;
    for (int i = 0; i < blockers; ++i) {
        safe_dispatch_async_global([&] {
            ++started;
            while (!release)
                QThread::msleep(1);
            ++finished;
        });
    }
    std::atomic<bool> late{false};
    safe_dispatch_async_global([&] { late = true; });
    EXPECT_TRUE(VQTest::waitUntil([&] { return late.load(); }, 10000));
    // Comes after the late task was seen, otherwise the blockers could make room for it.
    release = true;
    EXPECT_TRUE(VQTest::waitUntil([&] { return finished.load() == blockers; }));
    EXPECT_EQ(started.load(), blockers);
}
