// The sample store itself: the answers the store client's tests rely on.
#include "foundation/HttpClient.h"
#include "foundation/HttpCookieStore.h"
#include "foundation/XmlDocument.h"

#include "TextPrinters.h"
#include "support/SampleStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// Gives the tests one shared store, reset before each of them. The login test counts recorded
// requests exactly, so it depends on starting with an empty record.
class SampleStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test sends requests
        // to a store that is not up.
        ASSERT_TRUE(store().isRunning());
        store().reset();
    }
    static SampleStore &store() { return SampleStore::shared(); }

    // Sends a request to the store, waits for the answer and returns its body parsed as XML. The
    // caller can also ask for the response itself, for what the parsed document cannot show, such
    // as the MIME type or the raw bytes.
    static XmlDocument get(const QString &pathAndQuery, HttpResponse *responseOut = nullptr)
    {
        const HttpResponse response = HttpClient::send(HttpRequest(store().url(pathAndQuery)));
        if (responseOut)
            *responseOut = response;
        return XmlDocument::fromData(response.body);
    }
};

} // namespace

TEST_F(SampleStoreTest, TestListPagesWithEitherAttributeNames)
{
    struct Page
    {
        QString query;
        int items;
        QString firstId;
    };
    // Sixty items in pages of 25 give 25, 25 and 10, and a fourth page that is empty but still a
    // success. The first id is (page - 1) * 25 + 1, so page 2 starts at 26 and page 3 at 51. The
    // second row asks with the other pair of parameter names.
    const std::vector<Page> pages = {
        {QStringLiteral("count=60&perPage=25&page=1"), 25, QStringLiteral("1")},
        {QStringLiteral("count=60&resultsPerPage=25&pageNumber=2"), 25, QStringLiteral("26")},
        {QStringLiteral("count=60&perPage=25&page=3"), 10, QStringLiteral("51")},
        {QStringLiteral("count=60&perPage=25&page=4"), 0, QString()},
        {QStringLiteral("count=0"), 0, QString()},
    };
    for (const Page &page : pages) {
        SCOPED_TRACE(page.query.toStdString());
        HttpResponse response;
        const XmlDocument document
            = get(QStringLiteral("/catalog/test/items?") + page.query, &response);
        EXPECT_EQ(response.mimeType(), QByteArray("text/xml"));
        ASSERT_FALSE(document.isNull());
        EXPECT_EQ(document.nodesForXPath(QStringLiteral("//msg"))
                      .first()
                      .attribute(QStringLiteral("type")),
                  QStringLiteral("success"));
        const XmlNode result = document.rootElement().firstChildElement(QStringLiteral("result"));
        ASSERT_FALSE(result.isNull());
        const QList<XmlNode> items = result.childElements(QStringLiteral("item"));
        EXPECT_EQ(items.size(), page.items);
        // An empty page has no first item to look at.
        if (!items.isEmpty()) {
            EXPECT_EQ(items.first().attribute(QStringLiteral("id")), page.firstId);
        }
        // The long form names its total "resultCount" and writes it on empty pages too; the short
        // form below calls it "count".
        EXPECT_FALSE(result.attribute(QStringLiteral("resultCount")).isNull());
    }

    const XmlNode shortForm
        = get(QStringLiteral("/catalog/test/items?count=7&perPage=5&page=2&style=short"))
              .rootElement()
              .firstChildElement(QStringLiteral("result"));
    EXPECT_EQ(shortForm.attribute(QStringLiteral("count")), QStringLiteral("7"));
    EXPECT_EQ(shortForm.attribute(QStringLiteral("perPage")), QStringLiteral("5"));
    EXPECT_EQ(shortForm.attribute(QStringLiteral("page")), QStringLiteral("2"));
    // The short names replace the long ones and are not added beside them.
    EXPECT_TRUE(shortForm.attribute(QStringLiteral("resultCount")).isNull());

    const HttpResponse json = HttpClient::send(HttpRequest(
        store().url(QStringLiteral("/catalog/test/items?count=7&perPage=5&format=json"))));
    EXPECT_EQ(json.mimeType(), QByteArray("application/json"));
    // A missing object or key would read as 0 here, so the checks for 7, 5 and 1 also show that
    // the values are present.
    const QJsonObject metadata
        = QJsonDocument::fromJson(json.body).object().value(QLatin1String("metadata")).toObject();
    EXPECT_EQ(metadata.value(QLatin1String("count")).toInt(), 7);
    EXPECT_EQ(metadata.value(QLatin1String("perPage")).toInt(), 5);
    // The query names no page, and the answer then reports page 1.
    EXPECT_EQ(metadata.value(QLatin1String("page")).toInt(), 1);
}

