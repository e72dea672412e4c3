// The redirect policy both HTTP clients follow: where a redirect leads, when it is refused, what
// the next hop sends and which headers go to another origin.
#include "foundation/HttpRedirect.h"
#include "foundation/ErrorDomains.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Adds the fields in the order given, with their names spelled as in the call; the tests rely on
// that spelling to check lookups in another case.
HttpHeaders headersOf(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    HttpHeaders headers;
    for (const auto &[name, value] : fields)
        headers.add(QByteArray(name), QByteArray(value));
    return headers;
}

// One redirect and what must come of it. When error is set, the fields after it are not looked at,
// so the refused rows leave them null or false.
struct RedirectCase
{
    const char *name;
    const char *from;
    const char *method;
    int status;
    const char *location;
    int redirects; // followed before this one, of at most 3
    int error;     // 0: followed
    const char *to;
    const char *nextMethod;
    // Covers the body and the two headers that describe it, which must stay or go together.
    bool keepsBody;
};

TEST(HttpRedirectTest, FollowsOrRefusesEachRedirect)
{
    // Up to 3 redirects are allowed: with 2 followed this one is the third and passes, with 3 it
    // is refused. A relative "z?p=2" replaces the last segment of /x/y and gives /x/z?p=2. 301 and
    // 302 turn a POST into a GET but leave a PUT alone, 303 turns a PUT into a GET and keeps HEAD,
    // and 307 and 308 keep method and body.
    const RedirectCase cases[] = {
        {"absolute Location", "http://a.test/x/y", "GET", 302, "http://b.test/z", 0, 0,
         "http://b.test/z", "GET", true},
        {"Location from the root", "http://a.test/x/y?q=1", "GET", 301, "/z", 0, 0,
         "http://a.test/z", "GET", true},
        {"Location relative to the path", "http://a.test/x/y", "GET", 307, "z?p=2", 0, 0,
         "http://a.test/x/z?p=2", "GET", true},
        {"Location without a scheme", "https://a.test/x", "GET", 302, "//b.test/y", 0, 0,
         "https://b.test/y", "GET", true},
        {"the last hop allowed", "http://a.test/", "GET", 302, "/n", 2, 0, "http://a.test/n",
         "GET", true},
        {"one hop too many", "http://a.test/", "GET", 302, "/n", 3, URLError::HTTPTooManyRedirects,
         nullptr, nullptr, false},
        {"to a file", "http://a.test/", "GET", 302, "file:///etc/passwd", 0,
         URLError::UnsupportedURL, nullptr, nullptr, false},
        {"to another scheme", "http://a.test/", "GET", 302, "ftp://a.test/f", 0,
         URLError::UnsupportedURL, nullptr, nullptr, false},
        {"to no host", "http://a.test/", "GET", 302, "http:///path", 0, URLError::UnsupportedURL,
         nullptr, nullptr, false},
        {"from https to http", "https://a.test/", "GET", 301, "http://a.test/", 0,
         URLError::SecureConnectionFailed, nullptr, nullptr, false},
        {"from http to https", "http://a.test/", "GET", 301, "https://a.test/", 0, 0,
         "https://a.test/", "GET", true},
        {"301 after a POST", "http://a.test/", "POST", 301, "/n", 0, 0, "http://a.test/n", "GET",
         false},
        {"302 after a post in lower case", "http://a.test/", "post", 302, "/n", 0, 0,
         "http://a.test/n", "GET", false},
        {"302 after a PUT", "http://a.test/", "PUT", 302, "/n", 0, 0, "http://a.test/n", "PUT",
         true},
        {"303 after a PUT", "http://a.test/", "PUT", 303, "/n", 0, 0, "http://a.test/n", "GET",
         false},
        {"303 after a HEAD", "http://a.test/", "HEAD", 303, "/n", 0, 0, "http://a.test/n", "HEAD",
         true},
        {"307 after a POST", "http://a.test/", "POST", 307, "/n", 0, 0, "http://a.test/n", "POST",
         true},
        {"308 after a POST", "http://a.test/", "POST", 308, "/n", 0, 0, "http://a.test/n", "POST",
         true},
    };
    for (const RedirectCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each hop carries the 3-byte body "a=1", even a GET, so that keeping or dropping it shows
        // in each row.
        const HttpHop answered{QUrl(QString::fromLatin1(c.from)), QByteArray(c.method),
                               QByteArrayLiteral("a=1"),
                               headersOf({{"Content-Type", "application/x-www-form-urlencoded"},
                                          {"Content-Length", "3"},
                                          {"Cookie", "s=1"}})};
        const HttpHeaders answer = headersOf({{"Location", c.location}});
        // The policy is asked only about answers that count as redirects, so a row that didn't
        // would test nothing.
        ASSERT_TRUE(isHttpRedirect(c.status, answer));
        HttpHop next;
        // A marker address: after a refusal it must still be there, which shows that the output
        // hop isn't touched until the redirect has been accepted.
        next.url = QUrl(QStringLiteral("http://untouched.test/"));
        const Error error = followHttpRedirect(answered, c.status, answer, c.redirects, 3, &next);
        if (c.error != 0) {
            EXPECT_EQ(error.domain(), kURLErrorDomain);
            EXPECT_EQ(error.code(), c.error);
            EXPECT_EQ(next.url, QUrl(QStringLiteral("http://untouched.test/")));
            continue;
        }
        ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
        EXPECT_EQ(next.url, QUrl(QString::fromLatin1(c.to)));
        EXPECT_EQ(next.method, QByteArray(c.nextMethod));
        EXPECT_EQ(next.body.isEmpty(), !c.keepsBody);
        // If the body went but Content-Length: 3 stayed, the server would wait for bytes that
        // don't come.
        EXPECT_EQ(next.headers.contains(QByteArrayLiteral("Content-Type")), c.keepsBody);
        EXPECT_EQ(next.headers.contains(QByteArrayLiteral("Content-Length")), c.keepsBody);
        // Credentials stay with the hop; httpHopHeaders decides where they go.
        EXPECT_EQ(next.headers.value(QByteArrayLiteral("Cookie")), QByteArrayLiteral("s=1"));
    }
}

