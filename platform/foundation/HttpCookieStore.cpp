#include "HttpCookieStore.h"

#include <QHash>
#include <QNetworkCookieJar>

#include <algorithm>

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
    : HttpCookieStore(Limits())
{}

HttpCookieStore::HttpCookieStore(const Limits &limits)
    : _limits(limits)
    , _jar(std::make_unique<Jar>())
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
        if (cookie.name().size() + cookie.value().size() > _limits.maxCookieBytes)
            continue;
        if (_jar->setCookiesFromUrl({cookie}, url))
            ++accepted;
    }
    if (accepted > 0)
        trimLocked();
    return accepted;
}

void HttpCookieStore::trimLocked()
{
    // The jar keeps its cookies oldest first (a replaced cookie counts as new).
    QList<QNetworkCookie> all = _jar->allCookies();
    QHash<QString, int> perDomain;
    for (const QNetworkCookie &cookie : all) {
        QString domain = cookie.domain();
        if (domain.startsWith(QLatin1Char('.')))
            domain.remove(0, 1);
        ++perDomain[domain];
    }
    if (all.size() <= _limits.maxCookies
        && std::all_of(perDomain.cbegin(), perDomain.cend(),
                       [this](int count) { return count <= _limits.maxPerDomain; }))
        return;
    QList<QNetworkCookie> kept;
    qsizetype overall = all.size();
    for (const QNetworkCookie &cookie : all) {
        QString domain = cookie.domain();
        if (domain.startsWith(QLatin1Char('.')))
            domain.remove(0, 1);
        int &count = perDomain[domain];
        if (count > _limits.maxPerDomain || overall > _limits.maxCookies) {
            --count;
            --overall;
            continue;
        }
        kept += cookie;
    }
    _jar->setAllCookies(kept);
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
