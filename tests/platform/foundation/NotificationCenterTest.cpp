/*
 * Checks how notifications are matched to observers, when observers stop being called, and which
 * thread runs them. The callbacks capture test locals by reference and are registered on the
 * center from defaultCenter(), so each must be gone before its test returns. That happens through
 * a token passed to removeObserver or through the death of a context object.
 */
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace zv;

TEST(NotificationCenter, DeliversByNameAndObjectFilter)
{
    auto &center = NotificationCenter::defaultCenter();
    int senderA = 0, senderB = 0;
    int anyCount = 0, aCount = 0, allNames = 0;
    QVariantMap seenInfo;
    const auto t1 = center.addObserver("didFinish", nullptr, [&](const Notification &n) {
        ++anyCount;
        seenInfo = n.userInfo;
    });
    const auto t2 = center.addObserver("didFinish", &senderA, [&](const Notification &) { ++aCount; });
    // A null name leaves only the sender as filter, so senderB's "didFinish" and "other" both
    // count, giving 2.
    const auto t3 = center.addObserver(QString(), &senderB, [&](const Notification &) { ++allNames; });

    center.post("didFinish", &senderA, {{"page", 2}});
    center.post("didFinish", &senderB);
    center.post("other", &senderB);

    EXPECT_EQ(anyCount, 2);
    EXPECT_EQ(aCount, 1);
    EXPECT_EQ(allNames, 2);
    // The t1 callback overwrites seenInfo on each call, so senderB's post replaces the map holding
    // page 2.
    EXPECT_TRUE(seenInfo.isEmpty()); // the last one carried none

    center.removeObserver(t1);
    center.removeObserver(t2);
    center.removeObserver(t3);
    center.post("didFinish", &senderA);
    EXPECT_EQ(anyCount, 2);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled)
{
    auto &center = NotificationCenter::defaultCenter();
    ObserverToken second = 0;
    int secondCalls = 0;
    // Captures second by reference because its token is assigned only after this registration. The
    // check relies on this observer running before the later one.
    const auto first = center.addObserver("n", nullptr,
                                          [&](const Notification &) { center.removeObserver(second); });
    second = center.addObserver("n", nullptr, [&](const Notification &) { ++secondCalls; });
    center.post("n");
    EXPECT_EQ(secondCalls, 0);
    center.removeObserver(first);
}

TEST(NotificationCenter, ContextDestroyedRemovesObserver)
{
    auto &center = NotificationCenter::defaultCenter();
    int calls = 0;
    auto context = std::make_unique<QObject>();
    center.addObserver("ctx", nullptr, context.get(), [&](const Notification &) { ++calls; });
    center.post("ctx");
    // The token was discarded, so destroying the context is what ends this registration; calls
    // stays at 1.
    context.reset();
    center.post("ctx");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, DeliveredOnThePostingThread)
{
    auto &center = NotificationCenter::defaultCenter();
    std::atomic<QThread *> deliveredOn{nullptr};
    const auto token = center.addObserver("threaded", nullptr, [&](const Notification &) {
        deliveredOn = QThread::currentThread();
    });
    std::atomic<QThread *> postedOn{nullptr};
    OperationQueue queue(1);
    queue.addOperation([&] {
        postedOn = QThread::currentThread();
        center.post("threaded");
    });
    // Both thread pointers are written inside the operation, so they are compared only once it has
    // finished.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(deliveredOn.load(), postedOn.load());
    // Equality alone would also hold if the operation ran on the test's own thread.
    EXPECT_NE(deliveredOn.load(), QThread::currentThread());
    center.removeObserver(token);
}
