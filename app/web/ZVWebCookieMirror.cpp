/*
 * Copies cookie changes of a web profile into the application's shared cookie store. install()
 * connects the profile's added and removed signals to that store, then asks for the cookies the
 * profile already holds; sharedProfile() does this for the default profile.
 */
#include "ZVWebCookieMirror.h"

#include "cookies/NetworkCookies.h"
#include "foundation/HttpCookieStore.h"

#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace {

// The address that would have set the cookie: its domain (without the leading dot of a
// domain cookie) and path, over https for secure cookies.
QUrl originOf(const QNetworkCookie &cookie)
{
    // ".example.com" becomes "example.com", since a URL's host cannot begin with the dot.
    QString host = cookie.domain();
    if (host.startsWith(QLatin1Char('.')))
        host.remove(0, 1);
    QUrl url;
    url.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(host);
    url.setPath(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
    return url;
}

} // namespace

namespace ZVWebCookieMirror {

void install(QWebEngineProfile *profile)
{
    // The mark sits on the profile itself, so a repeated call does not connect the signals twice
    // and each profile is tracked on its own.
    if (!profile || profile->property("zvCookiesMirrored").toBool())
        return;
    profile->setProperty("zvCookiesMirrored", true);
    QWebEngineCookieStore *cookies = profile->cookieStore();
    QObject::connect(cookies, &QWebEngineCookieStore::cookieAdded, profile,
                     [](const QNetworkCookie &cookie) {
                         zv::HttpCookieStore::sharedStore().setCookies(
                             {zv::fromNetworkCookie(cookie)}, originOf(cookie));
                     });
    QObject::connect(
        cookies, &QWebEngineCookieStore::cookieRemoved, profile, [](const QNetworkCookie &cookie) {
            zv::HttpCookieStore::sharedStore().deleteCookie(zv::fromNetworkCookie(cookie));
        });
    // Loaded cookies are announced through cookieAdded, so this must follow the connections or the
    // existing ones would be missed.
    cookies->loadAllCookies();
}

QWebEngineProfile *sharedProfile()
{
    QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
    install(profile);
    return profile;
}

} // namespace ZVWebCookieMirror
