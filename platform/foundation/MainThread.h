#pragma once

#include <functional>
#include <optional>
#include <type_traits>

namespace zv {

bool isMainThread();

// Calls fn on the main thread: at once when already there, otherwise through the
// event loop, blocking the caller until it has run when wait is true. A wait never
// deadlocks the main thread's own waits (queue draining serves pending calls), and
// after shutdownMainThreadCalls() waiting callers return without running fn.
void runOnMainThread(std::function<void()> fn, bool wait);

// Runs fn on the main thread and returns its value (waits).
template <typename F>
auto callOnMainThread(F &&fn) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        runOnMainThread(std::forward<F>(fn), true);
    } else {
        std::optional<R> result;
        runOnMainThread([&] { result.emplace(fn()); }, true);
        if (!result)
            return R{};
        return std::move(*result);
    }
}

// Serves the main-thread calls queued so far. Only on the main thread; waits on the
// main thread call it while they block.
void processPendingMainThreadCalls();

// At quit: queued calls are dropped and blocked callers released.
void shutdownMainThreadCalls();

} // namespace zv
