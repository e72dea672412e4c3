#pragma once

// The private parts of a request's hand-over: the figures a page carries to the main thread
// when the worker does not wait for it, and the next page's transfer run ahead.

#include "ZVAccessor.h"

#include "foundation/Error.h"

#include <QDateTime>
#include <QVariant>

#include <condition_variable>
#include <mutex>

// What the delegate reads through the accessor while it hears of one page handed over
// without waiting: the worker may be further on by then.
struct ZVAccessor::Delivery
{
    const ZVAccessor *accessor = nullptr;
    QVariant result;
    int resultCount = 0;
    int currentPage = 0;
    int resultsLeft = 0;
    int resultsProcessed = 0;
    QDateTime loadTime;
    zv::Error error;
};

// The next page's transfer, run on the accessor's queue while the worker reads this page.
// Waiting: not begun (the worker may still claim it and send itself); Sending: under way on
// another thread; Done: answered, or claimed or dropped by the worker before it began.
struct ZVAccessor::Prefetch
{
    enum class State { Waiting, Sending, Done };
    zv::HttpRequest request;
    std::mutex mutex;
    std::condition_variable done;
    State state = State::Waiting;
    zv::HttpResponse response;
};
