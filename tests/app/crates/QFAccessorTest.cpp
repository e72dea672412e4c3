// The crate-sharing client against the sample store's stand-in of the service: signatures,
// the form it posts, the answers it turns into results and errors, identifiers, cancelling,
// and what it logs.
#include "QFAccessor.h"

#include "foundation/Crypto.h"
#include "foundation/ErrorDomains.h"
#include "foundation/HttpClient.h"
#include "foundation/Json.h"
#include "foundation/UserDefaults.h"

#include "support/MessageCapture.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

using zv::test::SampleStore;
using zv::test::SampleStoreSwitch;

const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
const QString kCrates = QStringLiteral("/crate-sharing/crates");

class Recorder : public QFAccessorDelegate
{
public:
    void qfAccessorDidFinish(QFAccessor *, const QVariantMap &answer) override
    {
        ++messages;
        result = answer;
    }
    void qfAccessorDidFail(QFAccessor *, const zv::Error &failure) override
    {
        ++messages;
        error = failure;
    }
    int messages = 0;
    std::optional<QVariantMap> result;
    zv::Error error;
};

class QFAccessorTest : public ::testing::Test
{
protected:
    static SampleStore &store() { return SampleStore::shared(); }

    void SetUp() override
    {
        ASSERT_TRUE(store().isRunning());
        store().reset();
        store().controlRoute("POST", QStringLiteral("/crate-sharing"),
                             {{"clear", true}, {"key", kKey}});
        defaults().setString(store().baseUrl() + QStringLiteral("/crate-sharing"),
                             QStringLiteral("crateSharingUrl"));
        defaults().setString(kKey, QStringLiteral("crateSharingKey"));
    }
    void TearDown() override
    {
        defaults().removeObjectForKey(QStringLiteral("crateSharingUrl"));
        defaults().removeObjectForKey(QStringLiteral("crateSharingKey"));
    }
    static zv::UserDefaults &defaults() { return zv::UserDefaults::standard(); }

    static QVariantMap document(const QString &name)
    {
        return {{"name", name},
                {"version", "1.0"},
                {"tracks", QVariantList{QVariantMap{{"id", 17}, {"name", "T"}, {"type", "track"}}}},
                {"releases", QVariantList{}},
                {"charts", QVariantList{}}};
    }

    // Runs one request to its delegate message.
    template<class Start>
    Recorder run(Start start)
    {
        Recorder recorder;
        {
            std::shared_ptr<QFAccessor> accessor = QFAccessor::create(&recorder);
            start(*accessor);
        }
        EXPECT_TRUE(zv::test::waitUntil([&] { return recorder.messages > 0; }));
        zv::test::spinEventLoop(std::chrono::milliseconds(20));
        EXPECT_EQ(recorder.messages, 1);
        return recorder;
    }
};

