/*
 * Feeds response cookie lines into cookie stores and reads them back by URL, which pins down how
 * cookies are matched, ordered, replaced, expired and evicted. The cookie tests build stores of
 * their own and only read the shared one, so no cookie passes from one test to the next. Order
 * matters in the expectations: cookies for a URL come with the longest path first, and the full
 * list comes oldest first. Two short tests at the end cover the texts for HTTP status codes and
 * the name and version that form the user agent.
 */
#include "foundation/HttpCookieStore.h"
#include "foundation/BundleInfo.h"
#include "foundation/HttpStatus.h"

#include "TextPrinters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zv;

namespace {

// Keeps the order in which the store returns the cookies, so comparing the list checks the sending
// order as well as the match.
QStringList namesFor(const HttpCookieStore &store, const char *url)
{
    QStringList names;
    for (const HttpCookie &cookie : store.cookiesForUrl(QUrl(QString::fromLatin1(url))))
        names += QString::fromLatin1(cookie.name());
    return names;
}

} // namespace

TEST(HttpCookieStore, MatchesDomainPathSecureAndExpiry)
{
    HttpCookieStore store;
    // The response URL supplies what a cookie leaves out: "dir" has no Path and gets /account from
    // /account/login, and a cookie without Domain belongs to shop.example.com alone.
    store.setCookiesFromResponse(
        QUrl(QStringLiteral("http://shop.example.com/account/login")),
        {"host=1; Path=/", "dir=2", "domain=3; Domain=example.com; Path=/",
         "secure=4; Path=/; Secure", "old=5; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
         "future=6; Path=/; Max-Age=3600", "other=7; Domain=other.com; Path=/",
         "suffix=8; Domain=com; Path=/"});

    struct Case
    {
        const char *url;
        QStringList expected; // longest path first
    };
    const std::vector<Case> cases = {
        {"http://shop.example.com/account/x", {"dir", "host", "domain", "future"}},
        {"http://shop.example.com/", {"host", "domain", "future"}},
        {"https://shop.example.com/", {"host", "domain", "secure", "future"}},
        {"http://www.example.com/account/x", {"domain"}},
        {"http://example.com/", {"domain"}},
        {"http://other.com/", {}},
        {"http://evil-example.com/", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(namesFor(store, c.url), c.expected);
    }
    // Of the eight cookies sent, "old" has expired, "other" names a foreign domain and "suffix"
    // names a whole top-level domain, which leaves five stored.
    EXPECT_EQ(store.allCookies().size(), 5);
}

TEST(HttpCookieStore, SameNameDomainAndPathReplacesAndExpiredDeletes)
{
    HttpCookieStore store;
    const QUrl url(QStringLiteral("http://127.0.0.1:8080/en-US/xml/account"));
    store.setCookiesFromResponse(url, {"PHPSESSID=first; Path=/", "PHPSESSID=deep; Path=/en-US"});
    // Replaces "first", whose name, domain and path are the same, and leaves "deep" alone because
    // its path differs. Both are then sent under one name, the longer path in front.
    store.setCookiesFromResponse(url, {"PHPSESSID=second; Path=/"});
    EXPECT_EQ(store.cookieHeaderForUrl(url), QByteArray("PHPSESSID=deep; PHPSESSID=second"));

    // Max-Age=0 removes the stored cookie with the same name, domain and path, so "deep" survives
    // here too.
    store.setCookiesFromResponse(url, {"PHPSESSID=gone; Path=/; Max-Age=0"});
    EXPECT_EQ(store.cookieHeaderForUrl(url), QByteArray("PHPSESSID=deep"));

    // Host-only cookies of 127.0.0.1 are not sent to localhost, whatever the port.
    EXPECT_TRUE(
        store.cookieHeaderForUrl(QUrl(QStringLiteral("http://localhost:8080/en-US/"))).isEmpty());
    EXPECT_EQ(store.cookieHeaderForUrl(QUrl(QStringLiteral("http://127.0.0.1:9090/en-US/"))),
              QByteArray("PHPSESSID=deep"));

    const QList<HttpCookie> all = store.allCookies();
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(store.deleteCookie(all.first()));
    // The second deletion finds nothing left to remove and says so by returning false.
    EXPECT_FALSE(store.deleteCookie(all.first()));
    EXPECT_TRUE(store.allCookies().isEmpty());
    EXPECT_TRUE(store.cookieHeaderForUrl(url).isEmpty());
}

TEST(HttpCookieStore, SizeAndCountBoundsLikeBrowsers)
{
    HttpCookieStore store;
    const QUrl url(QStringLiteral("http://store.example.com/"));
    // One cookie of 100 KB is dropped; one of 4 KB in all is kept.
    store.setCookiesFromResponse(url, {"big=" + QByteArray(100 * 1024, 'x')});
    // The name takes 4 bytes and the value 4092, so the two make exactly 4096 with the equals sign
    // left out of the count.
    store.setCookiesFromResponse(url, {"fits=" + QByteArray(4096 - 4, 'x')});
    ASSERT_EQ(store.allCookies().size(), 1);
    EXPECT_EQ(store.allCookies().first().name(), QByteArray("fits"));

    // 5,000 cookies of one host made a 144 KB header: the newest 50 stay.
    store.deleteAllCookies();
    // Each cookie arrives in a response of its own, so the age order is the number order: c0 to
    // c4949 are evicted and c4950 to c4999 remain.
    for (int i = 0; i < 5000; ++i)
        store.setCookiesFromResponse(url, {"c" + QByteArray::number(i) + "=v"});
    const QList<HttpCookie> kept = store.allCookies();
    ASSERT_EQ(kept.size(), 50);
    EXPECT_EQ(kept.first().name(), QByteArray("c4950"));
    EXPECT_EQ(kept.last().name(), QByteArray("c4999"));

    // Across hosts the total is bounded, the oldest going first (small bounds here).
    HttpCookieStore small({4096, 5, 20});
    // The bounds are 4096 bytes a cookie, 5 cookies a host and 20 in all. Six hosts with 5 each
    // stay within the host bound but make 30, so the total bound evicts the 10 oldest, which are
    // all those of h0 and h1.
    for (int host = 0; host < 6; ++host) {
        const QUrl hostUrl(QStringLiteral("http://h%1.example.com/").arg(host));
        for (int i = 0; i < 5; ++i)
            small.setCookiesFromResponse(hostUrl, {"c" + QByteArray::number(i) + "=v"});
    }
    EXPECT_EQ(small.allCookies().size(), 20);
    for (int host = 0; host < 6; ++host) {
        const QUrl hostUrl(QStringLiteral("http://h%1.example.com/").arg(host));
        EXPECT_EQ(small.cookiesForUrl(hostUrl).size(), host < 2 ? 0 : 5) << host;
    }
}

TEST(HttpCookieStore, StoresAreSeparateAndSafeAcrossThreads)
{
    HttpCookieStore own;
    // Repeated calls must return the same object, not equal copies.
    EXPECT_EQ(&HttpCookieStore::sharedStore(), &HttpCookieStore::sharedStore());
    own.setCookiesFromResponse(QUrl(QStringLiteral("http://a.example/")), {"x=1"});
    EXPECT_TRUE(HttpCookieStore::sharedStore()
                    .cookiesForUrl(QUrl(QStringLiteral("http://a.example/")))
                    .isEmpty());

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The store is captured by reference because the threads share it, and t by value because
        // the loop changes it while the threads run.
        threads.emplace_back([&own, t] {
            const QUrl url(QStringLiteral("http://a.example/"));
            for (int i = 0; i < 200; ++i) {
                own.setCookiesFromResponse(url,
                                           {QStringLiteral("t%1=%2").arg(t).arg(i).toLatin1()});
                (void)own.cookieHeaderForUrl(url);
            }
        });
    }
    // All threads must be finished before the results are read, or the count and the last values
    // would not be settled.
    for (std::thread &thread : threads)
        thread.join();
    // Each thread keeps replacing one cookie of its own, so 800 writes leave t0 to t3 plus the
    // earlier x. A thread writes its values in order, so the last one is 199.
    EXPECT_EQ(own.allCookies().size(), 5);
    EXPECT_TRUE(
        own.cookieHeaderForUrl(QUrl(QStringLiteral("http://a.example/"))).contains("t3=199"));
}

