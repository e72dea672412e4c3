#pragma once

#include "TrackmoorConstants.h"
#include "ZVAccessorDelegate.h"
#include "ZVMessage.h"
#include "ZVRequestContext.h"

#include "foundation/Error.h"
#include "foundation/HttpClient.h"
#include "foundation/Operation.h"
#include "foundation/XmlNode.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>

namespace zv {
class OperationQueue;
}

// One conversation with the store's web services, run as an operation: the request
// operation of an area class builds the HTTP request, writes it with its handler's name,
// operation name and error code into the request context (setRequestInContext) and calls
// startOperation(). The send loop then sends it, checks status and content type, reads the
// store's XML envelope (or a JSON answer), runs the handler by name and goes on page after
// page until the store reports nothing left, a step fails or the accessor is cancelled.
// Every result and failure goes to the delegate and then to the notification centre
// (accessorDidFinishNotification, accessorErrorNotification; object: the ZVAccessor *).
//
// Accessors are shared objects: create them with std::make_shared. The one that created an
// accessor owns it until its last result has been taken; a queue keeps it alive while it runs.
// An accessor runs once: a further page, or a repeat, is fetched with copy().
//
// Cancelling (cancel()) is looked at before and after each send, after the cookies are taken
// and after each handler, and it aborts a transfer in flight; a cancelled accessor delivers
// nothing more, not even a failure. With main-thread delivery the worker waits until the
// delegate has returned, so the delegate may inspect or cancel the accessor; an accessor set
// to hand over without waiting (setHandsOverWithoutWaiting) goes on with the next page, and
// sends for it while it reads this one once the count says there is one and this page
// cannot reach the result limit.
//
// Area classes derive from it: they register their handlers (registerHandler) in their
// constructor and override newInstance() so that copies are of their own class.
class ZVAccessor : public zv::Operation
{
public:
    // No delegate; asynchronous with delivery on the main thread.
    ZVAccessor();
    ZVAccessor(ZVAccessorDelegate *delegate, bool async, bool postOnMainThread);
    ~ZVAccessor() override;

    // Runs the request: on the calling thread when not asynchronous, otherwise on the
    // accessor's operation queue (the library's default queue when none is set).
    void startOperation();

    // The library's default request queue: created on first use, of the platform's default
    // width, alive for the process.
    static zv::OperationQueue &defaultQueue();

    // A copy for another page: same class, delegate, flags (the hand-over's as well), user
    // value, cache flag, page size, limit and processed count, and the same request context
    // (the same request, handler, operation name, error code and counts). Not running, page
    // 1, no queue of its own. Set pageNumber and call startOperation. A copy and its source must not run at
    // the same time.
    std::shared_ptr<ZVAccessor> copy() const;
    // The same, with a request context of its own that starts with this one's entries and
    // counts: it may run while this one is still running or being cancelled, and what it
    // learns does not reach this one.
    std::shared_ptr<ZVAccessor> copyWithOwnContext() const;

    ZVAccessorDelegate *delegate() const;
    // The delegate must be a QObject as well (see ZVAccessorDelegate); nullptr for none.
    void setDelegate(ZVAccessorDelegate *delegate);
    bool isAsync() const { return _async; }
    bool postsOnMainThread() const { return _postOnMainThread; }
    // With main-thread delivery from a worker: the worker queues each page (and the failure)
    // for the main thread and goes on at once, in place of waiting until the delegate has
    // returned. Pages and the failure still arrive in their order. While the delegate hears
    // of a page, the accessor answers with that page's figures as they stood when it was
    // handled (result, resultCount, currentPage, moreResults, totalPages, resultsProcessed,
    // resultLimitReached, loadTime; error for the failure). A cancel drops whatever is not yet
    // delivered, but the worker may already have fetched a further page: delegates that take
    // one page and leave the rest for a copy keep the default (off).
    bool handsOverWithoutWaiting() const { return _handOverWithoutWaiting; }
    void setHandsOverWithoutWaiting(bool value) { _handOverWithoutWaiting = value; }

