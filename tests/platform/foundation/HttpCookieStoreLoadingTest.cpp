// When the cookie module and QtNetwork are loaded: this executable links neither, so what its
// process maps is what the stores loaded. The cases run in order in one process.
#include "foundation/CookieLibrary.h"
#include "foundation/HttpCookieStore.h"

#include "support/MessageCapture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Looks for the name as a plain substring of the process's memory map, so "libQt6Network" matches
// whatever directory or version suffix the mapped file has. If the map can't be opened, the
// failure is recorded and the answer is false.
bool processMaps(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read the process's maps";
    return maps.readAll().contains(library);
}

// The host is matched by the cookie domain in the second case, and the path lies under "/", so
// cookies with Path=/ apply to it.
const QUrl kUrl(QStringLiteral("http://shop.example.com/account/"));

TEST(HttpCookieStoreLoading, AnEmptyStoreAnswersWithoutTheModuleWhichTheFirstCookieLoads)
{
    // Without this starting point the later check that QtNetwork appears would prove nothing.
    ASSERT_FALSE(processMaps("libQt6Network")) << "the test must not link QtNetwork";
    HttpCookieStore store;
    // The calls on empty stores have to come before the first cookie is set, since the checks
    // after the loop need a process that has not mapped the module yet. The shared store is
    // included because creating it must not load anything either.
    for (HttpCookieStore *empty : {&store, &HttpCookieStore::sharedStore()}) {
        EXPECT_TRUE(empty->cookiesForUrl(kUrl).isEmpty());
        EXPECT_TRUE(empty->cookieHeaderForUrl(kUrl).isEmpty());
        EXPECT_TRUE(empty->allCookies().isEmpty());
        EXPECT_FALSE(empty->deleteCookie(HttpCookie("a", "1")));
        empty->deleteAllCookies();
        empty->setCookiesFromResponse(kUrl, {});
        EXPECT_EQ(empty->setCookies({}, kUrl), 0);
    }
    EXPECT_FALSE(processMaps("libzvcookies"));
    EXPECT_FALSE(processMaps("libQt6Network"));

    // One real cookie is enough to bring in both libraries. The header read back holds just the
    // name and value, without the Path attribute.
    store.setCookiesFromResponse(kUrl, {"a=1; Path=/"});
    EXPECT_EQ(store.cookieHeaderForUrl(kUrl), QByteArray("a=1"));
    EXPECT_TRUE(processMaps("libzvcookies"));
    EXPECT_TRUE(processMaps("libQt6Network"));
    EXPECT_NE(CookieLibrary::shared(nullptr), nullptr);
}

// The case before this one has already loaded the module, so an empty result here also shows that
// a store given its own path does not fall back on the loaded one.
TEST(HttpCookieStoreLoading, WithoutTheModuleNothingIsKeptAndTheReasonIsLoggedOnce)
{
    test::MessageCapture capture;
    test::MessageCapture::clear();
    HttpCookieStore store({}, QStringLiteral("/nonexistent/libzvcookies.so"));
    HttpCookie cookie("a", "1");
    cookie.setDomain(QStringLiteral("shop.example.com"));
    cookie.setPath(QStringLiteral("/"));
    // Two rounds of two calls make four attempts to store a cookie, against which the single log
    // line below is counted.
    for (int i = 0; i < 2; ++i) {
        store.setCookiesFromResponse(kUrl, {"b=2; Path=/"});
        EXPECT_EQ(store.setCookies({cookie}, kUrl), 0);
    }
    EXPECT_TRUE(store.allCookies().isEmpty());
    EXPECT_TRUE(store.cookiesForUrl(kUrl).isEmpty());
    EXPECT_TRUE(store.cookieHeaderForUrl(kUrl).isEmpty());
    EXPECT_FALSE(store.deleteCookie(cookie));
    store.deleteAllCookies();

    const QStringList logged = test::MessageCapture::lines().filter(
        QStringLiteral("The cookie library is unavailable: "));
    ASSERT_EQ(logged.size(), 1) << test::MessageCapture::lines().join('\n').toStdString();
    EXPECT_TRUE(logged.first().contains(QStringLiteral("/nonexistent/libzvcookies.so")))
        << logged.first().toStdString();

    // A library that loads but is not the module.
    QString error;
    EXPECT_EQ(CookieLibrary::open(QStringLiteral("libz.so.1"), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("libz.so.1"))) << error.toStdString();
}

} // namespace
