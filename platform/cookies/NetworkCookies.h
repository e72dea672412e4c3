/*
 * Copies a cookie field by field between the two types: name and value go in through the
 * constructor, the other six fields through setters. The list versions call the single ones for
 * each element and keep the order, and an empty list stays empty. A field added in one direction
 * has to be added in the other too, or it is lost on the way back.
 */
#pragma once

// Conversions between zv::HttpCookie and QNetworkCookie, for the code that uses QtNetwork (the
// cookie module, the web views): each keeps everything the other holds.
#include "foundation/HttpCookie.h"

#include <QNetworkCookie>

namespace zv {

// The conversions cast the policy through int, so equal numbers must mean the same policy on both
// sides. If the two enums ever differ, the build stops here instead of cookies changing their
// policy silently.
static_assert(int(HttpCookie::SameSite::Default) == int(QNetworkCookie::SameSite::Default)
              && int(HttpCookie::SameSite::None) == int(QNetworkCookie::SameSite::None)
              && int(HttpCookie::SameSite::Lax) == int(QNetworkCookie::SameSite::Lax)
              && int(HttpCookie::SameSite::Strict) == int(QNetworkCookie::SameSite::Strict));

inline QNetworkCookie toNetworkCookie(const HttpCookie &cookie)
{
    QNetworkCookie converted(cookie.name(), cookie.value());
    converted.setDomain(cookie.domain());
    converted.setPath(cookie.path());
    converted.setExpirationDate(cookie.expirationDate());
    converted.setSecure(cookie.isSecure());
    converted.setHttpOnly(cookie.isHttpOnly());
    converted.setSameSitePolicy(QNetworkCookie::SameSite(int(cookie.sameSitePolicy())));
    return converted;
}

inline HttpCookie fromNetworkCookie(const QNetworkCookie &cookie)
{
    HttpCookie converted(cookie.name(), cookie.value());
    converted.setDomain(cookie.domain());
    converted.setPath(cookie.path());
    converted.setExpirationDate(cookie.expirationDate());
    converted.setSecure(cookie.isSecure());
    converted.setHttpOnly(cookie.isHttpOnly());
    converted.setSameSitePolicy(HttpCookie::SameSite(int(cookie.sameSitePolicy())));
    return converted;
}

inline QList<QNetworkCookie> toNetworkCookies(const QList<HttpCookie> &cookies)
{
    QList<QNetworkCookie> converted;
    converted.reserve(cookies.size());
    for (const HttpCookie &cookie : cookies)
        converted += toNetworkCookie(cookie);
    return converted;
}

inline QList<HttpCookie> fromNetworkCookies(const QList<QNetworkCookie> &cookies)
{
    QList<HttpCookie> converted;
    converted.reserve(cookies.size());
    for (const QNetworkCookie &cookie : cookies)
        converted += fromNetworkCookie(cookie);
    return converted;
}

} // namespace zv
