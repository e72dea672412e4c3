// Answers no well-behaved server gives, from a canned loopback server: the client must end
// them quickly with a clear error and bounded memory.
#include "foundation/ErrorDomains.h"
#include "foundation/Gzip.h"
#include "foundation/HttpClient.h"

#include "support/CannedHttpServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace zv;
using namespace zv::test;
using namespace std::chrono_literals;

namespace {

// Builds the header of a 200 answer. Each field in the argument must bring its own CRLF, because
// the one added here is the blank line that ends the header. Whatever a test appends to the result
// is therefore body.
QByteArray head(const QByteArray &fields)
{
    return "HTTP/1.1 200 OK\r\n" + fields + "\r\n";
}

// Sends to the canned server and returns when the client has an answer or an error. The request is
// taken by value, so setting the URL changes a copy and a test's other settings stay in force.
HttpResponse get(const CannedHttpServer &server, HttpRequest request = HttpRequest())
{
    request.url = server.url();
    return HttpClient::send(request);
}

} // namespace

// Each case gets a server of its own, so a refused answer can't disturb the next one. The accepted
// cases matter as much as the refused ones: they keep the bounds from being tightened until
// ordinary long headers fail.
TEST(HttpHostileAnswers, HeaderFieldsAreFoldedInPlaceAndBounded)
{
    // 8,000 fields and 8,000 folded lines took 20 s when each fold rebuilt the field list.
    QByteArray many;
    for (int i = 0; i < 8000; ++i)
        many += "X-F" + QByteArray::number(i) + ": v\r\n\tfolded\r\n";
    // Within the bounds: 900 fields, then 2,500 lines folded onto the last one.
    QByteArray fields;
    // These 900 fields plus Content-Length and X-Long make 902, the number checked below. The
    // folded lines must not add to it.
    for (int i = 0; i < 900; ++i)
        fields += "X-F" + QByteArray::number(i) + ": v\r\n";
    QByteArray folds;
    QByteArray joined = "start";
    for (int i = 0; i < 2500; ++i) {
        // The leading space is what makes the line a continuation of the field before it. The
        // expected value joins the parts with one space, as in "start p0 p1 p2", and ends up 5 +
        // 2,500 * 3 = 7,505 bytes long.
        folds += " p" + QByteArray::number(i % 10) + "\r\n";
        joined += " p" + QByteArray::number(i % 10);
    }
    // 40 folded lines of 8,000 letters add about 320,000 bytes to one field. No single line is
    // long and there are few of them, so only the accumulated size can trip a bound.
    QByteArray huge;
    for (int i = 0; i < 40; ++i)
        huge += " " + QByteArray(8000, 'h') + "\r\n";

    struct Case
    {
        const char *name;
        QByteArray answer;
        int error; // 0: answered
    };
    // Two different lengths leave it open where the body ends, so that answer is refused, while a
    // repeated equal length is harmless and the body of 3 bytes must arrive.
    const Case cases[] = {
        {"8,000 fields and folds", head(many + "Content-Length: 0\r\n"),
         URLError::BadServerResponse},
        {"900 fields and 2,500 folded lines",
         head("Content-Length: 2\r\n" + fields + "X-Long: start\r\n" + folds) + "ok", 0},
        {"a field past the header's size bound", head("Content-Length: 0\r\nX-Big: b\r\n" + huge),
         URLError::BadServerResponse},
        {"differing lengths", head("Content-Length: 2\r\nContent-Length: 3\r\n") + "abc",
         URLError::BadServerResponse},
        {"the same length twice", head("Content-Length: 3\r\nContent-Length: 3\r\n") + "abc", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CannedHttpServer server(c.answer);
        ASSERT_TRUE(server.isListening());
        const HttpResponse response = get(server);
        // A refused case ends here, since its headers and body carry no promise.
        if (c.error != 0) {
            EXPECT_EQ(response.error.domain(), kURLErrorDomain);
            EXPECT_EQ(response.error.code(), c.error);
            continue;
        }
        ASSERT_FALSE(response.isFailure()) << response.error.localizedDescription().toStdString();
        // Picks the second row by its address, so this check depends on the order of the table. A
        // row inserted before it would move the check to the wrong answer.
        if (&c == &cases[1]) {
            EXPECT_EQ(response.headers.size(), 902);
            EXPECT_EQ(response.headers.value("X-Long"), joined);
            EXPECT_EQ(response.body, QByteArray("ok"));
        }
    }
}

// The cap has to hold whichever way the size shows itself: only after inflating, in the announced
// length, or only as the bytes arrive. A download to a file is the exception, shown with the same
// gzip body that fails in memory.
TEST(HttpHostileAnswers, BodiesKeptInMemoryAreCappedCountingInflatedBytes)
{
    // 8 MB of zeros are about 8 KB on the wire; the cap counts what the body becomes.
    const QByteArray inflated(8 * 1024 * 1024, '\0');
    const QByteArray bomb = gzipData(inflated, nullptr, 9);
    // Guards the test itself: the compressed body must be far below the 1 MB cap, or the first
    // case could fail on its wire size and prove nothing about inflated bytes.
    ASSERT_LT(bomb.size(), 64 * 1024);
    // Twice the cap, uncompressed, for the two cases where wire size and body size are the same.
    const QByteArray plain(2 * 1024 * 1024, 'p');

    struct Case
    {
        const char *name;
        QByteArray answer;
        bool toFile;
        int error;
    };
    const Case cases[] = {
        {"gzip inflating past the cap",
         head("Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(bomb.size())
              + "\r\n")
             + bomb,
         false, URLError::DataLengthExceedsMaximum},
        {"announced length past the cap",
         head("Content-Length: " + QByteArray::number(plain.size()) + "\r\n") + plain, false,
         URLError::DataLengthExceedsMaximum},
        {"body until the connection closes", head("Connection: close\r\n") + plain, false,
         URLError::DataLengthExceedsMaximum},
        {"a download to a file is not capped",
         head("Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(bomb.size())
              + "\r\n")
             + bomb,
         true, 0},
    };
    // The process id keeps test runs that share the temporary folder from writing to each other's
    // file.
    const QString file = QDir::temp().filePath(QStringLiteral("zv-capped-%1").arg(::getpid()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CannedHttpServer server(c.answer);
        HttpRequest request(server.url());
        // Lies between the compressed size, under 64 KB, and the 2 MB and 8 MB bodies, so each
        // in-memory case crosses it.
        request.maxBodyBytes = 1024 * 1024;
        const HttpResponse response
            = c.toFile ? HttpClient::download(request, file) : HttpClient::send(request);
        if (c.error == 0) {
            ASSERT_FALSE(response.isFailure()) << response.error.localizedDescription().toStdString();
            // The file holds the inflated 8 MB, not the compressed bytes: a download decodes the
            // body too.
            EXPECT_EQ(QFileInfo(file).size(), inflated.size());
            continue;
        }
        EXPECT_EQ(response.error.code(), c.error);
        EXPECT_EQ(response.error.localizedDescription(),
                  QStringLiteral("resource exceeds maximum size"));
        // Bounds what a failed response may still carry. It can hold part of the body, but not
        // more than the cap.
        EXPECT_LE(response.body.size(), request.maxBodyBytes);
    }
    QFile::remove(file);
    // A request that sets nothing is capped as well, by the default.
    EXPECT_EQ(HttpRequest().maxBodyBytes, kHttpDefaultMaxBodyBytes);
}

// The idle time-out starts again with each byte, so a slow server can hold a request open for as
// long as it keeps dripping. The deadline counts the whole request, and the three sends here show
// it set, unset and ignored.
TEST(HttpHostileAnswers, ADeadlineEndsAnAnswerThatDripsInsideTheIdleTimeOut)
{
    // One byte every 100 ms never trips the 1 s idle time-out.
    std::vector<CannedHttpServer::Piece> drip{{head("Content-Length: 12\r\n"), 100ms}};
    // Twelve bytes at 100 ms each take at least 1.2 s, well past the 500 ms deadline, while each
    // gap stays a tenth of the idle time-out.
    for (int i = 0; i < 12; ++i)
        drip.push_back({QByteArray(1, 'd'), 100ms});

    CannedHttpServer server(drip);
    HttpRequest request(server.url());
    request.idleTimeout = 1s;
    request.deadline = 500ms;
    QElapsedTimer timer;
    timer.start();
    const HttpResponse late = HttpClient::send(request);
    EXPECT_EQ(late.error.code(), URLError::TimedOut);
    // The limit is under the 1.2 s the drip needs, so a client that read the answer to its end and
    // only then reported the time-out would fail here.
    EXPECT_LT(timer.elapsed(), 1100);

    // Without a deadline, and for a download to a file (which takes its target's), the same
    // answer arrives whole.
    request.deadline = 0ms;
    const HttpResponse whole = HttpClient::send(request);
    ASSERT_FALSE(whole.isFailure()) << whole.error.localizedDescription().toStdString();
    EXPECT_EQ(whole.body, QByteArray(12, 'd'));
    // Set again so that the download proves it doesn't use it: the drip takes more than twice this
    // long and must still arrive whole.
    request.deadline = 500ms;
    // The server closes each connection a while after its answer: the next send must not meet
    // it closing (it would fail, never being sent again).
    ASSERT_TRUE(waitUntil([&] { return server.connections() == 2; }));
    const QString file = QDir::temp().filePath(QStringLiteral("zv-drip-%1").arg(::getpid()));
    const HttpResponse downloaded = HttpClient::download(request, file);
    EXPECT_FALSE(downloaded.isFailure()) << downloaded.error.localizedDescription().toStdString();
    EXPECT_EQ(QFileInfo(file).size(), 12);
    QFile::remove(file);
}

// The target's own limits are tested here, not the request's. The file is opened by the test and
// handed over through the target's callback, so its size afterwards shows exactly what the client
// wrote.
TEST(HttpHostileAnswers, ADownloadEndsAtItsBoundAndItsDeadline)
{
    // 8 MB that never end on their own (close-delimited or chunked), for a file of at most
    // 1,000 bytes: the transfer stops at the first bytes past it, before writing them.
    const QByteArray block(64 * 1024, 'x');
    std::vector<CannedHttpServer::Piece> endless{{head("Connection: close\r\n"), {}}};
    std::vector<CannedHttpServer::Piece> chunked{{head("Transfer-Encoding: chunked\r\n"), {}}};
    // 128 blocks of 64 KB make the 8 MB. The chunk size 10000 is hexadecimal for 65,536, the
    // length of a block, and no zero-sized chunk follows, so the chunked body has no end of its
    // own.
    for (int i = 0; i < 128; ++i) {
        endless.push_back({block, {}});
        chunked.push_back({"10000\r\n" + block + "\r\n", {}});
    }
    std::vector<CannedHttpServer::Piece> drip{{head("Content-Length: 12\r\n"), 100ms}};
    for (int i = 0; i < 12; ++i)
        drip.push_back({QByteArray(1, 'd'), 100ms});

    struct Case
    {
        const char *name;
        std::vector<CannedHttpServer::Piece> answer;
        std::chrono::milliseconds deadline;
        int error; // 0: the whole file
        // Expected size of the file; a negative value skips the check, as for the drip, where the
        // number of bytes written before the deadline depends on timing.
        qint64 size;
    };
    // The refused bodies expect an empty file, so not even the first 1,000 bytes, which would fit,
    // may be written from a block that crosses the bound. A body of exactly 1,000 bytes is
    // accepted: the bound is inclusive.
    const Case cases[] = {
        {"a body until the connection closes", endless, 0ms, URLError::DataLengthExceedsMaximum, 0},
        {"a chunked body without end", chunked, 0ms, URLError::DataLengthExceedsMaximum, 0},
        {"a length past the bound",
         {{head("Content-Length: 5000\r\n") + QByteArray(5000, 'x'), {}}},
         0ms,
         URLError::DataLengthExceedsMaximum,
         0},
        {"a file within the bound",
         {{head("Content-Length: 1000\r\n") + QByteArray(1000, 'x'), {}}},
         0ms,
         0,
         1000},
        // One byte every 100 ms never trips the 1 s idle time-out.
        {"a drip past the deadline", drip, 300ms, URLError::TimedOut, -1},
    };
    const QString file = QDir::temp().filePath(QStringLiteral("zv-bound-%1").arg(::getpid()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CannedHttpServer server(c.answer);
        ASSERT_TRUE(server.isListening());
        HttpRequest request(server.url());
        request.idleTimeout = 1s;
        QFile target(file);
        // Truncating empties the file for each case, so bytes left by an earlier one can't be
        // counted in its size.
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        HttpDownloadTarget bounded;
        bounded.maxBytes = 1000;
        bounded.deadline = c.deadline;
        // Gives the client the descriptor of the open file. The file object stays with the test,
        // which closes it after the download, so it has to live until then.
        bounded.open = [&](const HttpResponse &, Error *) { return target.handle(); };
        const HttpResponse response = HttpClient::download(request, bounded);
        target.close();
        if (c.error == 0) {
            EXPECT_FALSE(response.isFailure())
                << response.error.localizedDescription().toStdString();
        } else {
            EXPECT_EQ(response.error.domain(), kURLErrorDomain);
            EXPECT_EQ(response.error.code(), c.error);
        }
        // A missed deadline has the same code as other time-outs, so the message is checked as
        // well.
        if (c.error == URLError::TimedOut) {
            EXPECT_EQ(response.error.localizedDescription(),
                      QStringLiteral("The request did not finish in time."));
        }
        if (c.size >= 0) {
            EXPECT_EQ(QFileInfo(file).size(), c.size);
        }
    }
    QFile::remove(file);
}

// Both answers end in a proper two-byte body, so the header alone is at fault. They must give one
// code and one message, whatever the parser stumbled over.
TEST(HttpHostileAnswers, AnswersThatCannotBeReadSaySo)
{
    struct Case
    {
        const char *name;
        QByteArray answer;
    };
    // The long field is one physical line of 204,800 letters, unlike the folded field of the
    // earlier test, so it tests the reading of a line and not the joining of many.
    const Case cases[] = {
        {"a garbage status line", "GARBAGE\r\nContent-Length: 2\r\n\r\nok"},
        {"a header line of 200 KB",
         head("X-Big: " + QByteArray(200 * 1024, 'h') + "\r\nContent-Length: 2\r\n") + "ok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CannedHttpServer server(c.answer);
        const HttpResponse response = get(server);
        EXPECT_EQ(response.error.domain(), kURLErrorDomain);
        EXPECT_EQ(response.error.code(), URLError::BadServerResponse);
        EXPECT_EQ(response.error.localizedDescription(),
                  QStringLiteral("The server sent an answer that could not be read."));
    }
}

TEST(HttpHostileAnswers, GzipWithTrailingGarbageIsADecodingFailure)
{
    // The gzip stream is complete and is followed by extra bytes. Content-Length counts those too,
    // so the transfer succeeds and the failure can only come from the decoder, even though the
    // text before the garbage could be read.
    const QByteArray body = gzipData("the answer") + "trailing garbage";
    CannedHttpServer server(
        head("Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n")
        + body);
    const HttpResponse response = get(server);
    EXPECT_EQ(response.error.code(), URLError::CannotDecodeContentData);
    EXPECT_EQ(response.error.localizedDescription(), QStringLiteral("cannot decode raw data"));
}
