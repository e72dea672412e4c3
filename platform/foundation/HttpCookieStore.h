#pragma once

#include "HttpClient.h"
#include "HttpCookie.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <mutex>

namespace zv {

class NetworkCookieJar;
struct CookieLibrary;

// A store of HTTP cookies in memory, parsed and matched by QtNetwork's cookie jar in the cookie
// module (CookieLibrary): domain and host-only rules (no cookies for public suffixes), path, the
// secure flag (https only) and expiry. A cookie with the same name, domain and path as a held one
// replaces it; an expired one removes it. The usual browser bounds apply (Limits): a cookie whose
// name and value exceed maxCookieBytes is dropped, and past maxPerDomain cookies of one domain (or
// maxCookies in all) the oldest go. Every operation is guarded by the store's own lock, so
// any thread may use it. The module is loaded on the first cookie the store takes; until
// then the store is empty and answers without it. Without the module the store keeps nothing.
class HttpCookieStore
{
public:
    struct Limits
    {
        int maxCookieBytes = 4096;
        int maxPerDomain = 50;
        int maxCookies = 3000;
    };

    HttpCookieStore();
    explicit HttpCookieStore(const Limits &limits);
    // A store that takes its rules from the module at modulePath instead of the shared one.
    HttpCookieStore(const Limits &limits, const QString &modulePath);
    ~HttpCookieStore();
    HttpCookieStore(const HttpCookieStore &) = delete;
    HttpCookieStore &operator=(const HttpCookieStore &) = delete;

    // The process-wide store standing in for the system's shared cookie store.
    static HttpCookieStore &sharedStore();

    // Takes the cookies of an answer from url: each entry is one Set-Cookie field value.
    // Cookies that url may not set (another domain, a public suffix) are dropped.
    void setCookiesFromResponse(const QUrl &url, const QList<QByteArray> &setCookieHeaders);
    // Takes cookies as if url had set them; returns how many were accepted.
    int setCookies(const QList<HttpCookie> &cookies, const QUrl &url);

    // The cookies to send to url, longest path first; expired ones are left out.
    QList<HttpCookie> cookiesForUrl(const QUrl &url) const;
    // Their "Cookie" header value ("a=1; b=2"); empty when there are none.
    QByteArray cookieHeaderForUrl(const QUrl &url) const;
    // The "Cookie" header value of a list of cookies (names and values only).
    static QByteArray cookieHeaderForCookies(const QList<HttpCookie> &cookies);

    QList<HttpCookie> allCookies() const;
    // Removes the held cookie with the same name, domain and path; false when none.
    bool deleteCookie(const HttpCookie &cookie);
    void deleteAllCookies();

    // A hook for HttpClient that reads and fills this store for every hop of a transfer.
    // The store must outlive the transfers that use the hook.
    HttpCookieHook hook();

private:
    // Loads the module and makes the jar on the first call; false without them. Under _mutex.
    bool openJarLocked();
    // Drops the oldest cookies past the bounds; under _mutex.
    void trimLocked();

    const Limits _limits;
    const QString _modulePath; // empty: the shared module
    mutable std::mutex _mutex;
    bool _opened = false;
    const CookieLibrary *_library = nullptr;
    NetworkCookieJar *_jar = nullptr; // null until the first cookie, or without the module
};

} // namespace zv
