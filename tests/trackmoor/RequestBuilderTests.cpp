// The request builder's texts, the page rule, the date parameters, store messages and the
// accessor's counts, without a server.

#include "ZVAccessor.h"
#include "ZVMessage.h"
#include "ZVRequestBuilder.h"

#include "foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QLocale>
#include <QTimeZone>

namespace {

// The function under test takes its input as one raw argument, so separators such as "&", "=" and
// "/" are escaped, and so is "%" itself. Text that is already escaped must not go through it
// again: "%20" would come out as "%2520". Other characters are written as their UTF-8 bytes, which
// is why "ö" gives the two escapes %C3%B6.
TEST(URLArgumentEscaping, EscapesEverythingButTheUnreservedCharacters)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("drum & bass"), QStringLiteral("drum%20%26%20bass")},
        {QStringLiteral("a-b_c.d~e"), QStringLiteral("a-b_c.d~e")},
        {QStringLiteral("dj+me@example.com"), QStringLiteral("dj%2Bme%40example.com")},
        {QStringLiteral("!*'();:@&=+$,/?%#[]"),
         QStringLiteral("%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D")},
        {QStringLiteral("Röyksopp"), QStringLiteral("R%C3%B6yksopp")},
        {QStringLiteral("genreName:Drum & Bass"), QStringLiteral("genreName%3ADrum%20%26%20Bass")},
    };
    // EXPECT_EQ carries on after a mismatch, so one run reports every failing row, and the
    // streamed input tells which row it was.
    for (const auto &[text, escaped] : cases)
        EXPECT_EQ(stringByEscapingURLArgument(text), escaped) << text.toStdString();
}

// Here the input is a complete URL, so separators stay as they are and a "%" followed by two hex
// digits counts as an existing escape. In "p=100%&q=%zz" neither "%" has two hex digits after it,
// so both become "%25". A literal "&" inside a value can't be told from a separator at this stage
// and has to be escaped as an argument beforehand.
TEST(WholeURLEscaping, EscapesWhatMayNotStandInAURLAndNothingTwice)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("http://h/catalog/tracks?sortBy=publishDate DESC&page=1"),
         QStringLiteral("http://h/catalog/tracks?sortBy=publishDate%20DESC&page=1")},
        {QStringLiteral("http://h/a?facets=currentStatus:New Release&x=1"),
         QStringLiteral("http://h/a?facets=currentStatus:New%20Release&x=1")},
        // Store answers hand out URLs that are escaped already.
        {QStringLiteral("http://h/a?q=drum%20%26%20bass"),
         QStringLiteral("http://h/a?q=drum%20%26%20bass")},
        {QStringLiteral("http://h/a?p=100%&q=%zz"), QStringLiteral("http://h/a?p=100%25&q=%25zz")},
        {QStringLiteral("http://h/é?a=\"<>\\^`{|}\""),
         QStringLiteral("http://h/%C3%A9?a=%22%3C%3E%5C%5E%60%7B%7C%7D%22")},
        {QStringLiteral("https://h:8443/p#frag"), QStringLiteral("https://h:8443/p#frag")},
    };
    for (const auto &[url, escaped] : cases)
        EXPECT_EQ(ZVRequestBuilder::stringByAddingURLEscapes(url), escaped) << url.toStdString();
}

