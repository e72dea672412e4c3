// The transfer engine under HttpClient: one request over libcurl, with its pooled handles,
// redirects, progress and cancellation, the body kept in memory or written to a file, and
// libcurl's failures mapped to URL errors.

#include "HttpTransfer.h"

#include "CurlLibrary.h"
#include "ErrorDomains.h"
#include "HttpHeaderParser.h"
#include "HttpRedirect.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv {

namespace {

using Clock = std::chrono::steady_clock;

// User-information key of the transfer library's own words on a failure (for logs).
constexpr QLatin1StringView kTransportDetailKey{"ZVHttpTransportDetail"};

QString urlErrorText(int code)
{
    switch (code) {
    case URLError::Cancelled:
        return QStringLiteral("cancelled");
    case URLError::BadURL:
        return QStringLiteral("bad URL");
    case URLError::TimedOut:
        return QStringLiteral("The request timed out.");
    case URLError::UnsupportedURL:
        return QStringLiteral("unsupported URL");
    case URLError::CannotFindHost:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case URLError::CannotConnectToHost:
        return QStringLiteral("Could not connect to the server.");
    case URLError::NetworkConnectionLost:
        return QStringLiteral("The network connection was lost.");
    case URLError::HTTPTooManyRedirects:
        return QStringLiteral("too many HTTP redirects");
    case URLError::BadServerResponse:
        return QStringLiteral("The server sent an answer that could not be read.");
    case URLError::CannotDecodeContentData:
        return QStringLiteral("cannot decode raw data");
    case URLError::DataLengthExceedsMaximum:
        return QStringLiteral("resource exceeds maximum size");
    case URLError::SecureConnectionFailed:
        return QStringLiteral(
            "An SSL error has occurred and a secure connection to the server cannot be made.");
    case URLError::ServerCertificateUntrusted:
        return QStringLiteral("The certificate for this server is invalid.");
    case URLError::CannotCreateFile:
        return QStringLiteral("cannot create file");
    case URLError::CannotWriteToFile:
        return QStringLiteral("cannot write file");
    default:
        return QStringLiteral("unknown error");
    }
}

} // namespace

namespace httptransfer {

// description: a text of its own in place of the code's.
Error urlError(int code, const QUrl &url, const QString &detail, const QString &description)
{
    QVariantMap info;
    info.insert(kLocalizedDescriptionKey, description.isEmpty() ? urlErrorText(code) : description);
    info.insert(kURLErrorKey, url.toString(QUrl::FullyEncoded));
    if (!detail.isEmpty())
        info.insert(kTransportDetailKey, detail);
    return Error(kURLErrorDomain, code, info);
}

} // namespace httptransfer

namespace {

using httptransfer::urlError;

int urlErrorCodeFor(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return URLError::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError::CannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLError::CannotConnectToHost;
    case CURLE_ABORTED_BY_CALLBACK:
        return URLError::Cancelled;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLError::UnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return URLError::BadURL;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return URLError::NetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
        return URLError::BadServerResponse;
    case CURLE_BAD_CONTENT_ENCODING:
        return URLError::CannotDecodeContentData;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLError::HTTPTooManyRedirects;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
        return URLError::SecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return URLError::ServerCertificateUntrusted;
    case CURLE_WRITE_ERROR:
        return URLError::CannotWriteToFile;
    default:
        return URLError::Unknown;
    }
}

// State of one hop's transfer, shared with the transfer library's callbacks.
struct Hop
{
    const HttpTransferOptions *options = nullptr;
    bool followRedirects = true;
    const HttpDownloadTarget *target = nullptr; // null: body kept in memory
    qint64 maxBodyBytes = kHttpDefaultMaxBodyBytes;

    HttpHeaderParser head;
    int status = 0;
    QByteArray body;
    qint64 received = 0;
    qint64 expected = -1;

    int fd = -1; // the target's file, once opened
    bool opened = false;
    Error fileError;
    // Set when one of our callbacks refused the answer (the transfer library then reports
    // a write error).
    int refusedCode = 0;
    QString refusedDetail;