TEST(HttpStatus, StandardTextsInLowerCase)
{
    // The codes 299, 418 and 599 get the general text of their class rather than one of their own,
    // and 0, which is no HTTP status, gets the server error text.
    const std::vector<std::pair<int, QString>> cases = {
        {200, QStringLiteral("no error")},
        {302, QStringLiteral("found")},
        {401, QStringLiteral("unauthorized")},
        {403, QStringLiteral("forbidden")},
        {404, QStringLiteral("not found")},
        {500, QStringLiteral("internal server error")},
        {503, QStringLiteral("service unavailable")},
        {299, QStringLiteral("success")},
        {418, QStringLiteral("client error")},
        {599, QStringLiteral("server error")},
        {0, QStringLiteral("server error")},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(localizedStringForStatusCode(code), text) << code;
}

TEST(BundleInfo, NameAndVersionMakeTheUserAgent)
{
    EXPECT_EQ(BundleInfo::bundleName(), QStringLiteral("Zarvel"));
    EXPECT_EQ(BundleInfo::shortVersionString(), QStringLiteral("1.6"));
    // Only the start is compared, so the full version may carry more parts than the short one.
    EXPECT_TRUE(BundleInfo::bundleVersion().startsWith(QStringLiteral("1.6")));
    EXPECT_EQ(BundleInfo::userAgent(), QStringLiteral("Zarvel/1.6"));
    EXPECT_EQ(BundleInfo::objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString(),
              QStringLiteral("Zarvel"));
    EXPECT_EQ(BundleInfo::objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"))
                  .toString(),
              QStringLiteral("1.6"));
    // An unknown key yields an invalid value, which callers can tell apart from an empty string.
    EXPECT_FALSE(BundleInfo::objectForInfoDictionaryKey(QStringLiteral("NoSuchKey")).isValid());
}