// The comparison uses toEncoded() because the exact bytes matter: the raw space must become %20,
// while %26 must neither turn back into "&", which would split the facet in two, nor grow into
// %2526.
TEST(RequestBuilder, SendsTheURLAsEscapedAndTheCommonHeaders)
{
    const zv::HttpRequest request = ZVRequestBuilder::requestForURL(
        QStringLiteral("http://127.0.0.1/catalog/charts?sortBy=publishDate "
                       "DESC&facets=genreName%3ADrum%20%26%20Bass"),
        false, true, QStringLiteral("Zarvel/1.6"));
    EXPECT_EQ(request.url.toEncoded(),
              QByteArray("http://127.0.0.1/catalog/"
                         "charts?sortBy=publishDate%20DESC&facets=genreName%3ADrum%20%26%20Bass"));
    // updateRequest changes its argument in place, so it gets a copy and the header checks further
    // down still look at the request as first built.
    zv::HttpRequest nextPage = request;
    ZVAccessor::updateRequest(nextPage, 2);
    // The URL has no page parameter yet, so the number is appended, and the escapes already
    // present have to survive that rewrite unchanged.
    EXPECT_EQ(nextPage.url.toEncoded(),
              QByteArray("http://127.0.0.1/catalog/charts?sortBy=publishDate%20DESC&facets="
                         "genreName%3ADrum%20%26%20Bass&pageNumber=2"));
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.headers.value("User-Agent"), QByteArray("Zarvel/1.6"));
    EXPECT_EQ(request.headers.value("Referer"), QByteArray(kRefererHeader.latin1()));
    EXPECT_FALSE(request.headers.contains("Cookie"));
    EXPECT_EQ(request.idleTimeout, std::chrono::milliseconds(30000));
}

// The rule has three stages. Each "page=" followed by ASCII digits gets the new number; if there
// is none, "pageNumber=" with digits is rewritten; if that is missing too, "pageNumber=" is
// appended, after "?" when the URL has no query and after "&" otherwise. The match is
// case-sensitive, which spares "perPage=", but it is a plain substring match, so "homepage=45x"
// becomes "homepage=7x".
TEST(PageRule, RewritesThePageParameterOrAppendsOne)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("http://h/c?perPage=25&page=1&sortBy=x"),
         QStringLiteral("http://h/c?perPage=25&page=7&sortBy=x")},
        {QStringLiteral("http://h/c?resultsPerPage=25&pageNumber=3"),
         QStringLiteral("http://h/c?resultsPerPage=25&pageNumber=7")},
        {QStringLiteral("http://h/c?resultsPerPage=25"),
         QStringLiteral("http://h/c?resultsPerPage=25&pageNumber=7")},
        {QStringLiteral("http://h/orders/detail"),
         QStringLiteral("http://h/orders/detail?pageNumber=7")},
        // "page=" only: neither perPage= nor resultsPerPage= is touched.
        {QStringLiteral("http://h/c?page=2&perPage=25&pageNumber=9"),
         QStringLiteral("http://h/c?page=7&perPage=25&pageNumber=9")},
        // Every "page=" with digits, wherever it stands; one without digits is no page.
        {QStringLiteral("http://h/c?page=12&from=page=3"),
         QStringLiteral("http://h/c?page=7&from=page=7")},
        {QStringLiteral("http://h/c?homepage=45x"), QStringLiteral("http://h/c?homepage=7x")},
        {QStringLiteral("http://h/c?page=&pageNumber=2"),
         QStringLiteral("http://h/c?page=&pageNumber=7")},
        {QStringLiteral("http://h/c?page=x"), QStringLiteral("http://h/c?page=x&pageNumber=7")},
        {QStringLiteral("http://h/c?page=\u0663"),
         QStringLiteral("http://h/c?page=\u0663&pageNumber=7")},
    };
    // The new page 7 occurs in none of the input URLs, so a number left untouched can't pass for a
    // rewritten one.
    for (const auto &[url, rewritten] : cases)
        EXPECT_EQ(ZVAccessor::urlWithPageNumber(url, 7), rewritten) << url.toStdString();
}

// Builds the expected text in the machine's own time zone, so the test holds wherever it runs:
// midnight UTC on 2009-03-01 reads "2009-03-01 01:00:00" at UTC+1.
QString asciiLocal(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", local.date().year(),
                             local.date().month(), local.date().day(), local.time().hour(),
                             local.time().minute(), local.time().second());
}

