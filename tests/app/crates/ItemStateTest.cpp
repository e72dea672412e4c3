// What the application knows of store items, asked of a real store file: the purchase rules
// with their reasons, the states, and the of-interest relevance with its cascade.
#include "UnviewedTransformer.h"
#include "ZVCrateUtils.h"
#include "ZVExtensions.h"
#include "ZVItemState.h"
#include "ZVServices.h"
#include "ZVStoreStack.h"

#include "ZVAccessorDelegate.h"
#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/MainThread.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"

#include "app/shell/ShellTestSupport.h"
#include "support/CannedHttpServer.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QObject>

#include <atomic>

#include <gtest/gtest.h>

namespace {

using namespace ZVItemState;

// The crate and purchase questions go to the store file; the player is a settable track;
// uses of the main context off the main thread are counted.
class Application : public TestAppController
{
public:
    explicit Application(zv::ManagedObjectContext &store)
    {
        context = &store;
        crateContains = [&store](const ZVItem &item) {
            return ZVCrateUtils::crateContainsItem(item, store);
        };
        purchased = [&store](const ZVItem &item) {
            return ZVCrateUtils::hasItemAlreadyBeenPurchased(item, store);
        };
    }
    zv::ManagedObjectContext *mainContext() override
    {
        if (!zv::isMainThread())
            ++offMainThreadContextUses;
        return context;
    }

    std::atomic<int> offMainThreadContextUses{0};
};

template<class T>
std::shared_ptr<T> make(qint64 identifier, bool validTerritory = true,
                        const QString &fulfillment = {})
{
    auto object = std::make_shared<T>();
    object->setIdentifier(identifier);
    object->setName(QStringLiteral("object %1").arg(identifier));
    if constexpr (std::is_base_of_v<ZVItem, T>) {
        object->setIsValidTerritory(validTerritory);
        object->setFulfillment(fulfillment);
    }
    return object;
}

class ItemStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stack = std::make_unique<ZVStoreStack>();
        context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        application = std::make_unique<Application>(*context);
        install();
        defaults().setString(QStringLiteral("dj"), QStringLiteral("trackmoorUsername"));
        defaults().setBool(false, QStringLiteral("addAlreadyPurchasedItems"));
    }
    void TearDown() override
    {
        uninstall();
        application.reset();
        for (const char *entity : {"TrackInCrate", "ReleaseInCrate", "ChartInCrate", "Purchased",
                                   "ChartOfInterest", "PerformerOfInterest", "LabelOfInterest"}) {
            for (const auto &object :
                 ZVExtensions::fetchAllForEntity(*context, QString::fromLatin1(entity)))
                context->deleteObject(object);
        }
        context->save();
        defaults().removeObjectForKey(QStringLiteral("trackmoorUsername"));
        defaults().removeObjectForKey(QStringLiteral("addAlreadyPurchasedItems"));
    }

    static zv::UserDefaults &defaults() { return zv::UserDefaults::standard(); }

    void insert(const char *entity, qint64 identifier, const QString &user = QStringLiteral("dj"),
                bool ignore = false)
    {
        const QString name = QString::fromLatin1(entity);
        zv::ManagedObjectPtr object = context->insertNewObjectForEntity(name);
        object->setValue(identifier, QStringLiteral("identifier"));
        if (!name.endsWith(QLatin1String("InCrate")))
            object->setValue(user, QStringLiteral("user"));
        if (name == QLatin1String("PerformerOfInterest")
            || name == QLatin1String("LabelOfInterest"))
            object->setValue(ignore, QStringLiteral("ignore"));
        ASSERT_TRUE(context->save());
    }

    // Saves an entry of interest; false when the save fails.
    bool saveAnother(qint64 identifier)
    {
        zv::ManagedObjectPtr object
            = context->insertNewObjectForEntity(QStringLiteral("LabelOfInterest"));
        object->setValue(identifier, QStringLiteral("identifier"));
        object->setValue(QStringLiteral("dj"), QStringLiteral("user"));
        object->setValue(false, QStringLiteral("ignore"));
        return context->save();
    }

    std::unique_ptr<ZVStoreStack> stack;
    zv::ManagedObjectContext *context = nullptr;
    std::unique_ptr<Application> application;
};