    QVariant userInfo() const;
    void setUserInfo(const QVariant &userInfo);
    bool useCache() const { return _useCache; }
    void setUseCache(bool useCache) { _useCache = useCache; }
    int resultsPerPage() const { return _resultsPerPage; }
    void setResultsPerPage(int resultsPerPage) { _resultsPerPage = resultsPerPage; }
    // INT_MAX means no limit.
    int resultLimit() const { return _resultLimit; }
    void setResultLimit(int resultLimit) { _resultLimit = resultLimit; }
    int resultsProcessed() const;
    void setResultsProcessed(int resultsProcessed) { _resultsProcessed = resultsProcessed; }
    int pageNumber() const { return _pageNumber; }
    void setPageNumber(int pageNumber) { _pageNumber = pageNumber; }
    // The answer carries no envelope: its root element goes to the handler.
    bool genericRequest() const { return _genericRequest; }
    void setGenericRequest(bool genericRequest) { _genericRequest = genericRequest; }
    // Not owned; must outlive the accessor's run. nullptr: the default queue.
    zv::OperationQueue *operationQueue() const { return _operationQueue; }
    void setOperationQueue(zv::OperationQueue *queue) { _operationQueue = queue; }
    // When the last page was handled; null before the first. Callers clear it to force a
    // reload.
    QDateTime loadTime() const;
    void setLoadTime(const QDateTime &loadTime);
    QString userAgent() const { return _userAgent; }

    // The result most recently delivered, the failure most recently delivered, and the store
    // message of the last answer that was not a success (null when none).
    QVariant result() const;
    zv::Error error() const;
    ZVMessage message() const;
    // The text of the last JSON answer.
    QString responseString() const;

    // Total results the store reports; 0 before an answer.
    int resultCount() const;
    // The page number the store reports; 0 before an answer.
    int currentPage() const;
    // Whether the store reports results not fetched yet.
    bool moreResults() const;
    // 1 when resultCount is at most resultsPerPage, else resultCount / resultsPerPage
    // rounded up.
    int totalPages() const;
    bool resultLimitReached() const;

    ZVRequestContext &context() const { return *_context; }
    // The four entries every request operation writes before startOperation().
    void setRequestInContext(const zv::HttpRequest &request, const QString &selector,
                             const QString &operation, int errorCode);

    // The request builder (see ZVRequestBuilder) with this accessor's User-Agent. Subclasses
    // that override the two-argument form add `using ZVAccessor::createRequestForURL;`.
    zv::HttpRequest createRequestForURL(const QString &url, bool setCookies, bool escapeURL) const;
    virtual zv::HttpRequest createRequestForURL(const QString &url, bool setCookies) const;
    // The store session id for the cart form posts; null when there is none.
    static QString sessionID();
    static QString appendReleaseDatesToURL(const QString &url, const QDateTime &start,
                                           const QDateTime &end);

    // One failure line: "[Class] (step): message {context}". The context is written without
    // anything secret: the request as its method and its URL without query, the answer's
    // status, the body as its size only.
    void logMessage(const QString &message, const QString &step) const;

    // The paging rule on a URL text: every "page=<digits>" becomes "page=<n>"; failing that
    // every "pageNumber=<digits>" becomes "pageNumber=<n>"; failing that "&pageNumber=<n>" is
    // appended ("?pageNumber=<n>" to a URL without a query).
    static QString urlWithPageNumber(const QString &url, int pageNumber);
    // The same rule on a request's URL.
    static void updateRequest(zv::HttpRequest &request, int pageNumber);

    // The class name used in log lines ("ZVAccessor", "ZVReleaseAccessor").
    QString className() const;

protected:
    void main() override;

    // Stores the result and delivers it (on the main thread, waiting, when so set up).
    void handleResult(const QVariant &result);
    // Stores the error in the context and delivers the failure.
    void raiseError(const zv::Error &error);
    // Ends the run after the result just handed over, which still reaches the delegate: the
    // accessor is cancelled at once when the worker waits for each delivery, otherwise on the
    // main thread right after that delivery, and no further page is fetched either way.
    void cancelAfterDelivery();

    // The send-and-parse loop and its two parse steps; the parse steps answer true when the
    // answer was handled and have delivered their failure when they answer false.
    void processRequest();
    bool processXMLResponse();
    bool processJSONResponse();
    // Takes the handled page (its tree, parsed value, body and answer) out of the context and
    // frees it off this thread.
    void releaseHandledPage();

