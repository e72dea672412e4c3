// The request operation against the running sample store: paging, cancelling, failures,
// content types, store messages, the page rule, headers, cookies and delivery threads.

#include "AccessorTestSupport.h"

#include "ZVCookieJar.h"
#include "ZVErrors.h"
#include "ZVRequestBuilder.h"

#include "support/CannedHttpServer.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include "foundation/BundleInfo.h"
#include "foundation/ErrorDomains.h"
#include "foundation/HttpCookieStore.h"
#include "foundation/UserDefaults.h"
#include "foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
using zv::test::NotificationCounter;
using zv::test::RecordingDelegate;
using zv::test::SampleStore;
using zv::test::SampleStoreSwitch;
using zv::test::TestItemsAccessor;

namespace {

const QString kItemsPath = QStringLiteral("/catalog/test/items");

class AccessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().isRunning());
        store().reset();
        ZVCookieJar::sharedJar().deleteAllCookies();
        zv::HttpCookieStore::sharedStore().deleteAllCookies();
        // 127.0.0.1 is the store; "localhost" (the same server) is another host unless a test
        // makes it one of the store's.
        auto &defaults = zv::UserDefaults::standard();
        defaults.setString(store().baseUrl(), QStringLiteral("apiUrl"));
        defaults.setString(store().baseUrl(), QStringLiteral("defaultUrl"));
        defaults.removeObjectForKey(QStringLiteral("secureUrl"));
        defaults.removeObjectForKey(QStringLiteral("dataUrl"));
        ZVRequestBuilder::setStoreWebSiteAddress(store().baseUrl());
    }

    void TearDown() override
    {
        // Let every accessor of the test end before the next one starts.
        for (const auto &accessor : _accessors)
            accessor->cancel();
        for (const auto &accessor : _accessors)
            EXPECT_TRUE(zv::test::waitUntil([&] { return accessor->isFinished(); }));
    }

    static SampleStore &store() { return SampleStore::shared(); }

    QString itemsUrl(const QString &query, const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return store().baseUrl(host) + kItemsPath + QLatin1Char('?') + query;
    }

    std::shared_ptr<TestItemsAccessor> makeAccessor(RecordingDelegate *delegate, bool async = true,
                                                    bool postOnMainThread = true)
    {
        auto accessor = std::make_shared<TestItemsAccessor>(delegate, async, postOnMainThread);
        _accessors.push_back(accessor);
        return accessor;
    }

    std::vector<std::shared_ptr<ZVAccessor>> _accessors;
};

