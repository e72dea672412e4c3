/*
 * Checks that performSelector runs a method or a free function on an OperationQueue thread with
 * the values given at the call. The receiver leaves what it saw in its own fields or writes it
 * through pointers to the test's locals, so the tests wait for the queue to finish before they
 * read those results. Two tests hold an operation at a future gate to look at ownership while it
 * is pending: the receiver or shared value must outlive the caller's own reference and be released
 * once the operation ends.
 */
#include "foundation/QueueDispatch.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

class DispatchBase
{
public:
    virtual ~DispatchBase() = default;
    void baseMethod(int value) { _baseValue = value; }
    int baseValue() const { return _baseValue; }

private:
    // Written on a queue thread and read from the test's thread.
    std::atomic<int> _baseValue{0};
};

class DispatchReceiver : public DispatchBase
{
public:
    explicit DispatchReceiver(std::atomic<bool> *destroyed = nullptr)
        : _destroyed(destroyed)
    {}
    // Reports through a flag outside the object, which can still be read when the object is gone.
    // A null pointer means nobody asked for the report.
    ~DispatchReceiver() override
    {
        if (_destroyed)
            *_destroyed = true;
    }

    void ping()
    {
        _thread = std::this_thread::get_id();
        ++_calls;
    }

    // For "crate", 3 and {"k": "v"} this appends "crate 3 v" to the caller's list, so one string
    // shows that all three values arrived.
    void take(const QString &name, int count, QVariantMap info, QStringList *seen)
    {
        _thread = std::this_thread::get_id();
        seen->append(
            QStringLiteral("%1 %2 %3").arg(name).arg(count).arg(info.value("k").toString()));
        ++_calls;
    }

    // The object is passed as a weak pointer because a shared one among the arguments would itself
    // keep the receiver alive and make the check meaningless.
    void waitFor(std::shared_future<void> gate, std::weak_ptr<DispatchReceiver> self, bool *aliveInside)
    {
        gate.wait();
        *aliveInside = !self.expired();
        ++_calls;
    }

    void report(std::atomic<int> *out) const { *out = 7; }

    // Covers three ways of taking a stored value: a move-only one by value, one by plain reference
    // that can be assigned to, and one by rvalue reference.
    void own(std::unique_ptr<int> value, QString &label, QString &&moved)
    {
        _owned = *value;
        label = moved;
    }

    int _owned = 0;

    // Not atomic, so it may be read only after the queue has finished.
    std::thread::id _thread;
    std::atomic<int> _calls{0};

private:
    std::atomic<bool> *_destroyed;
};

} // namespace

TEST(QueueDispatch, MethodWithoutArgumentsRunsOnceOnTheQueue)
{
    zv::OperationQueue queue(1, QStringLiteral("dispatch"));
    auto receiver = std::make_shared<DispatchReceiver>();
    zv::performSelector(receiver, &DispatchReceiver::ping, queue);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(receiver->_calls.load(), 1);
    EXPECT_NE(receiver->_thread, std::this_thread::get_id());
    // Rules out the default id, which would also differ from this thread if ping() had never run.
    EXPECT_NE(receiver->_thread, std::thread::id());
}

TEST(QueueDispatch, MethodGetsItsArgumentsOnAQueueThread)
{
    // The four operations below write to different fields or locals, so the checks hold in
    // whatever order they run.
    zv::OperationQueue queue(2, QStringLiteral("dispatch"));
    auto receiver = std::make_shared<DispatchReceiver>();
    QStringList seen;
    QString name = QStringLiteral("crate");
    zv::performSelector(receiver, &DispatchReceiver::take, queue, name, 3, QVariantMap{{"k", "v"}}, &seen);
    name = QStringLiteral("changed afterwards"); // the operation holds its own copy
    // Inherited and const methods too.
    zv::performSelector(receiver, &DispatchBase::baseMethod, queue, 42);
    std::atomic<int> reported{0};
    zv::performSelector(receiver, &DispatchReceiver::report, queue, &reported);
    // Move-only values and reference parameters.
    zv::performSelector(receiver, &DispatchReceiver::own, queue, std::make_unique<int>(5), QString(),
                    QStringLiteral("moved"));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(receiver->_owned, 5);
    EXPECT_EQ(seen, QStringList{QStringLiteral("crate 3 v")});
    EXPECT_NE(receiver->_thread, std::this_thread::get_id());
    EXPECT_EQ(receiver->baseValue(), 42);
    EXPECT_EQ(reported.load(), 7);
}

TEST(QueueDispatch, ReturnsAtOnceAndKeepsTheReceiverAliveUntilTheMethodEnds)
{
    zv::OperationQueue queue(1, QStringLiteral("dispatch"));
    std::atomic<bool> destroyed{false};
    auto receiver = std::make_shared<DispatchReceiver>(&destroyed);
    std::weak_ptr<DispatchReceiver> watch = receiver;
    std::promise<void> open;
    bool aliveInside = false;

    zv::performSelector(receiver, &DispatchReceiver::waitFor, queue, open.get_future().share(), watch,
                    &aliveInside);
    // The call has returned while the method is still held at the gate; the caller lets
    // go of its receiver before the method gets on.
    EXPECT_EQ(receiver->_calls.load(), 0);
    receiver.reset();
    // With the caller's pointer reset, only the pending operation still owns the receiver.
    EXPECT_FALSE(destroyed.load());
    // The gate must open after the reset; the other way round, the method could end while the
    // caller still held the receiver, and aliveInside would prove nothing.
    open.set_value();
    queue.waitUntilAllOperationsAreFinished();

    EXPECT_TRUE(aliveInside);
    // Released once the method has returned.
    EXPECT_TRUE(destroyed.load());
    EXPECT_TRUE(watch.expired());
}

namespace {

// The count comes as a unique_ptr by value, so it has to be moved from the operation into the
// call.
void recordOnQueue(QStringList *seen, std::thread::id *thread, const QString &name,
                   std::unique_ptr<int> count)
{
    *thread = std::this_thread::get_id();
    seen->append(QStringLiteral("%1 %2").arg(name).arg(*count));
}

void releaseAfter(std::shared_future<void> gate, std::shared_ptr<int> held)
{
    gate.wait();
    *held += 1;
}

} // namespace

TEST(QueueDispatch, AFunctionRunsWithItsValuesAndTheOperationReleasesThemWhenItEnds)
{
    zv::OperationQueue queue(1, QStringLiteral("dispatch"));
    QStringList seen;
    std::thread::id thread;
    zv::performSelector(&recordOnQueue, queue, &seen, &thread, QStringLiteral("export"),
                        std::make_unique<int>(2));
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    std::promise<void> open;
    zv::performSelector(&releaseAfter, queue, open.get_future().share(), held);
    held.reset();
    EXPECT_FALSE(watch.expired()) << "the operation shares the value until it has run";
    open.set_value();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(seen, QStringList{QStringLiteral("export 2")});
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_TRUE(watch.expired());
}