TEST(DateParameters, UseASCIIDigitsOfTheGregorianCalendarWhateverTheLocale)
{
    // A default-constructed QLocale takes the current default, so it must be made before
    // setDefault replaces it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); // Arabic-Indic digits
    const QDateTime start(QDate(2009, 3, 1), QTime(0, 0, 0), QTimeZone::utc());
    const QDateTime end(QDate(2009, 3, 31), QTime(23, 59, 58), QTimeZone::utc());
    const QString releases
        = ZVRequestBuilder::appendReleaseDatesToURL(QStringLiteral("http://h/t?a=1"), start, end);
    const QString charts
        = ZVRequestBuilder::appendChartDatesToURL(QStringLiteral("http://h/c?a=1"), start, end);
    // The default locale is shared by the whole process, so it is put back once both URLs are
    // built, before the expected texts are formed and before other tests run.
    QLocale::setDefault(previous);

    // The space between date and time is still raw at this point; appending the dates does not
    // escape the URL.
    EXPECT_EQ(releases, QStringLiteral("http://h/t?a=1&releaseDateStart=%1&releaseDateEnd=%2")
                            .arg(asciiLocal(start), asciiLocal(end)));
    EXPECT_EQ(charts, QStringLiteral("http://h/c?a=1&publishDateStart=%1&publishDateEnd=%2")
                          .arg(asciiLocal(start), asciiLocal(end)));
}

// Parks the parsed document in the caller's variable so that it outlives the returned node. A
// second call with the same variable replaces the document. Without any msg element the result is
// a null node.
zv::XmlNode firstMsg(const QByteArray &xml, zv::XmlDocument &keep)
{
    keep = zv::XmlDocument::fromData(xml);
    const auto nodes = keep.nodesForXPath(QStringLiteral("//msg"));
    return nodes.isEmpty() ? zv::XmlNode() : nodes.first();
}

TEST(StoreMessage, ReadsTheEnvelopeAndItsCommands)
{
    zv::XmlDocument document;
    // The display text is escaped twice. XML parsing turns "&lt;p&gt;" into "<p>" and "&amp;amp;"
    // into "&amp;", which is what displayMessage() returns; the plain text then drops the tags and
    // decodes the remaining "&amp;" to "&".
    const ZVMessage message(firstMsg(
        "<response><msg type=\"error\" name=\"confirmPurchase\" internalMsg=\"i\" "
        "displayHeader=\"Confirm\" displayMsg=\"&lt;p&gt;Buy &lt;b&gt;3&lt;/b&gt; items &amp;amp; "
        "save&lt;/p&gt;\">"
        "<cmd buttonName=\"Buy\" callUrl=\"http://h/buy?x=1\"/>"
        "<cmd buttonName=\"Cancel\"/>"
        "<cmd buttonName=\"Buy\" callUrl=\"http://h/buy?x=2\"/>"
        "</msg></response>",
        document));
    EXPECT_EQ(message.name(), QStringLiteral("confirmPurchase"));
    EXPECT_EQ(message.value(), QStringLiteral("i"));
    EXPECT_EQ(message.displayHeader(), QStringLiteral("Confirm"));
    EXPECT_EQ(message.displayMessage(), QStringLiteral("<p>Buy <b>3</b> items &amp; save</p>"));
    // Commands are keyed by button name: "Cancel" has no callUrl and is left out, and of the two
    // "Buy" entries the later one wins.
    EXPECT_EQ(message.commands(), (QMap<QString, QString>{{QStringLiteral("Buy"),
                                                           QStringLiteral("http://h/buy?x=2")}}));
    EXPECT_EQ(message.displayMessagePlainText(), QStringLiteral("Buy 3 items & save"));
    ASSERT_TRUE(message.displayMessageAsAttributtedString().has_value());

    // Missing attributes give null strings, not merely empty ones, and without a display text
    // there is no attributed string.
    const ZVMessage bare(firstMsg("<response><msg type=\"error\"/></response>", document));
    EXPECT_TRUE(bare.name().isNull());
    EXPECT_TRUE(bare.displayHeader().isNull());
    EXPECT_TRUE(bare.commands().isEmpty());
    EXPECT_FALSE(bare.displayMessageAsAttributtedString().has_value());
    EXPECT_TRUE(ZVMessage().isNull());
}

