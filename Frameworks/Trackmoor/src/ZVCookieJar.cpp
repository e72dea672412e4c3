/*
 * Forwards each call to a cookie store that the jar creates and owns, and provides the single jar
 * shared by the whole process.
 */
#include "ZVCookieJar.h"

#include "foundation/HttpCookieStore.h"

// Initialisation of a function-local static runs once even when several threads make the first
// call together. The jar is never deleted, so references to it stay valid until the process ends.
ZVCookieJar &ZVCookieJar::sharedJar()
{
    // Lives for the process: worker threads may still use it while statics are torn down.
    static ZVCookieJar *jar = new ZVCookieJar;
    return *jar;
}

ZVCookieJar::ZVCookieJar()
    : _store(new zv::HttpCookieStore)
{}

ZVCookieJar::~ZVCookieJar()
{
    delete _store;
}

void ZVCookieJar::addCookiesFromResponse(const QUrl &url, const QList<QByteArray> &setCookieHeaders)
{
    if (!setCookieHeaders.isEmpty())
        _store->setCookiesFromResponse(url, setCookieHeaders);
}

QList<zv::HttpCookie> ZVCookieJar::cookiesForURL(const QUrl &url) const
{
    return _store->cookiesForUrl(url);
}

QByteArray ZVCookieJar::cookieHeaderForURL(const QUrl &url) const
{
    return _store->cookieHeaderForUrl(url);
}

QList<zv::HttpCookie> ZVCookieJar::allCookies() const
{
    return _store->allCookies();
}

void ZVCookieJar::deleteAllCookies()
{
    _store->deleteAllCookies();
}
