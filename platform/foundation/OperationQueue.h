#pragma once

#include "Operation.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zv {

// A queue that runs operations on worker threads of its own, at most
// maxConcurrentOperationCount at a time, in the order they were added.
// Worker threads are started on demand, up to the width; a worker that finds no work for
// idleWorkerLifetime ends (its stack and thread-local caches are given back) and another is
// started when work comes again. With an unlimited lifetime workers end with the queue.
class OperationQueue
{
public:
    // The platform's default width: the number of cores.
    static int defaultMaxConcurrentOperationCount();
    static constexpr std::chrono::milliseconds defaultIdleWorkerLifetime{5000};

    explicit OperationQueue(int maxConcurrentOperationCount = defaultMaxConcurrentOperationCount(),
                            QString name = {});
    // Cancels what is pending and waits for running operations.
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    QString name() const { return _name; }
    int maxConcurrentOperationCount() const;

    // How long a worker waits for work before it ends; milliseconds::max() keeps every
    // worker to the end of the queue (for work that relies on staying on one thread).
    void setIdleWorkerLifetime(std::chrono::milliseconds lifetime);
    // Worker threads alive now.
    int workerCount() const;

    void addOperation(OperationPtr operation);
    OperationPtr addOperation(std::function<void()> block);

    // Operations added and not yet finished.
    int operationCount() const;

    void cancelAllOperations();
    // Blocks until every operation added so far has finished; on the main thread,
    // main-thread calls queued by workers keep being served meanwhile.
    void waitUntilAllOperationsAreFinished();
    // The same, giving up after limit; whether everything finished.
    bool waitUntilAllOperationsAreFinished(std::chrono::milliseconds limit);

    // Every live queue: cancelled and drained at quit. An operation that does not end within
    // limit (busy in code that cannot be cancelled) is not waited for any longer: the answer
    // is then false, and the caller should leave the process without destroying what such an
    // operation may still use.
    static bool cancelAndDrainAllQueues(
        std::chrono::milliseconds limit = std::chrono::milliseconds::max());

private:
    void startWorkersLocked();
    void workerLoop();
    // Ends the calling worker, idle with nothing pending; lock is released on return.
    void endIdleWorker(std::unique_lock<std::mutex> &lock);

    QString _name;
    mutable std::mutex _mutex;
    std::condition_variable _workAvailable;
    std::condition_variable _idle;
    std::deque<OperationPtr> _pending;
    std::vector<OperationPtr> _running;
    int _width;
    int _workers = 0;
    bool _shuttingDown = false;
    std::chrono::milliseconds _idleWorkerLifetime = defaultIdleWorkerLifetime;
    std::vector<std::thread> _threads;
    // Workers that ended when idle, not joined yet: the next to end joins them, the
    // destructor joins the last.
    std::vector<std::thread> _endedThreads;
};

} // namespace zv