TEST(AccessorCounts, TotalPagesAndTheResultLimit)
{
    auto accessor = std::make_shared<ZVAccessor>();
    EXPECT_EQ(accessor->resultsPerPage(), 25);
    EXPECT_EQ(accessor->pageNumber(), 1);
    EXPECT_TRUE(accessor->useCache());
    EXPECT_EQ(accessor->resultLimit(), INT_MAX);
    EXPECT_FALSE(accessor->loadTime().isValid());
    // The page count is the result count divided by 25, rounded up, but at least 1: 60 gives 3, 26
    // gives 2, and 0 still gives 1.
    const std::pair<int, int> pages[] = {{60, 3}, {25, 1}, {0, 1}, {26, 2}, {50, 2}};
    for (const auto &[count, total] : pages) {
        // totalPages() works from the count held in the context, so changing that value is enough
        // to change its answer.
        accessor->context().setValue(kContextResultCountKey, count);
        EXPECT_EQ(accessor->totalPages(), total) << count;
    }
    EXPECT_FALSE(accessor->resultLimitReached());
    accessor->setResultsProcessed(1000);
    EXPECT_FALSE(accessor->resultLimitReached()) << "no limit";
    // The limit counts as reached once the processed results equal it: 9 of 10 is not enough, 10
    // is.
    accessor->setResultLimit(10);
    accessor->setResultsProcessed(9);
    EXPECT_FALSE(accessor->resultLimitReached());
    accessor->setResultsProcessed(10);
    EXPECT_TRUE(accessor->resultLimitReached());
    EXPECT_EQ(accessor->className(), QStringLiteral("ZVAccessor"));
}

} // namespace

TEST(RequestBuilder, CredentialsGoOverHttpsOrToLoopbackHostsAsQHostAddressClassifiesThem)
{
    const char *const urls[] = {
        "https://www.example.com/",
        "http://www.example.com/",
        "ftp://127.0.0.1/",
        "http://localhost/",
        "http://LocalHost:8080/",
        "http://localhost.example/",
        "http://127.0.0.1:9090/",
        "http://127.255.255.254/",
        "http://128.0.0.1/",
        "http://126.255.255.255/",
        "http://127.1/",
        "http://2130706433/",
        "http://0x7f.0.0.1/",
        "http://0177.0.0.1/",
        "http://127.000.000.001/",
        "http://127.0.0.1./",
        "http://[::1]/",
        "http://[0:0:0:0:0:0:0:1]/",
        "http://[::2]/",
        "http://[::ffff:127.0.0.1]/",
        "http://[::ffff:7f00:2]/",
        "http://[::ffff:10.0.0.1]/",
        "http://[::127.0.0.1]/",
        "http://[::1%25lo]/",
        "http://[fe80::1%25eth0]/",
        "http://[::]/",
        "http://0.0.0.0/",
        "http://xn--127-0.0.1/",
        "http:///path",
    };
    for (const char *text : urls) {
        const QUrl url(QString::fromLatin1(text));
        SCOPED_TRACE(text);
        const QString host = url.host();
        // The expected answer is computed with QHostAddress, not written out per row, so both
        // sides must agree on odd spellings. With https any host passes; with http the host must
        // be "localhost" in any case or parse as a loopback address; other schemes fail even for
        // 127.0.0.1.
        const bool expected
            = url.scheme() == QLatin1String("https")
              || (url.scheme() == QLatin1String("http")
                  && (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                      || (!QHostAddress(host).isNull() && QHostAddress(host).isLoopback())));
        EXPECT_EQ(ZVRequestBuilder::isSecureEnoughForCredentials(url), expected)
            << host.toStdString();
    }
}
