/*
 * Drives the HTTP client against a sample store on the loopback interface and checks both ends:
 * the response the client returns and the request the store recorded. A test first adds switches
 * that change the store's answers, such as a status, a delay or a cut connection, then sends or
 * downloads. The store is shared between tests, so its state is reset before each one. Transport
 * failures arrive in the response's error, while an HTTP status such as 404 counts as an answer.
 */
#include "foundation/HttpClient.h"
#include "foundation/ErrorDomains.h"
#include "foundation/HttpCookieStore.h"

#include "TextPrinters.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

using namespace zv;
using namespace zv::test;
using namespace std::chrono_literals;

namespace {

// Gives the tests one shared store and helpers for addresses and expected bodies. Since the store
// outlives a single test, what a test leaves behind must be cleared before the next.
class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so a store that did not start is
        // reported once instead of as a row of connection errors.
        ASSERT_TRUE(store().isRunning());
        store().reset();
    }

    static SampleStore &store() { return SampleStore::shared(); }

    // The host can be given as "localhost" to reach the same store under another name, which
    // cookies treat as a different host.
    static QUrl url(const QString &pathAndQuery, const QString &host = QStringLiteral("127.0.0.1"))
    {
        return store().url(pathAndQuery, host);
    }

    // A URL as a query value of another.
    static QString escaped(const QUrl &target)
    {
        // The target's own '?', '&' and '=' must be escaped, or the outer address would take them
        // as its own parameters.
        return QString::fromLatin1(QUrl::toPercentEncoding(target.toString(QUrl::FullyEncoded)));
    }

    // The body expected from /test/bytes: byte i has the value i modulo 256, so byte 255 is 255
    // and byte 256 is 0 again. Lost or misplaced bytes show up in the comparison.
    static QByteArray pattern(int size)
    {
        QByteArray bytes;
        bytes.reserve(size);
        for (int i = 0; i < size; ++i)
            bytes += char(i % 256);
        return bytes;
    }
};

} // namespace

