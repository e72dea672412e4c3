#pragma once

#include "TrackmoorConstants.h"

#include "foundation/HttpClient.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

// URL-argument escaping of free text for a query value or form field: the text as UTF-8 with
// every byte percent-escaped except ASCII letters, digits and "-", ".", "_", "~".
// "drum & bass" -> "drum%20%26%20bass".
QString stringByEscapingURLArgument(const QString &text);

// Builds the HTTP requests of the store client and answers the session details they need.
// Every request carries a User-Agent, a Referer and the 30-second time-out; requests that act
// for the account carry the cookies of the store client's jar (ZVCookieJar). Cookies go only
// to the store's own hosts: the hosts of the base-URL settings and the store web-site address.
class ZVRequestBuilder
{
public:
    // The request builder: with escapeURL the whole URL text is escaped first
    // (stringByAddingURLEscapes); with setCookies the jar's cookies for the URL are added as
    // the "Cookie" header, when the URL is on a store host.
    static zv::HttpRequest requestForURL(const QString &url, bool setCookies, bool escapeURL,
                                         const QString &userAgent);
    // The search variant: the URL text is taken as it stands (already escaped); it carries
    // the User-Agent only, unless setCookies asks for the shared cookie store's cookies of the
    // store web-site address, which also adds the Referer.
    static zv::HttpRequest searchRequestForURL(const QString &url, bool setCookies,
                                               const QString &userAgent);

    // The value of the store session cookie "PHPSESSID" that the shared cookie store holds
    // for the store web-site address; null when there is none.
    static QString sessionID();

    // The store's public web-site root used where a request needs a fixed address (the
    // subscriptions request, the session cookie, the search cookies). A deployment constant;
    // the environment variable ZARVEL_STORE_WEBSITE_URL points it elsewhere (the sample store).
    static QString storeWebSiteAddress();
    static void setStoreWebSiteAddress(const QString &address);

    // Whether url is on one of the store's own hosts: those of the settings "defaultUrl",
    // "apiUrl", "secureUrl" and "dataUrl" and of the store web-site address.
    static bool isStoreURL(const QUrl &url);
    // Whether url may carry the account's password or session cookie: https, or plain http
    // to this machine (a loopback address or "localhost").
    static bool isSecureEnoughForCredentials(const QUrl &url);

    // Escaping of a whole URL text: characters that may not stand in a URL (blanks, controls,
    // non-ASCII letters as UTF-8, and " < > \ ^ ` { | }) become %XX; the URL's delimiters
    // stay, and so do valid %XX triples, so an escaped URL is not escaped twice. A "%" that
    // does not start a triple becomes %25.
    static QString stringByAddingURLEscapes(const QString &url);

    // A date parameter: "yyyy-MM-dd HH:mm:ss" in the default time zone (a date at a fixed
    // offset from UTC: at that offset), ASCII digits of the Gregorian calendar whatever the
    // user's locale.
    static QString dateParameter(const QDateTime &date);
    // url + "&releaseDateStart=<start>&releaseDateEnd=<end>".
    static QString appendReleaseDatesToURL(const QString &url, const QDateTime &start,
                                           const QDateTime &end);
    // url + "&publishDateStart=<start>&publishDateEnd=<end>".
    static QString appendChartDatesToURL(const QString &url, const QDateTime &start,
                                         const QDateTime &end);
};
