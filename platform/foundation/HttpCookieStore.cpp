/*
 * Runs each cookie operation under one mutex and hands it to a jar made by the cookie module,
 * adding only size and count bounds of its own. Answers come in through the hook as raw header
 * values, are parsed by the module, filtered by size and set in the jar, which is then trimmed.
 * Requests go the other way: the jar picks the cookies for a URL and they are joined into one
 * header value. Only the two setting paths open the jar; reads and deletions just test whether it
 * exists.
 */
#include "HttpCookieStore.h"

#include "CookieLibrary.h"

#include <QHash>

#include <algorithm>

namespace zv {

HttpCookieStore::HttpCookieStore()
    : HttpCookieStore(Limits())
{}

HttpCookieStore::HttpCookieStore(const Limits &limits)
    : HttpCookieStore(limits, QString())
{}

HttpCookieStore::HttpCookieStore(const Limits &limits, const QString &modulePath)
    : _limits(limits)
    , _modulePath(modulePath)
{}

HttpCookieStore::~HttpCookieStore()
{
    // A jar is made only from a loaded library, so a jar that is not null implies that _library is
    // not null either; the other methods rely on this too.
    if (_jar)
        _library->destroyJar(_jar);
}

HttpCookieStore &HttpCookieStore::sharedStore()
{
    static HttpCookieStore store;
    return store;
}

bool HttpCookieStore::openJarLocked()
{
    if (!_opened) {
        // Set before the load, so a module that fails to load is not tried again by this store.
        _opened = true;
        _library = _modulePath.isEmpty() ? CookieLibrary::shared(nullptr)
                                         : CookieLibrary::open(_modulePath, nullptr);
        if (_library)
            _jar = _library->createJar();
    }
    return _jar != nullptr;
}

void HttpCookieStore::setCookiesFromResponse(const QUrl &url,
                                             const QList<QByteArray> &setCookieHeaders)
{
    if (setCookieHeaders.isEmpty())
        return;
    // The lock ends with the inner block because setCookies takes the same mutex, which is not
    // recursive: calling it with the lock held would deadlock. The copied pointer stays usable
    // since _library is not reassigned once _opened is set.
    const CookieLibrary *library = nullptr;
    {
        std::lock_guard lock(_mutex);
        if (!openJarLocked())
            return;
        library = _library;
    }
    QList<HttpCookie> cookies;
    for (const QByteArray &header : setCookieHeaders)
        cookies += library->parseSetCookie(header);
    if (!cookies.isEmpty())
        setCookies(cookies, url);
}

int HttpCookieStore::setCookies(const QList<HttpCookie> &cookies, const QUrl &url)
{
    std::lock_guard lock(_mutex);
    if (cookies.isEmpty() || !openJarLocked())
        return 0;
    int accepted = 0;
    for (const HttpCookie &cookie : cookies) {
        // The bound covers name and value together and is inclusive: with 4096, a pair of exactly
        // 4096 bytes passes.
        if (cookie.name().size() + cookie.value().size() > _limits.maxCookieBytes)
            continue;
        if (_library->setCookieFromUrl(_jar, cookie, url))
            ++accepted;
    }
    if (accepted > 0)
        trimLocked();
    // Counted before the trim, so it can include cookies that trimLocked has just dropped.
    return accepted;
}

void HttpCookieStore::trimLocked()
{
    // The jar keeps its cookies oldest first (a replaced cookie counts as new).
    QList<HttpCookie> all = _library->allCookies(_jar);
    // Counted without the leading dot, so domain cookies and host-only cookies of one name share a
    // bound.
    QHash<QString, int> perDomain;
    for (const HttpCookie &cookie : all) {
        QString domain = cookie.domain();
        if (domain.startsWith(QLatin1Char('.')))
            domain.remove(0, 1);
        ++perDomain[domain];
    }
    // Within the bounds, the jar is left as it is rather than rewritten.
    if (all.size() <= _limits.maxCookies
        && std::all_of(perDomain.cbegin(), perDomain.cend(),
                       [this](int count) { return count <= _limits.maxPerDomain; }))
        return;
    QList<HttpCookie> kept;
    qsizetype overall = all.size();
    for (const HttpCookie &cookie : all) {
        QString domain = cookie.domain();
        if (domain.startsWith(QLatin1Char('.')))
            domain.remove(0, 1);
        // The counts are of cookies still held, so walking oldest first drops just the excess:
        // with 52 of one domain and a bound of 50, the first two go (52, 51) and the rest stay. A
        // drop lowers both counts, so one made for the domain also helps the overall bound.
        int &count = perDomain[domain];
        if (count > _limits.maxPerDomain || overall > _limits.maxCookies) {
            --count;
            --overall;
            continue;
        }
        kept += cookie;
    }
    _library->setAllCookies(_jar, kept);
}

QList<HttpCookie> HttpCookieStore::cookiesForUrl(const QUrl &url) const
{
    std::lock_guard lock(_mutex);
    if (!_jar)
        return {};
    return _library->cookiesForUrl(_jar, url);
}

QByteArray HttpCookieStore::cookieHeaderForUrl(const QUrl &url) const
{
    return cookieHeaderForCookies(cookiesForUrl(url));
}

QByteArray HttpCookieStore::cookieHeaderForCookies(const QList<HttpCookie> &cookies)
{
    QByteArray header;
    for (const HttpCookie &cookie : cookies) {
        if (!header.isEmpty())
            header += "; ";
        header += cookie.toNameAndValue();
    }
    return header;
}

QList<HttpCookie> HttpCookieStore::allCookies() const
{
    std::lock_guard lock(_mutex);
    if (!_jar)
        return {};
    return _library->allCookies(_jar);
}

bool HttpCookieStore::deleteCookie(const HttpCookie &cookie)
{
    std::lock_guard lock(_mutex);
    return _jar && _library->deleteCookie(_jar, cookie);
}

void HttpCookieStore::deleteAllCookies()
{
    std::lock_guard lock(_mutex);
    if (_jar)
        _library->setAllCookies(_jar, {});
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