    void postNotification();
    void postErrorNotification();

    // Handlers are argument-less operations of the area class, run by name on the worker.
    void registerHandler(const QString &name, std::function<void()> handler);

    // A new, fresh accessor of the same class; area classes override it.
    virtual std::shared_ptr<ZVAccessor> newInstance(ZVAccessorDelegate *delegate, bool async,
                                                    bool postOnMainThread) const;
    // Whether the transfer sends and keeps the shared cookie store's cookies by itself (the
    // search requests); the store client's own jar takes every answer's cookies either way.
    virtual bool usesSharedCookieStore() const { return false; }
    // Whether the request carries the account's password or session cookie: then every
    // redirect hop must be secure enough for them (ZVRequestBuilder's rule), or the request
    // fails before that hop is sent.
    virtual bool carriesCredentials() const { return false; }

    // The handler's input: the envelope's "result" element (the root element of a generic
    // request); for JSON answers the parsed value.
    zv::XmlNode resultElement() const { return _context->resultElement(); }
    QVariant resultValue() const { return _context->value(kContextResultKey); }

private:
    struct Delivery;
    struct Prefetch;
    // The page being delivered on this thread by this accessor; null outside a hand-over
    // without waiting.
    const Delivery *deliveryInProgress() const;
    bool runHandler();
    // After a handled page: counts into the context, handler, load time, next page.
    bool finishPage(int count, int perPage, int page);
    zv::HttpResponse sendRequest(const zv::HttpRequest &request);
    // Whether the page after one of perPage results, with left results after it, is sure to
    // be asked for: the worker hands pages over without waiting (no delegate stops it in
    // between), the count leaves some, and this page cannot reach the result limit.
    bool isNextPageCertain(int left, int perPage) const;
    // Starts sending the request on the accessor's queue while the worker reads this page.
    void startPrefetch(const zv::HttpRequest &request);
    // On the run's first page, when the next one is sure to be asked for by the counts at the
    // head of the XML answer: starts sending for it before the answer is parsed whole.
    void prefetchByAnswerHead(const zv::HttpRequest &request, const zv::HttpResponse &response);
    // The answer to the request: the prefetched one when it was for the same address (waited
    // for if still under way), else sent now; a prefetch not yet begun is sent here instead.
    zv::HttpResponse takeResponse(const zv::HttpRequest &request);
    // Lets the prefetch go: one not begun never starts, one under way is waited for.
    void dropPrefetch();
    ZVAccessorDelegate *liveDelegate() const;
    void deliverOnMainThreadOrHere(void (ZVAccessor::*step)());

    mutable QMutex _mutex; // guards the non-atomic fields below
    ZVAccessorDelegate *_delegate = nullptr;
    QPointer<QObject> _delegateObject;
    QVariant _result;
    bool _async = true;
    bool _postOnMainThread = true;
    std::atomic<bool> _useCache{true};
    std::shared_ptr<ZVRequestContext> _context;
    zv::Error _error;
    ZVMessage _message;
    QVariant _userInfo;
    std::atomic<bool> _genericRequest{false};
    std::atomic<int> _resultsPerPage{25};
    std::atomic<int> _resultLimit{INT_MAX};
    std::atomic<int> _resultsProcessed{0};
    std::atomic<int> _pageNumber{1};
    std::atomic<bool> _handOverWithoutWaiting{false};
    // Set by cancelAfterDelivery when the worker does not wait: the run ends after the page.
    std::atomic<bool> _endAfterDelivery{false};
    QString _userAgent;
    QDateTime _loadTime;
    QString _responseString;
    zv::OperationQueue *_operationQueue = nullptr;

    QHash<QString, std::function<void()>> _handlers;
    // Set by a parse step when it has rewritten the request for the next page.
    bool _nextPageReady = false;
    // The worker's own: the last page this run handled (its number, size and the results
    // left after it; size 0 before the first), and the next page's transfer under way.
    int _runPage = 0;
    int _runPerPage = 0;
    int _runLeft = 0;
    std::shared_ptr<Prefetch> _prefetch;
};

using ZVAccessorPtr = std::shared_ptr<ZVAccessor>;