QString reasonOf(const ZVItem &item)
{
    QString reason = QStringLiteral("(none)");
    return canPurchase(item, &reason) ? QString() : reason;
}

} // namespace

TEST_F(ItemStateTest, PurchaseRulesGiveTheFirstFailingReason)
{
    // Tracks of release 300001 and chart 500001; purchases and crate entries in the file.
    insert("Purchased", 1000001);
    insert("ReleaseInCrate", 300002);
    insert("ChartInCrate", 500002);
    insert("TrackInCrate", 1000005);
    insert("ReleaseInCrate", 300009);

    // A track holds its chart weakly: the charts stay here.
    QList<ZVChartPtr> charts;
    auto trackOf = [&charts](qint64 id, qint64 release, qint64 chart, bool valid = true,
                             const QString &fulfillment = {}) {
        auto track = make<ZVTrack>(id, valid, fulfillment);
        track->setReleaseInfo(make<ZVRelease>(release));
        if (chart) {
            charts.append(make<ZVChart>(chart));
            track->setChart(charts.last());
        }
        return track;
    };
    struct Case
    {
        const char *what;
        ZVItemPtr item;
        QString reason; // empty: can be bought
    } cases[] = {
        {"bought and outside the territory", trackOf(1000001, 300001, 0, false), kAlreadyPurchased},
        {"outside the territory, release in a crate", trackOf(1000002, 300002, 0, false),
         kReleaseInCrate},
        {"chart in a crate", trackOf(1000003, 300001, 500002), kChartInCrate},
        {"track itself in a crate", trackOf(1000005, 300001, 0), kAlreadyInCrate},
        {"outside the territory", trackOf(1000006, 300001, 0, false), kNotInTerritory},
        {"album only", trackOf(1000007, 300001, 0, true, QStringLiteral("albumOnly")), kAlbumOnly},
        {"mix only", trackOf(1000008, 300001, 0, true, QStringLiteral("mixOnly")), kAlbumOnly},
        {"nothing against it", trackOf(1000004, 300001, 500001), QString()},
        {"release in a crate", make<ZVRelease>(300009, false), kAlreadyInCrate},
        {"release outside the territory", make<ZVRelease>(300003, false), kNotInTerritory},
        {"chart in a crate", make<ZVChart>(500002), kAlreadyInCrate},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reasonOf(*c.item), c.reason) << c.what;

    // Bought tracks may go in again when the user said so.
    defaults().setBool(true, QStringLiteral("addAlreadyPurchasedItems"));
    EXPECT_EQ(reasonOf(*trackOf(1000001, 300001, 0)), QString());
    EXPECT_FALSE(hasBeenPurchased(*trackOf(1000001, 300001, 0)));
    defaults().setBool(false, QStringLiteral("addAlreadyPurchasedItems"));
    EXPECT_TRUE(hasBeenPurchased(*trackOf(1000001, 300001, 0)));
    EXPECT_TRUE(isInCrate(*make<ZVRelease>(300002)));
    EXPECT_FALSE(isInCrate(*make<ZVRelease>(300001)));
    // The kit asks the same through its services.
    EXPECT_TRUE(ZVServices::isInCrate(*make<ZVChart>(500002)));
}

TEST_F(ItemStateTest, ReleaseAndChartFollowTheTerritoryOfTheirTracks)
{
    for (const bool chart : {false, true}) {
        SCOPED_TRACE(chart ? "chart" : "release");
        ZVTrackContainerPtr container = chart ? ZVTrackContainerPtr(make<ZVChart>(500003))
                                              : ZVTrackContainerPtr(make<ZVRelease>(300004));
        container->setTracks(
            {make<ZVTrack>(1000010), make<ZVTrack>(1000011, false), make<ZVTrack>(1000012, false)});
        EXPECT_EQ(reasonOf(*container),
                  chart ? kChartTrackNotInTerritory : kReleaseTrackNotInTerritory);
        EXPECT_TRUE(isPurchaseRestricted(*container));

        container->setTracks({make<ZVTrack>(1000010)});
        EXPECT_EQ(reasonOf(*container), QString());
        EXPECT_FALSE(isPurchaseRestricted(*container));
        container->setTracks({make<ZVTrack>(1000010, true, QStringLiteral("albumOnly"))});
        EXPECT_TRUE(isPurchaseRestricted(*container));
    }
}