TEST_F(HttpClientTest, GetReturnsStatusContentTypeBodyAndSendsTheHeadersGiven)
{
    // Three items at two to a page leave only item 3 on page 2, which is the item looked for in
    // the body.
    HttpRequest request(url(QStringLiteral("/catalog/test/items?count=3&perPage=2&page=2")));
    request.headers.set("User-Agent", "Zarvel/1.6");
    request.headers.add("X-Repeat", "one");
    request.headers.add("X-Repeat", "two");
    // A value with a line break cannot smuggle in a header of its own.
    request.headers.set("X-Note", "a\r\nX-Injected: yes");
    const HttpResponse response = HttpClient::send(request);

    ASSERT_FALSE(response.isFailure()) << response.error.localizedDescription().toStdString();
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.statusText, QByteArray("OK"));
    EXPECT_EQ(response.contentType(), QByteArray("text/xml; charset=utf-8"));
    EXPECT_EQ(response.mimeType(), QByteArray("text/xml"));
    EXPECT_TRUE(response.body.contains("<item id=\"3\" name=\"Item 3\"/>"));
    EXPECT_EQ(response.expectedContentLength(), response.body.size());
    EXPECT_EQ(response.url, request.url);
    // The list of hops starts with the request's own address, so one entry means no redirect.
    EXPECT_EQ(response.hops.size(), 1);

    const RecordedRequest sent = store().lastRequest();
    EXPECT_EQ(sent.method, QStringLiteral("GET"));
    EXPECT_EQ(sent.path, QStringLiteral("/catalog/test/items"));
    EXPECT_EQ(sent.queryValue(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_EQ(sent.header(QStringLiteral("User-Agent")), QStringLiteral("Zarvel/1.6"));
    EXPECT_EQ(sent.headerValues(QStringLiteral("X-Repeat")),
              QStringList({QStringLiteral("one"), QStringLiteral("two")}));
    // No cookie hook was given, so no Cookie header may appear.
    EXPECT_FALSE(sent.hasHeader(QStringLiteral("Cookie")));
    EXPECT_FALSE(sent.hasHeader(QStringLiteral("X-Injected")));
    // The line break is taken out and the rest kept, which joins the two parts into one value.
    EXPECT_EQ(sent.header(QStringLiteral("X-Note")), QStringLiteral("aX-Injected: yes"));
}

TEST_F(HttpClientTest, SwitchedStatusAndContentTypeArriveAsSent)
{
    SampleStoreSwitch sw;
    sw.path = QStringLiteral("/catalog/test/items");
    // The switch serves a single request, so the second one below gets the store's usual answer.
    sw.count = 1;
    sw.status = 404;
    sw.contentType = QStringLiteral("text/html");
    ASSERT_TRUE(store().addSwitch(sw));

    const QUrl target = url(QStringLiteral("/catalog/test/items"));
    const HttpResponse first = HttpClient::send(HttpRequest(target));
    ASSERT_FALSE(first.isFailure());
    EXPECT_EQ(first.statusCode, 404);
    EXPECT_EQ(first.mimeType(), QByteArray("text/html"));

    // A status other than 200 is an answer, not a transport failure; the switch is used up.
    const HttpResponse second = HttpClient::send(HttpRequest(target));
    EXPECT_EQ(second.statusCode, 200);
    EXPECT_EQ(second.mimeType(), QByteArray("text/xml"));
}

TEST_F(HttpClientTest, CompressedBodiesArriveDecoded)
{
    SampleStoreSwitch compressed;
    compressed.path = QStringLiteral("/catalog/test/items");
    compressed.gzip = true;
    ASSERT_TRUE(store().addSwitch(compressed));
    const HttpResponse response = HttpClient::send(
        HttpRequest(url(QStringLiteral("/catalog/test/items?count=30&perPage=30"))));
    ASSERT_FALSE(response.isFailure()) << response.error.localizedDescription().toStdString();
    // The header still says gzip although the body is already decoded, so callers must not take it
    // as a sign to inflate the body again.
    EXPECT_EQ(response.headers.value("Content-Encoding"), QByteArray("gzip"));
    EXPECT_TRUE(response.body.startsWith("<?xml"));
    EXPECT_TRUE(response.body.contains("<item id=\"30\" name=\"Item 30\"/>"));
    // The test sets no Accept-Encoding, so the client must have offered compression by itself.
    EXPECT_FALSE(store().lastRequest().header(QStringLiteral("Accept-Encoding")).isEmpty());
}

TEST_F(HttpClientTest, BodiesAndMethodsGoOutAsGiven)
{
    struct Case
    {
        QByteArray method;
        QByteArray body;
        QByteArray contentType; // set on the request when not empty
        QString expectedContentType;
    };
    // Large enough that an HTTP client might hold it back behind an Expect header, which is
    // checked below.
    const QByteArray large(4096, 'x');
    // The first case gives no content type and expects the form type for its body. The cases
    // without a body expect no Content-Type at all.
    const std::vector<Case> cases = {
        {"POST",
         "username=dj%2B1&password=a%40b",
         {},
         QStringLiteral("application/x-www-form-urlencoded")},
        {"POST", large, "text/plain", QStringLiteral("text/plain")},
        {"PUT", "{\"a\":1}", "application/json", QStringLiteral("application/json")},
        {"DELETE", {}, {}, QString()},
        {"GET", {}, {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        // Clears the record so that lastRequest() can only find this round's request.
        store().clearRequests();
        HttpRequest request(url(QStringLiteral("/test/text?body=ok")), c.method);
        request.body = c.body;
        // The header is left out rather than set to nothing, so that the default for a body can
        // show.
        if (!c.contentType.isEmpty())
            request.headers.set("Content-Type", c.contentType);
        const HttpResponse response = HttpClient::send(request);
        ASSERT_FALSE(response.isFailure());
        const RecordedRequest sent = store().lastRequest();
        EXPECT_EQ(sent.method, QString::fromLatin1(c.method));
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.header(QStringLiteral("Content-Type")), c.expectedContentType);
        // Large bodies go out at once, without waiting for a 100 Continue.
        EXPECT_FALSE(sent.hasHeader(QStringLiteral("Expect")));
        if (c.method == "GET") {
            EXPECT_EQ(response.body, QByteArray("ok"));
        }
    }
}

TEST_F(HttpClientTest, RepeatedSetCookieFieldsAreAllKept)
{
    HttpCookieStore jar;
    HttpTransferOptions options;
    options.cookies = jar.hook();
    const HttpResponse response = HttpClient::send(
        HttpRequest(url(QStringLiteral("/test/cookies?set=a%3D1%3B%20Path%3D%2F&set=b%3D2"))),
        options);
    ASSERT_FALSE(response.isFailure());
    // The two fields must stay separate. A cookie may contain commas, for instance in an expiry
    // date, so a joined value could not be split again reliably.
    EXPECT_EQ(response.headers.values("set-cookie"), QList<QByteArray>({"a=1; Path=/", "b=2"}));
    EXPECT_EQ(jar.allCookies().size(), 2);
    // Cookies with longer paths go first. b=2 came without a path and takes /test from the address
    // that set it, which is longer than the / of a=1.
    EXPECT_EQ(jar.cookieHeaderForUrl(url(QStringLiteral("/test/"))), QByteArray("b=2; a=1"));
}

TEST_F(HttpClientTest, EachRedirectHopCarriesOnlyItsOwnHostsCookies)
{
    // 127.0.0.1 -> localhost (sets a cookie on the way) -> 127.0.0.1 (final).
    const QUrl last = url(QStringLiteral("/test/cookies?set=final%3D1"));
    // The chain is built from its end: the last address is escaped into the middle one, and that
    // whole address is escaped again into the first.
    const QUrl middle = url(QStringLiteral("/test/redirect?set=hop%3D2&to=") + escaped(last),
                            QStringLiteral("localhost"));
    const QUrl first = url(QStringLiteral("/test/redirect?to=") + escaped(middle));

    struct Case
    {
        const char *name;
        QByteArray ownCookie;        // the request's own Cookie header
        QStringList expectedCookies; // per hop
    };
    const std::vector<Case> cases = {
        {"hook only", {}, {"first=127", "second=local", "first=127"}},
        // The request's own header stays on its host; the other host gets the hook's cookies.
        {"own header", "own=1", {"own=1", "second=local", "own=1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store().clearRequests();
        // Each case gets a new jar, as the redirects store cookies that would change the next
        // case's expectations.
        HttpCookieStore jar;
        // One cookie for each host name, so a cookie sent to the wrong host is recognised by its
        // value.
        jar.setCookiesFromResponse(url(QStringLiteral("/")), {"first=127; Path=/"});
        jar.setCookiesFromResponse(url(QStringLiteral("/"), QStringLiteral("localhost")),
                                   {"second=local; Path=/"});
        HttpRequest request(first);
        if (!c.ownCookie.isEmpty())
            request.headers.set("Cookie", c.ownCookie);
        HttpTransferOptions options;
        options.cookies = jar.hook();
        const HttpResponse response = HttpClient::send(request, options);
        ASSERT_FALSE(response.isFailure()) << response.error.localizedDescription().toStdString();
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.url, last);
        // The hops list the addresses in the order visited, first and last included.
        EXPECT_EQ(response.hops, QList<QUrl>({first, middle, last}));

        const QList<RecordedRequest> sent = store().requests();
        ASSERT_EQ(sent.size(), 3);
        // One entry for each request in order of arrival, to be compared with the case's three
        // expected values. In the "own header" case the hook's first=127 must not be added to
        // own=1, and own=1 must return on the third hop.
        QStringList cookies;
        for (const RecordedRequest &hop : sent)
            cookies += hop.header(QStringLiteral("Cookie"));
        EXPECT_EQ(cookies, c.expectedCookies);
        EXPECT_EQ(sent.at(1).host, QStringLiteral("localhost:%1").arg(store().port()));

        // The redirect hop's cookie went to its own host, the final one to 127.0.0.1.
        EXPECT_EQ(
            jar.cookieHeaderForUrl(url(QStringLiteral("/test/x"), QStringLiteral("localhost"))),
            QByteArray("hop=2; second=local"));
        // final=1 was set without a path by /test/cookies and so belongs to /test. That is longer
        // than the / of first=127, which puts it in front.
        EXPECT_EQ(jar.cookieHeaderForUrl(url(QStringLiteral("/test/x"))),
                  QByteArray("final=1; first=127"));
    }
}

TEST_F(HttpClientTest, RedirectsChangeTheMethodLikeBrowsers)
{
    struct Case
    {
        int status;
        QString expectedMethod;
        bool bodyKept;
    };
    // After 301, 302 and 303 a POST goes on as a GET without its body. 307 and 308 demand the same
    // method and body again.
    const std::vector<Case> cases = {
        {301, QStringLiteral("GET"), false}, {302, QStringLiteral("GET"), false},
        {303, QStringLiteral("GET"), false}, {307, QStringLiteral("POST"), true},
        {308, QStringLiteral("POST"), true},
    };
    const QUrl target = url(QStringLiteral("/test/text?body=landed"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        store().clearRequests();
        HttpRequest request(url(QStringLiteral("/test/redirect?status=%1&to=%2")
                                    .arg(c.status)
                                    .arg(escaped(target))),
                            "POST");
        request.body = "a=1";
        const HttpResponse response = HttpClient::send(request);
        ASSERT_FALSE(response.isFailure());
        EXPECT_EQ(response.body, QByteArray("landed"));
        // The path picks out the request that landed, since the store also recorded the one that
        // was redirected.
        const RecordedRequest landed = store().lastRequest(QStringLiteral("/test/text"));
        EXPECT_EQ(landed.method, c.expectedMethod);
        EXPECT_EQ(landed.body, c.bodyKept ? QByteArray("a=1") : QByteArray());
    }
}

TEST_F(HttpClientTest, RedirectLimitsAndNotFollowing)
{
    // A redirect to itself, for ever.
    SampleStoreSwitch loop;
    // No count is set, so the switch keeps redirecting for the requests of both halves of this
    // test.
    loop.path = QStringLiteral("/test/text");
    loop.redirectHost = QStringLiteral("127.0.0.1");
    ASSERT_TRUE(store().addSwitch(loop));

    HttpRequest request(url(QStringLiteral("/test/text?body=x")));
    request.maxRedirects = 3;
    const HttpResponse tooMany = HttpClient::send(request);
    EXPECT_EQ(tooMany.error.domain(), kURLErrorDomain);
    EXPECT_EQ(tooMany.error.code(), URLError::HTTPTooManyRedirects);
    // The first request and three followed redirects make four. The fourth answer redirects once
    // more, which passes the limit and ends in the error.
    EXPECT_EQ(store().requests().size(), 4);

    request.followRedirects = false;
    const HttpResponse notFollowed = HttpClient::send(request);
    ASSERT_FALSE(notFollowed.isFailure());
    // With following switched off the redirect is an ordinary answer, and the caller finds the
    // target in its Location header.
    EXPECT_EQ(notFollowed.statusCode, 302);
    EXPECT_EQ(notFollowed.headers.value("Location"), request.url.toEncoded());
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken)
{
    for (const char *target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(target);
        const HttpResponse response
            = HttpClient::send(HttpRequest(QUrl(QString::fromLatin1(target))));
        EXPECT_EQ(response.error.domain(), kURLErrorDomain);
        EXPECT_EQ(response.error.code(), URLError::UnsupportedURL);
    }
    // Not even through a redirect.
    const HttpResponse redirected = HttpClient::send(
        HttpRequest(url(QStringLiteral("/test/redirect?to=file%3A%2F%2F%2Fetc%2Fpasswd"))));
    EXPECT_EQ(redirected.error.code(), URLError::UnsupportedURL);
    // The redirect's status is kept beside the error, so the caller can see that a server had
    // answered. The single recorded request shows that nothing more went to the store.
    EXPECT_EQ(redirected.statusCode, 302);
    EXPECT_EQ(store().requests().size(), 1);
}

TEST_F(HttpClientTest, IdleTimeOutEndsAStalledTransferButNotASlowSteadyOne)
{
    const QUrl target = url(QStringLiteral("/test/bytes?size=150"));

    // Bytes keep coming, 10 every 0.1 s: twice as long in total as the idle time-out, never idle.
    SampleStoreSwitch steady;
    steady.path = QStringLiteral("/test/bytes");
    steady.count = 1;
    steady.slowChunk = 10;
    steady.slowPause = 0.1;
    ASSERT_TRUE(store().addSwitch(steady));
    HttpRequest request(target);
    // 150 bytes in pieces of 10 are 15 pieces, about 1.5 s in all. A limit on the total time would
    // end this transfer at 0.7 s, but each pause is only 0.1 s.
    request.idleTimeout = 700ms;
    const HttpResponse slow = HttpClient::send(request);
    ASSERT_FALSE(slow.isFailure()) << slow.error.localizedDescription().toStdString();
    EXPECT_EQ(slow.body, pattern(150));

    // A pause in the middle of the body longer than the idle time-out.
    SampleStoreSwitch stalled = steady;
    // Path and count come from the steady switch. The answer's head and 50 bytes arrive, then a
    // pause of 3 s exceeds the 300 ms set below.
    stalled.slowChunk = 50;
    stalled.slowPause = 3;
    ASSERT_TRUE(store().addSwitch(stalled));
    request.idleTimeout = 300ms;
    const HttpResponse stalledResponse = HttpClient::send(request);
    EXPECT_EQ(stalledResponse.error.domain(), kURLErrorDomain);
    EXPECT_EQ(stalledResponse.error.code(), URLError::TimedOut);
    EXPECT_EQ(stalledResponse.statusCode, 200); // what had arrived is kept

    // Nothing at all before the time-out.
    SampleStoreSwitch silent;
    silent.path = QStringLiteral("/test/bytes");
    silent.count = 1;
    silent.delay = 3;
    ASSERT_TRUE(store().addSwitch(silent));
    // The request still has the 300 ms limit, which must also cover the wait for the first byte of
    // an answer.
    const HttpResponse silentResponse = HttpClient::send(request);
    EXPECT_EQ(silentResponse.error.code(), URLError::TimedOut);
    // A status of 0 means that no answer came at all, in contrast to the stalled transfer above.
    EXPECT_EQ(silentResponse.statusCode, 0);
}

TEST_F(HttpClientTest, ConnectionFailuresAreURLErrors)
{
    SampleStoreSwitch cut;
    cut.path = QStringLiteral("/test/bytes");
    cut.count = 1;
    // The store closes the connection after 100 of the 1000 bytes asked for, which must not pass
    // as a short but complete body.
    cut.cutAfter = 100;
    ASSERT_TRUE(store().addSwitch(cut));
    const HttpResponse cutResponse
        = HttpClient::send(HttpRequest(url(QStringLiteral("/test/bytes?size=1000"))));
    EXPECT_EQ(cutResponse.error.domain(), kURLErrorDomain);
    EXPECT_EQ(cutResponse.error.code(), URLError::NetworkConnectionLost);
    EXPECT_FALSE(cutResponse.error.localizedDescription().isEmpty());

    // Nothing listens on port 1 of loopback.
    const HttpResponse refused
        = HttpClient::send(HttpRequest(QUrl(QStringLiteral("http://127.0.0.1:1/"))));
    EXPECT_EQ(refused.error.code(), URLError::CannotConnectToHost);
    EXPECT_EQ(refused.statusCode, 0);
}

TEST_F(HttpClientTest, CancellingFromAnotherThreadStopsTheTransferPromptly)
{
    SampleStoreSwitch slow;
    slow.path = QStringLiteral("/test/bytes");
    slow.slowChunk = 10;
    slow.slowPause = 1; // 20 s for the whole body
    ASSERT_TRUE(store().addSwitch(slow));

    // Atomic because this thread sets it while the transfer, running in the worker, may be asking
    // for it.
    std::atomic<bool> cancelled{false};
    HttpTransferOptions options;
    options.isCancelled = [&] { return cancelled.load(); };
    std::atomic<qint64> received{0};
    options.progress = [&](qint64 bytes, qint64) { received = bytes; };

    // The worker writes this and the test reads it only after join(), so it needs no lock.
    HttpResponse response;
    const auto started = std::chrono::steady_clock::now();
    std::thread worker([&] {
        response
            = HttpClient::send(HttpRequest(url(QStringLiteral("/test/bytes?size=200"))), options);
    });
    // Without this wait the flag could be set before the transfer had begun, and the test would
    // only repeat the case at its end.
    ZV_WAIT_UNTIL(received.load() > 0); // in flight, the first bytes are in
    cancelled = true;
    worker.join();
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(response.error.domain(), kURLErrorDomain);
    EXPECT_EQ(response.error.code(), URLError::Cancelled);
    // The full body takes 20 pieces at 1 s each. Half of that leaves room for a slow machine and
    // still proves the transfer was cut off.
    EXPECT_LT(elapsed, 10s); // long before the body would have been complete

    // Cancelled before it starts: nothing is sent.
    store().clearRequests();
    // The same options are used while the flag is still true, so the client has to ask before it
    // connects.
    const HttpResponse early
        = HttpClient::send(HttpRequest(url(QStringLiteral("/test/bytes"))), options);
    EXPECT_EQ(early.error.code(), URLError::Cancelled);
    EXPECT_TRUE(store().requests().isEmpty());
}

TEST_F(HttpClientTest, DownloadWritesTheBodyToTheFileAsItArrives)
{
    const QString folder = makeScratchFolder(QStringLiteral("download"));
    const QString path = QDir(folder).filePath(QStringLiteral("track.bin"));
    qint64 lastReceived = 0;
    qint64 lastExpected = 0;
    int calls = 0;
    HttpTransferOptions options;
    options.progress = [&](qint64 received, qint64 expected) {
        // The callback is given the running total, not the size of the latest piece, so it may
        // never go down.
        EXPECT_GE(received, lastReceived);
        lastReceived = received;
        lastExpected = expected;
        ++calls;
    };
    const HttpResponse response = HttpClient::download(
        HttpRequest(url(QStringLiteral("/test/bytes?size=300000"))), path, options);
    ASSERT_FALSE(response.isFailure()) << response.error.localizedDescription().toStdString();
    // The body went to the file and is not kept in memory as well.
    EXPECT_TRUE(response.body.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), pattern(300000));
    EXPECT_EQ(lastReceived, 300000);
    EXPECT_EQ(lastExpected, 300000);
    // More than one call shows that progress is reported during the transfer and not just at its
    // end.
    EXPECT_GT(calls, 1);

    // An error answer makes no file; its body stays in the response.
    const QString missing = QDir(folder).filePath(QStringLiteral("missing.bin"));
    const HttpResponse notFound
        = HttpClient::download(HttpRequest(url(QStringLiteral("/no/such/route"))), missing);
    EXPECT_EQ(notFound.statusCode, 404);
    // The caller can still read the server's explanation, although the download has produced no
    // file.
    EXPECT_EQ(notFound.body, QByteArray("not found"));
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A transfer cut short leaves no partial file behind.
    SampleStoreSwitch cut;
    cut.path = QStringLiteral("/test/bytes");
    cut.count = 1;
    cut.cutAfter = 5000;
    ASSERT_TRUE(store().addSwitch(cut));
    const QString partial = QDir(folder).filePath(QStringLiteral("partial.bin"));
    const HttpResponse cutResponse = HttpClient::download(
        HttpRequest(url(QStringLiteral("/test/bytes?size=100000"))), partial);
    EXPECT_EQ(cutResponse.error.code(), URLError::NetworkConnectionLost);
    // In this form the client makes the file itself, so it also has to remove it after a failure.
    EXPECT_FALSE(QFileInfo::exists(partial));
}

// Download mode into a file the caller opens: the opener sees the final answer's header
// before a byte is written, nothing is opened for other answers, and a body that does not
// match what was announced, or that cannot be written, fails.
TEST_F(HttpClientTest, DownloadIntoAnOpenedFileChecksTheAnswerAndTheWrites)
{
    const QString folder = makeScratchFolder(QStringLiteral("download-target"));
    // One download into a descriptor supplied by the test, with the outcome expected from it.
    struct Case
    {
        const char *name;
        QString path;   // on the sample store
        QJsonObject sw; // switch fields on /test/bytes (empty: none)
        bool refuse;    // the opener refuses the answer
        bool full;      // the opener hands over /dev/full
        int opens;      // how often the opener is called
        int errorCode;  // 0: success
        int bytes;      // bytes in the file afterwards
    };
    const QString bytes = QStringLiteral("/test/bytes?size=70000");
    const QString redirect = QStringLiteral("/test/redirect?to=")
                             + escaped(url(QStringLiteral("/test/bytes?size=500")));
    // Without a length, the closing connection is the only sign of the end and counts as success.
    // With an announced length, anything shorter is a lost connection, even when all 70000 bytes
    // sent have arrived but 90000 were promised. The cut body leaves its 1000 bytes in place,
    // since a file opened by the caller is not removed by the client.
    const Case cases[] = {
        {"whole body", bytes, {}, false, false, 1, 0, 70000},
        {"error answer opens nothing", QStringLiteral("/no/such/route"), {}, false, false, 0, 0, 0},
        {"redirect opens once, for the last hop", redirect, {}, false, false, 1, 0, 500},
        {"no length: the body ends with the connection",
         bytes,
         {{"noLength", true}},
         false,
         false,
         1,
         0,
         70000},
        {"cut body",
         bytes,
         {{"cutAfter", 1000}},
         false,
         false,
         1,
         URLError::NetworkConnectionLost,
         1000},
        {"announced length longer than the body",
         bytes,
         {{"announceLength", 90000}},
         false,
         false,
         1,
         URLError::NetworkConnectionLost,
         70000},
        {"refused by the opener", bytes, {}, true, false, 1, URLError::CannotCreateFile, 0},
        {"full disk", bytes, {}, false, true, 1, URLError::CannotWriteToFile, 0},
    };
    // Gives each case a file name of its own, because the file is opened with O_EXCL, which fails
    // if the name exists.
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears switches and recorded requests so that one case cannot affect the next.
        store().reset();
        if (!c.sw.isEmpty()) {
            SampleStoreSwitch sw;
            sw.path = QStringLiteral("/test/bytes");
            sw.count = 1;
            sw.extra = c.sw;
            ASSERT_TRUE(store().addSwitch(sw));
        }
        const QByteArray path
            = QFile::encodeName(QDir(folder).filePath(QStringLiteral("f%1").arg(index++)));
        int opens = 0;
        int fd = -1;
        QUrl openedFor;
        HttpDownloadTarget target;
        // The opener receives the head of the answer and returns a descriptor to write to, or -1
        // with the error filled in. That error must then be the one found in the response.
        target.open = [&](const HttpResponse &head, Error *error) {
            ++opens;
            openedFor = head.url;
            EXPECT_GE(head.statusCode, 200);
            if (c.refuse) {
                *error = Error::withDescription(kURLErrorDomain, URLError::CannotCreateFile,
                                                QStringLiteral("taken"));
                return -1;
            }
            // Opening /dev/full succeeds and each write to it fails with ENOSPC, so the failure
            // comes while the body is written and not at the opening.
            fd = c.full ? ::open("/dev/full", O_WRONLY | O_CLOEXEC)
                        : ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            return fd;
        };
        const HttpResponse response = HttpClient::download(HttpRequest(url(c.path)), target);
        // The test closes the descriptor it opened once the download is over, whether or not that
        // succeeded.
        if (fd >= 0)
            ::close(fd);
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(response.error.code(), c.errorCode)
            << response.error.localizedDescription().toStdString();
        if (c.opens) {
            // After a redirect the opener must have seen the last address, not the one first asked
            // for.
            EXPECT_EQ(openedFor, response.url);
        }
        if (c.full) {
            // The system's error number travels in the user info, so a caller can tell a full disk
            // from other write errors.
            EXPECT_EQ(response.error.userInfo().value(HttpClient::kPosixErrorCodeKey).toInt(),
                      ENOSPC);
        }
        // The refused and full cases never create this file. Where the opener is not called,
        // QFileInfo gives a size of 0 for the missing file, which matches the expected 0 bytes.
        if (!c.full && !c.refuse) {
            EXPECT_EQ(QFileInfo(QFile::decodeName(path)).size(), c.bytes);
        }
    }
}

TEST_F(HttpClientTest, ManyThreadsSendAtOnce)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 5;
    std::atomic<int> succeeded{0};
    // One jar serves all the threads, so its hook is used by several transfers at the same time.
    HttpCookieStore jar;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The number t is captured by value because the loop changes it while the threads run. The
        // rest may be captured by reference, as the threads are joined before those variables go
        // away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                HttpTransferOptions options;
                options.cookies = jar.hook();
                const HttpResponse response = HttpClient::send(
                    HttpRequest(url(QStringLiteral("/test/cookies?set=t%1%3D%2").arg(t).arg(i))),
                    options);
                // Successes are counted here and compared once after the join: 8 threads with 5
                // requests each must give 40.
                if (!response.isFailure() && response.statusCode == 200)
                    ++succeeded;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(succeeded.load(), kThreads * kEach);
    // Thread 3, for example, sets t3 to 0, 1, 2, 3 and 4 in turn. The same name, host and path
    // replace the older value, so 8 cookies remain from 40 answers.
    EXPECT_EQ(jar.allCookies().size(), kThreads); // each thread's cookie replaced in place
}

TEST_F(HttpClientTest, TlsPeersAreVerified)
{
    // A store speaking HTTPS with a self-signed certificate: the client must refuse it.
    const QDir folder(makeScratchFolder(QStringLiteral("tls")));
    const QString cert = folder.filePath(QStringLiteral("cert.pem"));
    const QString key = folder.filePath(QStringLiteral("key.pem"));
    QByteArray err;
    ASSERT_EQ(
        runProcess(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                    QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert},
                   nullptr, &err),
        0)
        << err.toStdString();
    // A separate store is started because the shared one is reached over plain HTTP by the other
    // tests.
    SampleStore secure({QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"), key});
    QString error;
    ASSERT_TRUE(secure.start(&error)) << error.toStdString();

    const HttpResponse response = HttpClient::send(HttpRequest(
        QUrl(QStringLiteral("https://127.0.0.1:%1/test/text?body=x").arg(secure.port()))));
    EXPECT_EQ(response.error.domain(), kURLErrorDomain);
    EXPECT_EQ(response.error.code(), URLError::ServerCertificateUntrusted);
    // No status and no body: the connection ended while the certificate was being checked, before
    // an HTTP answer could be taken.
    EXPECT_EQ(response.statusCode, 0);
    EXPECT_TRUE(response.body.isEmpty());
}
