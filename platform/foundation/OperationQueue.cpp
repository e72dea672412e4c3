/*
 * Runs operations in the order they were added, on threads started on demand. addOperation appends
 * to _pending; a worker moves the operation to _running, runs it with _mutex released, then
 * removes it and signals _idle, on which the waiting methods sleep. A registry of live queues lets
 * cancelAndDrainAllQueues reach them. Its mutex may be held while a queue's _mutex is taken, never
 * the other way round.
 */
#include "OperationQueue.h"

#include "MainThread.h"

#include <algorithm>
#include <set>

namespace zv {

namespace {

// Built on first use, so a queue with static storage can register during startup, and the mutex
// outlives that queue.
std::mutex &registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<OperationQueue *> &liveQueues()
{
    static std::set<OperationQueue *> queues;
    return queues;
}

} // namespace

int OperationQueue::defaultMaxConcurrentOperationCount()
{
    // hardware_concurrency() may return 0 when the number is unknown; that case and a single core
    // both give 2.
    return std::max(2, int(std::thread::hardware_concurrency()));
}

// The width is at least 1: with 0 no worker would ever start and a wait for the queue would not
// end.
OperationQueue::OperationQueue(int maxConcurrentOperationCount, QString name)
    : _name(std::move(name))
    , _width(std::max(1, maxConcurrentOperationCount))
{
    std::lock_guard lock(registryMutex());
    liveQueues().insert(this);
}

// Leaves the registry first, which blocks while cancelAndDrainAllQueues is waiting on a queue.
// Pending operations are cancelled but not discarded: the workers still take them and mark them
// finished, so threads waiting for them are released.
OperationQueue::~OperationQueue()
{
    {
        std::lock_guard lock(registryMutex());
        liveQueues().erase(this);
    }
    cancelAllOperations();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(_mutex);
        _shuttingDown = true;
        // The handles are moved out under the lock but joined without it, since a worker needs
        // _mutex to leave its loop.
        threads.swap(_threads);
        for (std::thread &thread : _endedThreads)
            threads.push_back(std::move(thread));
        _endedThreads.clear();
    }
    _workAvailable.notify_all();
    // Running operations may wait on the main thread; keep serving it while joining.
    if (isMainThread()) {
        std::unique_lock lock(_mutex);
        while (_workers > 0) {
            _idle.wait_for(lock, std::chrono::milliseconds(5));
            lock.unlock();
            processPendingMainThreadCalls();
            lock.lock();
        }
    }
    for (std::thread &thread : threads) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach(); // destroyed from one of its own operations
        else
            thread.join();
    }
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(_mutex);
    return _width;
}

void OperationQueue::setIdleWorkerLifetime(std::chrono::milliseconds lifetime)
{
    {
        std::lock_guard lock(_mutex);
        _idleWorkerLifetime = std::max(std::chrono::milliseconds(1), lifetime);
    }
    // Waiting workers take the new lifetime on their next wait.
    _workAvailable.notify_all();
}

int OperationQueue::workerCount() const
{
    std::lock_guard lock(_mutex);
    return _workers;
}

void OperationQueue::addOperation(OperationPtr operation)
{
    Q_ASSERT(operation);
    if (!operation)
        return;
    {
        std::lock_guard lock(_mutex);
        if (_shuttingDown) {
            operation->cancel();
            return;
        }
        _pending.push_back(std::move(operation));
        startWorkersLocked();
    }
    _workAvailable.notify_one();
}

OperationPtr OperationQueue::addOperation(std::function<void()> block)
{
    OperationPtr operation = BlockOperation::create(std::move(block));
    addOperation(operation);
    return operation;
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(_mutex);
    return int(_pending.size() + _running.size());
}

// Only sets flags. Pending operations stay in the list until a worker takes them and start()
// passes over their main().
void OperationQueue::cancelAllOperations()
{
    std::lock_guard lock(_mutex);
    for (const OperationPtr &operation : _pending)
        operation->cancel();
    for (const OperationPtr &operation : _running)
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    waitUntilAllOperationsAreFinished(std::chrono::milliseconds::max());
}

bool OperationQueue::waitUntilAllOperationsAreFinished(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    // The largest duration stands for no limit; adding it to the current time would overflow,
    // hence the separate flag.
    const bool bounded = limit != std::chrono::milliseconds::max();
    const Clock::time_point deadline = bounded ? Clock::now() + limit : Clock::time_point::max();
    const bool onMain = isMainThread();
    std::unique_lock lock(_mutex);
    // Both lists must be empty at once, so an operation added during the wait is waited for too.
    while (!_pending.empty() || !_running.empty()) {
        if (bounded && Clock::now() >= deadline)
            return false;
        if (onMain) {
            _idle.wait_for(lock, std::chrono::milliseconds(5));
            // The lock is released while calls are served, because a served call may use this
            // queue.
            lock.unlock();
            processPendingMainThreadCalls();
            lock.lock();
        } else if (bounded) {
            _idle.wait_until(lock, deadline);
        } else {
            _idle.wait(lock);
        }
    }
    return true;
}