std::vector<qint64> range(qint64 first, qint64 last)
{
    std::vector<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// --- paging ---------------------------------------------------------------------------------

struct PagingCase
{
    const char *name;
    const char *query;
};

class AccessorPagingTest : public AccessorTest, public ::testing::WithParamInterface<PagingCase>
{
};

TEST_P(AccessorPagingTest, SixtyResultsAtTwentyFiveAPageDeliverThreeArrays)
{
    RecordingDelegate delegate;
    auto accessor = makeAccessor(&delegate);
    // The delegate hearing of a page finds it loaded (pages judge their data's age by it).
    std::vector<bool> loadedWhenHeard;
    delegate.onFinish = [&](ZVAccessor *finished, const QVariant &) {
        loadedWhenHeard.push_back(finished->loadTime().isValid());
    };
    NotificationCounter notifications(accessor.get());
    accessor->fetchItems(itemsUrl(QString::fromLatin1(GetParam().query)));
    ZV_WAIT_UNTIL(accessor->isFinished());
    EXPECT_EQ(loadedWhenHeard, std::vector<bool>(3, true));

    EXPECT_EQ(delegate.pages(),
              (std::vector<std::vector<qint64>>{range(1, 25), range(26, 50), range(51, 60)}));
    EXPECT_EQ(delegate.failCount(), 0);
    EXPECT_EQ(notifications.finished(), 3);
    EXPECT_EQ(notifications.failed(), 0);
    for (const auto &event : delegate.events()) {
        EXPECT_EQ(event.operation, QStringLiteral("testItems"));
        EXPECT_EQ(event.accessor, accessor.get());
        EXPECT_TRUE(event.onMainThread);
    }
    for (bool onMain : accessor->handlerRanOnMain)
        EXPECT_FALSE(onMain) << "handlers run on the worker";
    EXPECT_EQ(accessor->resultCount(), 60);
    EXPECT_EQ(accessor->currentPage(), 3);
    EXPECT_FALSE(accessor->moreResults());
    EXPECT_EQ(accessor->totalPages(), 3);
    EXPECT_TRUE(accessor->loadTime().isValid());

    const auto requests = store().requests();
    ASSERT_EQ(requests.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].queryValue(QStringLiteral("page")), QString::number(i + 1));
        EXPECT_EQ(requests[i].queryValue(QStringLiteral("perPage")), QStringLiteral("25"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AccessorPagingTest,
    ::testing::Values(PagingCase{"xml", "count=60&perPage=25&page=1"},
                      PagingCase{"xmlShortAttributes", "count=60&perPage=25&page=1&style=short"},
                      PagingCase{"json", "count=60&perPage=25&page=1&format=json"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AccessorTest, CancellingInsideTheFirstDeliveryLeavesMoreResultsForACopy)
{
    RecordingDelegate delegate;
    delegate.onFinish = [](ZVAccessor *accessor, const QVariant &) { accessor->cancel(); };
    auto accessor = makeAccessor(&delegate);
    NotificationCounter notifications(accessor.get());
    accessor->setUserInfo(QStringLiteral("mine"));
    accessor->fetchItems(itemsUrl(QStringLiteral("count=60&perPage=25&page=1")));
    ZV_WAIT_UNTIL(accessor->isFinished());
    zv::test::spinEventLoop(50ms);

    EXPECT_EQ(delegate.pages(), (std::vector<std::vector<qint64>>{range(1, 25)}));
    EXPECT_EQ(notifications.finished(), 1) << "posted after the delegate for the page it took";
    EXPECT_TRUE(accessor->moreResults());
    EXPECT_EQ(accessor->totalPages(), 3);
    EXPECT_EQ(store().requests().size(), 1);

    // The next page comes from a copy that shares the request context.
    RecordingDelegate pageDelegate;
    auto copy = std::static_pointer_cast<TestItemsAccessor>(accessor->copy());
    _accessors.push_back(copy);
    EXPECT_EQ(&copy->context(), &accessor->context());
    EXPECT_EQ(copy->userInfo(), QVariant(QStringLiteral("mine")));
    EXPECT_EQ(copy->pageNumber(), 1);
    EXPECT_FALSE(copy->isCancelled());
    copy->setDelegate(&pageDelegate);
    copy->setPageNumber(2);
    pageDelegate.onFinish = [](ZVAccessor *accessor, const QVariant &) { accessor->cancel(); };
    copy->startOperation();
    ZV_WAIT_UNTIL(copy->isFinished());

    EXPECT_EQ(pageDelegate.pages(), (std::vector<std::vector<qint64>>{range(26, 50)}));
    EXPECT_EQ(store().lastRequest().queryValue(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_TRUE(copy->moreResults()) << "35 left after page 1, 10 after page 2";
    EXPECT_EQ(copy->currentPage(), 2);
}

TEST_F(AccessorTest, ACopyWithItsOwnContextStartsFromTheCountsAndKeepsWhatItLearns)
{
    RecordingDelegate delegate;
    delegate.onFinish = [](ZVAccessor *accessor, const QVariant &) { accessor->cancel(); };
    auto accessor = makeAccessor(&delegate);
    accessor->fetchItems(itemsUrl(QStringLiteral("count=60&perPage=25&page=1")));
    ZV_WAIT_UNTIL(accessor->isFinished());

    auto copy = std::static_pointer_cast<TestItemsAccessor>(accessor->copyWithOwnContext());
    _accessors.push_back(copy);
    EXPECT_NE(&copy->context(), &accessor->context());
    EXPECT_EQ(copy->totalPages(), 3);
    EXPECT_EQ(copy->currentPage(), 1);
    copy->setPageNumber(3);
    copy->startOperation();
    ZV_WAIT_UNTIL(copy->isFinished());
    EXPECT_EQ(delegate.pages().back(), range(51, 60));
    EXPECT_EQ(copy->currentPage(), 3);
    EXPECT_EQ(accessor->currentPage(), 1) << "the first request's context is its own";
}

TEST_F(AccessorTest, CancellingBeforeTheAnswerDeliversNothingAtAll)
{
    SampleStoreSwitch slow;
    slow.path = kItemsPath;
    slow.delay = 30; // far longer than the test waits: the transfer itself must be aborted
    ASSERT_TRUE(store().addSwitch(slow));

    RecordingDelegate delegate;
    auto accessor = makeAccessor(&delegate);
    NotificationCounter notifications(accessor.get());
    accessor->fetchItems(itemsUrl(QStringLiteral("count=60&perPage=25&page=1")));
    ZV_WAIT_UNTIL(store().requests().size() == 1);
    accessor->cancel();
    ZV_WAIT_UNTIL(accessor->isFinished());
    zv::test::spinEventLoop(50ms);

    EXPECT_TRUE(delegate.events().empty());
    EXPECT_EQ(notifications.finished(), 0);
    EXPECT_EQ(notifications.failed(), 0);
    EXPECT_TRUE(accessor->error().isNull());
}

TEST_F(AccessorTest, AFailureOnPageTwoComesAfterPageOneAndEndsTheOperation)
{
    RecordingDelegate delegate;
    delegate.onFinish = [](ZVAccessor *, const QVariant &) {
        SampleStoreSwitch failing;
        failing.path = kItemsPath;
        failing.count = 1;
        failing.status = 500;
        store().addSwitch(failing);
    };
    auto accessor = makeAccessor(&delegate);
    NotificationCounter notifications(accessor.get());
    accessor->fetchItems(itemsUrl(QStringLiteral("count=60&perPage=25&page=1")));
    ZV_WAIT_UNTIL(accessor->isFinished());

    const auto events = delegate.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].failed);
    EXPECT_EQ(events[0].result.toList().size(), 25);
    EXPECT_TRUE(events[1].failed);
    EXPECT_EQ(events[1].error.code(), 500);
    EXPECT_EQ(events[1].error.domain(), ZVErrorDomain);
    EXPECT_EQ(notifications.finished(), 1);
    EXPECT_EQ(notifications.failed(), 1);
    EXPECT_EQ(store().requests().size(), 2);
    EXPECT_EQ(accessor->error().code(), 500);
    EXPECT_TRUE(accessor->moreResults()) << "counts of page 1 stay";
}

// A URL without page parameters gets one appended, so the store's content service pages too.
TEST_F(AccessorTest, AUrlWithoutPageParametersGetsPageNumberAppended)
{
    RecordingDelegate delegate;
    auto accessor = makeAccessor(&delegate);
    accessor->fetchItems(itemsUrl(QStringLiteral("count=30&resultsPerPage=25")));
    ZV_WAIT_UNTIL(accessor->isFinished());

    EXPECT_EQ(delegate.pages(), (std::vector<std::vector<qint64>>{range(1, 25), range(26, 30)}));
    const auto requests = store().requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].query, QStringLiteral("count=30&resultsPerPage=25&pageNumber=1"));
    EXPECT_EQ(requests[1].query, QStringLiteral("count=30&resultsPerPage=25&pageNumber=2"));
}

// Answers that cannot advance the page must not be fetched again and again.
TEST_F(AccessorTest, APageThatCannotAdvanceIsTheLast)
{
    struct Case
    {
        const char *name;
        QString query;
        std::optional<QByteArray> body;
    };
    const QByteArray withoutPage
        = "<?xml version=\"1.0\"?><response><msg type=\"success\"/>"
          "<result resultCount=\"60\" resultsPerPage=\"25\"><item id=\"1\"/></result></response>";
    const Case cases[] = {
        {"per-page 0", QStringLiteral("count=60&perPage=0&page=1"), std::nullopt},
        {"no page attribute", QStringLiteral("count=60&perPage=25&page=1"), withoutPage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store().reset();
        if (c.body) {
            SampleStoreSwitch sw;
            sw.path = kItemsPath;
            sw.body = *c.body;
            ASSERT_TRUE(store().addSwitch(sw));
        }
        RecordingDelegate delegate;
        auto accessor = makeAccessor(&delegate);
        accessor->fetchItems(itemsUrl(c.query));
        ZV_WAIT_UNTIL(accessor->isFinished());
        EXPECT_EQ(delegate.finishCount(), 1);
        EXPECT_EQ(delegate.failCount(), 0);
        EXPECT_EQ(store().requests().size(), 1);
    }
}

// --- failures and content types -----------------------------------------------------------------

struct AnswerCase
{
    const char *name;
    SampleStoreSwitch change;
    bool succeeds;
    QString domain;
    int code;
    QString description; // checked when not empty
};

SampleStoreSwitch switchWith(std::function<void(SampleStoreSwitch &)> set)
{
    SampleStoreSwitch sw;
    sw.path = kItemsPath;
    set(sw);
    return sw;
}

SampleStoreSwitch::Message storeMessage(const QString &name)
{
    SampleStoreSwitch::Message message;
    message.name = name;
    message.internalMsg = QStringLiteral("internal");
    message.displayHeader = QStringLiteral("Invalid Login");
    message.displayMsg = QStringLiteral("<p>Please <b>sign in</b> &amp; retry.</p>");
    message.commands = {{QStringLiteral("OK"), QStringLiteral("http://example.invalid/ok")}};
    return message;
}

std::vector<AnswerCase> answerCases()
{
    const QString storeDomain = ZVErrorDomain;
    return {
        {"status404", switchWith([](auto &s) { s.status = 404; }), false, storeDomain, 404,
         QStringLiteral("not found")},
        {"textHtml", switchWith([](auto &s) { s.contentType = QStringLiteral("text/html"); }),
         false, storeDomain, 1002,
         QStringLiteral("Trackmoor is unavailable, please try again later.")},
        {"noContentType",
         switchWith([](auto &s) { s.contentType = QString(); }),
         false,
         storeDomain,
         1002,
         {}},
        {"xmlWithCharset",
         switchWith(
             [](auto &s) { s.contentType = QStringLiteral("application/xml; charset=utf-8"); }),
         true,
         {},
         0,
         {}},
        {"textXml",
         switchWith([](auto &s) { s.contentType = QStringLiteral("text/xml"); }),
         true,
         {},
         0,
         {}},
        {"registrationAlert", switchWith([](auto &s) {
             s.message = storeMessage(QStringLiteral("registrationAlertForm"));
         }),
         false, storeDomain, 1001, QStringLiteral("Please sign in & retry.")},
        {"otherStoreMessage",
         switchWith([](auto &s) { s.message = storeMessage(QStringLiteral("loginFailed")); }),
         false, storeDomain, zv::test::kTestItemsErrorCode,
         QStringLiteral("Please sign in & retry.")},
        {"noMsg",
         switchWith([](auto &s) { s.noMsg = true; }),
         false,
         storeDomain,
         zv::test::kTestItemsErrorCode,
         {}},
        {"noResult", switchWith([](auto &s) { s.noResult = true; }), false, storeDomain,
         zv::test::kTestItemsErrorCode, QStringLiteral("No result found in response")},
        {"badJson", switchWith([](auto &s) {
             s.contentType = QStringLiteral("application/json");
             s.body = QByteArray("{\"metadata\": ");
         }),
         false, storeDomain, zv::test::kTestItemsErrorCode,
         QStringLiteral("Failed to parse response")},
        {"emptyXml",
         switchWith([](auto &s) { s.body = QByteArray(); }),
         false,
         zv::kXMLParserErrorDomain,
         -1,
         {}},
    };
}

class AccessorAnswerTest : public AccessorTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(AccessorAnswerTest, DeliversOneResultOrExactlyOneFailure)
{
    const AnswerCase &c = GetParam();
    ASSERT_TRUE(store().addSwitch(c.change));
    RecordingDelegate delegate;
    auto accessor = makeAccessor(&delegate);
    NotificationCounter notifications(accessor.get());
    accessor->fetchItems(itemsUrl(QStringLiteral("count=3&perPage=25&page=1")));
    ZV_WAIT_UNTIL(accessor->isFinished());

    const auto events = delegate.events();
    ASSERT_EQ(events.size(), 1u);
    if (c.succeeds) {
        EXPECT_FALSE(events[0].failed) << events[0].error.localizedDescription().toStdString();
        EXPECT_EQ(delegate.pages(), (std::vector<std::vector<qint64>>{range(1, 3)}));
        EXPECT_EQ(notifications.finished(), 1);
        return;
    }
    ASSERT_TRUE(events[0].failed);
    const zv::Error &error = events[0].error;
    EXPECT_EQ(error.domain(), c.domain);
    if (c.code >= 0) {
        EXPECT_EQ(error.code(), c.code);
    }
    if (!c.description.isEmpty()) {
        EXPECT_EQ(error.localizedDescription(), c.description);
    }
    EXPECT_EQ(accessor->error(), error);
    EXPECT_EQ(accessor->context().value(kContextErrorKey).value<zv::Error>(), error);
    EXPECT_EQ(notifications.failed(), 1);
    EXPECT_EQ(notifications.finished(), 0);
    EXPECT_EQ(store().requests().size(), 1);

    if (c.change.message) {
        const ZVMessage message = error.userInfoValue(ZVMessageErrorKey).value<ZVMessage>();
        EXPECT_EQ(message.name(), c.change.message->name);
        EXPECT_EQ(message.displayHeader(), QStringLiteral("Invalid Login"));
        EXPECT_EQ(message.value(), QStringLiteral("internal"));
        EXPECT_EQ(message.commands().value(QStringLiteral("OK")),
                  QStringLiteral("http://example.invalid/ok"));
        EXPECT_EQ(accessor->message().name(), c.change.message->name);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, AccessorAnswerTest, ::testing::ValuesIn(answerCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AccessorTest, AConnectionFailureKeepsTheTransportError)
{
    // A port nobody listens on: the store's own, once stopped, is not at hand, so take one the
    // sample store is not on.
    RecordingDelegate delegate;
    auto accessor = makeAccessor(&delegate);
    accessor->fetchItems(QStringLiteral("http://127.0.0.1:9/catalog/test/items?page=1"));
    ZV_WAIT_UNTIL(accessor->isFinished());
    ASSERT_EQ(delegate.failCount(), 1);
    EXPECT_EQ(delegate.events()[0].error.domain(), zv::kURLErrorDomain);
}

TEST_F(AccessorTest, AReadWhoseKeptConnectionIsCutFailsOnceWithTheTransportError)
{
    // The server answers the first read, keeps the connection, reads the second read and closes
    // without an answer: the delegate hears one transport failure, not a page of a repeat.
    const QByteArray body = "<?xml version=\"1.0\"?><document><msg type=\"success\"/>"
                            "<result count=\"2\" perPage=\"25\" page=\"1\">"
                            "<item id=\"1\" name=\"one\"/><item id=\"2\" name=\"two\"/>"
                            "</result></document>";
    zv::test::CannedHttpServer server(
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body,
        zv::test::CannedHttpServer::Connections::DropSecondRequest);
    ASSERT_TRUE(server.isListening());
    const QString url = server.url(kItemsPath).toString() + QStringLiteral("?page=1");

    RecordingDelegate first;
    auto answered = makeAccessor(&first);
    answered->fetchItems(url);
    ZV_WAIT_UNTIL(answered->isFinished());
    ASSERT_EQ(first.pages(), (std::vector<std::vector<qint64>>{{1, 2}}));

    RecordingDelegate second;
    auto cut = makeAccessor(&second);
    NotificationCounter notifications(cut.get());
    cut->fetchItems(url);
    ZV_WAIT_UNTIL(cut->isFinished());
    EXPECT_EQ(second.finishCount(), 0);
    ASSERT_EQ(second.failCount(), 1);
    EXPECT_EQ(second.events()[0].error.domain(), zv::kURLErrorDomain);
    EXPECT_EQ(second.events()[0].error.code(), zv::URLError::NetworkConnectionLost);
    EXPECT_EQ(notifications.failed(), 1);
    EXPECT_EQ(notifications.finished(), 0);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(AccessorTest, AnUnknownHandlerFailsWithTheRequestsCode)
{
    RecordingDelegate delegate;
    auto accessor = makeAccessor(&delegate);
    accessor->fetchWithUnknownHandler(itemsUrl(QStringLiteral("count=3&perPage=25&page=1")));
    ZV_WAIT_UNTIL(accessor->isFinished());
    ASSERT_EQ(delegate.failCount(), 1);
    EXPECT_EQ(delegate.events()[0].error.code(), zv::test::kTestItemsErrorCode);
}

// --- delivery -----------------------------------------------------------------------------------

TEST_F(AccessorTest, AMainThreadDeliveryHoldsTheWorkerUntilTheDelegateReturns)
{
    RecordingDelegate delegate;
    std::vector<qsizetype> requestsSeenDuringFirstDelivery;
    delegate.onFinish = [&](ZVAccessor *, const QVariant &) {
        if (delegate.finishCount() != 1)
            return;
        requestsSeenDuringFirstDelivery.push_back(store().requests().size());
        // A free worker would have asked for page 2 by now.
        QThread::msleep(300);
        requestsSeenDuringFirstDelivery.push_back(store().requests().size());
    };
    auto accessor = makeAccessor(&delegate);
    accessor->fetchItems(itemsUrl(QStringLiteral("count=60&perPage=25&page=1")));
    ZV_WAIT_UNTIL(accessor->isFinished());

    EXPECT_EQ(requestsSeenDuringFirstDelivery, (std::vector<qsizetype>{1, 1}));
    EXPECT_EQ(delegate.finishCount(), 3);
}

// Without waiting, the worker asks for the next pages while the delegate is still busy with
// the first, and each page is heard with its own counts, in order, the failure last.
TEST_F(AccessorTest, AHandOverWithoutWaitingLetsTheWorkerGoOnAndCarriesEachPagesCounts)
{
    struct Heard
    {
        int page;
        int resultCount;
        bool more;
        bool loaded;
        QVariant result;
    };
    RecordingDelegate delegate;
    std::vector<Heard> heard;
    qsizetype requestsAfterFirstDelivery = 0;
    delegate.onFinish = [&](ZVAccessor *accessor, const QVariant &result) {
        EXPECT_EQ(accessor->result(), result);
        heard.push_back({accessor->currentPage(), accessor->resultCount(),
                         accessor->moreResults(), accessor->loadTime().isValid(), result});
        if (heard.size() == 1) {
            // The worker does not wait for this delegate: it fetches the rest meanwhile (no
            // events are served here, so no later page can be delivered inside this one).
            for (int i = 0; i < 500 && store().requests().size() < 3; ++i)
                QThread::msleep(10);
            requestsAfterFirstDelivery = store().requests().size();
        }
    };
    auto accessor = makeAccessor(&delegate);
    accessor->setHandsOverWithoutWaiting(true);
    accessor->fetchItems(itemsUrl(QStringLiteral("count=60&perPage=25&page=1")));
    ZV_WAIT_UNTIL(delegate.finishCount() == 3);

    EXPECT_EQ(requestsAfterFirstDelivery, 3);
    EXPECT_EQ(delegate.pages(),
              (std::vector<std::vector<qint64>>{range(1, 25), range(26, 50), range(51, 60)}));
    ASSERT_EQ(heard.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[size_t(i)].page, i + 1);
        EXPECT_EQ(heard[size_t(i)].resultCount, 60);
        EXPECT_EQ(heard[size_t(i)].more, i < 2);
        EXPECT_TRUE(heard[size_t(i)].loaded);
    }
    for (const auto &event : delegate.events())
        EXPECT_TRUE(event.onMainThread);
    EXPECT_EQ(accessor->copy()->handsOverWithoutWaiting(), true);

    // A failure on page 2 (the server cuts the kept connection) comes after page 1.
    const QByteArray body = "<?xml version=\"1.0\"?><document><msg type=\"success\"/>"
                            "<result count=\"30\" perPage=\"25\" page=\"1\">"
                            "<item id=\"1\" name=\"one\"/></result></document>";
    zv::test::CannedHttpServer server(
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body,
        zv::test::CannedHttpServer::Connections::DropSecondRequest);
    ASSERT_TRUE(server.isListening());
    RecordingDelegate failing;
    auto second = makeAccessor(&failing);
    second->setHandsOverWithoutWaiting(true);
    NotificationCounter notifications(second.get());
    second->fetchItems(server.url(kItemsPath).toString() + QStringLiteral("?page=1"));
    ZV_WAIT_UNTIL(failing.failCount() == 1);
    const auto events = failing.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].failed);
    EXPECT_TRUE(events[1].failed);
    EXPECT_EQ(events[1].error.code(), zv::URLError::NetworkConnectionLost);
    EXPECT_EQ(second->error().code(), zv::URLError::NetworkConnectionLost);
    EXPECT_EQ(notifications.finished(), 1);
    EXPECT_EQ(notifications.failed(), 1);
}

// Without waiting, once the count is known the next page is asked for while the worker still
// handles this one; the last page is followed by no request, and the pages keep their order.
TEST_F(AccessorTest, AHandOverAsksForTheNextPageWhileThisOneIsHandled)
{
    RecordingDelegate delegate;
    auto accessor = makeAccessor(&delegate);
    accessor->setHandsOverWithoutWaiting(true);
    // Each handler gives the next page's request time to reach the store (the old worker
    // only sent it once the handler had returned) and notes what the store has seen.
    std::vector<qsizetype> requestsWhileHandling;
    accessor->whileHandling = [&] {
        const qsizetype expected
            = std::min<qsizetype>(qsizetype(requestsWhileHandling.size()) + 2, 3);
        for (int i = 0; i < 300 && store().requests().size() < expected; ++i)
            QThread::msleep(10);
        requestsWhileHandling.push_back(store().requests().size());
    };
    accessor->fetchItems(itemsUrl(QStringLiteral("count=60&perPage=25&page=1")));
    ZV_WAIT_UNTIL(accessor->isFinished() && delegate.finishCount() == 3);

    EXPECT_EQ(requestsWhileHandling, (std::vector<qsizetype>{2, 3, 3}));
    EXPECT_EQ(delegate.pages(),
              (std::vector<std::vector<qint64>>{range(1, 25), range(26, 50), range(51, 60)}));
    const auto requests = store().requests();
    ASSERT_EQ(requests.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(requests[i].queryValue(QStringLiteral("page")), QString::number(i + 1));
}

// The head of the first answer may send for the next page before the answer is read whole;
// what reaches the delegate is still what the whole answer says. A refusal asks for nothing
// more, even with counts, and an answer refused past its head (a name beyond the bounds)
// delivers its failure alone: the page asked ahead is let go.
TEST_F(AccessorTest, AHandOverDeliversWhatTheWholeFirstAnswerSays)
{
    const QByteArray refusedPastTheHead
        = "<?xml version=\"1.0\"?><response><msg type=\"success\"/>"
          "<result resultCount=\"60\" resultsPerPage=\"25\" pageNumber=\"1\">"
          + QByteArray(20000, ' ') + "<item id=\"1\" " + QByteArray(2000, 'n')
          + "=\"x\"/></result></response>";
    struct Case
    {
        const char *name;
        SampleStoreSwitch change;
        qsizetype mostRequests;
    };
    // A refusal that carries counts all the same.
    SampleStoreSwitch refused;
    refused.body = "<?xml version=\"1.0\"?><response><msg type=\"error\" name=\"refused\"/>"
                   "<result resultCount=\"60\" resultsPerPage=\"25\" pageNumber=\"1\"/>"
                   "</response>";
    SampleStoreSwitch pastTheHead;
    pastTheHead.body = refusedPastTheHead;
    const Case cases[] = {
        {"refused by the store", refused, 1},
        {"refused past its head", pastTheHead, 2},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        store().reset();
        c.change.path = kItemsPath;
        c.change.count = 1;
        ASSERT_TRUE(store().addSwitch(c.change));
        RecordingDelegate delegate;
        auto accessor = makeAccessor(&delegate);
        accessor->setHandsOverWithoutWaiting(true);
        accessor->fetchItems(itemsUrl(QStringLiteral("count=60&perPage=25&page=1")));
        ZV_WAIT_UNTIL(accessor->isFinished() && delegate.failCount() == 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(delegate.finishCount(), 0);
        EXPECT_EQ(delegate.failCount(), 1);
        const auto requests = store().requests();
        EXPECT_LE(requests.size(), c.mostRequests);
        for (qsizetype i = 0; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].queryValue(QStringLiteral("page")), QString::number(i + 1));
    }
}

// A cancel on the main thread drops the pages the worker handed over but that were not yet
// delivered: nothing reaches the delegate after it.
TEST_F(AccessorTest, ACancelDropsPagesHandedOverButNotYetDelivered)
{
    RecordingDelegate delegate;
    auto accessor = makeAccessor(&delegate);
    accessor->setHandsOverWithoutWaiting(true);
    NotificationCounter notifications(accessor.get());
    delegate.onFinish = [&](ZVAccessor *finished, const QVariant &) {
        // The other pages are queued for the main thread by the time this one is cancelled.
        for (int i = 0; i < 500 && !finished->isFinished(); ++i)
            QThread::msleep(10);
        finished->cancel();
    };
    accessor->fetchItems(itemsUrl(QStringLiteral("count=60&perPage=25&page=1")));
    ZV_WAIT_UNTIL(accessor->isFinished());
    zv::test::spinEventLoop(50ms);
    EXPECT_EQ(delegate.pages(), (std::vector<std::vector<qint64>>{range(1, 25)}));
    EXPECT_EQ(notifications.finished(), 1);
    EXPECT_EQ(store().requests().size(), 3) << "the worker went on meanwhile";
}

TEST_F(AccessorTest, DeliversOnTheWorkerOrAtOnceOnTheCallingThread)
{
    {
        RecordingDelegate delegate;
        auto accessor = makeAccessor(&delegate, true, false);
        accessor->fetchItems(itemsUrl(QStringLiteral("count=3&perPage=25&page=1")));
        ZV_WAIT_UNTIL(accessor->isFinished());
        ASSERT_EQ(delegate.finishCount(), 1);
        EXPECT_FALSE(delegate.events()[0].onMainThread);
    }
    {
        // Synchronous on the main thread with main-thread delivery: delivered before the call
        // returns, as the preferences' log-in test needs.
        RecordingDelegate delegate;
        auto accessor = makeAccessor(&delegate, false, true);
        accessor->fetchItems(itemsUrl(QStringLiteral("count=3&perPage=25&page=1")));
        EXPECT_TRUE(accessor->isFinished());
        ASSERT_EQ(delegate.finishCount(), 1);
        EXPECT_TRUE(delegate.events()[0].onMainThread);
    }
}

TEST_F(AccessorTest, ADelegateThatIsGoneIsNotMessaged)
{
    SampleStoreSwitch slow;
    slow.path = kItemsPath;
    slow.delay = 0.3;
    ASSERT_TRUE(store().addSwitch(slow));

    auto *delegate = new RecordingDelegate;
    auto accessor = makeAccessor(delegate);
    NotificationCounter notifications(accessor.get());
    accessor->fetchItems(itemsUrl(QStringLiteral("count=3&perPage=25&page=1")));
    delete delegate; // AddressSanitizer reports any message sent to it
    EXPECT_EQ(accessor->delegate(), nullptr);
    ZV_WAIT_UNTIL(accessor->isFinished());
    EXPECT_EQ(notifications.finished(), 1);
}

// --- headers and cookies
// --------------------------------------------------------------------------

TEST_F(AccessorTest, EachKindOfRequestCarriesItsHeaders)
{
    // A session cookie in the jar and one in the shared store.
    ZVCookieJar::sharedJar().addCookiesFromResponse(store().url(QStringLiteral("/")),
                                                    {QByteArray("session=jar; path=/")});
    zv::HttpCookieStore::sharedStore().setCookiesFromResponse(
        store().url(QStringLiteral("/")), {QByteArray("PHPSESSID=shared; path=/")});
    EXPECT_EQ(ZVRequestBuilder::sessionID(), QStringLiteral("shared"));
    const QString userAgent = zv::BundleInfo::userAgent();
    EXPECT_EQ(userAgent, QStringLiteral("Zarvel/") + zv::BundleInfo::shortVersionString());

    struct Case
    {
        const char *name;
        std::function<zv::HttpRequest(const ZVAccessor &, const QString &)> build;
        bool referer;
        QString cookie; // null: no Cookie header
    };
    const Case cases[] = {
        {"catalogue",
         [](const ZVAccessor &a, const QString &url) { return a.createRequestForURL(url, false); },
         true, QString()},
        {"account",
         [](const ZVAccessor &a, const QString &url) { return a.createRequestForURL(url, true); },
         true, QStringLiteral("session=jar")},
        {"search",
         [](const ZVAccessor &a, const QString &url) {
             return ZVRequestBuilder::searchRequestForURL(url, false, a.userAgent());
         },
         false, QString()},
        {"searchWithCookies",
         [](const ZVAccessor &a, const QString &url) {
             return ZVRequestBuilder::searchRequestForURL(url, true, a.userAgent());
         },
         true, QStringLiteral("PHPSESSID=shared")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store().clearRequests();
        RecordingDelegate delegate;
        auto accessor = makeAccessor(&delegate);
        accessor->fetchRequest(c.build(*accessor, itemsUrl(QStringLiteral("count=1&page=1"))));
        ZV_WAIT_UNTIL(accessor->isFinished());
        EXPECT_EQ(delegate.finishCount(), 1);
        const auto recorded = store().lastRequest(kItemsPath);
        EXPECT_EQ(recorded.header(QStringLiteral("User-Agent")), userAgent);
        EXPECT_EQ(recorded.hasHeader(QStringLiteral("Referer")), c.referer);
        if (c.referer) {
            EXPECT_EQ(recorded.header(QStringLiteral("Referer")), kRefererHeader);
        }
        EXPECT_EQ(recorded.header(QStringLiteral("Cookie")), c.cookie);
    }
}

TEST_F(AccessorTest, ACookieSetByAnAnswerGoesToTheNextRequestToThatHostOnly)
{
    zv::UserDefaults::standard().setString(store().baseUrl(QStringLiteral("localhost")),
                                           QStringLiteral("dataUrl"));
    RecordingDelegate delegate;
    auto login = makeAccessor(&delegate);
    zv::HttpRequest request = login->createRequestForURL(
        store().baseUrl() + QStringLiteral("/en-US/xml/account/authentication/login"), true);
    request.method = "POST";
    request.headers.set("Content-type", "application/x-www-form-urlencoded");
    request.body = "username=dj&password=secret";
    login->fetchRequest(request);
    ZV_WAIT_UNTIL(login->isFinished());
    ASSERT_EQ(delegate.finishCount(), 1);

    QString session;
    for (const zv::HttpCookie &cookie : ZVCookieJar::sharedJar().allCookies()) {
        if (cookie.name() == "PHPSESSID")
            session = QString::fromLatin1(cookie.value());
    }
    ASSERT_FALSE(session.isEmpty());
    EXPECT_TRUE(ZVRequestBuilder::sessionID().isNull())
        << "the jar is the store client's own, not the shared store";

    const std::pair<QString, bool> followUps[] = {
        {QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("localhost"), false},
    };
    for (const auto &[host, carries] : followUps) {
        SCOPED_TRACE(host.toStdString());
        store().clearRequests();
        auto next = makeAccessor(&delegate);
        next->fetchItems(itemsUrl(QStringLiteral("count=1&page=1"), host), true);
        ZV_WAIT_UNTIL(next->isFinished());
        const QString cookie = store().lastRequest(kItemsPath).header(QStringLiteral("Cookie"));
        if (carries) {
            EXPECT_TRUE(cookie.contains(QStringLiteral("PHPSESSID=") + session))
                << cookie.toStdString();
            EXPECT_TRUE(cookie.contains(QStringLiteral("loggedIn=1")));
        } else {
            EXPECT_TRUE(cookie.isNull()) << cookie.toStdString();
        }
    }
}

// The search requests let the transfer keep and send the shared store's cookies as well.
class SharedCookiesAccessor : public TestItemsAccessor
{
public:
    using TestItemsAccessor::TestItemsAccessor;

protected:
    bool usesSharedCookieStore() const override { return true; }
};

TEST_F(AccessorTest, AnswerCookiesGoToTheJarAndForSearchesToTheSharedStoreToo)
{
    const QUrl site = store().url(QStringLiteral("/"));
    const QString setter
        = store().baseUrl() + QStringLiteral("/test/cookies?set=%1%3D1%3B%20Path%3D%2F");
    RecordingDelegate delegate;

    auto plain = makeAccessor(&delegate);
    plain->fetchRequest(plain->createRequestForURL(setter.arg(QStringLiteral("plain")), false));
    ZV_WAIT_UNTIL(plain->isFinished());
    EXPECT_EQ(ZVCookieJar::sharedJar().cookieHeaderForURL(site), QByteArray("plain=1"));
    EXPECT_TRUE(zv::HttpCookieStore::sharedStore().cookieHeaderForUrl(site).isEmpty());

    auto search = std::make_shared<SharedCookiesAccessor>(&delegate, true, true);
    _accessors.push_back(search);
    search->fetchRequest(ZVRequestBuilder::searchRequestForURL(setter.arg(QStringLiteral("search")),
                                                               false, search->userAgent()));
    ZV_WAIT_UNTIL(search->isFinished());
    EXPECT_EQ(zv::HttpCookieStore::sharedStore().cookieHeaderForUrl(site), QByteArray("search=1"));
    EXPECT_TRUE(ZVCookieJar::sharedJar().cookieHeaderForURL(site).contains("search=1"));

    // The next search sends the shared store's cookies by itself; the jar's stay out of it.
    store().clearRequests();
    auto next = std::make_shared<SharedCookiesAccessor>(&delegate, true, true);
    _accessors.push_back(next);
    next->fetchRequest(ZVRequestBuilder::searchRequestForURL(
        itemsUrl(QStringLiteral("count=1&page=1")), false, next->userAgent()));
    ZV_WAIT_UNTIL(next->isFinished());
    EXPECT_EQ(store().lastRequest(kItemsPath).header(QStringLiteral("Cookie")),
              QStringLiteral("search=1"));
}

TEST_F(AccessorTest, CookiesAndFormBodiesGoOnlyToTheStoresHosts)
{
    // A cookie that "localhost" set stays at home while localhost is not one of the store's.
    RecordingDelegate delegate;
    auto setter = makeAccessor(&delegate);
    setter->fetchRequest(setter->createRequestForURL(
        store().baseUrl(QStringLiteral("localhost"))
            + QStringLiteral("/test/cookies?set=visit%3D1%3B%20Path%3D%2F"),
        false));
    ZV_WAIT_UNTIL(setter->isFinished());
    ASSERT_EQ(ZVCookieJar::sharedJar()
                  .cookiesForURL(store().url(QStringLiteral("/"), QStringLiteral("localhost")))
                  .size(),
              1);

    const QString url = itemsUrl(QStringLiteral("count=1&page=1"), QStringLiteral("localhost"));
    EXPECT_FALSE(ZVRequestBuilder::requestForURL(url, true, true, QStringLiteral("UA"))
                     .headers.contains("Cookie"));
    zv::UserDefaults::standard().setString(store().baseUrl(QStringLiteral("localhost")),
                                           QStringLiteral("dataUrl"));
    EXPECT_EQ(ZVRequestBuilder::requestForURL(url, true, true, QStringLiteral("UA"))
                  .headers.value("Cookie"),
              QByteArray("visit=1"));
    zv::UserDefaults::standard().removeObjectForKey(QStringLiteral("dataUrl"));

    // A form post that the store redirects to a host outside the store is not followed.
    SampleStoreSwitch redirect;
    redirect.path = kItemsPath;
    redirect.count = 1;
    redirect.status = 307;
    redirect.redirectHost = QStringLiteral("localhost");
    ASSERT_TRUE(store().addSwitch(redirect));
    store().clearRequests();
    auto post = makeAccessor(&delegate);
    zv::HttpRequest request
        = post->createRequestForURL(itemsUrl(QStringLiteral("count=1&page=1")), true);
    request.method = "POST";
    request.body = "username=dj&password=secret";
    post->fetchRequest(request);
    ZV_WAIT_UNTIL(post->isFinished());
    EXPECT_EQ(post->error().code(), 307);
    const auto requests = store().requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].host.startsWith(QStringLiteral("127.0.0.1")));
}

// --- quitting and logging ------------------------------------------------------------------------

TEST_F(AccessorTest, QuittingWithARequestInFlightNeitherHangsNorCrashes)
{
    SampleStoreSwitch farOff;
    farOff.path = QStringLiteral("/test/text");
    farOff.delay = 30;
    ASSERT_TRUE(store().addSwitch(farOff));
    SampleStoreSwitch soon;
    soon.path = kItemsPath;
    soon.delay = 0.4;
    ASSERT_TRUE(store().addSwitch(soon));

    QByteArray out;
    QByteArray err;
    const int code = zv::test::runProcess(QCoreApplication::applicationDirPath()
                                              + QStringLiteral("/trackmoor_quit_probe"),
                                          {store().baseUrl() + QStringLiteral("/test/text?page=1"),
                                           itemsUrl(QStringLiteral("count=60&perPage=25&page=1"))},
                                          &out, &err, {}, std::chrono::seconds(20));
    EXPECT_EQ(code, 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("finished=1")) << out.toStdString();
    EXPECT_TRUE(out.contains("delivered=0")) << "nothing is delivered once quitting cancelled";
}

// Failure log lines name the request by its method and its URL without the query; neither
// the form body, the cookies nor the session id appear.
TEST_F(AccessorTest, FailureLogLinesCarryNoSecrets)
{
    static QStringList captured;
    static QMutex capturedMutex;
    captured.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
              QMutexLocker lock(&capturedMutex);
              captured << message;
          });

    ZVCookieJar::sharedJar().addCookiesFromResponse(
        store().url(QStringLiteral("/")), {QByteArray("PHPSESSID=cookie-secret; path=/")});
    SampleStoreSwitch failing;
    failing.path = kItemsPath;
    failing.status = 500;
    ASSERT_TRUE(store().addSwitch(failing));
    RecordingDelegate delegate;
    auto accessor = makeAccessor(&delegate);
    zv::HttpRequest request = accessor->createRequestForURL(
        itemsUrl(QStringLiteral("token=query-secret&page=1")), true);
    request.method = "POST";
    request.body = "username=dj&password=body-secret&sid=sid-secret";
    accessor->fetchRequest(request);
    ZV_WAIT_UNTIL(accessor->isFinished());
    qInstallMessageHandler(previous);

    ASSERT_EQ(delegate.failCount(), 1);
    QMutexLocker lock(&capturedMutex);
    const QString log = captured.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("[zv::test::TestItemsAccessor] (processRequest): ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("POST ") + store().baseUrl() + kItemsPath))
        << log.toStdString();
    for (const char *secret : {"query-secret", "cookie-secret", "body-secret", "sid-secret"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret << " in " << log.toStdString();
}

} // namespace