    size_t refuse(int code, const QString &detail)
    {
        refusedCode = code;
        refusedDetail = detail;
        return 0;
    }

    // Times the transfer library was about to send this hop's request on a connection.
    int sends = 0;

    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastUp = 0;
    curl_off_t lastDown = 0;

    bool isRedirectToFollow() const
    {
        return followRedirects && isHttpRedirect(status, head.headers());
    }
    bool writesToFile() const { return target && status >= 200 && status < 300; }

    // Opens the target's file for the answer whose header just completed.
    bool openTarget(const QUrl &url)
    {
        opened = true;
        HttpResponse head;
        head.url = url;
        head.statusCode = status;
        head.statusText = this->head.statusText();
        head.headers = this->head.headers();
        Error error;
        fd = target->open ? target->open(head, &error) : -1;
        if (fd >= 0)
            return true;
        fileError = error ? error : urlError(URLError::CannotCreateFile, url);
        return false;
    }

    bool writeAll(const char *data, size_t length, const QUrl &url)
    {
        while (length > 0) {
            const ssize_t written = ::write(fd, data, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                const int code = written < 0 ? errno : ENOSPC;
                QVariantMap info;
                info.insert(kLocalizedDescriptionKey, QString::fromLocal8Bit(std::strerror(code)));
                info.insert(kURLErrorKey, url.toString(QUrl::FullyEncoded));
                info.insert(HttpClient::kPosixErrorCodeKey, code);
                fileError = Error(kURLErrorDomain, URLError::CannotWriteToFile, info);
                return false;
            }
            data += written;
            length -= size_t(written);
        }
        return true;
    }
    QUrl url;
};

size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *hop = static_cast<Hop *>(user);
    const size_t length = size * count;
    hop->lastActivity = Clock::now();
    if (!hop->head.addLine(QByteArrayView(data, qsizetype(length))))
        return hop->refuse(URLError::BadServerResponse, hop->head.problem());
    hop->status = hop->head.status();
    if (!hop->head.isComplete()) {
        hop->expected = -1;
        return length;
    }
    hop->expected = hop->head.contentLength();
    const qint64 bound = hop->writesToFile() ? hop->target->maxBytes : hop->maxBodyBytes;
    if (bound >= 0 && hop->expected > bound && !hop->isRedirectToFollow())
        return hop->refuse(URLError::DataLengthExceedsMaximum,
                           QStringLiteral("announced body of %1 bytes").arg(hop->expected));
    if (hop->writesToFile() && !hop->isRedirectToFollow() && !hop->opened
        && !hop->openTarget(hop->url))
        return 0;
    return length;
}

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *hop = static_cast<Hop *>(user);
    const size_t length = size * count;
    hop->lastActivity = Clock::now();
    if (hop->isRedirectToFollow())
        return length; // the body of a redirect is not kept
    if (hop->writesToFile()) {
        const qint64 bound = hop->target->maxBytes;
        if (bound >= 0 && hop->received + qint64(length) > bound)
            return hop->refuse(URLError::DataLengthExceedsMaximum,
                               QStringLiteral("body over %1 bytes").arg(bound));
        if (hop->fd < 0 || !hop->writeAll(data, length, hop->url))
            return 0;
    } else {
        if (hop->body.size() + qint64(length) > hop->maxBodyBytes)
            return hop->refuse(URLError::DataLengthExceedsMaximum,
                               QStringLiteral("body over %1 bytes").arg(hop->maxBodyBytes));
        hop->body.append(data, qsizetype(length));
    }
    hop->received += qint64(length);
    if (hop->options->progress)
        hop->options->progress(hop->received, hop->expected);
    return length;
}

int onProgress(void *user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto *hop = static_cast<Hop *>(user);
    if (uploaded != hop->lastUp || downloaded != hop->lastDown) {
        hop->lastUp = uploaded;
        hop->lastDown = downloaded;
        hop->lastActivity = Clock::now();
    }
    return 0;
}

