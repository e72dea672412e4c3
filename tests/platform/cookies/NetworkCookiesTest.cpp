/*
 * Converts a set of awkward cookies from Qt's type to the program's own and back, and checks that
 * nothing is lost on the way. One helper builds the cookies and another compares them field by
 * field; both tests draw on the same list. The second test builds the expected Cookie header from
 * Qt's own output and compares it with what the cookie store writes. It picks cookies from the
 * list by index, so the order of the first entries matters.
 */
#include "cookies/NetworkCookies.h"
#include "foundation/HttpCookieStore.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zv;

namespace {

// Without an expiry the date stays invalid, which makes it a session cookie.
QNetworkCookie networkCookie(const QByteArray &name, const QByteArray &value, const char *domain,
                             const char *path, const QDateTime &expiry = {})
{
    QNetworkCookie cookie(name, value);
    cookie.setDomain(QString::fromLatin1(domain));
    cookie.setPath(QString::fromLatin1(path));
    cookie.setExpirationDate(expiry);
    return cookie;
}

// Goes beyond operator== because some differences compare as equal. A null and an empty QByteArray
// are equal, so isNull is compared too; two QDateTimes are equal when they name the same instant,
// so 03:04:05 at +3600 equals 02:04:05 UTC and the time spec needs its own check.
void expectSame(const QNetworkCookie &a, const QNetworkCookie &b)
{
    EXPECT_EQ(a.name(), b.name());
    EXPECT_EQ(a.value(), b.value());
    EXPECT_EQ(a.value().isNull(), b.value().isNull());
    EXPECT_EQ(a.domain(), b.domain());
    EXPECT_EQ(a.path(), b.path());
    EXPECT_EQ(a.expirationDate(), b.expirationDate());
    EXPECT_EQ(a.expirationDate().timeSpec(), b.expirationDate().timeSpec());
    EXPECT_EQ(a.isSessionCookie(), b.isSessionCookie());
    EXPECT_EQ(a.isSecure(), b.isSecure());
    EXPECT_EQ(a.isHttpOnly(), b.isHttpOnly());
    EXPECT_EQ(a.sameSitePolicy(), b.sameSitePolicy());
    EXPECT_EQ(a.toRawForm(), b.toRawForm());
}

std::vector<QNetworkCookie> trickyCookies()
{
    const QDateTime expiry(QDate(2031, 5, 6), QTime(7, 8, 9), Qt::UTC);
    // The header test uses entries 0, 1 and 5 (the nameless one) by index, so new cookies belong
    // at the end. The binary value is given with its length because it starts with a zero byte,
    // where a plain C string would end.
    std::vector<QNetworkCookie> cookies = {
        networkCookie("host", "only", "shop.example.com", "/"),
        networkCookie("domain", "wide", ".example.com", "/account", expiry),
        networkCookie("local", "time", "", "",
                      QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, 3600)),
        networkCookie("empty", "", "shop.example.com", "/"),
        networkCookie("null", QByteArray(), "shop.example.com", "/"),
        networkCookie("", "nameless", "shop.example.com", "/"),
        networkCookie("bin", QByteArray("\0\x01\xff;\"= \t,", 10), "127.0.0.1", "/x y"),
    };
    for (QNetworkCookie::SameSite policy :
         {QNetworkCookie::SameSite::None, QNetworkCookie::SameSite::Lax,
          QNetworkCookie::SameSite::Strict}) {
        QNetworkCookie cookie = networkCookie("flags", "1", ".example.com", "/", expiry);
        cookie.setSecure(true);
        // Off for Lax alone, so HttpOnly differs between cookies that are all Secure and a mix-up
        // of the two flags shows.
        cookie.setHttpOnly(policy != QNetworkCookie::SameSite::Lax);
        cookie.setSameSitePolicy(policy);
        cookies.push_back(cookie);
    }
    // As answers write them, parsed by Qt.
    for (const QByteArray &field :
         {QByteArray("q=\"quoted value\"; Domain=.example.com; Path=/; Secure; HttpOnly; "
                     "SameSite=Lax; Max-Age=60"),
          QByteArray("gone=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT"),
          QByteArray("a=1, b=2; Path=/b")})
        for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(field))
            cookies.push_back(cookie);
    return cookies;
}

TEST(NetworkCookies, ConversionsKeepEverythingBothWays)
{
    for (const QNetworkCookie &original : trickyCookies()) {
        // Names the cookie in the message of a failure inside the loop.
        SCOPED_TRACE(original.toRawForm().toStdString());
        const HttpCookie converted = fromNetworkCookie(original);
        EXPECT_EQ(converted.name(), original.name());
        EXPECT_EQ(converted.value(), original.value());
        EXPECT_EQ(converted.domain(), original.domain());
        EXPECT_EQ(converted.path(), original.path());
        EXPECT_EQ(converted.isSessionCookie(), original.isSessionCookie());
        const QNetworkCookie back = toNetworkCookie(converted);
        EXPECT_EQ(back, original);
        expectSame(back, original);
        // Converts a second time, so a loss that only the way back causes would show here as well.
        EXPECT_EQ(fromNetworkCookie(back), converted);
    }
}

TEST(NetworkCookies, TheCookieHeaderIsQtsNameAndValueFormByteForByte)
{
    const std::vector<QNetworkCookie> all = trickyCookies();
    // Covers no cookie, one, all of them, and a nameless one at the start and in the middle.
    const std::vector<QList<QNetworkCookie>> lists = {
        {},
        {all[0]},
        QList<QNetworkCookie>(all.begin(), all.end()),
        {all[5], all[0]}, // a nameless cookie first
        {all[0], all[5], all[1]},
    };
    for (const QList<QNetworkCookie> &list : lists) {
        QByteArray expected;
        for (const QNetworkCookie &cookie : list) {
            // The separator depends on the text so far, not on the position. Qt writes nothing for
            // a nameless cookie, so with it first the header is "host=only", and with it in the
            // middle "host=only; ; domain=wide".
            if (!expected.isEmpty())
                expected += "; ";
            expected += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
        }
        EXPECT_EQ(HttpCookieStore::cookieHeaderForCookies(fromNetworkCookies(list)), expected);
        for (const QNetworkCookie &cookie : list)
            EXPECT_EQ(fromNetworkCookie(cookie).toNameAndValue(),
                      cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
    }
}

} // namespace
