/*
 * Passes keychain work to a single-worker queue and brings results back to the main thread. run
 * only queues, runThen posts an answer to the application's event loop, and runAndWait blocks the
 * caller or, on the main thread, spins a nested event loop. runAndWait must not be called from the
 * keychain thread itself, whose only worker would then wait for its own next operation.
 */
#include "KeychainThread.h"

#include "foundation/OperationQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zv::KeychainThread {

namespace {

OperationQueue &keychainQueue()
{
    // Allocated once and not deleted, so no static destructor ends the queue while an operation
    // still runs at exit.
    static auto *queue = [] {
        auto *made = new OperationQueue(1, QStringLiteral("keychain"));
        // The keyring's service is opened on this thread and kept: its worker stays.
        made->setIdleWorkerLifetime(std::chrono::milliseconds::max());
        return made;
    }();
    return *queue;
}

bool onMainThread()
{
    return QCoreApplication::instance()
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void run(std::function<void()> fn)
{
    keychainQueue().addOperation(std::move(fn));
}

void runThen(QObject *receiver, std::function<std::function<void()>()> work)
{
    // Made here, on the main thread with the receiver, and checked there again.
    QPointer<QObject> guard(receiver);
    // A null guard alone could mean "none was given" or "destroyed since"; this flag tells them
    // apart, so an answer without a receiver still runs.
    const bool hasReceiver = receiver != nullptr;
    keychainQueue().addOperation([guard, hasReceiver, work = std::move(work)] {
        std::function<void()> answer = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, hasReceiver, answer = std::move(answer)] {
                if (answer && (!hasReceiver || guard))
                    answer();
            },
            Qt::QueuedConnection);
    });
}

void runAndWait(const std::function<void()> &fn)
{
    struct Done
    {
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;
    };
    // Shared with the worker, which still touches the condition after done is set, when the caller
    // may already have returned.
    auto state = std::make_shared<Done>();
    const bool main = onMainThread();
    QEventLoop loop;
    // Read and cleared on the main thread only; the worker just hands it back there.
    auto waiting = std::make_shared<QPointer<QEventLoop>>(main ? &loop : nullptr);
    keychainQueue().addOperation([state, fn, waiting, main] {
        fn();
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
        }
        state->condition.notify_all();
        if (main)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [waiting] {
                    if (*waiting)
                        (*waiting)->quit();
                },
                Qt::QueuedConnection);
    });
    if (!main) {
        std::unique_lock lock(state->mutex);
        state->condition.wait(lock, [&] { return state->done; });
        return;
    }
    // Checking done before each exec covers work that finished early, and an exec that ends for
    // another reason just goes round again. Work finishing between check and exec still ends the
    // loop, as its quit is queued to this thread.
    for (;;) {
        {
            std::lock_guard lock(state->mutex);
            if (state->done)
                break;
        }
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    *waiting = nullptr;
}

} // namespace zv::KeychainThread
