#pragma once

#include "foundation/HttpCookie.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

namespace zv {
class HttpCookieStore;
struct HttpCookieHook;
} // namespace zv

// The store client's own cookie jar: one for the process, in memory only, created on first
// use and never saved. It keeps the cookies that store answers set (the session that the
// log-in opens) and hands them to the requests that act for the account. It is separate
// from the shared cookie store (zv::HttpCookieStore::sharedStore()), which the store client
// only reads. Both operations run under the jar's own lock, so builders on any thread and
// send loops on workers may use it at once.
class ZVCookieJar
{
public:
    static ZVCookieJar &sharedJar();

    // Takes the cookies that an answer from url set (each entry one Set-Cookie value). A
    // cookie with the same name, domain and path as a held one replaces it; cookies that url
    // may not set are dropped.
    void addCookiesFromResponse(const QUrl &url, const QList<QByteArray> &setCookieHeaders);
    // The cookies that apply to url (domain, path, expiry and secure flag), longest path first.
    QList<zv::HttpCookie> cookiesForURL(const QUrl &url) const;
    // Their "Cookie" header value; empty when there are none.
    QByteArray cookieHeaderForURL(const QUrl &url) const;

    QList<zv::HttpCookie> allCookies() const;
    void deleteAllCookies();

private:
    ZVCookieJar();
    ~ZVCookieJar();
    ZVCookieJar(const ZVCookieJar &) = delete;
    ZVCookieJar &operator=(const ZVCookieJar &) = delete;

    zv::HttpCookieStore *_store;
};
