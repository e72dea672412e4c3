// Connections kept between sends: requests one after another share one connection when the
// server keeps it open, a connection the server closed is replaced without the caller noticing,
// one ended in the middle of an answer is never used again, a request whose kept connection
// dies under it is never sent again, and nothing of one request's header goes with the next.
#include "foundation/ErrorDomains.h"
#include "foundation/HttpClient.h"

#include "support/CannedHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;
using namespace std::chrono_literals;

namespace {

const QByteArray kReuseAnswer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                "Content-Length: 12\r\n\r\nhello world!";

} // namespace

TEST(HttpConnectionReuse, RequestsOneAfterAnotherShareAKeptConnection)
{
    struct Case
    {
        const char *name;
        CannedHttpServer::Connections connections;
        int accepted;
    };
    const Case cases[] = {
        {"the server keeps connections open", CannedHttpServer::Connections::KeepOpen, 1},
        // Each answer's connection is closed by the server after it: the kept one is found
        // dead and the request goes out on a new one, the POST with its body.
        {"the server closes every connection", CannedHttpServer::Connections::CloseAfterAnswer, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CannedHttpServer server(kReuseAnswer, c.connections);
        ASSERT_TRUE(server.isListening());

        HttpRequest first(server.url(QStringLiteral("/first")));
        first.headers.set("Cookie", "session=secret");
        first.headers.set("Authorization", "Basic dXNlcjpwYXNz");
        HttpRequest post(server.url(QStringLiteral("/post")), "POST");
        post.body = "a=1&b=2";
        const HttpRequest last(server.url(QStringLiteral("/last")));
        int sent = 0;
        for (const HttpRequest &request : {first, post, last}) {
            // A closing server has closed the last connection before the next send looks at it.
            if (c.connections == CannedHttpServer::Connections::CloseAfterAnswer) {
                ASSERT_TRUE(waitUntil([&] { return server.connections() == sent; }));
            }
            ++sent;
            const HttpResponse response = HttpClient::send(request);
            ASSERT_FALSE(response.isFailure())
                << response.error.localizedDescription().toStdString();
            EXPECT_EQ(response.statusCode, 200);
            EXPECT_EQ(response.body, "hello world!");
        }
        EXPECT_EQ(server.accepted(), c.accepted);

        const QList<QByteArray> received = server.requests();
        ASSERT_EQ(received.size(), 3);
        EXPECT_TRUE(received[0].startsWith("GET /first HTTP/1.1\r\n"));
        EXPECT_TRUE(received[0].contains("\r\nCookie: session=secret\r\n"));
        EXPECT_TRUE(received[1].startsWith("POST /post HTTP/1.1\r\n"));
        EXPECT_TRUE(received[1].endsWith("\r\n\r\na=1&b=2"));
        EXPECT_TRUE(received[2].startsWith("GET /last HTTP/1.1\r\n"));
        for (const QByteArray &request : {received[1], received[2]}) {
            EXPECT_FALSE(request.contains("Cookie")) << request.toStdString();
            EXPECT_FALSE(request.contains("Authorization")) << request.toStdString();
        }
    }
}

TEST(HttpConnectionReuse, AConnectionEndedMidAnswerIsNotUsedAgain)
{
    // The body stalls after its first bytes: a short idle time-out ends the first send there,
    // and its rest must not be read as the next answer.
    CannedHttpServer server({{kReuseAnswer.chopped(7), 300ms}, {kReuseAnswer.right(7), {}}},
                            CannedHttpServer::Connections::KeepOpen);
    ASSERT_TRUE(server.isListening());

    HttpRequest stalled(server.url(QStringLiteral("/stalled")));
    stalled.idleTimeout = 100ms;
    const HttpResponse cut = HttpClient::send(stalled);
    EXPECT_EQ(cut.error.domain(), kURLErrorDomain);
    EXPECT_EQ(cut.error.code(), URLError::TimedOut);

    const HttpResponse whole = HttpClient::send(HttpRequest(server.url(QStringLiteral("/next"))));
    ASSERT_FALSE(whole.isFailure()) << whole.error.localizedDescription().toStdString();
    EXPECT_EQ(whole.body, "hello world!");
    EXPECT_EQ(server.accepted(), 2);
}

TEST(HttpConnectionReuse, ARequestWhoseKeptConnectionDiesUnderItIsNotSentAgain)
{
    // The server reads the second request on the kept connection and closes it unanswered. The
    // transfer library would send that request again on a new connection and report the second
    // answer: a cart change or a log-in made twice, a read answered by a repeated request.
    struct Case
    {
        const char *name;
        QByteArray method;
        QByteArray body;
    };
    const Case cases[] = {
        {"a read", "GET", {}},
        {"a form post", "POST", "trackId=1001&sid=abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CannedHttpServer server(kReuseAnswer, CannedHttpServer::Connections::DropSecondRequest);
        ASSERT_TRUE(server.isListening());
        ASSERT_FALSE(HttpClient::send(HttpRequest(server.url(QStringLiteral("/first")))).isFailure());

        HttpRequest request(server.url(QStringLiteral("/second")), c.method);
        request.body = c.body;
        const HttpResponse cut = HttpClient::send(request);
        EXPECT_EQ(cut.error.domain(), kURLErrorDomain);
        EXPECT_EQ(cut.error.code(), URLError::NetworkConnectionLost);
        EXPECT_EQ(cut.error.localizedDescription(),
                  QStringLiteral("The network connection was lost."));
        EXPECT_TRUE(cut.body.isEmpty());

        // The next request goes out on a connection of its own and is answered.
        const HttpResponse next = HttpClient::send(HttpRequest(server.url(QStringLiteral("/next"))));
        ASSERT_FALSE(next.isFailure()) << next.error.localizedDescription().toStdString();
        EXPECT_EQ(next.body, "hello world!");

        int received = 0;
        for (const QByteArray &seen : server.requests())
            received += seen.startsWith(QByteArray(c.method + " /second ")) ? 1 : 0;
        EXPECT_EQ(received, 1);
    }
}
