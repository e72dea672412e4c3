#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace zv {

class OperationQueue;

// One unit of background work. Subclasses implement main(); a cancelled operation
// that has not started is skipped by its queue, one that is running checks
// isCancelled() itself.
class Operation : public std::enable_shared_from_this<Operation>
{
public:
    Operation();
    virtual ~Operation();
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    void cancel();
    bool isCancelled() const { return _cancelled.load(); }
    bool isExecuting() const;
    bool isFinished() const;

    // Blocks until the operation has run (or been skipped as cancelled). On the main
    // thread, main-thread calls queued by workers keep being served while waiting.
    void waitUntilFinished();

    // Runs the operation on the calling thread, as a queue would.
    void start();

protected:
    virtual void main() = 0;

private:
    friend class OperationQueue;
    enum class State { Ready, Executing, Finished };

    std::atomic<bool> _cancelled{false};
    mutable std::mutex _stateMutex;
    std::condition_variable _stateChanged;
    State _state = State::Ready;
};

using OperationPtr = std::shared_ptr<Operation>;

// An operation that runs a function.
class BlockOperation : public Operation
{
public:
    explicit BlockOperation(std::function<void()> block);
    static std::shared_ptr<BlockOperation> create(std::function<void()> block);

protected:
    void main() override;

private:
    std::function<void()> _block;
};

} // namespace zv
