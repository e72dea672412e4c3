/*
 * Builds store requests, decides which hosts may receive cookies and formats URL text and dates. A
 * request starts from the URL text, gets the common headers and then, if asked, cookies, which are
 * added only after isStoreURL() accepts the host. The store web-site address is shared by all
 * threads and guarded by a mutex; it feeds the host check, the session lookup and the search
 * cookies.
 */
#include "ZVRequestBuilder.h"

#include "TrackmoorLogging.h"
#include "ZVCookieJar.h"

#include "foundation/HttpCookieStore.h"
#include "foundation/Logging.h"
#include "foundation/UserDefaults.h"

#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <arpa/inet.h>

#include <chrono>

namespace {

constexpr QLatin1StringView kDefaultStoreWebSiteAddress{"https://www.trackmoor.com"};

QMutex &storeAddressMutex()
{
    static QMutex mutex;
    return mutex;
}

// The caller must hold storeAddressMutex() for as long as it uses the reference. The environment
// is read once, on the first call, so a later change of the variable has no effect.
QString &storeAddressOverride()
{
    static QString address = qEnvironmentVariable("ZARVEL_STORE_WEBSITE_URL");
    return address;
}

QUrl urlFromText(const QString &text)
{
    return QUrl(text, QUrl::TolerantMode);
}

// Whether a URL's host is a loopback address: in 127.0.0.0/8, ::1, or 127.0.0.0/8 mapped to
// IPv6, an IPv6 address's zone aside. QUrl has written IPv4 addresses as four decimal parts.
bool isLoopbackAddress(const QString &host)
{
    const QByteArray text = host.toLatin1();
    in_addr ip4;
    if (::inet_pton(AF_INET, text.constData(), &ip4) == 1)
        return (ntohl(ip4.s_addr) >> 24) == 127;
    // inet_pton() does not accept a zone, so "::1%lo" is cut to "::1" before it is parsed.
    const qsizetype zone = text.indexOf('%');
    in6_addr ip6;
    if (::inet_pton(AF_INET6, (zone < 0 ? text : text.left(zone)).constData(), &ip6) != 1)
        return false;
    return IN6_IS_ADDR_LOOPBACK(&ip6) || (IN6_IS_ADDR_V4MAPPED(&ip6) && ip6.s6_addr[12] == 127);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void setCommonHeaders(zv::HttpRequest &request, const QString &userAgent)
{
    // kRequestTimeout is in seconds. It is multiplied before the conversion to an integer, so a
    // fraction survives: 1.5 would become 1500 ms.
    request.idleTimeout = std::chrono::milliseconds(qint64(kRequestTimeout * 1000));
    request.headers.set(QByteArrayLiteral("User-Agent"), userAgent.toUtf8());
}

} // namespace

QString stringByEscapingURLArgument(const QString &text)
{
    // QByteArray::toPercentEncoding keeps exactly the unreserved characters of RFC 3986.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

zv::HttpRequest ZVRequestBuilder::requestForURL(const QString &url, bool setCookies, bool escapeURL,
                                                const QString &userAgent)
{
    const QString text = escapeURL ? stringByAddingURLEscapes(url) : url;
    zv::HttpRequest request(urlFromText(text));
    setCommonHeaders(request, userAgent);
    if (setCookies) {
        // The host is checked on the parsed URL that will be requested, not on the text. A host
        // outside the store still gets its request, just without cookies and with a warning in the
        // log.
        if (isStoreURL(request.url)) {
            const QByteArray cookies = ZVCookieJar::sharedJar().cookieHeaderForURL(request.url);
            if (!cookies.isEmpty())
                request.headers.set(QByteArrayLiteral("Cookie"), cookies);
        } else {
            qCWarning(lcTrackmoor).noquote()
                << "cookies withheld from a host outside the store:" << zv::loggableUrl(text);
        }
    }
    request.headers.set(QByteArrayLiteral("Referer"), QByteArray(kRefererHeader.latin1()));
    return request;
}

zv::HttpRequest ZVRequestBuilder::searchRequestForURL(const QString &url, bool setCookies,
                                                      const QString &userAgent)
{
    zv::HttpRequest request(urlFromText(url));
    setCommonHeaders(request, userAgent);
    if (setCookies) {
        if (isStoreURL(request.url)) {
            // The cookies are looked up for the store web-site address, not for request.url, which
            // may be on another of the store's hosts.
            const QByteArray cookies = zv::HttpCookieStore::sharedStore().cookieHeaderForUrl(
                urlFromText(storeWebSiteAddress()));
            if (!cookies.isEmpty())
                request.headers.set(QByteArrayLiteral("Cookie"), cookies);
        }
        request.headers.set(QByteArrayLiteral("Referer"), QByteArray(kRefererHeader.latin1()));
    }
    return request;
}

QString ZVRequestBuilder::sessionID()
{
    const QList<zv::HttpCookie> cookies
        = zv::HttpCookieStore::sharedStore().cookiesForUrl(urlFromText(storeWebSiteAddress()));
    for (const zv::HttpCookie &cookie : cookies) {
        if (cookie.name() == "PHPSESSID")
            return QString::fromUtf8(cookie.value());
    }
    return {};
}

QString ZVRequestBuilder::storeWebSiteAddress()
{
    QMutexLocker lock(&storeAddressMutex());
    const QString &address = storeAddressOverride();
    // The result is built before the lock is released, so the caller never holds a reference into
    // the shared text. An empty override means the default, so setting an empty address restores
    // it.
    return address.isEmpty() ? kDefaultStoreWebSiteAddress : address;
}

void ZVRequestBuilder::setStoreWebSiteAddress(const QString &address)
{
    QMutexLocker lock(&storeAddressMutex());
    storeAddressOverride() = address;
}

bool ZVRequestBuilder::isStoreURL(const QUrl &url)
{
    // Whole host names are compared, without case; scheme, port and path play no part. A subdomain
    // matches only when a setting or the web-site address names it. A URL without a host is
    // refused first, so it cannot match an address that has none either.
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    if (urlFromText(storeWebSiteAddress()).host().toLower() == host)
        return true;
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    for (const char *key : {"defaultUrl", "apiUrl", "secureUrl", "dataUrl"}) {
        const QString base = defaults.stringForKey(QString::fromLatin1(key));
        if (!base.isEmpty() && urlFromText(base).host().toLower() == host)
            return true;
    }
    return false;
}

bool ZVRequestBuilder::isSecureEnoughForCredentials(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Names are not resolved here: apart from "localhost", a plain http host has to be written as
    // a loopback address, even if its name leads to this machine.
    return isLoopbackAddress(host);
}

QString ZVRequestBuilder::stringByAddingURLEscapes(const QString &url)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = url.toUtf8();
    QByteArray escaped;
    escaped.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes.at(i));
        // Works on UTF-8 bytes, so a blank (0x20) becomes "%20" and "é", the bytes C3 A9, becomes
        // "%C3%A9".
        bool escape = c <= 0x20 || c >= 0x7F;
        switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            escape = true;
            break;
        case '%':
            // "%20" keeps its "%", and the two digits then pass as ordinary characters. In "100%"
            // no digits follow, so the result is "100%25"; the length test also stops the
            // look-ahead from running past the end.
            escape = !(i + 2 < bytes.size() && isHexDigit(bytes.at(i + 1))
                       && isHexDigit(bytes.at(i + 2)));
            break;
        default:
            break;
        }
        if (escape) {
            escaped.append('%');
            // The high half of the byte comes first: 0xC3 gives 12 and 3, written as "C3".
            escaped.append(kHex[c >> 4]);
            escaped.append(kHex[c & 0xF]);
        } else {
            escaped.append(char(c));
        }
    }
    return QString::fromLatin1(escaped);
}

QString ZVRequestBuilder::dateParameter(const QDateTime &date)
{
    // A date given at a fixed offset (the store's clock) keeps its own wall clock; any other
    // is written on the local one.
    const QDateTime shown = date.timeSpec() == Qt::OffsetFromUTC ? date : date.toLocalTime();
    return QLocale::c().toString(shown, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ZVRequestBuilder::appendReleaseDatesToURL(const QString &url, const QDateTime &start,
                                                  const QDateTime &end)
{
    // One arg() call fills all three markers in a single pass. With chained calls, a "%20" already
    // in url could be taken for a marker. The url must have its "?" already, because the addition
    // starts with "&".
    return QStringLiteral("%1&releaseDateStart=%2&releaseDateEnd=%3")
        .arg(url, dateParameter(start), dateParameter(end));
}

QString ZVRequestBuilder::appendChartDatesToURL(const QString &url, const QDateTime &start,
                                                const QDateTime &end)
{
    // Differs from the release variant in the parameter names alone, so the same condition on url
    // holds.
    return QStringLiteral("%1&publishDateStart=%2&publishDateEnd=%3")
        .arg(url, dateParameter(start), dateParameter(end));
}