// Called before the request goes out on a connection. When a kept connection dies under a
// request, the transfer library sends it again on a new one, though the server may have read
// and acted on it: a second send is refused, and the hop fails as a lost connection.
int onRequestReady(void *user, char *, char *, int, int)
{
    auto *hop = static_cast<Hop *>(user);
    if (++hop->sends == 1)
        return CURL_PREREQFUNC_OK;
    hop->refuse(URLError::NetworkConnectionLost,
                QStringLiteral("the connection closed after the request was sent"));
    return CURL_PREREQFUNC_ABORT;
}

// Connections outlive the send that opened them: keep child processes from inheriting them.
curl_socket_t openHttpClientSocket(void *, curlsocktype, curl_sockaddr *address)
{
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct CurlList
{
    explicit CurlList(const CurlLibrary &curl)
        : curl(curl)
    {}
    ~CurlList() { curl.slistFreeAll(list); }
    CurlList(const CurlList &) = delete;
    CurlList &operator=(const CurlList &) = delete;
    void append(const QByteArray &line) { list = curl.slistAppend(list, line.constData()); }

    const CurlLibrary &curl;
    curl_slist *list = nullptr;
};

// What one send runs on: an easy handle and the multi handle whose poll loop lets us watch
// for cancellation and idleness. The multi handle keeps the connection cache, so a connection
// kept alive by the server serves the next request to that host, and the easy handle keeps
// the TLS sessions. A connection that ended in the middle of an answer (cancelled, timed out,
// refused) is closed by the transfer library, never kept.
struct HttpClientHandles
{
    const CurlLibrary *curl = nullptr;
    CURL *easy = nullptr;
    CURLM *multi = nullptr;

    bool isValid() const { return easy && multi; }
    void destroy()
    {
        if (easy)
            curl->easyCleanup(easy);
        if (multi)
            curl->multiCleanup(multi);
        easy = nullptr;
        multi = nullptr;
    }
};

// Idle connections kept per set of handles (to as many hosts), and sets kept between sends.
constexpr long kHttpClientConnectionsPerHandles = 4;
// Seconds a kept connection may stay idle and still be used (the transfer library counts whole
// seconds, so up to one more). Servers commonly close idle connections after 5 s; a request
// that meets a connection as the server closes it fails, since it is never sent twice.
constexpr long kHttpClientMaxIdleSeconds = 3;
constexpr std::size_t kHttpClientIdleHandles = 4;

// The sets of handles not in use, shared by every thread. A send takes the set used last, so
// requests one after another go over the same kept connection; sends at the same time each
// take a set of their own (a set is used by one thread at a time, as the library requires).
class HttpClientHandlePool
{
public:
    static HttpClientHandlePool &shared()
    {
        // Never destroyed: workers may still send while statics are torn down at exit.
        static auto *pool = new HttpClientHandlePool;
        return *pool;
    }

    HttpClientHandles take(const CurlLibrary &curl)
    {
        {
            std::lock_guard lock(_mutex);
            if (!_idle.empty()) {
                const HttpClientHandles handles = _idle.back();
                _idle.pop_back();
                return handles;
            }
        }
        HttpClientHandles handles{&curl, curl.easyInit(), curl.multiInit()};
        if (handles.multi)
            curl.multiSetopt(handles.multi, CURLMOPT_MAXCONNECTS, kHttpClientConnectionsPerHandles);
        return handles;
    }

    void giveBack(HttpClientHandles handles)
    {
        if (handles.isValid()) {
            std::lock_guard lock(_mutex);
            if (_idle.size() < kHttpClientIdleHandles) {
                _idle.push_back(handles);
                return;
            }
        }
        handles.destroy(); // closes the set's kept connections
    }

private:
    std::mutex _mutex;
    std::vector<HttpClientHandles> _idle;
};

// One send, on a set of handles from the pool (given back when the send ends).
class Transfer
{
public:
    explicit Transfer(const CurlLibrary &curl)
        : _curl(curl)
        , _handles(HttpClientHandlePool::shared().take(curl))
        , _easy(_handles.easy)
        , _multi(_handles.multi)
    {}
    ~Transfer() { HttpClientHandlePool::shared().giveBack(_handles); }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;
    bool isValid() const { return _easy && _multi; }

    // Runs one hop; returns the failure, if any.
    // deadline: when the whole send must have ended (time_point::max() for never).
    Error run(const QUrl &url, const QByteArray &method, const HttpHeaders &headers,
              const QByteArray &body, const HttpRequest &request, Clock::time_point deadline,
              Hop &hop)
    {
        _curl.easyReset(_easy);
        char errorBuffer[CURL_ERROR_SIZE] = {};
        const QByteArray encodedUrl = url.toEncoded();
        _curl.easySetopt(_easy, CURLOPT_URL, encodedUrl.constData());
        _curl.easySetopt(_easy, CURLOPT_PROTOCOLS_STR, "http,https");
        _curl.easySetopt(_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        _curl.easySetopt(_easy, CURLOPT_FOLLOWLOCATION, 0L);
        _curl.easySetopt(_easy, CURLOPT_NOSIGNAL, 1L);
        _curl.easySetopt(_easy, CURLOPT_MAXAGE_CONN, kHttpClientMaxIdleSeconds);
        _curl.easySetopt(_easy, CURLOPT_OPENSOCKETFUNCTION, &openHttpClientSocket);
        _curl.easySetopt(_easy, CURLOPT_SSL_VERIFYPEER, 1L);
        _curl.easySetopt(_easy, CURLOPT_SSL_VERIFYHOST, 2L);
        _curl.easySetopt(_easy, CURLOPT_ERRORBUFFER, errorBuffer);
        const long idleMs = long(std::max<qint64>(1, request.idleTimeout.count()));
        _curl.easySetopt(_easy, CURLOPT_CONNECTTIMEOUT_MS, idleMs);
        // curl sends the encodings asked for (all it decodes when none are) and decodes the
        // body, so a caller's own Accept-Encoding never leaves it undecoded.
        QByteArray acceptEncoding = headers.value(QByteArrayLiteral("Accept-Encoding"));
        acceptEncoding.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
        acceptEncoding = acceptEncoding.trimmed();
        _curl.easySetopt(_easy, CURLOPT_ACCEPT_ENCODING,
                         acceptEncoding.isEmpty() ? "" : acceptEncoding.constData());

        CurlList headerList(_curl);
        for (const auto &field : headers.fields()) {
            // A line break inside a field would start a header (or a request) of its own.
            QByteArray name = field.first;
            QByteArray value = field.second;
            name.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0' || c == ':'; });
            value.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
            if (name.trimmed().isEmpty()
                || name.trimmed().compare("Accept-Encoding", Qt::CaseInsensitive) == 0)
                continue;
            if (value.trimmed().isEmpty())
                headerList.append(name + ';');
            else
                headerList.append(name + ": " + value);
        }
        if (!headers.contains(QByteArrayLiteral("Expect")))
            headerList.append(QByteArrayLiteral("Expect:"));
        _curl.easySetopt(_easy, CURLOPT_HTTPHEADER, headerList.list);

        const QByteArray upper = method.toUpper();
        if (upper == "HEAD") {
            _curl.easySetopt(_easy, CURLOPT_NOBODY, 1L);
        } else if (upper == "GET" && body.isEmpty()) {
            _curl.easySetopt(_easy, CURLOPT_HTTPGET, 1L);
        } else if (upper != "POST" && body.isEmpty()) {
            _curl.easySetopt(_easy, CURLOPT_CUSTOMREQUEST, upper.constData());
        } else {
            if (upper == "POST")
                _curl.easySetopt(_easy, CURLOPT_POST, 1L);
            else
                _curl.easySetopt(_easy, CURLOPT_CUSTOMREQUEST, upper.constData());
            _curl.easySetopt(_easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
            _curl.easySetopt(_easy, CURLOPT_POSTFIELDS, body.constData());
        }

        _curl.easySetopt(_easy, CURLOPT_HEADERFUNCTION, &onHeader);
        _curl.easySetopt(_easy, CURLOPT_HEADERDATA, &hop);
        _curl.easySetopt(_easy, CURLOPT_WRITEFUNCTION, &onBody);
        _curl.easySetopt(_easy, CURLOPT_WRITEDATA, &hop);
        _curl.easySetopt(_easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
        _curl.easySetopt(_easy, CURLOPT_XFERINFODATA, &hop);
        _curl.easySetopt(_easy, CURLOPT_NOPROGRESS, 0L);
        _curl.easySetopt(_easy, CURLOPT_PREREQFUNCTION, &onRequestReady);
        _curl.easySetopt(_easy, CURLOPT_PREREQDATA, &hop);

        _curl.multiAddHandle(_multi, _easy);
        hop.lastActivity = Clock::now();
        const auto idle = request.idleTimeout;
        const int pollMs = int(std::clamp<qint64>(idle.count() / 4, 1, 50));
        enum class Stop { Done, Cancelled, Idle, Deadline, Failed } stop = Stop::Done;
        CURLcode result = CURLE_OK;
        for (;;) {
            int running = 0;
            const CURLMcode multiCode = _curl.multiPerform(_multi, &running);
            if (multiCode != CURLM_OK) {
                stop = Stop::Failed;
                break;
            }
            if (running == 0) {
                int left = 0;
                while (CURLMsg *message = _curl.multiInfoRead(_multi, &left)) {
                    if (message->msg == CURLMSG_DONE)
                        result = message->data.result;
                }
                break;
            }
            if (hop.options->isCancelled && hop.options->isCancelled()) {
                stop = Stop::Cancelled;
                break;
            }
            const auto now = Clock::now();
            if (now - hop.lastActivity >= idle) {
                stop = Stop::Idle;
                break;
            }
            if (now >= deadline) {
                stop = Stop::Deadline;
                break;
            }
            _curl.multiPoll(_multi, nullptr, 0, pollMs, nullptr);
        }
        _curl.multiRemoveHandle(_multi, _easy);
        QString libraryDetail;
        if (result != CURLE_OK)
            libraryDetail = errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                           : QString::fromUtf8(_curl.easyStrerror(result));
        // The handle outlives this hop: drop its pointers to the buffer, the header list and
        // the hop before they go.
        _curl.easyReset(_easy);

        switch (stop) {
        case Stop::Cancelled:
            return urlError(URLError::Cancelled, url);
        case Stop::Idle:
            return urlError(URLError::TimedOut, url);
        case Stop::Deadline:
            return urlError(URLError::TimedOut, url, QStringLiteral("deadline passed"),
                            QStringLiteral("The request did not finish in time."));
        case Stop::Failed:
            return urlError(URLError::Unknown, url, QStringLiteral("transfer could not run"));
        case Stop::Done:
            break;
        }
        if (hop.fileError)
            return hop.fileError;
        if (hop.refusedCode)
            return urlError(hop.refusedCode, url, hop.refusedDetail);
        if (result != CURLE_OK) {
            // Our callbacks accepted every byte, so a write error is the library's own
            // decoder failing (gzip with trailing garbage, say). Only http and https reach the
            // library: an unsupported protocol is an answer without a status line (taken for
            // HTTP/0.9), and running out of memory after the status line is a header line
            // longer than the library takes.
            int code = urlErrorCodeFor(result);
            if (result == CURLE_WRITE_ERROR)
                code = URLError::CannotDecodeContentData;
            else if (result == CURLE_UNSUPPORTED_PROTOCOL
                     || (result == CURLE_OUT_OF_MEMORY && hop.status > 0))
                code = URLError::BadServerResponse;
            return urlError(code, url, libraryDetail);
        }
        if (hop.status == 0)
            return urlError(URLError::BadServerResponse, url);
        const QByteArray coding
            = hop.head.headers().value(QByteArrayLiteral("Content-Encoding")).trimmed().toLower();
        if (hop.writesToFile() && !hop.isRedirectToFollow() && hop.expected >= 0
            && (coding.isEmpty() || coding == "identity") && hop.received != hop.expected)
            return urlError(
                URLError::NetworkConnectionLost, url,
                QStringLiteral("%1 of %2 announced bytes").arg(hop.received).arg(hop.expected));
        return {};
    }

private:
    const CurlLibrary &_curl;
    HttpClientHandles _handles;
    CURL *_easy = nullptr;
    CURLM *_multi = nullptr;
};

} // namespace

namespace httptransfer {

HttpResponse perform(const HttpRequest &request, const HttpDownloadTarget *target,
                     const HttpTransferOptions &options)
{
    HttpResponse response;
    const QUrl firstUrl = request.url;
    response.url = firstUrl;
    if (firstUrl.isValid() && !HttpClient::isSupportedUrl(firstUrl)) {
        response.error = urlError(URLError::UnsupportedURL, firstUrl);
        return response;
    }
    if (!firstUrl.isValid() || firstUrl.host().isEmpty()) {
        response.error = urlError(URLError::BadURL, firstUrl);
        return response;
    }
    if (options.isCancelled && options.isCancelled()) {
        response.error = urlError(URLError::Cancelled, firstUrl);
        return response;
    }
    QString unavailable;
    const CurlLibrary *curl = CurlLibrary::shared(&unavailable);
    if (!curl) {
        response.error
            = urlError(URLError::Unknown, firstUrl,
                       QStringLiteral("transfer library unavailable: %1").arg(unavailable));
        return response;
    }
    Transfer transfer(*curl);
    if (!transfer.isValid()) {
        response.error
            = urlError(URLError::Unknown, firstUrl, QStringLiteral("transfer library unavailable"));
        return response;
    }

    HttpHop sending{firstUrl, request.method.isEmpty() ? QByteArrayLiteral("GET") : request.method,
                    request.body, request.headers};
    const bool ownCookies = request.headers.contains(QByteArrayLiteral("Cookie"));
    const std::chrono::milliseconds limit = target ? target->deadline : request.deadline;
    const Clock::time_point deadline
        = limit.count() > 0 ? Clock::now() + limit : Clock::time_point::max();

    for (int redirects = 0;; ++redirects) {
        const QUrl current = sending.url;
        HttpHeaders headers = httpHopHeaders(sending.headers, firstUrl, current);
        if (!(ownCookies && isSameHttpOrigin(current, firstUrl))
            && options.cookies.cookieHeaderForUrl) {
            const QByteArray cookie = options.cookies.cookieHeaderForUrl(current);
            if (!cookie.isEmpty())
                headers.set(QByteArrayLiteral("Cookie"), cookie);
        }

        Hop hop;
        hop.options = &options;
        hop.followRedirects = request.followRedirects;
        hop.target = target;
        hop.url = current;
        hop.maxBodyBytes = std::max<qint64>(0, request.maxBodyBytes);
        const Error error
            = transfer.run(current, sending.method, headers, sending.body, request, deadline, hop);
        response.hops += current;
        response.url = current;
        response.statusCode = hop.status;
        response.statusText = hop.head.statusText();
        response.headers = hop.head.headers();
        response.body = hop.body;
        if (options.cookies.didReceiveCookies && hop.status > 0) {
            const QList<QByteArray> setCookies
                = hop.head.headers().values(QByteArrayLiteral("Set-Cookie"));
            if (!setCookies.isEmpty())
                options.cookies.didReceiveCookies(current, setCookies);
        }
        if (error) {
            response.error = error;
            return response;
        }
        if (hop.writesToFile() && !hop.isRedirectToFollow() && !hop.opened
            && !hop.openTarget(current)) {
            response.error = hop.fileError;
            return response;
        }
        if (!hop.isRedirectToFollow())
            return response;
        HttpHop next;
        if (const Error refused = followHttpRedirect(sending, hop.status, hop.head.headers(),
                                                     redirects, request.maxRedirects, &next)) {
            response.error = refused;
            return response;
        }
        sending = std::move(next);
    }
}

} // namespace httptransfer

} // namespace zv
