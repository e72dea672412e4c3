#pragma once

#include "Error.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

namespace zv {

// HTTP header fields in the order they were given, repeated names kept (several
// Set-Cookie fields stay several entries). Names compare without regard to case.
class HttpHeaders
{
public:
    using Field = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;

    bool isEmpty() const { return _fields.isEmpty(); }
    qsizetype size() const { return _fields.size(); }
    const QList<Field> &fields() const { return _fields; }

    bool contains(const QByteArray &name) const;
    // Value of the first field with that name; null when there is none.
    QByteArray value(const QByteArray &name) const;
    // Values of every field with that name, in order.
    QList<QByteArray> values(const QByteArray &name) const;

    // Replaces every field of that name by one field (appended when there was none).
    void set(const QByteArray &name, const QByteArray &value);
    // Appends a field, keeping earlier ones of the same name.
    void add(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);
    // Appends text to the value of the last field (a folded continuation line); nothing
    // when there is no field.
    void appendToLastValue(const QByteArray &text);
    void clear() { _fields.clear(); }

    bool operator==(const HttpHeaders &other) const { return _fields == other._fields; }

private:
    QList<Field> _fields;
};

// The default time-out of a transfer: no byte for this long ends it.
inline constexpr std::chrono::milliseconds kHttpDefaultIdleTimeout{30000};
// The default limit on a whole send (every hop, from the first byte sent to the last one
// received); downloads to a file have none.
inline constexpr std::chrono::milliseconds kHttpDefaultDeadline{120000};
// The default limit on a body kept in memory (counted after gzip or deflate decoding).
inline constexpr qint64 kHttpDefaultMaxBodyBytes = 64 * 1024 * 1024;
// What an answer's header may hold; more ends the transfer with BadServerResponse.
inline constexpr int kHttpMaxHeaderFields = 1000;
inline constexpr int kHttpMaxHeaderLines = 4000; // fields and folded continuation lines
inline constexpr qint64 kHttpMaxHeaderBytes = 256 * 1024;

// One HTTP request as a value.
struct HttpRequest
{
    HttpRequest() = default;
    explicit HttpRequest(QUrl u, QByteArray m = QByteArrayLiteral("GET"))
        : method(std::move(m))
        , url(std::move(u))
    {}

    QByteArray method = QByteArrayLiteral("GET");
    // Sent as url.toEncoded(); only http and https are accepted.
    QUrl url;
    HttpHeaders headers;
    // Sent for any method when not empty. Without a Content-Type header a body goes out as
    // application/x-www-form-urlencoded.
    QByteArray body;
    // The transfer ends with URLError::TimedOut when no byte moves for this long (while
    // connecting, sending or receiving); it is not a limit on the whole transfer.
    std::chrono::milliseconds idleTimeout = kHttpDefaultIdleTimeout;
    // The whole send (all hops) ends with URLError::TimedOut after this long, however
    // steadily bytes arrive; zero for none. HttpClient::download takes the target's instead.
    std::chrono::milliseconds deadline = kHttpDefaultDeadline;
    // A body kept in memory that grows past this many bytes (after decoding) ends the
    // transfer with URLError::DataLengthExceedsMaximum. A body written to a file in download
    // mode has the target's bound instead.
    qint64 maxBodyBytes = kHttpDefaultMaxBodyBytes;
    // Redirects (301, 302, 303, 307, 308 with a Location) are followed hop by hop by the rules
    // of HttpRedirect.h (at most maxRedirects, http and https only, never from https to http);
    // with false the redirect answer itself is returned.
    bool followRedirects = true;
    int maxRedirects = 10;
};

// The answer to a request, or the transport failure that stopped it.
struct HttpResponse
{
    // Null unless the transfer failed: kURLErrorDomain with a URLError code (TimedOut,
    // CannotConnectToHost, Cancelled, NetworkConnectionLost, UnsupportedURL, ...).
    // On failure the other fields hold what had arrived, if anything.
    Error error;
    // 0 when no status line arrived.
    int statusCode = 0;
    // The reason phrase of the status line as the server sent it (may be empty).
    QByteArray statusText;
    HttpHeaders headers;
    // Empty in download mode (the body went to the file).
    QByteArray body;
    // The URL of the last hop (after redirects).
    QUrl url;
    // The URL of every hop in order, the first being the request's URL.
    QList<QUrl> hops;

