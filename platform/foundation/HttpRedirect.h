#pragma once

// The one redirect policy of every HTTP client in the program: which answers are redirects,
// where a redirect leads, whether it is followed and what the next hop sends.

#include "Error.h"
#include "HttpClient.h"

#include <QByteArray>
#include <QUrl>

namespace zv {

// The request one hop sends.
struct HttpHop
{
    QUrl url;
    QByteArray method; // empty: GET
    QByteArray body;
    // As the caller gave them, credentials included: httpHopHeaders takes those off a hop
    // to another origin.
    HttpHeaders headers;
};

// 301, 302, 303, 307 or 308 with a Location that is not empty.
bool isHttpRedirect(int status, const HttpHeaders &answerHeaders);

// The same scheme, host (in any case) and port (the scheme's own when none is given).
bool isSameHttpOrigin(const QUrl &a, const QUrl &b);

// Where a redirect answer to a request for `from` leads: its Location resolved against `from`
// (a relative one too); not checked.
QUrl httpRedirectTarget(const QUrl &from, const HttpHeaders &answerHeaders);

// The hop the redirect answer to `answered` leads to, `redirects` hops having been followed
// before it. The Location is resolved against the answered hop's URL (a relative one too).
// Not followed, with *next untouched and the error answered:
// - one hop past maxRedirects (HTTPTooManyRedirects);
// - a target that is not http or https, or has no host (UnsupportedURL);
// - a target on http after a hop on https (SecureConnectionFailed): nothing sent in the
//   clear that was to go encrypted.
// A 301 or 302 after a POST, and a 303 after anything but a HEAD, go on as a GET without body,
// Content-Type or Content-Length; 307 and 308 keep the method and the body.
Error followHttpRedirect(const HttpHop &answered, int status, const HttpHeaders &answerHeaders,
                         int redirects, int maxRedirects, HttpHop *next);

// The headers a hop to `url` sends of the request's own headers: "Cookie" and
// "Authorization" go only to the origin of the request's first URL.
HttpHeaders httpHopHeaders(const HttpHeaders &headers, const QUrl &firstUrl, const QUrl &url);

} // namespace zv