TEST_F(ItemStateTest, PurchasesCountForTheAccountAndNeedAnAccountName)
{
    insert("Purchased", 1000020, QStringLiteral("someone else"));
    insert("Purchased", 1000021);
    auto release = make<ZVRelease>(300005);
    release->setTracks({make<ZVTrack>(1000020), make<ZVTrack>(1000021)});
    EXPECT_FALSE(ZVCrateUtils::hasItemAlreadyBeenPurchased(*make<ZVTrack>(1000020), *context));
    EXPECT_TRUE(ZVCrateUtils::hasItemAlreadyBeenPurchased(*make<ZVTrack>(1000021), *context));
    EXPECT_TRUE(ZVCrateUtils::hasItemAlreadyBeenPurchased(*release, *context));

    defaults().removeObjectForKey(QStringLiteral("trackmoorUsername"));
    EXPECT_FALSE(ZVCrateUtils::hasItemAlreadyBeenPurchased(*make<ZVTrack>(1000021), *context));
    EXPECT_FALSE(ZVCrateUtils::hasItemAlreadyBeenPurchased(*release, *context));
}

TEST_F(ItemStateTest, PlayingFollowsTheCurrentTrackWhetherPlayingOrPaused)
{
    auto release = make<ZVRelease>(300006);
    auto chart = make<ZVChart>(500006);
    auto current = make<ZVTrack>(1000030);
    current->setReleaseInfo(make<ZVRelease>(300006));
    const auto currentChart = make<ZVChart>(500006); // held weakly by the track
    current->setChart(currentChart);
    EXPECT_FALSE(isPlaying(*make<ZVTrack>(1000030)));
    // The player keeps its current track while paused: that is all isPlaying asks.
    application->playing = current;
    EXPECT_TRUE(isPlaying(*make<ZVTrack>(1000030)));
    EXPECT_TRUE(isPlaying(*release));
    EXPECT_TRUE(isPlaying(*chart));
    EXPECT_FALSE(isPlaying(*make<ZVTrack>(1000031)));
    EXPECT_FALSE(isPlaying(*make<ZVRelease>(300007)));
    // A chart and a release of the same number are different things.
    EXPECT_FALSE(isPlaying(*make<ZVChart>(300006)));
}

TEST_F(ItemStateTest, RelevanceFollowsPerformersAndLabelAndStoredEntries)
{
    insert("PerformerOfInterest", 200001);
    insert("PerformerOfInterest", 200002, QStringLiteral("dj"), true); // hidden
    insert("LabelOfInterest", 100001);

    auto release = make<ZVRelease>(300010);
    release->setPerformers({make<ZVPerformer>(200003), make<ZVPerformer>(200002)});
    release->setLabel(make<ZVLabel>(100002));
    release->setGenre(make<ZVGenre>(2));
    EXPECT_EQ(release->relevance(), 0) << "no match is kept";
    EXPECT_EQ(release->performers().at(1)->relevance(), 1) << "a hidden entry does not count";
    EXPECT_EQ(release->storedRelevance(), 0);

    // A new match counts once the cached values are reset: the cascade resets the performers
    // and label too.
    insert("LabelOfInterest", 100002);
    EXPECT_EQ(release->relevance(), 0) << "the label's 1 is still stored";
    release->setRelevance(0);
    EXPECT_EQ(release->label()->storedRelevance(), 0);
    EXPECT_EQ(release->genre()->storedRelevance(), 0);
    EXPECT_EQ(release->performers().at(0)->storedRelevance(), 0);
    EXPECT_EQ(release->relevance(), 2);
    EXPECT_EQ(release->storedRelevance(), 2);

    // A chart counts its own entries; with no account name any account's entry counts.
    insert("ChartOfInterest", 500010, QStringLiteral("another account"));
    auto chart = make<ZVChart>(500010);
    EXPECT_EQ(chart->relevance(), 1);
    defaults().removeObjectForKey(QStringLiteral("trackmoorUsername"));
    EXPECT_EQ(chart->relevance(), 1) << "stored until reset";
    chart->setRelevance(0);
    EXPECT_EQ(chart->relevance(), 2);

    // The class helpers.
    auto track = make<ZVTrack>(1000040);
    track->setPerformers({make<ZVPerformer>(200001), make<ZVPerformer>(200003)});
    track->setLabel(make<ZVLabel>(100001));
    const QList<ZVItemPtr> items{release, track};
    EXPECT_EQ(allPerformersForItems(items).size(), 3);
    EXPECT_EQ(allLabelsForItems(items).size(), 2);
    EXPECT_EQ(allGenresForItems(items).size(), 1);
    EXPECT_EQ(allItemsForItems(items).size(), 6);
    EXPECT_EQ(allOfInterestPerformersForItems(items).size(), 1);
    EXPECT_EQ(allOfInterestLabelsForItems(items).size(), 2);
    EXPECT_EQ(
        allOfInterestItemsForItems(items).size() + allNoneOfInterestItemsForItems(items).size(), 6);
}

