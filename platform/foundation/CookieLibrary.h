#pragma once

#include "HttpCookie.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace zv {

// A cookie jar of the cookie module: QNetworkCookieJar with its rules.
class NetworkCookieJar;

// The cookie module's functions: the jar and parser of QtNetwork, which holds the cookie rules
// (domain, host-only and public-suffix checks, path, secure, expiry, replacement). The module
// (libzvcookies.so in the library folder beside the executable's) is loaded on the first cookie
// that a store takes, so that start-up never loads QtNetwork. A jar belongs to no thread; its
// user guards it.
struct CookieLibrary
{
    NetworkCookieJar *(*createJar)();
    void (*destroyJar)(NetworkCookieJar *jar);
    // The cookies of one Set-Cookie field value, as the answer wrote them.
    QList<HttpCookie> (*parseSetCookie)(const QByteArray &field);
    // Takes the cookie as if url had set it; false when url may not set it.
    bool (*setCookieFromUrl)(NetworkCookieJar *jar, const HttpCookie &cookie, const QUrl &url);
    // The cookies to send to url, longest path first; expired ones are left out.
    QList<HttpCookie> (*cookiesForUrl)(const NetworkCookieJar *jar, const QUrl &url);
    // Every held cookie, oldest first (a replaced cookie counts as new).
    QList<HttpCookie> (*allCookies)(const NetworkCookieJar *jar);
    void (*setAllCookies)(NetworkCookieJar *jar, const QList<HttpCookie> &cookies);
    // Removes the held cookie with the same name, domain and path; false when none.
    bool (*deleteCookie)(NetworkCookieJar *jar, const HttpCookie &cookie);

    // The module at modulePath(), loaded once per process on the first call from any thread.
    // Null when it cannot be loaded, with the reason in *error (if given).
    static const CookieLibrary *shared(QString *error);
    // The module's functions: the program's own when it links the module, else those of the
    // library at path. Null when neither has them: the reason goes to the log and to *error
    // (if given).
    static const CookieLibrary *open(const QString &path, QString *error);
    // Where shared() looks for the module: the library folder beside the executable's.
    static QString modulePath();
};

} // namespace zv

// The symbol the module exports: its functions.
extern "C" {
using ZVCookieLibraryEntry = const zv::CookieLibrary *(*)();
}
inline constexpr char kZVCookieLibraryEntryName[] = "zvCookieLibraryEntry";