TEST_F(SampleStoreTest, SwitchesAnswerWithMessagesOrBrokenEnvelopes)
{
    // Each switch in this test has a count of 1 and is followed by a single matching request. Keep
    // that pairing: a leftover switch could answer a later request, and an extra request would get
    // the normal answer.
    SampleStoreSwitch message;
    message.path = QStringLiteral("/catalog/test/*");
    message.count = 1;
    message.message
        = SampleStoreSwitch::Message{QStringLiteral("error"),
                                     QStringLiteral("registrationAlertForm"),
                                     QStringLiteral("internal"),
                                     QStringLiteral("Please Register"),
                                     QStringLiteral("<p>Sign <b>in</b> & go</p>"),
                                     {{QStringLiteral("OK"), QStringLiteral("http://127.0.0.1/ok")},
                                      {QStringLiteral("Cancel"), QString()}}};
    ASSERT_TRUE(store().addSwitch(message));
    const XmlNode msg
        = get(QStringLiteral("/catalog/test/items")).nodesForXPath(QStringLiteral("//msg")).first();
    EXPECT_EQ(msg.attribute(QStringLiteral("type")), QStringLiteral("error"));
    EXPECT_EQ(msg.attribute(QStringLiteral("name")), QStringLiteral("registrationAlertForm"));
    EXPECT_EQ(msg.attribute(QStringLiteral("internalMsg")), QStringLiteral("internal"));
    EXPECT_EQ(msg.attribute(QStringLiteral("displayHeader")), QStringLiteral("Please Register"));
    // The message holds tags and a bare "&", so it arrives unchanged only if the store escapes it
    // inside the attribute and the parser undoes that.
    EXPECT_EQ(msg.attribute(QStringLiteral("displayMsg")),
              QStringLiteral("<p>Sign <b>in</b> & go</p>"));
    const QList<XmlNode> commands = msg.childElements(QStringLiteral("cmd"));
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands.at(0).attribute(QStringLiteral("callUrl")),
              QStringLiteral("http://127.0.0.1/ok"));
    // A button without a URL has no callUrl attribute at all, not an empty one.
    EXPECT_TRUE(commands.at(1).attribute(QStringLiteral("callUrl")).isNull());

    SampleStoreSwitch noResult;
    noResult.path = QStringLiteral("/catalog/test/items");
    noResult.count = 1;
    noResult.noResult = true;
    ASSERT_TRUE(store().addSwitch(noResult));
    const XmlDocument withoutResult = get(QStringLiteral("/catalog/test/items"));
    EXPECT_EQ(withoutResult.nodesForXPath(QStringLiteral("//msg/@type")).first().stringValue(),
              QStringLiteral("success"));
    EXPECT_TRUE(withoutResult.rootElement().childElements(QStringLiteral("result")).isEmpty());

    // Copying takes over the path and the count of 1, but also the noResult flag, which has to be
    // cleared so that only one part of the envelope is left out at a time.
    SampleStoreSwitch noMsg = noResult;
    noMsg.noResult = false;
    noMsg.noMsg = true;
    ASSERT_TRUE(store().addSwitch(noMsg));
    EXPECT_TRUE(get(QStringLiteral("/catalog/test/items"))
                    .nodesForXPath(QStringLiteral("//msg"))
                    .isEmpty());

    SampleStoreSwitch malformed = noResult;
    malformed.noResult = false;
    malformed.malformedXml = true;
    ASSERT_TRUE(store().addSwitch(malformed));
    HttpResponse response;
    const XmlDocument repaired = get(QStringLiteral("/catalog/test/items?count=2"), &response);
    // Looks at the raw body, because the parsed document is already repaired and could not prove
    // that broken XML was sent. The parser must still find both items in it.
    EXPECT_TRUE(response.body.contains("broken & unclosed"));
    EXPECT_EQ(repaired.nodesForXPath(QStringLiteral("//item")).size(), 2);

    // Every switch used up: the normal answer again.
    EXPECT_EQ(get(QStringLiteral("/catalog/test/items?count=1"))
                  .nodesForXPath(QStringLiteral("//item"))
                  .size(),
              1);
}