TEST(QFAccessorSignature, KnownVectorsAndRfc4231)
{
    EXPECT_EQ(QFAccessor::signatureForContent(
                  QStringLiteral("{\"name\":\"A&B = ü\",\"version\":\"1.0\",\"tracks\":[],"
                                 "\"releases\":[],\"charts\":[]}")
                      .toUtf8(),
                  kKey.toUtf8()),
              QStringLiteral("pb5bJb0hqz8ckh/AmboL+UVw4IbIaEkm6Mz5hQQ4k/0="));
    // RFC 4231, test case 2.
    EXPECT_EQ(zv::hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
    for (const auto &[key, valid] :
         std::initializer_list<std::pair<QString, bool>>{{kKey, true},
                                                         {kKey.toUpper(), false},
                                                         {kKey.left(39), false},
                                                         {kKey + QLatin1Char('0'), false},
                                                         {QString(40, QLatin1Char('g')), false},
                                                         {QString(), false}})
        EXPECT_EQ(QFAccessor::isValidKey(key), valid) << key.toStdString();
    EXPECT_EQ(QFAccessor::escapedArgument(QStringLiteral("a&b=c+d ü-._~/")),
              QByteArray("a%26b%3Dc%2Bd%20%C3%BC-._~%2F"));
}

TEST_F(QFAccessorTest, SharesFetchesAndUpdatesWithTheTextIntact)
{
    const QString name = QStringLiteral("A&B = ü + 100%");
    zv::test::MessageCapture capture;
    Recorder shared = run([&](QFAccessor &a) { a.shareCrate(document(name)); });
    ASSERT_TRUE(shared.result) << shared.error.localizedDescription().toStdString();
    const QString id = shared.result->value("id").toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(shared.result->value("url").toString().contains(id));

    const zv::test::RecordedRequest post = store().lastRequest(kCrates);
    EXPECT_EQ(post.method, QStringLiteral("POST"));
    EXPECT_EQ(post.header("Accept"), QStringLiteral("application/json"));
    EXPECT_EQ(post.header("Content-type"), QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_TRUE(post.header("User-Agent").contains(QLatin1Char('/')));
    const QString crateText = post.formValue("crate");
    EXPECT_EQ(zv::readJsonObject(crateText.toUtf8()).value("name").toString(), name);
    EXPECT_EQ(post.formValue("signature"),
              QFAccessor::signatureForContent(crateText.toUtf8(), kKey.toUtf8()));

    Recorder fetched = run([&](QFAccessor &a) { a.crateWithIdentifier(id); });
    ASSERT_TRUE(fetched.result);
    EXPECT_EQ(zv::readJsonObject(fetched.result->value("content").toString().toUtf8())
                  .value("name")
                  .toString(),
              name);
    EXPECT_FALSE(store().lastRequest().hasHeader("Content-type"));

    Recorder updated = run([&](QFAccessor &a) { a.updateCrate(document("B"), id); });
    ASSERT_TRUE(updated.result);
    EXPECT_EQ(updated.result->value("id").toString(), id);
    EXPECT_EQ(store().lastRequest().path, kCrates + QLatin1Char('/') + id);

    // Neither the key nor a signature reaches the log; the update's URL does.
    EXPECT_TRUE(capture.anyContains(QStringLiteral("URL: ")));
    for (const QString &line : capture.lines()) {
        EXPECT_FALSE(line.contains(kKey));
        EXPECT_FALSE(line.contains(post.formValue("signature")));
        EXPECT_FALSE(line.contains(QStringLiteral("signature=")));
    }
}

TEST_F(QFAccessorTest, TheStandInRefusesAChangedBodyAndAWrongKey)
{
    const QByteArray crate
        = R"({"name":"A","version":"1.0","tracks":[],"releases":[],"charts":[]})";
    const QString good = QFAccessor::signatureForContent(crate, kKey.toUtf8());
    auto post = [&](const QByteArray &text, const QString &signature) {
        zv::HttpRequest request(store().url(kCrates), "POST");
        request.headers.set("Accept", "application/json");
        request.headers.set("User-Agent", "test/1");
        request.headers.set("Content-type", "application/x-www-form-urlencoded");
        request.body = "crate=" + QFAccessor::escapedArgument(QString::fromUtf8(text))
                       + "&signature=" + QFAccessor::escapedArgument(signature);
        return zv::readJsonObject(zv::HttpClient::send(request).body);
    };
    EXPECT_TRUE(post(crate, good).contains("id"));
    QByteArray changed = crate;
    changed.replace("\"A\"", "\"B\"");
    const QVariantMap refused = post(changed, good);
    EXPECT_EQ(refused.value("error").toInt(), 401);
    EXPECT_EQ(refused.value("message").toString(), QStringLiteral("Invalid signature"));

    defaults().setString(QStringLiteral("1123456789abcdef0123456789abcdef01234567"),
                         QStringLiteral("crateSharingKey"));
    Recorder wrongKey = run([&](QFAccessor &a) { a.shareCrate(document("A")); });
    EXPECT_EQ(wrongKey.error.domain(), QFErrorDomain);
    EXPECT_EQ(wrongKey.error.code(), 401);
    EXPECT_EQ(wrongKey.error.localizedDescription(), QStringLiteral("Invalid signature"));
}

TEST_F(QFAccessorTest, AnswersBecomeErrorsOrResults)
{
    struct Case
    {
        const char *what;
        SampleStoreSwitch change;
        qint64 code; // -1: a result
        QString description;
    };
    SampleStoreSwitch error404;
    error404.body = QByteArray(R"({"error": 404, "message": "No such crate"})");
    SampleStoreSwitch textCode;
    textCode.body = QByteArray(R"({"error": "413", "message": "Too big"})");
    SampleStoreSwitch wordCode;
    wordCode.body = QByteArray(R"({"error": "oops", "message": "Odd"})");
    SampleStoreSwitch status500;
    status500.status = 500;
    status500.body = QByteArray(R"({"content": "{}"})");
    SampleStoreSwitch array;
    array.body = QByteArray("[]");
    SampleStoreSwitch plain;
    plain.body = QByteArray("hello");
    plain.contentType = QStringLiteral("text/plain");
    SampleStoreSwitch gzipHeader;
    gzipHeader.extra = {{"headers", QJsonObject{{"gzip", "yes"}}}};
    SampleStoreSwitch gzipBody;
    gzipBody.gzip = true;
    SampleStoreSwitch slow;
    slow.slowChunk = 4;
    slow.slowPause = 0.01;
    const Case cases[] = {
        {"error in a 200 answer", error404, 404, QStringLiteral("No such crate")},
        {"numeric text code", textCode, 413, QStringLiteral("Too big")},
        {"code that is no number", wordCode, 0, QStringLiteral("Odd")},
        {"status 500", status500, 500, QString()},
        {"JSON array", array, QFInvalidResponseError, QStringLiteral("Invalid response received")},
        {"no JSON", plain, QFInvalidResponseError, QStringLiteral("Invalid response received")},
        {"a header named gzip", gzipHeader, -1, QString()},
        {"a gzip body", gzipBody, -1, QString()},
        {"a slow answer", slow, -1, QString()},
    };
    store().controlRoute("POST", QStringLiteral("/crate-sharing"),
                         {{"seed", QJsonArray{QJsonObject{{"id", "s1"}, {"content", "{}"}}}}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store().clearSwitches();
        SampleStoreSwitch change = c.change;
        change.path = kCrates + QStringLiteral("/*");
        ASSERT_TRUE(store().addSwitch(change));
        Recorder answer = run([](QFAccessor &a) { a.crateWithIdentifier(QStringLiteral("s1")); });
        if (c.code < 0) {
            ASSERT_TRUE(answer.result) << answer.error.localizedDescription().toStdString();
            EXPECT_EQ(answer.result->value("content").toString(), QStringLiteral("{}"));
            continue;
        }
        EXPECT_FALSE(answer.result);
        EXPECT_EQ(answer.error.domain(), QFErrorDomain);
        EXPECT_EQ(answer.error.code(), c.code);
        if (!c.description.isNull()) {
            EXPECT_EQ(answer.error.localizedDescription(), c.description);
        }
    }

    // An answer longer than any crate (a long string here) ends as a transport failure.
    store().clearSwitches();
    SampleStoreSwitch huge;
    huge.path = kCrates + QStringLiteral("/*");
    huge.body = "{\"content\": \"" + QByteArray(QFMaxAnswerBytes, 'a') + "\"}";
    ASSERT_TRUE(store().addSwitch(huge));
    Recorder answer = run([](QFAccessor &a) { a.crateWithIdentifier(QStringLiteral("s1")); });
    EXPECT_FALSE(answer.result);
    EXPECT_EQ(answer.error.domain(), zv::kURLErrorDomain);
    EXPECT_EQ(answer.error.code(), zv::URLError::DataLengthExceedsMaximum);
    store().clearSwitches();
}

TEST_F(QFAccessorTest, IdentifiersStayOneSegmentAndDotsGoUnsent)
{
    store().controlRoute(
        "POST", QStringLiteral("/crate-sharing"),
        {{"seed", QJsonArray{QJsonObject{{"id", "a/b ü"}, {"content", "{\"n\":1}"}}}}});
    Recorder slash = run([](QFAccessor &a) { a.crateWithIdentifier(QStringLiteral("a/b ü")); });
    ASSERT_TRUE(slash.result) << slash.error.localizedDescription().toStdString();
    EXPECT_EQ(store().lastRequest().path, kCrates + QStringLiteral("/a%2Fb%20%C3%BC"));

    for (const QString &identifier : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        store().clearRequests();
        Recorder refused = run([&](QFAccessor &a) { a.crateWithIdentifier(identifier); });
        EXPECT_EQ(refused.error.domain(), QFErrorDomain);
        Recorder refusedUpdate
            = run([&](QFAccessor &a) { a.updateCrate(document("A"), identifier); });
        EXPECT_EQ(refusedUpdate.error.domain(), QFErrorDomain);
        EXPECT_TRUE(store().requests().isEmpty());
    }
}

TEST_F(QFAccessorTest, WithoutAKeyOrUrlNothingIsSent)
{
    for (const QString &key : {QString(), QStringLiteral("short")}) {
        defaults().setString(key, QStringLiteral("crateSharingKey"));
        Recorder refused = run([](QFAccessor &a) { a.shareCrate(document("A")); });
        EXPECT_EQ(refused.error.code(), QFNotConfiguredError);
    }
    defaults().setString(kKey, QStringLiteral("crateSharingKey"));
    defaults().setString(QString(), QStringLiteral("crateSharingUrl"));
    Recorder noUrl = run([](QFAccessor &a) { a.crateWithIdentifier(QStringLiteral("x")); });
    EXPECT_EQ(noUrl.error.code(), QFNotConfiguredError);
    EXPECT_TRUE(store().requests().isEmpty());
}

TEST_F(QFAccessorTest, CancelledRequestSendsNoMessageAndEndsRunning)
{
    SampleStoreSwitch slow;
    slow.path = kCrates;
    slow.delay = 0.3;
    ASSERT_TRUE(store().addSwitch(slow));
    Recorder recorder;
    std::shared_ptr<QFAccessor> accessor = QFAccessor::create(&recorder);
    accessor->shareCrate(document("A"));
    EXPECT_TRUE(accessor->isRunning());
    EXPECT_EQ(accessor->operation(), QStringLiteral("shareCrate:"));
    accessor->cancel();
    EXPECT_FALSE(accessor->isRunning());
    zv::test::spinEventLoop(std::chrono::milliseconds(600));
    EXPECT_EQ(recorder.messages, 0);

    // A finished request is no longer running.
    store().clearSwitches();
    Recorder done;
    std::shared_ptr<QFAccessor> second = QFAccessor::create(&done);
    second->shareCrate(document("A"));
    ZV_WAIT_UNTIL(done.messages == 1);
    EXPECT_FALSE(second->isRunning());
}

} // namespace
