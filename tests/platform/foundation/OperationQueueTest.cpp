/*
 * Checks an operation queue's ordering, width, cancellation, draining and worker lifetime, then
 * calls handed from workers to the main thread. The operations capture the tests' locals by
 * reference, so those locals must live until the queue has finished with them. Several tests hold
 * an operation in a polling loop on an atomic flag, which fixes what the worker is doing before
 * the next step cancels, drains or destroys. Where plain variables carry values out of an
 * operation, a wait on the queue comes before they are read.
 */
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <mutex>
#include <algorithm>
#include <set>
#include <vector>

#include <unistd.h>

using namespace zv;

TEST(OperationQueue, WidthOneRunsInOrderOnOneThreadAtATime)
{
    OperationQueue queue(1, "serial");
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> concurrent{0};
    std::atomic<int> maxConcurrent{0};
    for (int i = 0; i < 50; ++i) {
        // The index is captured by value because the loop moves on before the operation runs;
        // everything else is shared by reference.
        queue.addOperation([&, i] {
            const int now = ++concurrent;
            maxConcurrent = std::max(maxConcurrent.load(), now);
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --concurrent;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(maxConcurrent.load(), 1);
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(OperationQueue, WiderQueueRunsSideBySide)
{
    OperationQueue queue(4);
    std::atomic<int> concurrent{0};
    std::atomic<int> maxConcurrent{0};
    std::atomic<bool> release{false};
    for (int i = 0; i < 4; ++i) {
        queue.addOperation([&] {
            const int now = ++concurrent;
            // A plain load-then-store could put back a lower count and leave every worker waiting.
            int seen = maxConcurrent.load();
            // A failed exchange reloads seen. With now at 2 and seen at 1, another worker storing
            // 3 makes the exchange fail, seen becomes 3, and the loop ends with the higher peak
            // kept.
            while (now > seen && !maxConcurrent.compare_exchange_weak(seen, now)) {
            }
            // Each operation stays until four have been counted together, so a narrower queue
            // would hang here instead of passing by luck.
            while (!release && maxConcurrent < 4)
                QThread::msleep(1);
            --concurrent;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(maxConcurrent.load(), 4);
}

TEST(OperationQueue, CancelledOperationDoesNotRun)
{
    OperationQueue queue(1);
    std::atomic<bool> gate{false};
    std::atomic<int> ran{0};
    // The gate holds the only worker, so the second operation is certainly still pending when it
    // is cancelled.
    queue.addOperation([&] {
        while (!gate)
            QThread::msleep(1);
    });
    auto second = BlockOperation::create([&] { ++ran; });
    queue.addOperation(second);
    second->cancel();
    gate = true;
    // A cancelled operation must still reach the finished state, or this wait would never return.
    second->waitUntilFinished();
    EXPECT_TRUE(second->isFinished());
    EXPECT_EQ(ran.load(), 0);

    auto third = queue.addOperation([&] { ++ran; });
    queue.cancelAllOperations(); // may or may not have started; either way it finishes
    third->waitUntilFinished();
    EXPECT_TRUE(third->isFinished());
}

TEST(OperationQueue, DestroyingCancelsPendingWork)
{
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    // The first operation runs until the queue's destruction cancels it; it outlives the queue.
    std::shared_ptr<BlockOperation> first;
    {
        OperationQueue queue(1);
        // The block reads first through a reference, so the operation does not own itself, and the
        // variable has to be declared outside the queue's scope.
        first = BlockOperation::create([&] {
            started = true;
            while (!first->isCancelled())
                QThread::msleep(1);
            ++ran;
        });
        queue.addOperation(first);
        for (int i = 0; i < 10; ++i)
            queue.addOperation([&] { ++ran; });
        // Without this wait the first operation could be cancelled while still pending, and the
        // count would be 0 instead of 1.
        while (!started)
            QThread::msleep(1);
    }
    // The running operation finishes; the pending ones are cancelled and never run.
    EXPECT_EQ(ran.load(), 1);
}

TEST(OperationQueue, DrainingAtQuitDoesNotWaitWithoutBoundOnAnOperationThatIgnoresCancel)
{
    // An operation busy where it cannot see the cancellation (inside a parser, say).
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    OperationQueue queue(1);
    queue.addOperation([&] {
        started = true;
        while (!release)
            QThread::msleep(1);
    });
    while (!started)
        QThread::msleep(1);
    QElapsedTimer timer;
    timer.start();
    // The call is static and gives up after 100 ms, returning false because the operation is still
    // running. The 5000 ms bound below only leaves room for a slow machine.
    EXPECT_FALSE(OperationQueue::cancelAndDrainAllQueues(std::chrono::milliseconds(100)));
    EXPECT_LT(timer.elapsed(), 5000);
    release = true;
    // Once released, the operation can end, so the same call now reports a complete drain.
    EXPECT_TRUE(OperationQueue::cancelAndDrainAllQueues(std::chrono::milliseconds(10000)));
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(OperationQueue, IdleWorkersEndAndTheQueueStartsNewOnesForLaterWork)
{
    // Per width: every round fills the width at once, records order and the worker threads.
    for (const int width : {1, 3}) {
        SCOPED_TRACE(width);
        OperationQueue queue(width);
        queue.setIdleWorkerLifetime(std::chrono::milliseconds(50));
        // The first round ends with no workers left, so the second passes only if the queue starts
        // new ones.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            std::mutex mutex;
            std::vector<int> order;
            std::set<pid_t> workers;
            std::atomic<int> concurrent{0};
            std::atomic<int> maxConcurrent{0};
            for (int i = 0; i < 12; ++i) {
                queue.addOperation([&, i] {
                    const int now = ++concurrent;
                    maxConcurrent = std::max(maxConcurrent.load(), now);
                    // The bounded spin, about two seconds, turns a queue that never reaches its
                    // width into a failed expectation rather than a hang.
                    for (int spin = 0; spin < 2000 && maxConcurrent < width; ++spin)
                        QThread::msleep(1);
                    {
                        std::lock_guard lock(mutex);
                        order.push_back(i);
                        workers.insert(gettid());
                    }
                    --concurrent;
                });
            }
            queue.waitUntilAllOperationsAreFinished();
            EXPECT_EQ(maxConcurrent.load(), width);
            EXPECT_EQ(queue.operationCount(), 0);
            ASSERT_EQ(order.size(), 12u);
            if (width == 1) {
                EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
            }
            EXPECT_LE(int(workers.size()), width);

            // Idle: the workers end, and their threads are gone from the process.
            ZV_WAIT_UNTIL(queue.workerCount() == 0);
            // The kernel lists each live thread of the process under its id in this folder. The
            // thread may linger briefly after the queue stops counting it, hence the polling.
            for (const pid_t worker : workers) {
                ZV_WAIT_UNTIL(!QDir(QStringLiteral("/proc/self/task/%1").arg(worker)).exists());
            }
        }
    }
}

TEST(OperationQueue, UnlimitedLifetimeKeepsTheWorkerUntilALifetimeIsSet)
{
    OperationQueue queue(1);
    queue.setIdleWorkerLifetime(std::chrono::milliseconds(20));
    // The largest duration stands for no limit and replaces the 20 ms set just before. The sleep
    // below is ten times that earlier lifetime, so a worker still using it would be gone.
    queue.setIdleWorkerLifetime(std::chrono::milliseconds::max());
    pid_t first = 0;
    pid_t second = 0;
    queue.addOperation([&] { first = gettid(); });
    queue.waitUntilAllOperationsAreFinished();
    QThread::msleep(200);
    EXPECT_EQ(queue.workerCount(), 1);
    queue.addOperation([&] { second = gettid(); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(first, second);
    // A waiting worker takes a new lifetime at once.
    queue.setIdleWorkerLifetime(std::chrono::milliseconds(20));
    ZV_WAIT_UNTIL(queue.workerCount() == 0);
}

TEST(MainThread, CallWithWaitingFromWorkerReturnsTheValue)
{
    OperationQueue queue(1);
    std::atomic<bool> calledOnMain{false};
    int value = 0;
    queue.addOperation([&] {
        // The worker blocks here until the main thread has run the inner block and handed back 42.
        value = callOnMainThread([&] {
            calledOnMain = isMainThread();
            return 42;
        });
    });
    // The wait serves the main-thread call, so it cannot deadlock.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(calledOnMain.load());
}

TEST(MainThread, CallWithoutWaitingRunsLaterThroughTheEventLoop)
{
    std::atomic<bool> ran{false};
    OperationQueue queue(1);
    // The inner block may run after the operation has returned; it refers to the test's own flag,
    // which lives until the wait below ends.
    queue.addOperation([&] { runOnMainThread([&] { ran = isMainThread(); }, false); });
    ZV_WAIT_UNTIL(ran.load());
}

TEST(MainThread, CallOnTheMainThreadRunsAtOnce)
{
    bool ran = false;
    // Even without waiting, a call made on the main thread runs inline, so the flag is set before
    // any event is processed.
    runOnMainThread([&] { ran = true; }, false);
    EXPECT_TRUE(ran);
}
