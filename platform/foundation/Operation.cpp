/*
 * Runs one unit of work at most once and lets other threads wait for its end. start() moves _state
 * from Ready to Executing to Finished under _stateMutex, but calls main() with the mutex released.
 * Cancelling sets a separate flag, so a cancelled operation still reaches Finished and releases
 * its waiters.
 */
#include "Operation.h"

#include "Logging.h"
#include "MainThread.h"

#include <exception>

namespace zv {

Operation::Operation() = default;
Operation::~Operation() = default;

void Operation::cancel()
{
    _cancelled.store(true);
}

bool Operation::isExecuting() const
{
    std::lock_guard lock(_stateMutex);
    return _state == State::Executing;
}

bool Operation::isFinished() const
{
    std::lock_guard lock(_stateMutex);
    return _state == State::Finished;
}

void Operation::start()
{
    {
        std::lock_guard lock(_stateMutex);
        if (_state != State::Ready)
            return;
        _state = State::Executing;
    }
    if (!isCancelled()) {
        // An exception leaving a worker thread would end the process, and Finished would never be
        // set.
        try {
            main();
        } catch (const std::exception &e) {
            qCCritical(lcFoundation) << "operation ended by an exception:" << e.what();
        } catch (...) {
            qCCritical(lcFoundation) << "operation ended by an unknown exception";
        }
    }
    {
        std::lock_guard lock(_stateMutex);
        _state = State::Finished;
    }
    _stateChanged.notify_all();
}

void Operation::waitUntilFinished()
{
    const bool onMain = isMainThread();
    std::unique_lock lock(_stateMutex);
    while (_state != State::Finished) {
        if (onMain) {
            // Queued main-thread calls do not signal _stateChanged, so the main thread wakes every
            // 5 ms to serve them, with the mutex released.
            _stateChanged.wait_for(lock, std::chrono::milliseconds(5));
            lock.unlock();
            processPendingMainThreadCalls();
            lock.lock();
        } else {
            _stateChanged.wait(lock);
        }
    }
}

BlockOperation::BlockOperation(std::function<void()> block)
    : _block(std::move(block))
{}

std::shared_ptr<BlockOperation> BlockOperation::create(std::function<void()> block)
{
    return std::make_shared<BlockOperation>(std::move(block));
}

void BlockOperation::main()
{
    if (_block)
        _block();
}

} // namespace zv
