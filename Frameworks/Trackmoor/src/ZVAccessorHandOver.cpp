// How a request's pages reach the delegate: on the main thread, waited for or handed over with
// their figures while the worker goes on, and the next page's transfer run ahead meanwhile.

#include "ZVAccessor.h"
#include "ZVAccessorHandOver.h"

#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/XmlDocument.h"

#include <QScopeGuard>

#include <algorithm>
#include <climits>

namespace {
// The delivery the main thread is making; a delegate's nested event loop may start another.
thread_local const void *tDeliveryInProgress = nullptr;
} // namespace

const ZVAccessor::Delivery *ZVAccessor::deliveryInProgress() const
{
    const auto *delivery = static_cast<const Delivery *>(tDeliveryInProgress);
    return delivery && delivery->accessor == this ? delivery : nullptr;
}

bool ZVAccessor::isNextPageCertain(int left, int perPage) const
{
    if (!_postOnMainThread || !_handOverWithoutWaiting || zv::isMainThread())
        return false;
    if (left < 1 || perPage < 1 || isCancelled() || _endAfterDelivery)
        return false;
    return _resultLimit == INT_MAX || _resultsProcessed + perPage < _resultLimit;
}

void ZVAccessor::startPrefetch(const zv::HttpRequest &request)
{
    std::shared_ptr<ZVAccessor> self
        = std::static_pointer_cast<ZVAccessor>(weak_from_this().lock());
    if (!self)
        return;
    auto prefetch = std::make_shared<Prefetch>();
    prefetch->request = request;
    _prefetch = prefetch;
    // Only the transfer runs there: the request context stays the worker's alone.
    zv::OperationQueue &queue = _operationQueue ? *_operationQueue : defaultQueue();
    queue.addOperation([self, prefetch] {
        {
            std::lock_guard lock(prefetch->mutex);
            if (prefetch->state != Prefetch::State::Waiting)
                return;
            prefetch->state = Prefetch::State::Sending;
        }
        zv::HttpResponse response = self->sendRequest(prefetch->request);
        {
            std::lock_guard lock(prefetch->mutex);
            prefetch->response = std::move(response);
            prefetch->state = Prefetch::State::Done;
        }
        prefetch->done.notify_all();
    });
}

void ZVAccessor::prefetchByAnswerHead(const zv::HttpRequest &request,
                                      const zv::HttpResponse &response)
{
    // Only a worker that hands over without waiting runs ahead: the rest read no head.
    if (_genericRequest || !isNextPageCertain(1, 1))
        return;
    const QByteArray contentType = response.contentType();
    if (contentType.contains("/json") || !contentType.contains("/xml"))
        return;
    const QList<zv::XmlStartTag> tags
        = zv::XmlDocument::leadingStartTags(response.body, "result", 2);
    if (tags.isEmpty())
        return;
    // Read as processXMLResponse() reads the whole answer: a success message first, then the
    // root's result element with the counts.
    const auto msg = std::find_if(tags.cbegin(), tags.cend(), [](const zv::XmlStartTag &tag) {
        return tag.name == QLatin1String("msg");
    });
    if (msg == tags.cend() || msg->attribute(QStringLiteral("type")) != QLatin1String("success"))
        return;
    const zv::XmlStartTag &result = tags.last();
    const auto number = [&result](const char *name, const char *alternative) {
        const QString first = QString::fromLatin1(name);
        return (result.hasAttribute(first) ? result.attribute(first)
                                           : result.attribute(QString::fromLatin1(alternative)))
            .trimmed()
            .toInt();
    };
    const int count = number("resultCount", "count");
    const int perPage = number("resultsPerPage", "perPage");
    const int page = number("pageNumber", "page");
    // The figures finishPage() will reach once the answer is parsed.
    const int previous = _context->contains(kContextResultsLeftKey)
                             ? _context->intValue(kContextResultsLeftKey)
                             : count;
    if (page < 1 || !isNextPageCertain(previous - perPage, perPage))
        return;
    zv::HttpRequest next = request;
    updateRequest(next, page + 1);
    startPrefetch(next);
}

zv::HttpResponse ZVAccessor::takeResponse(const zv::HttpRequest &request)
{
    if (const std::shared_ptr<Prefetch> prefetch = std::exchange(_prefetch, nullptr)) {
        std::unique_lock lock(prefetch->mutex);
        if (prefetch->state == Prefetch::State::Waiting) {
            // No thread of the queue has taken it up (a full queue): this worker sends.
            prefetch->state = Prefetch::State::Done;
        } else {
            prefetch->done.wait(lock, [&] { return prefetch->state == Prefetch::State::Done; });
            if (prefetch->request.url == request.url)
                return std::move(prefetch->response);
        }
    }
    return sendRequest(request);
}

void ZVAccessor::dropPrefetch()
{
    const std::shared_ptr<Prefetch> prefetch = std::exchange(_prefetch, nullptr);
    if (!prefetch)
        return;
    std::unique_lock lock(prefetch->mutex);
    if (prefetch->state == Prefetch::State::Waiting)
        prefetch->state = Prefetch::State::Done;
    else
        prefetch->done.wait(lock, [&] { return prefetch->state == Prefetch::State::Done; });
}

void ZVAccessor::deliverOnMainThreadOrHere(void (ZVAccessor::*step)())
{
    if (!_postOnMainThread) {
        (this->*step)();
        return;
    }
    // The worker holds the accessor while it waits; the call keeps it alive as well, in
    // case quitting releases the worker first.
    std::shared_ptr<zv::Operation> self = weak_from_this().lock();
    if (!_handOverWithoutWaiting || zv::isMainThread()) {
        zv::runOnMainThread([this, self, step] { (this->*step)(); }, true);
        return;
    }
    // The page's figures go with it: the worker goes on with the next page at once.
    auto delivery = std::make_shared<Delivery>();
    delivery->accessor = this;
    delivery->result = result();
    delivery->resultCount = resultCount();
    delivery->currentPage = currentPage();
    delivery->resultsLeft = _context->intValue(kContextResultsLeftKey);
    delivery->resultsProcessed = _resultsProcessed;
    delivery->loadTime = loadTime();
    delivery->error = _context->value(kContextErrorKey).value<zv::Error>();
    zv::runOnMainThread(
        [this, self, step, delivery] {
            const void *outer = tDeliveryInProgress;
            tDeliveryInProgress = delivery.get();
            const auto restore = qScopeGuard([outer] { tDeliveryInProgress = outer; });
            (this->*step)();
        },
        false);
}

void ZVAccessor::cancelAfterDelivery()
{
    if (!_postOnMainThread || !_handOverWithoutWaiting || zv::isMainThread()) {
        cancel();
        return;
    }
    _endAfterDelivery = true;
    // Queued behind the delivery just handed over, which still finds the accessor running.
    std::shared_ptr<zv::Operation> self = weak_from_this().lock();
    zv::runOnMainThread([self] { self->cancel(); }, false);
}