    bool isFailure() const { return !error.isNull(); }
    // The Content-Type field as sent (with its parameters); empty when absent.
    QByteArray contentType() const { return headers.value(QByteArrayLiteral("Content-Type")); }
    // The media type without parameters, lower case ("application/xml").
    QByteArray mimeType() const;
    // The Content-Length the server announced; -1 when unknown.
    qint64 expectedContentLength() const;
};

// Called for every hop of a transfer (the first URL and each redirect target), so that each
// hop carries only the cookies of its own host and every hop's cookies are kept.
struct HttpCookieHook
{
    // The Cookie header value for the hop's URL; empty for none.
    std::function<QByteArray(const QUrl &url)> cookieHeaderForUrl;
    // The Set-Cookie values an answer from that URL carried (called only when there are any).
    std::function<void(const QUrl &url, const QList<QByteArray> &setCookieHeaders)>
        didReceiveCookies;

    explicit operator bool() const { return cookieHeaderForUrl || didReceiveCookies; }
};

// Where a download's body goes: a file the caller opens once it has seen the answer.
struct HttpDownloadTarget
{
    // Called once, on the transfer's thread, when the header of the final 2xx answer has
    // arrived and before any byte of its body is written (redirects and other answers never
    // call it). Answers a file descriptor open for writing, which stays the caller's to close,
    // or -1 with *error set to refuse the answer: the transfer then ends with that error.
    std::function<int(const HttpResponse &head, Error *error)> open;
    // The most bytes the file may take: an answer announcing more is refused at its header,
    // and a body growing past it ends the transfer at once, the excess unwritten; both with
    // DataLengthExceedsMaximum. -1 for no bound.
    qint64 maxBytes = -1;
    // The whole download (every hop) ends with TimedOut after this long, however steadily
    // bytes arrive; zero for none. HttpRequest::deadline does not apply to downloads.
    std::chrono::milliseconds deadline{0};
};

// How one transfer is run: cancellation, cookies per hop and progress.
struct HttpTransferOptions
{
    // Polled while the transfer runs (several times a second); when it returns true the
    // transfer stops and the call returns URLError::Cancelled. Any thread may cause it to
    // turn true (an Operation's isCancelled(), an atomic flag).
    std::function<bool()> isCancelled;
    HttpCookieHook cookies;
    // Bytes of the body received so far and the announced total (-1 when unknown); called
    // on the transfer's thread as data arrives.
    std::function<void(qint64 received, qint64 expected)> progress;
};

// Synchronous HTTP over libcurl, run on the calling (worker) thread; any number of threads may
// send at once. curl's own cookie engine is off. Cookies per hop: the request's own "Cookie"
// header goes to the first URL and to redirect hops on the same scheme, host and port, and
// those hops do not ask the hook; every other hop (all hops when the request has no Cookie
// header) gets the hook's cookieHeaderForUrl. "Authorization" is dropped on a hop to another
// origin too. Line breaks and NULs inside header fields are dropped before sending, so no
// value can start a header of its own. TLS peers are verified. Bodies in gzip or deflate
// encoding are decoded. An answer with differing Content-Length fields, without a status
// line, or with more header fields or bytes than the bounds above (or a header line longer
// than the transfer library takes) is refused (BadServerResponse). A 301 or
// 302 after a POST, and any 303, go on as a GET without body; 307 and 308 keep both.
// A connection the server keeps open serves later sends from any thread (a few are kept);
// nothing of one request goes with the next. A request goes out once: when the connection dies
// under it (a kept one the server closes after reading it, say), the send fails with
// NetworkConnectionLost whatever the method, and whether to ask again is the caller's choice.
class HttpClient
{
public:
    static HttpResponse send(const HttpRequest &request, const HttpTransferOptions &options = {});

    // Download mode: the body of a final 2xx answer is written as it arrives into the file
    // that target.open hands over; nothing is opened for any other answer, whose body stays in
    // the response as usual (for a 2xx answer the response's body is empty). A body without
    // content coding fails with NetworkConnectionLost when fewer or more bytes arrive than its
    // Content-Length announced (send "Accept-Encoding: identity" to have the bytes written be
    // the bytes announced). A failed write ends it with CannotWriteToFile (the system's reason
    // as the description, its errno under kPosixErrorCodeKey): a full disk (ENOSPC, EDQUOT)
    // or a file-size limit (EFBIG; SIGXFSZ must then be ignored).
    static HttpResponse download(const HttpRequest &request, const HttpDownloadTarget &target,
                                 const HttpTransferOptions &options = {});
    // The same into filePath: created or truncated when the final 2xx answer's header
    // arrives, removed again when the transfer then fails.
    static HttpResponse download(const HttpRequest &request, const QString &filePath,
                                 const HttpTransferOptions &options = {});

    // User-information key of the errno behind a CannotWriteToFile failure.
    static const QString kPosixErrorCodeKey;

    // Whether the URL's scheme is one the client speaks (http, https).
    static bool isSupportedUrl(const QUrl &url);

    // Makes sure the transfer library is set up; done by the first transfer by itself.
    static void globalInit();
};

} // namespace zv

Q_DECLARE_METATYPE(zv::HttpRequest)
Q_DECLARE_METATYPE(zv::HttpResponse)
