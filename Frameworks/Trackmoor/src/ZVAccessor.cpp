/*
 * Runs a store request, and the result pages that follow it, as one operation. main() takes the
 * request from the context, sends it, parses the XML or JSON answer and calls the handler
 * registered under the context's selector, so setRequestInContext() has to come before the run.
 * finishPage() counts down the results left and writes the next page's request back into the
 * context, which sends the loop in processRequest() round again. handleResult() and raiseError()
 * lead back to the caller: both message the delegate first and post a notification after it. The
 * context carries values from step to step, while the mutex guards the fields that callers may
 * read from other threads.
 */
#include "ZVAccessor.h"
#include "ZVAccessorHandOver.h"

#include "TrackmoorLogging.h"
#include "ZVCookieJar.h"
#include "ZVRequestBuilder.h"

#include "foundation/BundleInfo.h"
#include "foundation/ErrorDomains.h"
#include "foundation/HttpCookieStore.h"
#include "foundation/HttpRedirect.h"
#include "foundation/HttpStatus.h"
#include "foundation/Json.h"
#include "foundation/Logging.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/XmlDocument.h"

#include <QMutexLocker>
#include <QScopeGuard>
#include <QStringList>

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <typeinfo>

namespace {

// Step names for the log lines; handlers are looked up by the context's selector, not by these.
constexpr QLatin1StringView kProcessRequest{"processRequest"};
constexpr QLatin1StringView kProcessXMLResponse{"processXMLResponse"};
constexpr QLatin1StringView kProcessJSONResponse{"processJSONResponse"};

// An attribute as an integer; absent or not a number reads as 0.
int intAttribute(const zv::XmlNode &element, const char *name, const char *alternative)
{
    const QString first = QString::fromLatin1(name);
    // The first name wins whenever the attribute is present, even if its value is empty or no
    // number; the alternative is read only when it is absent.
    const QString text = element.hasAttribute(first)
                             ? element.attribute(first)
                             : element.attribute(QString::fromLatin1(alternative));
    return text.trimmed().toInt();
}

// Walks nested JSON objects along the dot-separated keys: "metadata.count" in {"metadata":
// {"count": 45}} gives 45. A missing key, a step that is no object or a value that does not
// convert to an integer gives 0.
int intAtKeyPath(const QVariant &value, const QString &keyPath)
{
    QVariant current = value;
    for (const QString &key : keyPath.split(QLatin1Char('.'))) {
        if (current.typeId() != QMetaType::QVariantMap)
            return 0;
        current = current.toMap().value(key);
    }
    bool ok = false;
    const int number = current.toInt(&ok);
    return ok ? number : 0;
}

// Replaces every "<prefix><digits>" in text (ASCII digits, as the pattern "prefix[0-9]+" would
// match) by "<prefix><number>" and counts the replacements in *replaced. A scan rather than a
// regular expression: the first expression compiled in a process sets up the whole regular
// expression engine, and the first store request would wait for it.
QString replacingNumberedParameter(const QString &text, QStringView prefix, int number,
                                   int *replaced)
{
    const auto isDigit = [&](qsizetype i) {
        return i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9';
    };
    QString result;
    *replaced = 0;
    // Everything before this index is already in the result or has been replaced.
    qsizetype copied = 0;
    for (qsizetype found = text.indexOf(prefix); found >= 0;
         found = text.indexOf(prefix, found + 1)) {
        qsizetype end = found + prefix.size();
        // A prefix without digits behind it stays as it is and is not counted.
        if (!isDigit(end))
            continue;
        while (isDigit(end))
            ++end;
        // For "a?page=3&x=1" and the number 4 this appends "a?", then "page=" and "4"; the tail
        // "&x=1" follows after the loop.
        result += QStringView(text).mid(copied, found - copied);
        result += prefix;
        result += QString::number(number);
        copied = end;
        // The loop goes on from found + 1, which is then the first character after the old digits.
        found = end - 1;
        ++*replaced;
    }
    if (*replaced == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

} // namespace

ZVAccessor::ZVAccessor()
    : _context(std::make_shared<ZVRequestContext>())
    , _userAgent(zv::BundleInfo::userAgent())
{}

ZVAccessor::ZVAccessor(ZVAccessorDelegate *delegate, bool async, bool postOnMainThread)
    : ZVAccessor()
{
    // Goes through the setter so that the QObject check applies here too.
    setDelegate(delegate);
    _async = async;
    _postOnMainThread = postOnMainThread;
}

ZVAccessor::~ZVAccessor() = default;

zv::OperationQueue &ZVAccessor::defaultQueue()
{
    // Lives for the process; quitting cancels and drains it with every other queue.
    static zv::OperationQueue *queue = new zv::OperationQueue(
        zv::OperationQueue::defaultMaxConcurrentOperationCount(), QStringLiteral("Trackmoor"));
    return *queue;
}

// Runs the accessor on the calling thread when it is not asynchronous; otherwise queues it, on its
// own queue if one is set and on the shared default queue if not.
void ZVAccessor::startOperation()
{
    if (!_async) {
        start();
        return;
    }
    // The queue is handed a shared pointer, which can be had only if the accessor is already owned
    // by one; lock() gives null for an accessor on the stack or held by a plain pointer.
    std::shared_ptr<ZVAccessor> self
        = std::static_pointer_cast<ZVAccessor>(weak_from_this().lock());
    Q_ASSERT_X(self, "ZVAccessor::startOperation", "accessors are made with std::make_shared");
    if (!self) {
        qCCritical(lcTrackmoor).noquote()
            << zv::classLogLine(className(), QStringLiteral("startOperation"),
                                QStringLiteral("not held by a shared pointer, not started"));
        return;
    }
    zv::OperationQueue &queue = _operationQueue ? *_operationQueue : defaultQueue();
    queue.addOperation(self);
}

// Makes an accessor of the same class with the same settings that shares this one's context
// object: a request or count written through either is seen by both. Use copyWithOwnContext()
// where the two must not disturb each other. Fields not assigned here, the handlers among them,
// are whatever newInstance() sets up.
std::shared_ptr<ZVAccessor> ZVAccessor::copy() const
{
    std::shared_ptr<ZVAccessor> accessor = newInstance(delegate(), _async, _postOnMainThread);
    // The base newInstance() makes a plain ZVAccessor, so without an override the copy of an area
    // class would lose its type.
    Q_ASSERT_X(typeid(*accessor) == typeid(*this), "ZVAccessor::copy",
               "the area class must override newInstance()");
    accessor->_context = _context;
    accessor->setUserInfo(userInfo());
    accessor->_useCache = _useCache.load();
    accessor->_resultsPerPage = _resultsPerPage.load();
    accessor->_resultLimit = _resultLimit.load();
    accessor->_resultsProcessed = _resultsProcessed.load();
    accessor->_handOverWithoutWaiting = _handOverWithoutWaiting.load();
    return accessor;
}

// Copies the entries into a fresh context, so that each accessor can overwrite its request, counts
// and error without the other seeing it.
std::shared_ptr<ZVAccessor> ZVAccessor::copyWithOwnContext() const
{
    std::shared_ptr<ZVAccessor> accessor = copy();
    auto context = std::make_shared<ZVRequestContext>();
    const QVariantMap entries = _context->values();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        context->setValue(it.key(), it.value());
    accessor->_context = context;
    return accessor;
}

std::shared_ptr<ZVAccessor> ZVAccessor::newInstance(ZVAccessorDelegate *delegate, bool async,
                                                    bool postOnMainThread) const
{
    return std::make_shared<ZVAccessor>(delegate, async, postOnMainThread);
}

ZVAccessorDelegate *ZVAccessor::delegate() const
{
    return liveDelegate();
}

// Accepts null to clear the delegate. A delegate that is no QObject is refused and leaves the
// accessor without one, because its destruction could not be noticed.
void ZVAccessor::setDelegate(ZVAccessorDelegate *delegate)
{
    // The cast needs the run-time type, since the delegate interface itself need not derive from
    // QObject.
    QObject *object = delegate ? dynamic_cast<QObject *>(delegate) : nullptr;
    Q_ASSERT_X(!delegate || object, "ZVAccessor::setDelegate", "a delegate must be a QObject");
    if (delegate && !object) {
        qCCritical(lcTrackmoor).noquote()
            << zv::classLogLine(className(), QStringLiteral("setDelegate"),
                                QStringLiteral("the delegate is no QObject; it is not kept"));
        delegate = nullptr;
    }
    // Both pointers change under one lock, so that liveDelegate() cannot pair a new delegate with
    // the guard of the old one.
    QMutexLocker lock(&_mutex);
    _delegate = delegate;
    _delegateObject = object;
}

// The guarded QObject pointer, not the raw one, tells whether the delegate still exists; a
// destroyed delegate reads as null.
ZVAccessorDelegate *ZVAccessor::liveDelegate() const
{
    QMutexLocker lock(&_mutex);
    return _delegateObject.isNull() ? nullptr : _delegate;
}

QVariant ZVAccessor::userInfo() const
{
    QMutexLocker lock(&_mutex);
    return _userInfo;
}

void ZVAccessor::setUserInfo(const QVariant &userInfo)
{
    QMutexLocker lock(&_mutex);
    _userInfo = userInfo;
}

// While a delivery is in progress the value comes from that delivery's own record instead of the
// shared field. result(), resultCount(), currentPage(), moreResults() and resultsProcessed() do
// the same, so a delegate asking then gets the values of the page it is being told about, even if
// the run has written newer ones.
QDateTime ZVAccessor::loadTime() const
{
    if (const Delivery *delivery = deliveryInProgress())
        return delivery->loadTime;
    QMutexLocker lock(&_mutex);
    return _loadTime;
}

void ZVAccessor::setLoadTime(const QDateTime &loadTime)
{
    QMutexLocker lock(&_mutex);
    _loadTime = loadTime;
}

QVariant ZVAccessor::result() const
{
    if (const Delivery *delivery = deliveryInProgress())
        return delivery->result;
    QMutexLocker lock(&_mutex);
    return _result;
}

// Has no delivery record to consult: it is the error that postErrorNotification() stored last.
zv::Error ZVAccessor::error() const
{
    QMutexLocker lock(&_mutex);
    return _error;
}

ZVMessage ZVAccessor::message() const
{
    QMutexLocker lock(&_mutex);
    return _message;
}

QString ZVAccessor::responseString() const
{
    QMutexLocker lock(&_mutex);
    return _responseString;
}

int ZVAccessor::resultCount() const
{
    if (const Delivery *delivery = deliveryInProgress())
        return delivery->resultCount;
    return _context->intValue(kContextResultCountKey);
}

int ZVAccessor::currentPage() const
{
    if (const Delivery *delivery = deliveryInProgress())
        return delivery->currentPage;
    return _context->intValue(kContextCurrentPageKey);
}

bool ZVAccessor::moreResults() const
{
    if (const Delivery *delivery = deliveryInProgress())
        return delivery->resultsLeft > 0;
    return _context->intValue(kContextResultsLeftKey) > 0;
}

int ZVAccessor::resultsProcessed() const
{
    if (const Delivery *delivery = deliveryInProgress())
        return delivery->resultsProcessed;
    return _resultsProcessed;
}

// Rounds up: 45 results at 20 a page give 45 / 20 = 2, and the remainder of 5 adds a third page.
// No results, results that fit on one page and a page size below 1 all give 1.
int ZVAccessor::totalPages() const
{
    const int count = resultCount();
    const int perPage = _resultsPerPage;
    if (perPage < 1 || count <= perPage)
        return 1;
    return count / perPage + (count % perPage ? 1 : 0);
}

// INT_MAX stands for no limit and is never reported as reached.
bool ZVAccessor::resultLimitReached() const
{
    if (_resultLimit == INT_MAX)
        return false;
    return resultsProcessed() >= _resultLimit;
}

// Sets up what the run reads: the selector picks the handler in runHandler(), the operation name
// is passed to the delegate, and errorCode goes into the errors raised when an answer has no
// message, no result or JSON that cannot be parsed.
void ZVAccessor::setRequestInContext(const zv::HttpRequest &request, const QString &selector,
                                     const QString &operation, int errorCode)
{
    _context->setRequest(request);
    _context->setValue(kContextSelectorKey, selector);
    _context->setValue(kContextOperationKey, operation);
    _context->setValue(kContextErrorCodeKey, errorCode);
}

zv::HttpRequest ZVAccessor::createRequestForURL(const QString &url, bool setCookies,
                                                bool escapeURL) const
{
    return ZVRequestBuilder::requestForURL(url, setCookies, escapeURL, _userAgent);
}

zv::HttpRequest ZVAccessor::createRequestForURL(const QString &url, bool setCookies) const
{
    return createRequestForURL(url, setCookies, true);
}

QString ZVAccessor::sessionID()
{
    return ZVRequestBuilder::sessionID();
}

QString ZVAccessor::appendReleaseDatesToURL(const QString &url, const QDateTime &start,
                                            const QDateTime &end)
{
    return ZVRequestBuilder::appendReleaseDatesToURL(url, start, end);
}

// Names the most derived class, so log lines show the area class rather than the base. If
// demangling fails the mangled name is used.
QString ZVAccessor::className() const
{
    const char *mangled = typeid(*this).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // __cxa_demangle() allocates the text with malloc(), so it is released with free(); null after
    // a failure is fine.
    std::free(demangled);
    return name;
}

void ZVAccessor::logMessage(const QString &message, const QString &step) const
{
    // A copy of the context fit for the log: never a query, a body, a cookie or a session id.
    const QVariantMap values = _context->values();
    QStringList parts;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &key = it.key();
        QString shown;
        if (key == kContextResponseKey) {
            continue;
        } else if (key == kContextRequestKey) {
            const zv::HttpRequest request = it.value().value<zv::HttpRequest>();
            shown = QString::fromLatin1(request.method) + QLatin1Char(' ')
                    + zv::loggableUrl(QString::fromUtf8(request.url.toEncoded()));
        } else if (key == kContextDataKey) {
            shown = QStringLiteral("<%1 bytes>").arg(it.value().toByteArray().size());
        } else if (key == kContextResultKey) {
            shown = QStringLiteral("<parsed answer>");
        } else if (key == kContextErrorKey) {
            // Only the domain and the code are written; the user info may hold the store's whole
            // message.
            const zv::Error error = it.value().value<zv::Error>();
            shown = error.isNull() ? QStringLiteral("<null>")
                                   : QStringLiteral("%1 %2").arg(error.domain()).arg(error.code());
        } else {
            shown = it.value().toString();
        }
        parts << QStringLiteral("%1 = %2").arg(key, shown);
    }
    const QString context = QStringLiteral("{%1}").arg(parts.join(QStringLiteral("; ")));
    qCWarning(lcTrackmoor).noquote()
        << QStringLiteral("[%1] (%2): %3 %4").arg(className(), step, message, context);
}

// Sets the page in a URL, trying "page=" first, then "pageNumber=", and appending a parameter if
// neither has a number. With page 3, "list?page=1" becomes "list?page=3", "list" becomes
// "list?pageNumber=3" and "list?a=b" becomes "list?a=b&pageNumber=3".
QString ZVAccessor::urlWithPageNumber(const QString &url, int pageNumber)
{
    int replaced = 0;
    QString text = replacingNumberedParameter(url, u"page=", pageNumber, &replaced);
    if (replaced > 0)
        return text;
    text = replacingNumberedParameter(url, u"pageNumber=", pageNumber, &replaced);
    if (replaced > 0)
        return text;
    // A URL without a query gets one: "&" there would change the path itself.
    const QChar separator = url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return url + separator + QStringLiteral("pageNumber=%1").arg(pageNumber);
}

void ZVAccessor::updateRequest(zv::HttpRequest &request, int pageNumber)
{
    // The encoded text is edited, so that percent escapes in the query are not decoded and then
    // taken for separators.
    const QString text = QString::fromUtf8(request.url.toEncoded());
    request.url = QUrl(urlWithPageNumber(text, pageNumber), QUrl::TolerantMode);
}

// Registering a name again replaces its earlier handler. The name must equal the selector given to
// setRequestInContext().
void ZVAccessor::registerHandler(const QString &name, std::function<void()> handler)
{
    _handlers.insert(name, std::move(handler));
}

void ZVAccessor::main()
{
    processRequest();
}

// Sends one request and returns the last answer received. Requests without a body or credentials
// leave redirects to the HTTP client; the others are followed hop by hop here. A redirect that is
// not followed comes back as the redirect answer itself, in some cases with an error set.
zv::HttpResponse ZVAccessor::sendRequest(const zv::HttpRequest &request)
{
    zv::HttpTransferOptions options;
    options.isCancelled = [this] { return isCancelled(); };
    const bool shared = usesSharedCookieStore();
    // The jar receives the cookies in either case; the shared store gets them as well only if this
    // accessor uses it.
    options.cookies.didReceiveCookies = [shared](const QUrl &url, const QList<QByteArray> &fields) {
        ZVCookieJar::sharedJar().addCookiesFromResponse(url, fields);
        if (shared)
            zv::HttpCookieStore::sharedStore().setCookiesFromResponse(url, fields);
    };
    if (shared) {
        // Asked per URL, so the shared store's cookies go to the store's own hosts and any other
        // address gets an empty value.
        options.cookies.cookieHeaderForUrl = [](const QUrl &url) {
            return ZVRequestBuilder::isStoreURL(url)
                       ? zv::HttpCookieStore::sharedStore().cookieHeaderForUrl(url)
                       : QByteArray();
        };
    }

    // A form body may carry the password or the session id, and an account request the
    // session cookie: their redirects are followed here, only to the store's own hosts, and
    // for account requests only where the credentials may go.
    const bool credentials = carriesCredentials();
    if ((request.body.isEmpty() && !credentials) || !request.followRedirects)
        return zv::HttpClient::send(request, options);

    zv::HttpRequest hop = request;
    // The client has to hand each redirect back unfollowed, or the checks on the next address
    // would come too late.
    hop.followRedirects = false;
    const bool hadCookies = request.headers.contains(QByteArrayLiteral("Cookie"));
    // Describes the hop sent last; followHttpRedirect() works out the next one from it, including
    // the method and body.
    zv::HttpHop sent{request.url, request.method, request.body, request.headers};
    for (int redirects = 0;; ++redirects) {
        zv::HttpResponse response = zv::HttpClient::send(hop, options);
        if (response.isFailure() || !zv::isHttpRedirect(response.statusCode, response.headers))
            return response;
        zv::HttpHop next;
        // The count passed is the number of redirects already followed, 0 at the first answer.
        if (const zv::Error refused = zv::followHttpRedirect(
                sent, response.statusCode, response.headers, redirects, request.maxRedirects,
                &next)) {
            response.error = refused;
            return response;
        }
        if (!ZVRequestBuilder::isStoreURL(next.url)) {
            logMessage(QStringLiteral("Redirect to a host outside the store not followed"),
                       kProcessRequest);
            // No error is set here, so processRequest() goes by the redirect's status, which is
            // not 200, and raises its error from that.
            return response;
        }
        // Tested on each hop, since a chain may start at a secure address and leave it later.
        if (credentials && !ZVRequestBuilder::isSecureEnoughForCredentials(next.url)) {
            logMessage(QStringLiteral("Redirect to an insecure address not followed"),
                       kProcessRequest);
            response.error = zv::Error::withDescription(
                zv::kURLErrorDomain, zv::URLError::SecureConnectionFailed,
                QStringLiteral("The store redirected the request to an insecure address"));
            return response;
        }
        hop.url = next.url;
        hop.method = next.method;
        hop.body = next.body;
        // The headers are worked out against the address of the first request, not that of the
        // previous hop.
        hop.headers = zv::httpHopHeaders(next.headers, request.url, next.url);
        // Another of the store's hosts gets the cookies the jar keeps for it.
        if (hadCookies && !zv::isSameHttpOrigin(request.url, next.url)) {
            const QByteArray cookies = ZVCookieJar::sharedJar().cookieHeaderForURL(next.url);
            if (!cookies.isEmpty())
                hop.headers.set(QByteArrayLiteral("Cookie"), cookies);
        }
        sent = std::move(next);
        // The redirect answer returned here is not used: processRequest() tests for a cancel
        // before it looks at the answer.
        if (isCancelled())
            return response;
    }
}

// Sends for one page after another until none is left, an error is raised, the run is cancelled or
// a page gives no way to the next. Each way out is a plain return; errors have been raised by
// then, and a cancelled run ends silently.
void ZVAccessor::processRequest()
{
    zv::HttpRequest request = _context->request();
    // The starting page goes into the URL and back into the context, because the requests for
    // later pages are derived from the context's request.
    updateRequest(request, _pageNumber);
    _context->setRequest(request);

    if (isCancelled())
        return;
    // A cancel aborts a prefetch under way; the run ends only once it has.
    const auto endPrefetch = qScopeGuard([this] { dropPrefetch(); });
    for (;;) {
        // Read afresh in each round, since finishPage() has put the next page's request there.
        request = _context->request();
        const zv::HttpResponse response = takeResponse(request);
        if (isCancelled())
            return;
        if (response.isFailure()) {
            logMessage(response.error.localizedDescription(), kProcessRequest);
            raiseError(response.error);
            return;
        }

        // The parsers take the body from the context, not as an argument, so it has to be stored
        // before they are called.
        _context->setValue(kContextResponseKey, QVariant::fromValue(response));
        if (!response.headers.isEmpty())
            _context->setValue(kContextDataKey, response.body);
        // The answer's cookies went into the jar hop by hop, as they arrived.
        if (isCancelled())
            return;

        // Any status but 200 ends the run, other 2xx codes and unfollowed redirects included; the
        // status becomes the error's code.
        if (response.statusCode != 200) {
            const QString text = zv::localizedStringForStatusCode(response.statusCode);
            logMessage(QStringLiteral("%1 [%2]").arg(text).arg(response.statusCode),
                       kProcessRequest);
            raiseError(zv::Error::withDescription(ZVErrorDomain, response.statusCode, text));
            return;
        }

        // With the count from an earlier page of this run, the page after this one is sent
        // for while this one is read and handled (its answer is held meanwhile).
        if (_runPage >= 1 && !_prefetch && isNextPageCertain(_runLeft - _runPerPage, _runPerPage)) {
            // _runPage is the page handled last, so the answer in hand is page _runPage + 1 and
            // the one to send for is _runPage + 2. With 45 results at 20 a page, _runLeft is 25
            // after page 1; once page 2 is taken off, 5 remain for page 3.
            zv::HttpRequest next = request;
            updateRequest(next, _runPage + 2);
            startPrefetch(next);
        } else if (_runPage == 0 && !_prefetch) {
            prefetchByAnswerHead(request, response);
        }

        // The types ".*/json" and ".*/xml" match anywhere in the header's value.
        const QString contentType = QString::fromLatin1(response.contentType());
        // Cleared for each page; finishPage() sets it again only once the next page's request is
        // in the context.
        _nextPageReady = false;
        bool handled = false;
        if (contentType.contains(QLatin1String("/json"))) {
            handled = processJSONResponse();
        } else if (contentType.contains(QLatin1String("/xml"))) {
            handled = processXMLResponse();
        } else {
            logMessage(QStringLiteral("Unexpected contentType - %1").arg(contentType),
                       kProcessRequest);
            raiseError(zv::Error::withDescription(ZVErrorDomain, ZVErrorCode::UnexpectedContentType,
                                                  kStoreUnavailableText));
            return;
        }
        // False means that the run ends here: an error was raised, the run was cancelled or it was
        // to end after this delivery.
        if (!handled)
            return;

        if (_context->intValue(kContextResultsLeftKey) < 1)
            return;
        if (isCancelled())
            return;
        // A page that could not advance (no page attribute, a page size below 1) is the last.
        if (!_nextPageReady)
            return;
        // The page just handled is let go before the next is read, and freed on a thread of
        // its own: the next page's tree takes the memory it frees, and this worker reads on
        // instead of taking the tree apart node by node.
        releaseHandledPage();
    }
}

// Takes the handled page's tree, parsed value, body and response out of the context and leaves
// their destruction to another thread. The counts and the request stay, as the next round needs
// them.
void ZVAccessor::releaseHandledPage()
{
    struct HandledPage
    {
        zv::XmlNode element;
        QVariant result;
        QVariant data;
        QVariant response;
    };
    auto page = std::make_shared<HandledPage>();
    // The references are taken before the context's are cleared; the other way round the page
    // could be freed right here, on the worker.
    page->element = _context->resultElement();
    page->result = _context->value(kContextResultKey);
    page->data = _context->value(kContextDataKey);
    page->response = _context->value(kContextResponseKey);
    _context->setResultElement({});
    _context->removeValue(kContextResultKey);
    _context->removeValue(kContextDataKey);
    _context->removeValue(kContextResponseKey);
    // One thread for every accessor: a page takes a fraction of a millisecond to free, and
    // the next is read meanwhile. It lives for the process, as the request queue does.
    static zv::OperationQueue *queue
        = new zv::OperationQueue(1, QStringLiteral("TrackmoorRelease"));
    // reset() frees the page while the job runs, not whenever the queue lets go of the finished
    // job; the closure has to be mutable for that.
    queue->addOperation([page = std::move(page)]() mutable { page.reset(); });
}

// Checks the answer in steps: is it XML, does it carry a message, does the message report success,
// is there a result. The message comes before the result, so that a refusal is reported with the
// store's own text and not as a missing result. Returns false once an error has been raised.
bool ZVAccessor::processXMLResponse()
{
    zv::Error error;
    const zv::XmlDocument document
        = zv::XmlDocument::fromData(_context->value(kContextDataKey).toByteArray(), &error);
    if (document.isNull()) {
        // A null document may come without an error; one is made here so that the delegate is not
        // told of a failure with a null error.
        if (error.isNull())
            error = zv::Error::withDescription(zv::kXMLParserErrorDomain, 0,
                                               QStringLiteral("The answer is no XML document"));
        logMessage(error.localizedDescription(), kProcessXMLResponse);
        raiseError(error);
        return false;
    }
    const zv::XmlNode root = document.rootElement();

    // A generic request gets the root element itself, with no message or result expected. It skips
    // finishPage(), so _nextPageReady stays false and the run ends after this answer.
    if (_genericRequest) {
        _context->setResultElement(root);
        return runHandler();
    }

    // The first "msg" element anywhere ("//msg"), found without evaluating the path over
    // the whole tree: the walk stops at the first, which is near the top.
    const zv::XmlNode msg = document.documentNode().firstDescendantElement("msg");
    const int errorCode = _context->errorCode();
    if (msg.isNull()) {
        logMessage(QStringLiteral("No msg element in response"), kProcessXMLResponse);
        raiseError(zv::Error::withDescription(ZVErrorDomain, errorCode,
                                              QStringLiteral("No message found in response")));
        return false;
    }
    if (msg.attribute("type") != QLatin1String("success")) {
        logMessage(QStringLiteral("Result was not a \"success\""), kProcessXMLResponse);
        // Kept for message() and also put into the error's user info, so that it is at hand both
        // ways.
        const ZVMessage message(msg);
        {
            QMutexLocker lock(&_mutex);
            _message = message;
        }
        QVariantMap userInfo;
        const QString description = message.displayMessagePlainText();
        // Without a text to display the key stays absent rather than holding an empty description.
        if (!description.isEmpty())
            userInfo.insert(zv::kLocalizedDescriptionKey, description);
        userInfo.insert(ZVMessageErrorKey, QVariant::fromValue(message));
        // This one message gets a code of its own instead of the operation's, so that receivers
        // can tell it from other refusals.
        const int code = message.name() == QLatin1String("registrationAlertForm")
                             ? int(ZVErrorCode::RegistrationAlert)
                             : errorCode;
        raiseError(zv::Error(ZVErrorDomain, code, userInfo));
        return false;
    }

    const QList<zv::XmlNode> results = root.childElements(QStringLiteral("result"));
    if (results.isEmpty()) {
        logMessage(QStringLiteral("No result element in response"), kProcessXMLResponse);
        raiseError(zv::Error::withDescription(ZVErrorDomain, errorCode, kNoResultText));
        return false;
    }
    // Only elements directly below the root were collected, and those after the first are ignored.
    const zv::XmlNode result = results.first();
    _context->setResultElement(result);
    // Each number may come under either of two attribute names. A missing page or page size reads
    // as 0, and finishPage() then stops after this page.
    return finishPage(intAttribute(result, "resultCount", "count"),
                      intAttribute(result, "resultsPerPage", "perPage"),
                      intAttribute(result, "pageNumber", "page"));
}

bool ZVAccessor::processJSONResponse()
{
    const QByteArray data = _context->value(kContextDataKey).toByteArray();
    {
        // Stored before parsing, so that responseString() has the text even if it turns out not to
        // be JSON.
        QMutexLocker lock(&_mutex);
        _responseString = QString::fromUtf8(data);
    }
    zv::Error error;
    const QVariant value = zv::readJson(data, &error);
    if (!error.isNull() || !value.isValid()) {
        // The parser's own description goes to the log only; the delegate gets a fixed text and
        // the operation's error code.
        logMessage(error.localizedDescription(), kProcessJSONResponse);
        raiseError(
            zv::Error::withDescription(ZVErrorDomain, _context->errorCode(), kParseFailedText));
        return false;
    }
    // The whole parsed value is handed to the handler through the context; only the paging numbers
    // are read here.
    _context->setValue(kContextResultKey, value);
    return finishPage(intAtKeyPath(value, QStringLiteral("metadata.count")),
                      intAtKeyPath(value, QStringLiteral("metadata.perPage")),
                      intAtKeyPath(value, QStringLiteral("metadata.page")));
}

// Updates the counts, runs the handler and then prepares the next page. The counts come first, so
// that the handler and the delegate see them as they stand for this page. Returns true if the page
// was handled, whether or not another follows; _nextPageReady tells that.
bool ZVAccessor::finishPage(int count, int perPage, int page)
{
    // The first page starts from the total count, later ones from what the page before left over.
    const int previous = _context->contains(kContextResultsLeftKey)
                             ? _context->intValue(kContextResultsLeftKey)
                             : count;
    // 45 results at 20 a page leave 25, 5 and -15 after pages 1, 2 and 3; a value below 1 means
    // that this was the last.
    const int left = previous - perPage;
    _context->setValue(kContextResultsLeftKey, left);
    _context->setValue(kContextResultCountKey, count);
    // 0 means that the answer names no page, and the number known so far is kept.
    if (page > 0)
        _context->setValue(kContextCurrentPageKey, page);
    // Remembered for processRequest(), which uses them to send ahead when the next answer arrives,
    // before that one is parsed.
    _runPage = page;
    _runPerPage = perPage;
    _runLeft = left;
    // The count is known now: the next page is sent for while this one is handled.
    if (!_prefetch && page >= 1 && isNextPageCertain(left, perPage)) {
        zv::HttpRequest next = _context->request();
        updateRequest(next, page + 1);
        startPrefetch(next);
    }

    // Runs before the next request is stored, so the context still holds this page's request while
    // the handler works.
    if (!runHandler())
        return false;
    setLoadTime(QDateTime::currentDateTimeUtc());

    // Tested only after the handler, so that the page which is to be the last is still delivered.
    if (isCancelled() || _endAfterDelivery)
        return false;
    if (left < 1)
        return true;
    if (perPage < 1 || page < 1)
        return true; // the next page cannot be told apart from this one: stop after it
    zv::HttpRequest request = _context->request();
    updateRequest(request, page + 1);
    // Stored even if this page has been sent for ahead: the loop takes its next request from the
    // context.
    _context->setRequest(request);
    _nextPageReady = true;
    return true;
}

// Calls the handler registered under the context's selector. True says only that one ran, not that
// it found what it needed; an unknown name or an empty function raises an error and gives false.
bool ZVAccessor::runHandler()
{
    const QString selector = _context->selector();
    const auto handler = _handlers.constFind(selector);
    if (handler == _handlers.constEnd() || !*handler) {
        logMessage(QStringLiteral("No handler named \"%1\"").arg(selector), kProcessRequest);
        raiseError(zv::Error::withDescription(ZVErrorDomain, _context->errorCode(),
                                              QStringLiteral("No handler for the answer")));
        return false;
    }
    (*handler)();
    return true;
}

// Stores the result and its load time together, then has postNotification() run on the main thread
// or on this one.
void ZVAccessor::handleResult(const QVariant &result)
{
    {
        QMutexLocker lock(&_mutex);
        _result = result;
        // Set before the delegate hears of the page: once it has, the main thread may judge
        // the age of what it holds while this worker has not yet gone on past the handler.
        _loadTime = QDateTime::currentDateTimeUtc();
    }
    // The lock must be released by now: liveDelegate() takes the same mutex, and a delivery on
    // this thread would block on it.
    deliverOnMainThreadOrHere(&ZVAccessor::postNotification);
}

// Puts the error into the context and delivers it. error() changes only when
// postErrorNotification() runs, so an error dropped by a cancel does not show there.
void ZVAccessor::raiseError(const zv::Error &error)
{
    _context->setValue(kContextErrorKey, QVariant::fromValue(error));
    deliverOnMainThreadOrHere(&ZVAccessor::postErrorNotification);
}

void ZVAccessor::postNotification()
{
    // A cancel may come between the hand-over and this call; neither the delegate nor the
    // observers hear of the result then.
    if (isCancelled())
        return;
    const QVariant result = this->result();
    // Looked up at the moment of delivery: a delegate destroyed meanwhile is passed over, while
    // the notification is still posted.
    if (ZVAccessorDelegate *delegate = liveDelegate())
        delegate->requestDidFinish(this, result, _context->operation());
    zv::NotificationCenter::defaultCenter().post(accessorDidFinishNotification,
                                                 static_cast<const ZVAccessor *>(this));
}

void ZVAccessor::postErrorNotification()
{
    if (isCancelled())
        return;
    // The delivery's own error is preferred, because the context's entry can be overwritten by a
    // later failure or by a copy that shares the context.
    const Delivery *delivery = deliveryInProgress();
    const zv::Error error
        = delivery ? delivery->error : _context->value(kContextErrorKey).value<zv::Error>();
    {
        // Set before the delegate is messaged, so that error() already gives this error when
        // called from requestDidFail().
        QMutexLocker lock(&_mutex);
        _error = error;
    }
    if (ZVAccessorDelegate *delegate = liveDelegate())
        delegate->requestDidFail(this, error, _context->operation());
    zv::NotificationCenter::defaultCenter().post(accessorErrorNotification,
                                                 static_cast<const ZVAccessor *>(this));
}