TEST(UnviewedTransformer, MarksOnlyEntriesNotViewed)
{
    UnviewedTransformer transformer;
    EXPECT_FALSE(transformer.transformedValue(false).value<QImage>().isNull());
    EXPECT_FALSE(transformer.transformedValue(0).value<QImage>().isNull());
    for (const QVariant &value :
         {QVariant(true), QVariant(1), QVariant(QStringLiteral("no")), QVariant()})
        EXPECT_TRUE(transformer.transformedValue(value).isNull()) << value.toString().toStdString();
}

namespace {

// The charts an accessor delivers (on the main thread).
class ChartCollector : public QObject, public ZVAccessorDelegate
{
public:
    void requestDidFinish(ZVAccessor *, const QVariant &result, const QString &) override
    {
        if (auto chart = zvObjectFromVariant<ZVChart>(result))
            charts.append(chart);
    }
    void requestDidFail(ZVAccessor *, const zv::Error &, const QString &) override
    {
        failed = true;
    }
    QList<ZVChartPtr> charts;
    bool failed = false;
};

} // namespace

// A chart's details are read on the store client's worker, which copies the chart's tracks
// out of the cache, while the main thread keeps saving to the main context. The copies take
// no relevance from the main context off its thread; asked on the main thread, they compute
// it from their performers as any track does.
TEST_F(ItemStateTest, ChartDetailsReadOnAWorkerLeaveRelevanceToTheMainThread)
{
    QByteArray body
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document><msg type=\"success\"/>"
          "<result resultCount=\"1\"><chart id=\"570001\"><name>Worker Chart</name>";
    for (int i = 1; i <= 20; ++i)
        body += QStringLiteral("<track id=\"%1\"><name>Track %1</name>"
                               "<performer id=\"%2\" ref=\"Artist\"><name>Artist %2</name>"
                               "</performer></track>")
                    .arg(5700000 + i)
                    .arg(270000 + i)
                    .toUtf8();
    body += "</chart></result></document>";
    zv::test::CannedHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                      "Content-Length: "
                                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(server.isListening());
    const QString base = server.url().toString(QUrl::StripTrailingSlash);
    defaults().setString(base, QStringLiteral("apiUrl"));
    insert("PerformerOfInterest", 270001);

    ChartCollector collector;
    auto accessor = std::make_shared<ZVChartAccessor>(&collector, true, true);
    accessor->chartDetailsWithIdentifier(570001);
    // The main context changes while the worker reads (one save per turn of the event loop).
    qint64 saved = 0;
    ZV_WAIT_UNTIL(!collector.charts.isEmpty() || collector.failed
                  || !saveAnother(170000 + saved++));
    defaults().removeObjectForKey(QStringLiteral("apiUrl"));
    ASSERT_FALSE(collector.failed);
    EXPECT_EQ(application->offMainThreadContextUses.load(), 0);

    const QList<ZVTrackPtr> tracks = collector.charts.first()->tracks();
    ASSERT_EQ(tracks.size(), 20);
    EXPECT_EQ(tracks.at(0)->storedRelevance(), 0) << "nothing computed on the worker";
    EXPECT_EQ(tracks.at(0)->relevance(), 2);
    EXPECT_EQ(tracks.at(1)->relevance(), 0) << "no match is kept";
    EXPECT_EQ(application->offMainThreadContextUses.load(), 0);
}