// An answer is a redirect only if it has one of five statuses and a Location that isn't blank. 300
// and 304 are in the 3xx range but are handed to the caller as they are.
TEST(HttpRedirectTest, TellsRedirectsFromOtherAnswers)
{
    const struct
    {
        int status;
        const char *location;
        bool redirect;
    } cases[] = {
        {301, "/n", true},   {302, "/n", true},  {303, "/n", true},  {307, "/n", true},
        {308, "/n", true},   {300, "/n", false}, {304, "/n", false}, {200, "/n", false},
        {302, "", false},    {302, "  ", false}, {302, nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << (c.location ? c.location : "none"));
        // A null location means the header is absent, which differs from the rows where it is
        // present but empty or only spaces. All three must give the same result.
        const HttpHeaders answer = c.location ? headersOf({{"Location", c.location}})
                                              : headersOf({{"Content-Length", "0"}});
        EXPECT_EQ(isHttpRedirect(c.status, answer), c.redirect);
    }
}

TEST(HttpRedirectTest, SendsCredentialsOnlyToTheFirstOrigin)
{
    // The origin is scheme, host and port. Host names compare without regard to case and port 80
    // is what http means when it names none, so both match; another port, another scheme and even
    // a subdomain don't.
    const struct
    {
        const char *hop;
        bool sameOrigin;
    } cases[] = {
        {"http://store.test/other/path", true}, {"http://STORE.test/", true},
        {"http://store.test:80/", true},        {"http://store.test:8080/", false},
        {"https://store.test/", false},         {"http://evil.test/", false},
        {"http://sub.store.test/", false},
    };
    const QUrl first(QStringLiteral("http://store.test/first"));
    // One name is in lower case on purpose: it is looked up as "Authorization" below, and a filter
    // that compared names exactly would let it through.
    const HttpHeaders headers = headersOf(
        {{"Cookie", "s=1"}, {"authorization", "Basic eDp5"}, {"Referer", "http://store.test/"}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hop);
        const QUrl hop(QString::fromLatin1(c.hop));
        EXPECT_EQ(isSameHttpOrigin(first, hop), c.sameOrigin);
        // The hop is compared with the first address of the chain, so both are passed along with
        // the headers. The result is a separate set, which lets each row start from the same full
        // headers.
        const HttpHeaders sent = httpHopHeaders(headers, first, hop);
        EXPECT_EQ(sent.contains(QByteArrayLiteral("Cookie")), c.sameOrigin);
        EXPECT_EQ(sent.contains(QByteArrayLiteral("Authorization")), c.sameOrigin);
        // Only credentials are held back; an ordinary header goes to each hop, whatever its
        // origin.
        EXPECT_EQ(sent.value(QByteArrayLiteral("Referer")), QByteArrayLiteral("http://store.test/"));
    }
}

} // namespace
