/*
 * Hands functions from worker threads to the thread of the Qt application. A call made on that
 * thread runs at once; others go through one mutex-guarded queue, and a posted event drains it in
 * order. A caller may wait for its function to finish. Shutdown is final: it drops what is queued
 * and wakes the waiters.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace zv {

namespace {

// Shared by the queue and the calling thread, so a waiter can still read done after the call has
// left the queue.
struct PendingCall
{
    std::function<void()> fn;
    bool done = false;
};

struct CallQueue
{
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<std::shared_ptr<PendingCall>> pending;
    bool shutDown = false;
};

CallQueue &callQueue()
{
    static CallQueue *queue = new CallQueue; // lives for the process; workers may outlive statics
    return *queue;
}

} // namespace

// False when there is no application, although runOnMainThread then runs its function in place.
bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// With wait set, returning does not prove that fn ran: shutdown ends the wait too, and a call made
// after shutdown is dropped.
void runOnMainThread(std::function<void()> fn, bool wait)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        // Without an application there is no event loop to hand over to.
        fn();
        return;
    }
    CallQueue &queue = callQueue();
    auto call = std::make_shared<PendingCall>();
    call->fn = std::move(fn);
    {
        std::lock_guard lock(queue.mutex);
        // Tested under the lock that shutdown takes, so nothing can be queued after the queue was
        // cleared.
        if (queue.shutDown)
            return;
        queue.pending.push_back(call);
    }
    QMetaObject::invokeMethod(app, [] { processPendingMainThreadCalls(); }, Qt::QueuedConnection);
    if (!wait)
        return;
    std::unique_lock lock(queue.mutex);
    // The predicate is tested before sleeping, so a call that finished already does not block.
    queue.finished.wait(lock, [&] { return call->done || queue.shutDown; });
}

void processPendingMainThreadCalls()
{
    if (!isMainThread())
        return;
    CallQueue &queue = callQueue();
    for (;;) {
        std::shared_ptr<PendingCall> call;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.pending.empty())
                return;
            call = queue.pending.front();
            queue.pending.pop_front();
        }
        // Runs without the lock, so fn may itself queue calls, and being off the queue already it
        // is not run twice by a nested drain.
        if (call->fn)
            call->fn();
        {
            std::lock_guard lock(queue.mutex);
            // Set under the mutex; otherwise a waiter could test done, miss the notification and
            // sleep on.
            call->done = true;
        }
        // All waiters share one condition, so each is woken to check its own call.
        queue.finished.notify_all();
    }
}

void shutdownMainThreadCalls()
{
    CallQueue &queue = callQueue();
    {
        std::lock_guard lock(queue.mutex);
        queue.shutDown = true;
        queue.pending.clear();
    }
    queue.finished.notify_all();
}

} // namespace zv
