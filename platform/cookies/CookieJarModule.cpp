// The cookie module's entry: QtNetwork's cookie jar and parser behind CookieLibrary's functions.
#include "NetworkCookies.h"

#include "foundation/CookieLibrary.h"

#include <QNetworkCookieJar>

namespace zv {

// QNetworkCookieJar holds the cookie rules (domain and public-suffix checks, path, secure,
// expiry); this subclass only opens up the whole list.
class NetworkCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::allCookies;
    using QNetworkCookieJar::setAllCookies;
};

} // namespace zv

namespace {

using zv::HttpCookie;
using zv::NetworkCookieJar;

NetworkCookieJar *createJar()
{
    auto *jar = new NetworkCookieJar;
    // The jar is only called directly, under its store's lock, from any thread: it belongs to
    // none, so that it may also be destroyed from any thread (the shared stores at exit).
    jar->moveToThread(nullptr);
    return jar;
}

void destroyJar(NetworkCookieJar *jar)
{
    delete jar;
}

QList<HttpCookie> parseSetCookie(const QByteArray &field)
{
    return zv::fromNetworkCookies(QNetworkCookie::parseCookies(field));
}

bool setCookieFromUrl(NetworkCookieJar *jar, const HttpCookie &cookie, const QUrl &url)
{
    return jar->setCookiesFromUrl({zv::toNetworkCookie(cookie)}, url);
}

QList<HttpCookie> cookiesForUrl(const NetworkCookieJar *jar, const QUrl &url)
{
    return zv::fromNetworkCookies(jar->cookiesForUrl(url));
}

QList<HttpCookie> allCookies(const NetworkCookieJar *jar)
{
    return zv::fromNetworkCookies(jar->allCookies());
}

void setAllCookies(NetworkCookieJar *jar, const QList<HttpCookie> &cookies)
{
    jar->setAllCookies(zv::toNetworkCookies(cookies));
}

bool deleteCookie(NetworkCookieJar *jar, const HttpCookie &cookie)
{
    return jar->deleteCookie(zv::toNetworkCookie(cookie));
}

const zv::CookieLibrary kCookieLibrary = {
    .createJar = &createJar,
    .destroyJar = &destroyJar,
    .parseSetCookie = &parseSetCookie,
    .setCookieFromUrl = &setCookieFromUrl,
    .cookiesForUrl = &cookiesForUrl,
    .allCookies = &allCookies,
    .setAllCookies = &setAllCookies,
    .deleteCookie = &deleteCookie,
};

} // namespace

extern "C" Q_DECL_EXPORT const zv::CookieLibrary *zvCookieLibraryEntry()
{
    return &kCookieLibrary;
}