TEST_F(SampleStoreTest, LogInSetsTheSessionCookieOrRefuses)
{
    const QUrl login = store().url(QStringLiteral("/en-US/xml/account/authentication/login"));
    HttpCookieStore jar;
    HttpTransferOptions options;
    // The jar sees cookies only through this hook, so both logins have to be sent with these
    // options.
    options.cookies = jar.hook();

    HttpRequest wrong(login, "POST");
    wrong.body = "username=dj&password=wrong";
    const XmlNode refused = XmlDocument::fromData(HttpClient::send(wrong, options).body)
                                .nodesForXPath(QStringLiteral("//msg"))
                                .first();
    EXPECT_EQ(refused.attribute(QStringLiteral("type")), QStringLiteral("error"));
    EXPECT_EQ(refused.attribute(QStringLiteral("displayHeader")), QStringLiteral("Invalid Login"));
    // A refused login must not leave a session behind.
    EXPECT_TRUE(jar.allCookies().isEmpty());

    // The name and password contain "+", "@", "&" and a space, which all need escaping in a form
    // body.
    ASSERT_TRUE(
        store().setAccount(QStringLiteral("dj+1@example.com"), QStringLiteral("p&ss word")));
    HttpRequest right(login, "POST");
    // "%2B" stands for "+", "%40" for "@", "%26" for "&" and "%20" for a space. A bare "+" would
    // be read as a space, and a bare "&" would end the password after its first letter.
    right.body = "username=dj%2B1%40example.com&password=p%26ss%20word";
    const HttpResponse response = HttpClient::send(right, options);
    const XmlDocument document = XmlDocument::fromData(response.body);
    EXPECT_EQ(document.nodesForXPath(QStringLiteral("//msg/@type")).first().stringValue(),
              QStringLiteral("success"));
    EXPECT_EQ(document.rootElement().childElements(QStringLiteral("result")).size(), 1);
    QStringList names;
    // Asks for the cookies of another path than the login's, so the session cookie must be valid
    // beyond the place that set it.
    for (const HttpCookie &cookie :
         jar.cookiesForUrl(store().url(QStringLiteral("/en-US/xml/purchase/orders/detail"))))
        names += QString::fromLatin1(cookie.name());
    EXPECT_TRUE(names.contains(QStringLiteral("PHPSESSID")));

    // Both logins went to this path; the last one is the accepted one, and its form values come
    // back decoded.
    const RecordedRequest sent
        = store().lastRequest(QStringLiteral("/en-US/xml/account/authentication/login"));
    EXPECT_EQ(sent.method, QStringLiteral("POST"));
    EXPECT_EQ(sent.formValue(QStringLiteral("username")), QStringLiteral("dj+1@example.com"));
    EXPECT_EQ(sent.formValue(QStringLiteral("password")), QStringLiteral("p&ss word"));
    EXPECT_EQ(store().requests().size(), 2); // control routes are not recorded
}
