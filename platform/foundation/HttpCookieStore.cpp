#include "HttpCookieStore.h"

#include <QNetworkCookieJar>

namespace zv {

// QNetworkCookieJar holds the cookie rules (domain and public-suffix checks, path, secure,
// expiry); this subclass only opens up the whole list.
class HttpCookieStore::Jar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::allCookies;
    using QNetworkCookieJar::setAllCookies;
};

HttpCookieStore::HttpCookieStore()
    : _jar(std::make_unique<Jar>())
{
    // The jar is only called directly, under our lock, from any thread: it belongs to none,
    // so that it may also be destroyed from any thread (the shared store at exit).
    _jar->moveToThread(nullptr);
}

HttpCookieStore::~HttpCookieStore() = default;

HttpCookieStore &HttpCookieStore::sharedStore()
{
    static HttpCookieStore store;
    return store;
}

void HttpCookieStore::setCookiesFromResponse(const QUrl &url,
                                             const QList<QByteArray> &setCookieHeaders)
{
    QList<QNetworkCookie> cookies;
    for (const QByteArray &header : setCookieHeaders)
        cookies += QNetworkCookie::parseCookies(header);
    if (!cookies.isEmpty())
        setCookies(cookies, url);
}

int HttpCookieStore::setCookies(const QList<QNetworkCookie> &cookies, const QUrl &url)
{
    std::lock_guard lock(_mutex);
    int accepted = 0;
    for (const QNetworkCookie &cookie : cookies) {
        if (_jar->setCookiesFromUrl({cookie}, url))
            ++accepted;
    }
    return accepted;
}

QList<QNetworkCookie> HttpCookieStore::cookiesForUrl(const QUrl &url) const
{
    std::lock_guard lock(_mutex);
    return _jar->cookiesForUrl(url);
}

QByteArray HttpCookieStore::cookieHeaderForUrl(const QUrl &url) const
{
    return cookieHeaderForCookies(cookiesForUrl(url));
}

QByteArray HttpCookieStore::cookieHeaderForCookies(const QList<QNetworkCookie> &cookies)
{
    QByteArray header;
    for (const QNetworkCookie &cookie : cookies) {
        if (!header.isEmpty())
            header += "; ";
        header += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    return header;
}

QList<QNetworkCookie> HttpCookieStore::allCookies() const
{
    std::lock_guard lock(_mutex);
    return _jar->allCookies();
}

bool HttpCookieStore::deleteCookie(const QNetworkCookie &cookie)
{
    std::lock_guard lock(_mutex);
    return _jar->deleteCookie(cookie);
}

void HttpCookieStore::deleteAllCookies()
{
    std::lock_guard lock(_mutex);
    _jar->setAllCookies({});
}

HttpCookieHook HttpCookieStore::hook()
{
    HttpCookieHook hook;
    hook.cookieHeaderForUrl = [this](const QUrl &url) { return cookieHeaderForUrl(url); };
    hook.didReceiveCookies = [this](const QUrl &url, const QList<QByteArray> &headers) {
        setCookiesFromResponse(url, headers);
    };
    return hook;
}

} // namespace zv
