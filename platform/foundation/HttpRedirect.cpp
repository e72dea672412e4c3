/*
 * Decides redirects with free functions that keep no state, so the caller carries the hop count
 * and the first URL. A caller asks isHttpRedirect first, lets followHttpRedirect check the target
 * and build the next hop, then passes that hop's headers through httpHopHeaders before sending.
 */
#include "HttpRedirect.h"

#include "ErrorDomains.h"
#include "HttpTransfer.h"

namespace zv {

namespace {

// An explicit port wins; otherwise 443 for https and 80 for anything else. An https URL without a
// port thus matches the same one with port 443.
int portOf(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
}

bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool isHttpRedirect(int status, const HttpHeaders &answerHeaders)
{
    // Other 3xx codes, such as 300 and 304, are ordinary answers even with a Location.
    const bool redirect
        = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return redirect && !answerHeaders.value(QByteArrayLiteral("Location")).trimmed().isEmpty();
}

bool isSameHttpOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QUrl httpRedirectTarget(const QUrl &from, const HttpHeaders &answerHeaders)
{
    const QByteArray location = answerHeaders.value(QByteArrayLiteral("Location")).trimmed();
    return from.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
}

Error followHttpRedirect(const HttpHop &answered, int status, const HttpHeaders &answerHeaders,
                         int redirects, int maxRedirects, HttpHop *next)
{
    using httptransfer::urlError;
    // Counts hops already followed: a maximum of 0 refuses the first redirect, and 5 allows five
    // and refuses the sixth.
    if (redirects >= maxRedirects)
        return urlError(URLError::HTTPTooManyRedirects, answered.url);
    const QUrl target = httpRedirectTarget(answered.url, answerHeaders);
    if (!target.isValid() || !HttpClient::isSupportedUrl(target) || target.host().isEmpty())
        return urlError(URLError::UnsupportedURL, target);
    if (isHttps(answered.url) && !isHttps(target))
        return urlError(URLError::SecureConnectionFailed, target, {},
                        QStringLiteral("redirected from a secure address to an insecure one"));

    // The copy keeps the credentials even when the target is another origin, so a later hop back
    // to the first origin can still send them.
    HttpHop hop = answered;
    hop.url = target;
    const QByteArray method = answered.method.isEmpty() ? QByteArrayLiteral("GET")
                                                        : answered.method.toUpper();
    // A PUT answered with 302 stays a PUT, but becomes a GET on 303. The upper-case method serves
    // only these comparisons; a kept method goes on as the caller wrote it.
    if ((status == 303 && method != "HEAD")
        || ((status == 301 || status == 302) && method == "POST")) {
        hop.method = QByteArrayLiteral("GET");
        hop.body.clear();
        // These fields describe the body just dropped and would announce content that the GET does
        // not carry.
        hop.headers.remove(QByteArrayLiteral("Content-Type"));
        hop.headers.remove(QByteArrayLiteral("Content-Length"));
    }
    *next = std::move(hop);
    return {};
}

HttpHeaders httpHopHeaders(const HttpHeaders &headers, const QUrl &firstUrl, const QUrl &url)
{
    HttpHeaders sent = headers;
    // Compared with the first URL, not the hop before: going from A to B and back to A, only the
    // hop to B loses the two fields.
    if (!isSameHttpOrigin(firstUrl, url)) {
        sent.remove(QByteArrayLiteral("Cookie"));
        sent.remove(QByteArrayLiteral("Authorization"));
    }
    return sent;
}

} // namespace zv