bool OperationQueue::cancelAndDrainAllQueues(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const bool bounded = limit != std::chrono::milliseconds::max();
    const Clock::time_point deadline = bounded ? Clock::now() + limit : Clock::time_point::max();
    std::vector<OperationQueue *> queues;
    {
        std::lock_guard lock(registryMutex());
        queues.assign(liveQueues().begin(), liveQueues().end());
    }
    // All queues are cancelled before the first is waited for, so they wind down side by side.
    for (OperationQueue *queue : queues)
        queue->cancelAllOperations();
    bool drained = true;
    for (OperationQueue *queue : queues) {
        std::lock_guard lock(registryMutex());
        // A queue destroyed since the list was copied is skipped without touching its pointer.
        if (!liveQueues().count(queue))
            continue;
        if (!bounded) {
            queue->waitUntilAllOperationsAreFinished();
            continue;
        }
        // The queues share one deadline: with a limit of 1000 ms and 700 ms spent on the first
        // queue, the second gets 300 ms. Once the time is used up, the rest get zero and are
        // merely tested for being empty.
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        drained = queue->waitUntilAllOperationsAreFinished(
                      std::chrono::duration_cast<std::chrono::milliseconds>(left))
                  && drained;
    }
    return drained;
}

// Called with _mutex held. With width 4, one operation running, two pending and one worker, wanted
// is 3 and two workers are started.
void OperationQueue::startWorkersLocked()
{
    // One worker per operation that could run now, up to the width.
    const int wanted = std::min<int>(_width, int(_pending.size() + _running.size()));
    while (_workers < wanted) {
        ++_workers;
        _threads.emplace_back([this] { workerLoop(); });
    }
}

// Holds _mutex except while it sleeps or runs an operation.
void OperationQueue::workerLoop()
{
    std::unique_lock lock(_mutex);
    const auto mayRun = [this] {
        return _shuttingDown || (!_pending.empty() && int(_running.size()) < _width);
    };
    for (;;) {
        if (!mayRun()) {
            // Read at every wait: setIdleWorkerLifetime wakes the waiting workers.
            const std::chrono::milliseconds lifetime = _idleWorkerLifetime;
            if (lifetime == std::chrono::milliseconds::max()) {
                _workAvailable.wait(lock);
            } else if (_workAvailable.wait_for(lock, lifetime) == std::cv_status::timeout
                       && _pending.empty() && !_shuttingDown) {
                // Idle for a whole lifetime. With work pending (the width was lowered) the
                // worker stays: the others' number covers what runs, not what waits.
                endIdleWorker(lock);
                return;
            }
            // A wake-up proves nothing by itself, as another worker may have taken the work, so
            // the condition is tested again.
            continue;
        }
        if (_pending.empty() || int(_running.size()) >= _width) {
            // shutting down with nothing this worker may run
            break;
        }
        OperationPtr operation = _pending.front();
        _pending.pop_front();
        _running.push_back(operation);
        // Released so that others can add, cancel and run operations meanwhile.
        lock.unlock();
        operation->start();
        lock.lock();
        _running.erase(std::find(_running.begin(), _running.end(), operation));
        _idle.notify_all();
        if (_shuttingDown && _pending.empty())
            break;
        _workAvailable.notify_one();
    }
    --_workers;
    _idle.notify_all();
}

// A thread cannot join itself, so it leaves its own handle in _endedThreads and joins those left
// there by earlier workers. After the unlock it uses only its local list, not the queue.
void OperationQueue::endIdleWorker(std::unique_lock<std::mutex> &lock)
{
    // startWorkersLocked makes a new worker for work added from now on.
    --_workers;
    std::vector<std::thread> earlier;
    earlier.swap(_endedThreads);
    const auto self = std::find_if(_threads.begin(), _threads.end(), [](const std::thread &thread) {
        return thread.get_id() == std::this_thread::get_id();
    });
    if (self != _threads.end()) {
        _endedThreads.push_back(std::move(*self));
        _threads.erase(self);
    }
    _idle.notify_all();
    lock.unlock();
    // Workers that ended before this one have left their loop: the joins are short.
    for (std::thread &thread : earlier)
        thread.join();
}

} // namespace zv
