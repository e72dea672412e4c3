// Every request operation of the area accessors against the sample store: the exact request
// the store received (line, headers, body), a copy at page 2 for the lists, and the model
// objects the answer became. Then the configuration documents, search limits, log-in
// refusals and the safety rules of the account requests.

#include "AccessorTestSupport.h"

#include "ZVAccountAccessor.h"
#include "ZVArtistAccessor.h"
#include "ZVCache.h"
#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVChartOrderItem.h"
#include "ZVConfigurationAccessor.h"
#include "ZVContainer.h"
#include "ZVCookieJar.h"
#include "ZVDownload.h"
#include "ZVErrors.h"
#include "ZVFeature.h"
#include "ZVGenre.h"
#include "ZVGenreAccessor.h"
#include "ZVItem.h"
#include "ZVLabel.h"
#include "ZVLabelAccessor.h"
#include "ZVMessage.h"
#include "ZVOrder.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVReleaseOrderItem.h"
#include "ZVRequestBuilder.h"
#include "ZVSearchAccessor.h"
#include "ZVSubscription.h"
#include "ZVTrack.h"
#include "ZVTrackAccessor.h"
#include "ZVTrackOrderItem.h"
#include "ZVTrackmoorAccessor.h"

#include "support/MessageCapture.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include "foundation/HttpCookieStore.h"
#include "foundation/UserDefaults.h"
#include "foundation/XmlDocument.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

using zv::test::RecordedRequest;
using zv::test::RecordingDelegate;
using zv::test::SampleStore;
using zv::test::SampleStoreSwitch;

namespace {

// Fixture identifiers of the sample store's catalogue (fixed by its seed).
constexpr qint64 kDrumAndBass = 1;
constexpr qint64 kLabel = 100001;
constexpr qint64 kPerformer = 200001;
constexpr qint64 kRelease = 300001;
constexpr qint64 kTrack = 1000001;
// Not bought by the default account (1000001 to 1000008 are).
constexpr qint64 kCartTrack = 1000020;
// A release and a chart that hold no bought track, so the cart takes them without asking.
constexpr qint64 kCartRelease = 300003;
constexpr qint64 kCartChart = 500002;
constexpr qint64 kChart100 = 500001;
constexpr qint64 kFeature = 900001;
constexpr qint64 kDownload = 800001;

SampleStore &store()
{
    return SampleStore::shared();
}

template<class T>
std::shared_ptr<T> object(qint64 identifier, const QString &name = {})
{
    auto made = std::make_shared<T>();
    made->setIdentifier(identifier);
    if (!name.isNull())
        made->setName(name);
    return made;
}

template<class T>
QList<std::shared_ptr<T>> objects(const QVariant &result)
{
    QList<std::shared_ptr<T>> list;
    for (const QVariant &value : result.toList()) {
        auto cast = zvObjectFromVariant<T>(value);
        EXPECT_TRUE(cast) << "an object of another class in the list";
        list.append(cast);
    }
    return list;
}

QDateTime date(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::systemTimeZone());
}

class StoreTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(store().isRunning());
        store().reset();
        ZVCookieJar::sharedJar().deleteAllCookies();
        zv::HttpCookieStore::sharedStore().deleteAllCookies();
        auto &defaults = zv::UserDefaults::standard();
        for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl"})
            defaults.setString(store().baseUrl(), QString::fromLatin1(key));
        defaults.setString(QStringLiteral("1"), QStringLiteral("currencyId"));
        defaults.setString(store().baseUrl(), QStringLiteral("mediaUrl"));
        ZVRequestBuilder::setStoreWebSiteAddress(store().baseUrl());
    }

    void TearDown() override
    {
        for (const auto &accessor : _accessors)
            accessor->cancel();
        for (const auto &accessor : _accessors)
            EXPECT_TRUE(zv::test::waitUntil([&] { return accessor->isFinished(); }));
    }

    template<class T>
    std::shared_ptr<T> make(RecordingDelegate *delegate, bool async = true)
    {
        auto accessor = std::make_shared<T>(delegate, async, true);
        _accessors.push_back(accessor);
        return accessor;
    }

    // Signs in as the default account, so the jar holds a session for the store.
    void logIn()
    {
        RecordingDelegate delegate;
        make<ZVAccountAccessor>(&delegate, false)
            ->loginWithUser(QStringLiteral("dj"), QStringLiteral("secret"));
        ASSERT_EQ(delegate.finishCount(), 1);
        ASSERT_FALSE(ZVCookieJar::sharedJar().cookieHeaderForURL(store().url("/")).isEmpty());
    }

    std::vector<std::shared_ptr<ZVAccessor>> _accessors;
};

// --- every request operation ----------------------------------------------------------------

enum Kind { Catalogue, Search, Account };

struct OperationCase
{
    const char *name;
    Kind kind;
    std::function<ZVAccessorPtr(StoreTest &, RecordingDelegate *)> start;
    const char *method;
    const char *path;
    const char *query; // the raw query as sent
    const char *body;  // null: none
    const char *operation;
    bool paged; // also fetched as a copy at page 2
    std::function<void(const QVariant &page1, const QVariant &page2)> check;
    // Run (synchronously) before the request, after the log-in: cart contents and the like.
    std::function<void(StoreTest &)> prepare = {};
};

template<class A>
std::function<ZVAccessorPtr(StoreTest &, RecordingDelegate *)> run(std::function<void(A &)> call)
{
    return [call](StoreTest &test, RecordingDelegate *delegate) -> ZVAccessorPtr {
        auto accessor = std::make_shared<A>(delegate, true, true);
        test._accessors.push_back(accessor);
        call(*accessor);
        return accessor;
    };
}

void addToCart(StoreTest &test, const ZVItemPtr &item)
{
    (void)test;
    RecordingDelegate delegate;
    auto accessor = std::make_shared<ZVAccountAccessor>(&delegate, false, true);
    accessor->addItemToCrate(item);
    ASSERT_EQ(delegate.finishCount(), 1);
}

std::vector<OperationCase> operationCases()
{
    const QString dnb = QStringLiteral("Drum & Bass");
    const QDateTime from = date(2000, 1, 1);
    const QDateTime to = date(2099, 12, 31);
    auto genre = [dnb] { return object<ZVGenre>(kDrumAndBass, dnb); };
    auto anyTracks = [](const QVariant &p1, const QVariant &p2) {
        const auto first = objects<ZVTrack>(p1);
        EXPECT_FALSE(first.isEmpty());
        EXPECT_LE(first.size(), 25);
        if (p2.isValid()) {
            const auto second = objects<ZVTrack>(p2);
            ASSERT_FALSE(second.isEmpty());
            if (!first.isEmpty()) {
                EXPECT_NE(first.first()->identifier(), second.first()->identifier());
            }
        }
    };
    auto anyReleases = [](const QVariant &p1, const QVariant &) {
        EXPECT_FALSE(objects<ZVRelease>(p1).isEmpty());
    };
    auto anyCharts = [](const QVariant &p1, const QVariant &) {
        EXPECT_FALSE(objects<ZVChart>(p1).isEmpty());
    };
    auto anyLabels = [](const QVariant &p1, const QVariant &) {
        EXPECT_FALSE(objects<ZVLabel>(p1).isEmpty());
    };
    auto numberedFrom1 = [](const QVariant &p1, const QVariant &p2) {
        const auto first = objects<ZVTrack>(p1);
        const auto second = objects<ZVTrack>(p2);
        ASSERT_EQ(first.size(), 25);
        ASSERT_FALSE(second.isEmpty());
        for (int i = 0; i < first.size(); ++i)
            EXPECT_EQ(first[i]->trackNumber(), i + 1);
        // Positions go on across pages.
        EXPECT_EQ(second.first()->trackNumber(), 26);
    };
    auto isTrue = [](const QVariant &p1, const QVariant &) { EXPECT_EQ(p1, QVariant(true)); };
    auto isDownloads = [](int count) {
        return [count](const QVariant &p1, const QVariant &) {
            const auto downloads = objects<ZVDownload>(p1);
            EXPECT_EQ(downloads.size(), count);
            for (const auto &download : downloads)
                EXPECT_TRUE(download->url().startsWith(QStringLiteral("http://")));
        };
    };
    const char *dl = "orderBy=orderItemAddDate%20DESC&resultsPerPage=45&pageNumber=1";
    const char *cartForm = "home=1&orderBy=orderItemAddDate%20DESC&resultsPerPage=9";

    return {
        {"configuration", Catalogue,
         run<ZVConfigurationAccessor>([](auto &a) { a.configuration(); }), "GET",
         "/en-US/xml/gui/swf/configuration/7/tm4SwfConfigNoCache", "pageNumber=1", nullptr,
         "configuration", false,
         [](const QVariant &p1, const QVariant &) {
             EXPECT_EQ(p1, QVariant(true));
             EXPECT_EQ(zv::UserDefaults::standard().stringForKey(QStringLiteral("territoryId")),
                       QStringLiteral("42"));
         }},
        {"genres", Catalogue, run<ZVConfigurationAccessor>([](auto &a) { a.genres(); }), "GET",
         "/catalog/genres", "format=xml&v=1.0&pageNumber=1", nullptr, "genres", false,
         [dnb](const QVariant &p1, const QVariant &) {
             const auto genres = objects<ZVGenre>(p1);
             ASSERT_EQ(genres.size(), 12);
             EXPECT_EQ(genres.first()->name(), dnb);
         }},
        {"genreDetails", Catalogue,
         run<ZVGenreAccessor>([genre](auto &a) { a.genreDetails(genre()); }), "GET",
         "/en-US/xml/content/genre/detail/1", "pageNumber=1", nullptr, "genreDetails", false,
         [dnb](const QVariant &p1, const QVariant &) {
             auto genre = zvObjectFromVariant<ZVGenre>(p1);
             ASSERT_TRUE(genre);
             EXPECT_EQ(genre->name(), dnb);
         }},
        {"similarTracksToTrack", Catalogue,
         run<ZVTrackAccessor>([](auto &a) { a.similarTracksToTrack(object<ZVTrack>(kTrack)); }),
         "GET", "/catalog/tracks/similar", "id=1000001&perPage=25&pageNumber=1", nullptr,
         "similarTracksToTrack", true,
         [](const QVariant &p1, const QVariant &) {
             EXPECT_FALSE(objects<ZVTrack>(p1).isEmpty());
         }},
        {"trackDetailsWithIdentifier", Catalogue,
         run<ZVTrackAccessor>([](auto &a) { a.trackDetailsWithIdentifier(kTrack); }), "GET",
         "/catalog/tracks", "id=1000001&pageNumber=1", nullptr, "trackDetailsWithIdentifier", false,
         [](const QVariant &p1, const QVariant &) {
             auto track = zvObjectFromVariant<ZVTrack>(p1);
             ASSERT_TRUE(track);
             EXPECT_EQ(track->identifier(), kTrack);
         }},
        {"trackDetailsOfAnUnknownTrack", Catalogue,
         run<ZVTrackAccessor>([](auto &a) { a.trackDetailsWithIdentifier(999); }), "GET",
         "/catalog/tracks", "id=999&pageNumber=1", nullptr, "trackDetailsWithIdentifier", false,
         [](const QVariant &p1, const QVariant &) { EXPECT_FALSE(p1.isValid()); }},
        {"newTracksForGenre", Catalogue,
         run<ZVTrackAccessor>([=](auto &a) { a.newTracksForGenre(genre(), from, to); }), "GET",
         "/catalog/tracks",
         "genreId=1&perPage=25&page=1&sortBy=publishDate%20DESC&releaseDateStart=2000-01-01%2000:"
         "00:00&releaseDateEnd=2099-12-31%2000:00:00",
         nullptr, "newTracksForGenreFrom", true, anyTracks},
        {"newTracksFrom", Catalogue,
         run<ZVTrackAccessor>([=](auto &a) { a.newTracksFrom(from, to); }), "GET",
         "/catalog/tracks",
         "perPage=25&page=1&sortBy=publishDate%20DESC&releaseDateStart=2000-01-01%2000:00:00&"
         "releaseDateEnd=2099-12-31%2000:00:00",
         nullptr, "newTracksFrom", true, anyTracks},
        {"newTracksWithoutDates", Catalogue,
         run<ZVTrackAccessor>([=](auto &a) { a.newTracksFrom(from, QDateTime()); }), "GET",
         "/catalog/tracks", "perPage=25&page=1&sortBy=publishDate%20DESC", nullptr, "newTracksFrom",
         false, anyTracks},
        {"tracksForLabel", Catalogue,
         run<ZVTrackAccessor>([](auto &a) { a.tracksForLabel(object<ZVLabel>(kLabel)); }), "GET",
         "/catalog/tracks",
         "perPage=25&page=1&sortBy=publishDate%20DESC,releaseId%20DESC&labelId=100001", nullptr,
         "tracksForLabel", true, anyTracks},
        {"tracksForPerformer", Catalogue, run<ZVTrackAccessor>([](auto &a) {
             a.tracksForPerformer(object<ZVPerformer>(kPerformer));
         }),
         "GET", "/catalog/tracks",
         "perPage=25&page=1&sortBy=publishDate%20DESC,releaseId%20DESC&performerId=200001", nullptr,
         "tracksForPerformer", false, anyTracks},
        {"topDownloads", Catalogue, run<ZVTrackAccessor>([](auto &a) { a.topDownloads(); }), "GET",
         "/catalog/most-popular", "format=xml&v=1.0&page=1&perPage=25", nullptr, "topDownloads",
         true, numberedFrom1},
        {"topDownloadsForGenre", Catalogue,
         run<ZVTrackAccessor>([genre](auto &a) { a.topDownloadsForGenre(genre()); }), "GET",
         "/catalog/most-popular/genre/id/1", "format=xml&v=1.0&page=1&perPage=25", nullptr,
         "topDownloadsForGenre", true, numberedFrom1},
        {"classicTopDownloads", Catalogue,
         run<ZVTrackAccessor>([](auto &a) { a.classicTopDownloads(); }), "GET",
         "/catalog/most-popular", "format=xml&v=1.0&page=1&perPage=25&status=5", nullptr,
         "classicDownloads", true, numberedFrom1},
        {"classicTopDownloadsForGenre", Catalogue,
         run<ZVTrackAccessor>([genre](auto &a) { a.classicTopDownloadsForGenre(genre()); }), "GET",
         "/catalog/most-popular/genre/id/1", "format=xml&v=1.0&page=1&perPage=25&status=5", nullptr,
         "classicTopDownloadsForGenre", false,
         [](const QVariant &p1, const QVariant &) { EXPECT_TRUE(p1.canConvert<QVariantList>()); }},
        {"featuredReleases", Catalogue,
         run<ZVReleaseAccessor>([](auto &a) { a.featuredReleases(); }), "GET",
         "/catalog/featured/releases", "perPage=25&page=1", nullptr, "featuredReleases", true,
         anyReleases},
        {"featuredReleasesForGenre", Catalogue,
         run<ZVReleaseAccessor>([genre](auto &a) { a.featuredReleasesForGenre(genre()); }), "GET",
         "/catalog/featured/releases", "perPage=25&page=1&genreId=1", nullptr,
         "featuredReleasesForGenre", false, anyReleases},
        {"releasesForLabel", Catalogue,
         run<ZVReleaseAccessor>([](auto &a) { a.releasesForLabel(object<ZVLabel>(kLabel)); }),
         "GET", "/catalog/releases",
         "perPage=25&page=1&sortBy=publishDate%20DESC,releaseId%20DESC&labelId=100001", nullptr,
         "releasesForLabel", false, anyReleases},
        {"releasesForPerformer", Catalogue, run<ZVReleaseAccessor>([](auto &a) {
             a.releasesForPerformer(object<ZVPerformer>(kPerformer));
         }),
         "GET", "/en-US/xml/content/release/catalog",
         "performerId=200001&orderBy=releasePublishDate%20DESC&currencyId=1&resultsPerPage=25&"
         "pageNumber=1",
         nullptr, "releasesForPerformer", true, anyReleases},
        {"releaseDetails", Catalogue,
         run<ZVReleaseAccessor>([](auto &a) { a.releaseDetails(object<ZVRelease>(kRelease)); }),
         "GET", "/catalog/releases/detail/id/300001", "locale=en_US&format=xml&pageNumber=1",
         nullptr, "releaseDetail", false,
         [](const QVariant &p1, const QVariant &) {
             auto release = zvObjectFromVariant<ZVRelease>(p1);
             ASSERT_TRUE(release);
             EXPECT_EQ(release->identifier(), kRelease);
             EXPECT_FALSE(release->tracks().isEmpty());
         }},
        {"releaseDetailsWithIdentifier", Catalogue,
         run<ZVReleaseAccessor>([](auto &a) { a.releaseDetailsWithIdentifier(kRelease); }), "GET",
         "/catalog/releases/detail/id/300001", "locale=en_US&format=xml&pageNumber=1", nullptr,
         "releaseDetailsWithIdentifier", false,
         [](const QVariant &p1, const QVariant &) {
             EXPECT_TRUE(zvObjectFromVariant<ZVRelease>(p1));
         }},
        {"newReleases", Catalogue, run<ZVReleaseAccessor>([](auto &a) { a.newReleases(); }), "GET",
         "/catalog/releases",
         "facets=currentStatus:New%20Release&perPage=25&page=1&sortBy=publishDate%20DESC", nullptr,
         "newReleases", false, anyReleases},
        {"newReleasesForGenre", Catalogue,
         run<ZVReleaseAccessor>([genre](auto &a) { a.newReleasesForGenre(genre()); }), "GET",
         "/catalog/releases",
         "facets=currentStatus:New%20Release&genreId=1&perPage=25&page=1&sortBy=publishDate%"
         "20DESC",
         nullptr, "newReleasesForGenre", false,
         [](const QVariant &p1, const QVariant &) { EXPECT_TRUE(p1.canConvert<QVariantList>()); }},
        {"newReleasesFrom", Catalogue,
         run<ZVReleaseAccessor>([=](auto &a) { a.newReleasesFrom(from, to); }), "GET",
         "/catalog/releases",
         "perPage=25&page=1&sortBy=publishDate%20DESC&releaseDateStart=2000-01-01%2000:00:00&"
         "releaseDateEnd=2099-12-31%2000:00:00",
         nullptr, "newReleasesFrom", true, anyReleases},
        {"newReleasesForGenreFrom", Catalogue,
         run<ZVReleaseAccessor>([=](auto &a) { a.newReleasesForGenre(genre(), from, to); }), "GET",
         "/catalog/releases",
         "genreId=1&perPage=25&page=1&sortBy=publishDate%20DESC&releaseDateStart=2000-01-01%2000:"
         "00:00&releaseDateEnd=2099-12-31%2000:00:00",
         nullptr, "newReleasesForGenreFrom", false, anyReleases},
        {"featuredCharts", Catalogue, run<ZVChartAccessor>([](auto &a) { a.featuredCharts(); }),
         "GET", "/catalog/featured/charts", "perPage=25&page=1", nullptr, "featuredCharts", false,
         anyCharts},
        {"featuredChartsForGenre", Catalogue,
         run<ZVChartAccessor>([genre](auto &a) { a.featuredChartsForGenre(genre()); }), "GET",
         "/catalog/featured/charts", "perPage=25&page=1&genreId=1", nullptr,
         "featuredChartsForGenre", false,
         [](const QVariant &p1, const QVariant &) { EXPECT_TRUE(p1.canConvert<QVariantList>()); }},
        {"chartsFrom", Catalogue, run<ZVChartAccessor>([=](auto &a) { a.chartsFrom(from, to); }),
         "GET", "/catalog/charts",
         "perPage=25&page=1&sortBy=publishDate%20DESC&publishDateStart=2000-01-01%2000:00:00&"
         "publishDateEnd=2099-12-31%2000:00:00",
         nullptr, "chartsFrom", false, anyCharts},
        {"chartsForGenre", Catalogue,
         run<ZVChartAccessor>([=](auto &a) { a.chartsForGenre(genre(), from, to); }), "GET",
         "/catalog/charts",
         "perPage=25&page=1&sortBy=publishDate%20DESC&publishDateStart=2000-01-01%2000:00:00&"
         "publishDateEnd=2099-12-31%2000:00:00&facets=genreName%3ADrum%20%26%20Bass",
         nullptr, "chartsForGenreFrom", true,
         [](const QVariant &p1, const QVariant &) { EXPECT_TRUE(p1.canConvert<QVariantList>()); }},
        {"chartDetails", Catalogue,
         run<ZVChartAccessor>([](auto &a) { a.chartDetails(object<ZVChart>(kChart100)); }), "GET",
         "/catalog/charts/detail/id/500001", "locale=en_US&format=xml&v=0.5&pageNumber=1", nullptr,
         "chartDetails", false,
         [](const QVariant &p1, const QVariant &) {
             auto chart = zvObjectFromVariant<ZVChart>(p1);
             ASSERT_TRUE(chart);
             const auto tracks = chart->tracks();
             ASSERT_EQ(tracks.size(), 100);
             for (int i = 0; i < tracks.size(); ++i) {
                 EXPECT_EQ(tracks[i]->trackNumber(), i + 1);
                 EXPECT_EQ(tracks[i]->chart(), chart);
                 // The cache's own track keeps its number in its release.
                 auto cached = ZVCache::sharedInstance().objectForIdentifier<ZVTrack>(
                     tracks[i]->identifier());
                 if (cached) {
                     EXPECT_NE(cached, tracks[i]);
                 }
             }
         }},
        {"chartDetailsWithIdentifier", Catalogue,
         run<ZVChartAccessor>([](auto &a) { a.chartDetailsWithIdentifier(kChart100); }), "GET",
         "/catalog/charts/detail/id/500001", "locale=en_US&format=xml&pageNumber=1", nullptr,
         "chartDetailsWithIdentifier", false,
         [](const QVariant &p1, const QVariant &) {
             EXPECT_TRUE(zvObjectFromVariant<ZVChart>(p1));
         }},
        {"fetchChartCatalog", Catalogue,
         run<ZVChartAccessor>([](auto &a) { a.fetchChartCatalog(); }), "GET",
         "/en-US/xml/content/chart/catalog",
         "currencyId=1&home=1&orderBy=chartAddDate%20DESC&resultsPerPage=21&pageNumber=1", nullptr,
         "fetchChartCatalog", true, anyCharts},
        {"featuredLabels", Catalogue, run<ZVLabelAccessor>([](auto &a) { a.featuredLabels(); }),
         "GET", "/catalog/featured/labels", "perPage=25&page=1", nullptr, "featuredLabels", false,
         anyLabels},
        {"featuredLabelsForGenre", Catalogue,
         run<ZVLabelAccessor>([genre](auto &a) { a.featuredLabelsForGenre(genre()); }), "GET",
         "/catalog/featured/labels", "perPage=25&page=1&genreId=1", nullptr,
         "featuredLabelsForGenre", false,
         [](const QVariant &p1, const QVariant &) { EXPECT_TRUE(p1.canConvert<QVariantList>()); }},
        {"labelDetails", Catalogue,
         run<ZVLabelAccessor>([](auto &a) { a.labelDetails(object<ZVLabel>(kLabel)); }), "GET",
         "/en-US/xml/content/label/detail/100001", "pageNumber=1", nullptr, "labelDetails", false,
         [](const QVariant &p1, const QVariant &) {
             auto label = zvObjectFromVariant<ZVLabel>(p1);
             ASSERT_TRUE(label);
             EXPECT_EQ(label->identifier(), kLabel);
         }},
        {"performerDetails", Catalogue, run<ZVArtistAccessor>([](auto &a) {
             a.performerDetails(object<ZVPerformer>(kPerformer));
         }),
         "GET", "/en-US/xml/content/artist/detail/200001", "currencyId=1&pageNumber=1", nullptr,
         "performerDetails", false,
         [](const QVariant &p1, const QVariant &) {
             auto performer = zvObjectFromVariant<ZVPerformer>(p1);
             ASSERT_TRUE(performer);
             EXPECT_EQ(performer->identifier(), kPerformer);
         }},
        {"homeDetails", Catalogue, run<ZVTrackmoorAccessor>([](auto &a) { a.homeDetails(); }),
         "GET", "/en-US/xml/content/homes/detail", "pageNumber=1", nullptr, "homeDetails", false,
         [](const QVariant &p1, const QVariant &) {
             EXPECT_TRUE(zvObjectFromVariant<ZVContainer>(p1));
         }},
        {"featureDetails", Catalogue,
         run<ZVTrackmoorAccessor>([](auto &a) { a.featureDetails(object<ZVFeature>(kFeature)); }),
         "GET", "/en-US/xml/content/features/detail", "featureId=900001&pageNumber=1", nullptr,
         "featureDetails", false,
         [](const QVariant &p1, const QVariant &) {
             auto feature = zvObjectFromVariant<ZVFeature>(p1);
             ASSERT_TRUE(feature);
             EXPECT_EQ(feature->identifier(), kFeature);
         }},
        {"searchFor", Search,
         run<ZVSearchAccessor>([](auto &a) { a.searchFor(QStringLiteral("drum & bass")); }), "GET",
         "/catalog/search/", "sortBy=score%20DESC&v=2.0&page=1&perPage=25&query=drum%20%26%20bass",
         nullptr, "searchFor", false,
         [](const QVariant &p1, const QVariant &) { EXPECT_TRUE(p1.canConvert<QVariantList>()); }},
        {"searchForArtistsMatching", Search, run<ZVSearchAccessor>([](auto &a) {
             a.searchForArtistsMatching(QStringLiteral("lumen"));
         }),
         "GET", "/catalog/search/",
         "sortBy=score%20DESC&v=2.0&page=1&perPage=25&facets=fieldType:performer&query=lumen",
         nullptr, "searchForArtistsMatching", false,
         [](const QVariant &p1, const QVariant &) { EXPECT_TRUE(p1.canConvert<QVariantList>()); }},
        {"searchForLabelsMatching", Search,
         run<ZVSearchAccessor>([](auto &a) { a.searchForLabelsMatching(QStringLiteral("a b")); }),
         "GET", "/catalog/search/",
         "sortBy=score%20DESC&v=2.0&page=1&perPage=25&facets=fieldType:label&query=a%20b", nullptr,
         "searchForLabelsMatching", false,
         [](const QVariant &p1, const QVariant &) { EXPECT_TRUE(p1.canConvert<QVariantList>()); }},
        {"searchForTracksMatching", Search,
         run<ZVSearchAccessor>([](auto &a) { a.searchForTracksMatching(QStringLiteral("lumen")); }),
         "GET", "/catalog/search/", "v=2.0&page=1&perPage=25&facets=fieldType:track&query=lumen",
         nullptr, "searchForTracksMatching", true, anyTracks},
        {"searchForReleasesMatching", Search, run<ZVSearchAccessor>([](auto &a) {
             a.searchForReleasesMatching(QStringLiteral("caf\u00e9"));
         }),
         "GET", "/catalog/search/",
         "v=2.0&page=1&perPage=25&facets=fieldType:release&query=caf%C3%A9", nullptr,
         "searchForReleasesMatching", false,
         [](const QVariant &p1, const QVariant &) { EXPECT_TRUE(p1.canConvert<QVariantList>()); }},
        {"searchForChartsMatching", Search,
         run<ZVSearchAccessor>([](auto &a) { a.searchForChartsMatching(QStringLiteral("x")); }),
         "GET", "/catalog/search/", "v=2.0&page=1&perPage=25&facets=fieldType:chart&query=x",
         nullptr, "searchForChartsMatching", false,
         [](const QVariant &p1, const QVariant &) { EXPECT_TRUE(p1.canConvert<QVariantList>()); }},
        {"subscriptions", Account, run<ZVAccountAccessor>([](auto &a) { a.subscriptions(); }),
         "GET", "/en-US/xml/user/subscriptions_new/detail", "all=1&pageNumber=1", nullptr,
         "subscriptions", false,
         [](const QVariant &p1, const QVariant &) {
             const QVariantMap map = p1.toMap();
             const QVariantList performers = map.value(QStringLiteral("performers")).toList();
             const QVariantList labels = map.value(QStringLiteral("labels")).toList();
             ASSERT_EQ(performers.size(), 2);
             ASSERT_EQ(labels.size(), 1);
             auto first = performers.first().value<ZVSubscriptionPtr>();
             ASSERT_TRUE(first);
             EXPECT_EQ(first->identifier(), 600001);
             EXPECT_EQ(first->type(), ZVSubscription::PerformerSubscription);
             EXPECT_TRUE(std::dynamic_pointer_cast<ZVPerformer>(first->object()));
             EXPECT_EQ(first->object()->identifier(), 200001);
             auto label = labels.first().value<ZVSubscriptionPtr>();
             EXPECT_EQ(label->type(), ZVSubscription::LabelSubscription);
             EXPECT_TRUE(std::dynamic_pointer_cast<ZVLabel>(label->object()));
         }},
        {"addReleaseToCrate", Account,
         run<ZVAccountAccessor>([](auto &a) { a.addItemToCrate(object<ZVRelease>(kCartRelease)); }),
         "POST", "/en-US/xml/purchase/orders/addOrderItem", "pageNumber=1", "releaseId=300003",
         "addItemToCrate", false, isTrue},
        {"addChartToCrate", Account,
         run<ZVAccountAccessor>([](auto &a) { a.addItemToCrate(object<ZVChart>(kCartChart)); }),
         "POST", "/en-US/xml/purchase/orders/addOrderItem", "pageNumber=1", "chartId=500002",
         "addItemToCrate", false, isTrue},
        {"clearCrate", Account, run<ZVAccountAccessor>([](auto &a) { a.clearCrate(); }), "POST",
         "/purchase/orders/clear", "pageNumber=1", "confirmClearCrateForm=1", "clearCrate", false,
         isTrue},
        {"updateItemFormat", Account, run<ZVAccountAccessor>([](auto &a) {
             auto line = object<ZVTrackOrderItem>(700001);
             line->setFormat(QStringLiteral("mp4"));
             a.updateItemFormat(line);
         }),
         "POST", "/en-US/xml/purchase/orderItems/updateAudioFormat", "pageNumber=1",
         "audioFormat=m4a&home=1&orderItemId=700001", "updateItemFormat", false, isTrue,
         [](StoreTest &t) { addToCart(t, object<ZVTrack>(kCartTrack)); }},
        {"confirmPurchase", Account, run<ZVAccountAccessor>([](auto &a) {
             a.confirmPurchase(
                 store().baseUrl()
                 + QStringLiteral(
                     "/en-US/xml/purchase/orders/confirmAddOrderItem?trackId=1000002"));
         }),
         "GET", "/en-US/xml/purchase/orders/confirmAddOrderItem", "trackId=1000002&pageNumber=1",
         nullptr, "confirmPurchase", false, isTrue},
        {"chartOrderItems", Account, run<ZVAccountAccessor>([](auto &a) { a.chartOrderItems(); }),
         "POST", "/en-US/xml/purchase/orderItems/chart", "pageNumber=1", cartForm,
         "chartOrderItems", false,
         [](const QVariant &p1, const QVariant &) {
             const auto lines = objects<ZVChartOrderItem>(p1);
             ASSERT_EQ(lines.size(), 1);
             EXPECT_EQ(lines.first()->identifier(), 700001);
         },
         [](StoreTest &t) { addToCart(t, object<ZVChart>(kCartChart)); }},
        {"releaseOrderItems", Account,
         run<ZVAccountAccessor>([](auto &a) { a.releaseOrderItems(); }), "POST",
         "/en-US/xml/purchase/orderItems/release", "pageNumber=1", cartForm, "releaseOrderItems",
         false,
         [](const QVariant &p1, const QVariant &) {
             EXPECT_EQ(objects<ZVReleaseOrderItem>(p1).size(), 1);
         },
         [](StoreTest &t) { addToCart(t, object<ZVRelease>(kCartRelease)); }},
        {"trackOrderItems", Account, run<ZVAccountAccessor>([](auto &a) { a.trackOrderItems(); }),
         "GET", "/en-US/xml/purchase/orderItems/track",
         "orderBy=orderItemAddDate%20DESC&pageNumber=1&resultsPerPage=8", nullptr,
         "trackOrderItems", false,
         [](const QVariant &p1, const QVariant &) {
             const auto lines = objects<ZVTrackOrderItem>(p1);
             ASSERT_EQ(lines.size(), 1);
             EXPECT_EQ(lines.first()->format(), QStringLiteral("mp3"));
         },
         [](StoreTest &t) { addToCart(t, object<ZVTrack>(kCartTrack)); }},
        {"orderDetails", Account, run<ZVAccountAccessor>([](auto &a) { a.orderDetails(); }), "GET",
         "/en-US/xml/purchase/orders/detail", "pageNumber=1", nullptr, "orderDetails", false,
         [](const QVariant &p1, const QVariant &) {
             auto order = zvObjectFromVariant<ZVOrder>(p1);
             ASSERT_TRUE(order);
             EXPECT_EQ(order->tracks(), 1);
             EXPECT_EQ(order->releases(), 0);
         },
         [](StoreTest &t) { addToCart(t, object<ZVTrack>(kCartTrack)); }},
        {"availableDownloads", Account,
         run<ZVAccountAccessor>([](auto &a) { a.availableDownloads(); }), "GET",
         "/en-US/xml/user/downloads/available", dl, nullptr, "availableDownloads", false,
         isDownloads(5)},
        {"downloadedDownloads", Account,
         run<ZVAccountAccessor>([](auto &a) { a.downloadedDownloads(); }), "GET",
         "/en-US/xml/user/downloads/downloaded", dl, nullptr, "downloadedDownloads", false,
         isDownloads(3)},
        {"redownloadDownloads", Account,
         run<ZVAccountAccessor>([](auto &a) { a.redownloadDownloads(); }), "GET",
         "/en-US/xml/user/downloads/redownload", dl, nullptr, "redownloadDownloads", false,
         isDownloads(2)},
        {"URLForDownload", Account,
         run<ZVAccountAccessor>([](auto &a) { a.URLForDownload(object<ZVDownload>(kDownload)); }),
         "GET", "/en-US/xml/user/downloads/checkStatus", "downloadId=800001&pageNumber=1", nullptr,
         "URLForDownload", false,
         [](const QVariant &p1, const QVariant &) {
             auto download = zvObjectFromVariant<ZVDownload>(p1);
             ASSERT_TRUE(download);
             EXPECT_EQ(download->identifier(), kDownload);
             EXPECT_TRUE(download->url().contains(QStringLiteral("/downloads/file/800001")));
         }},
        {"login", Account, run<ZVAccountAccessor>([](auto &a) {
             a.loginWithUser(QStringLiteral("dj"), QStringLiteral("secret"));
         }),
         "POST", "/en-US/xml/account/authentication/login", "pageNumber=1",
         "username=dj&password=secret", "login", false, isTrue},
    };
}

class OperationTest : public StoreTest, public ::testing::WithParamInterface<OperationCase>
{
};

// One page of a started accessor: the delegate cancels it after the first result, as the
// application's pages do.
QVariant firstResult(RecordingDelegate &delegate, const ZVAccessorPtr &accessor)
{
    EXPECT_TRUE(zv::test::waitUntil([&] { return accessor->isFinished(); }));
    const auto events = delegate.events();
    EXPECT_GE(events.size(), 1u);
    if (events.empty())
        return {};
    EXPECT_FALSE(events.front().failed)
        << events.front().error.localizedDescription().toStdString();
    return events.front().result;
}

void expectRequest(const RecordedRequest &request, const OperationCase &c, const QString &query)
{
    EXPECT_EQ(request.method, QString::fromLatin1(c.method));
    EXPECT_EQ(request.path, QString::fromLatin1(c.path));
    EXPECT_EQ(request.query, query);
    EXPECT_TRUE(request.header(QStringLiteral("User-Agent")).contains(QLatin1Char('/')));
    if (c.body) {
        EXPECT_EQ(request.body, QByteArray(c.body));
        EXPECT_EQ(request.header(QStringLiteral("Content-Type")),
                  QStringLiteral("application/x-www-form-urlencoded"));
    } else {
        EXPECT_TRUE(request.body.isEmpty());
    }
    switch (c.kind) {
    case Catalogue:
        EXPECT_EQ(request.header(QStringLiteral("Referer")), kRefererHeader);
        EXPECT_FALSE(request.hasHeader(QStringLiteral("Cookie")));
        break;
    case Search:
        EXPECT_FALSE(request.hasHeader(QStringLiteral("Referer")));
        EXPECT_FALSE(request.hasHeader(QStringLiteral("Cookie")));
        break;
    case Account:
        EXPECT_EQ(request.header(QStringLiteral("Referer")), kRefererHeader);
        EXPECT_TRUE(
            request.header(QStringLiteral("Cookie")).contains(QStringLiteral("PHPSESSID=")));
        break;
    }
}

TEST_P(OperationTest, SendsTheExactRequestAndDeliversTheModelObjects)
{
    const OperationCase &c = GetParam();
    logIn();
    if (c.prepare)
        c.prepare(*this);
    store().clearRequests();

    RecordingDelegate delegate;
    delegate.onFinish = [](ZVAccessor *accessor, const QVariant &) { accessor->cancel(); };
    ZVAccessorPtr accessor = c.start(*this, &delegate);
    const QVariant page1 = firstResult(delegate, accessor);
    ASSERT_FALSE(delegate.events().empty());
    EXPECT_EQ(delegate.events().front().operation, QString::fromLatin1(c.operation));
    const auto requests = store().requests();
    ASSERT_EQ(requests.size(), 1);
    expectRequest(requests.first(), c, QString::fromLatin1(c.query));

    QVariant page2;
    if (c.paged) {
        store().clearRequests();
        RecordingDelegate second;
        second.onFinish = delegate.onFinish;
        ZVAccessorPtr copy = accessor->copy();
        _accessors.push_back(copy);
        copy->setDelegate(&second);
        copy->setPageNumber(2);
        copy->startOperation();
        page2 = firstResult(second, copy);
        const auto again = store().requests();
        ASSERT_EQ(again.size(), 1);
        QString query = QString::fromLatin1(c.query);
        if (query.contains(QLatin1String("&page=1")) || query.startsWith(QLatin1String("page=1")))
            query.replace(QLatin1String("page=1"), QLatin1String("page=2"));
        else
            query.replace(QLatin1String("pageNumber=1"), QLatin1String("pageNumber=2"));
        expectRequest(again.first(), c, query);
    }
    c.check(page1, page2);
}

INSTANTIATE_TEST_SUITE_P(Operations, OperationTest, ::testing::ValuesIn(operationCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// --- configuration --------------------------------------------------------------------------

const QString kConfigurationPath
    = QStringLiteral("/en-US/xml/gui/swf/configuration/7/tm4SwfConfigNoCache");

struct ConfigurationCase
{
    const char *name;
    const char *document;
    bool earlierSecureUrl; // a "secureUrl" from an earlier run
    bool delivered;
    // What the four settings hold afterwards.
    const char *secureUrl;
    const char *dataUrl;
    const char *currencyId;
    const char *territoryId;
    // The handler's log line after "[ZVConfigurationAccessor] (handleConfigurationResponse): ";
    // null when nothing is logged.
    const char *logged;
};

class ConfigurationTest : public StoreTest, public ::testing::WithParamInterface<ConfigurationCase>
{
};

TEST_P(ConfigurationTest, StoresAllFourSettingsOrNone)
{
    const ConfigurationCase &c = GetParam();
    auto &defaults = zv::UserDefaults::standard();
    defaults.removeObjectForKey(QStringLiteral("secureUrl"));
    if (c.earlierSecureUrl)
        defaults.setString(QStringLiteral("http://old-secure"), QStringLiteral("secureUrl"));
    defaults.setString(QStringLiteral("http://old-data"), QStringLiteral("dataUrl"));
    defaults.setString(QStringLiteral("1"), QStringLiteral("currencyId"));
    defaults.setString(QStringLiteral("7"), QStringLiteral("territoryId"));
    SampleStoreSwitch sw;
    sw.path = kConfigurationPath;
    sw.status = 200;
    sw.contentType = QStringLiteral("text/xml");
    sw.body = QByteArray(c.document);
    ASSERT_TRUE(store().addSwitch(sw));

    RecordingDelegate delegate;
    zv::test::MessageCapture capture;
    zv::test::MessageCapture::clear();
    make<ZVConfigurationAccessor>(&delegate, false)->configuration();
    const QStringList handlerLines = zv::test::MessageCapture::lines().filter(
        QStringLiteral("[ZVConfigurationAccessor] (handleConfigurationResponse): "));
    if (c.logged)
        EXPECT_EQ(handlerLines, QStringList{QStringLiteral("[ZVConfigurationAccessor] "
                                                           "(handleConfigurationResponse): ")
                                            + QString::fromLatin1(c.logged)});
    else
        EXPECT_TRUE(handlerLines.isEmpty()) << handlerLines.join('\n').toStdString();
    ASSERT_EQ(delegate.events().size(), 1u);
    const auto event = delegate.events().front();
    ASSERT_FALSE(event.failed);
    EXPECT_EQ(event.result, QVariant(c.delivered));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("secureUrl")), QString::fromLatin1(c.secureUrl));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("dataUrl")), QString::fromLatin1(c.dataUrl));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("currencyId")),
              QString::fromLatin1(c.currencyId));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("territoryId")),
              QString::fromLatin1(c.territoryId));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ConfigurationTest,
    ::testing::Values(
        ConfigurationCase{"complete",
                          "<configuration><settings><setting id=\"secureURL\">https://s</setting>"
                          "<setting id=\"dataURL\">http://d</setting><setting id=\"other\">x"
                          "</setting></settings><currencyId>3</currencyId><territoryId>42"
                          "</territoryId></configuration>",
                          false, true, "https://s", "http://d", "3", "42", nullptr},
        // A rejected document leaves the old configuration whole.
        ConfigurationCase{"withoutTerritory",
                          "<configuration><setting id=\"secureURL\">https://s</setting><setting "
                          "id=\"dataURL\">http://d</setting><currencyId>3</currencyId>"
                          "</configuration>",
                          true, false, "http://old-secure", "http://old-data", "1", "7",
                          "configuration - No territoryId in result"},
        ConfigurationCase{"withoutCurrency",
                          "<configuration><setting id=\"secureURL\">https://s</setting><setting "
                          "id=\"dataURL\">http://d</setting><territoryId>42</territoryId>"
                          "</configuration>",
                          true, false, "http://old-secure", "http://old-data", "1", "7",
                          "configuration - No currencyId in result"},
        ConfigurationCase{"secureUrlFromAnEarlierRun",
                          "<configuration><setting id=\"dataURL\">http://d</setting><currencyId>2"
                          "</currencyId><territoryId>5</territoryId></configuration>",
                          true, true, "http://old-secure", "http://d", "2", "5", nullptr},
        ConfigurationCase{"withoutSecureUrlAtAll",
                          "<configuration><setting id=\"dataURL\">http://d</setting><currencyId>2"
                          "</currencyId><territoryId>5</territoryId></configuration>",
                          false, false, "", "http://old-data", "1", "7",
                          "configuration -  Failed to extract URLs from configuration"},
        ConfigurationCase{"withoutSettings",
                          "<configuration><currencyId>2</currencyId><territoryId>5</territoryId>"
                          "</configuration>",
                          true, false, "http://old-secure", "http://old-data", "1", "7",
                          "configuration - No URLs in result"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreTest, GenreListsAreNeverSharedAndAnEmptyListIsNoFailure)
{
    RecordingDelegate delegate;
    make<ZVConfigurationAccessor>(&delegate, false)->genres();
    make<ZVConfigurationAccessor>(&delegate, false)->genres();
    ASSERT_EQ(delegate.finishCount(), 2);
    const auto first = objects<ZVGenre>(delegate.events()[0].result);
    const auto second = objects<ZVGenre>(delegate.events()[1].result);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first.first(), second.first());
    EXPECT_EQ(first.first()->identifier(), second.first()->identifier());

    SampleStoreSwitch sw;
    sw.path = QStringLiteral("/catalog/genres");
    sw.body = QByteArray("<response><msg type=\"success\"/><result count=\"0\"/></response>");
    ASSERT_TRUE(store().addSwitch(sw));
    RecordingDelegate empty;
    zv::test::MessageCapture capture;
    zv::test::MessageCapture::clear();
    make<ZVConfigurationAccessor>(&empty, false)->genres();
    EXPECT_TRUE(zv::test::MessageCapture::lines().contains(
        QStringLiteral("[ZVConfigurationAccessor] (handleGenresResponse): genres - No Genres in "
                       "result")))
        << zv::test::MessageCapture::lines().join('\n').toStdString();
    ASSERT_EQ(empty.events().size(), 1u);
    EXPECT_FALSE(empty.events().front().failed);
    EXPECT_TRUE(empty.events().front().result.toList().isEmpty());
}

TEST_F(StoreTest, AGenreAnswerThatDeclaresEntitiesFailsAtOnceWithAClearError)
{
    // 28 KB on the wire that reading a genre's name once expanded to 60 MB.
    QByteArray references;
    for (int i = 0; i < 9000; ++i)
        references += "&e;";
    SampleStoreSwitch sw;
    sw.path = QStringLiteral("/catalog/genres");
    sw.body = "<?xml version=\"1.0\"?><!DOCTYPE response [<!ENTITY e \"" + QByteArray(7000, 'x')
              + "\">]><response><msg type=\"success\"/><result count=\"1\"><genre id=\"1\">"
                "<name>"
              + references + "</name></genre></result></response>";
    ASSERT_TRUE(store().addSwitch(sw));
    RecordingDelegate delegate;
    make<ZVConfigurationAccessor>(&delegate, false)->genres();
    ASSERT_EQ(delegate.events().size(), 1u);
    const auto event = delegate.events().front();
    ASSERT_TRUE(event.failed);
    EXPECT_EQ(event.error.domain(), zv::kXMLParserErrorDomain);
    EXPECT_EQ(event.error.localizedDescription(),
              QStringLiteral("The document declares entities, which are not accepted."));
}

// --- search ---------------------------------------------------------------------------------

TEST_F(StoreTest, ASearchCappedAtFiveDeliversFiveObjectsAndSendsNothingMore)
{
    logIn();
    store().clearRequests();
    RecordingDelegate delegate;
    auto accessor = make<ZVSearchAccessor>(&delegate);
    accessor->setResultLimit(5);
    accessor->searchFor(QStringLiteral("lumen"));
    ASSERT_TRUE(zv::test::waitUntil([&] { return accessor->isFinished(); }));
    ASSERT_EQ(delegate.events().size(), 1u);
    EXPECT_EQ(delegate.events().front().result.toList().size(), 5);
    EXPECT_EQ(accessor->resultsProcessed(), 5);
    EXPECT_EQ(accessor->resultCount(), 1000);
    const auto requests = store().requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests.first().hasHeader(QStringLiteral("Cookie")));
}

// A limit across pages, with the worker waiting for each delivery and without: every page
// is heard with its own counts, the last one although the accessor cancels itself after it,
// and no page past the limit is asked for.
TEST_F(StoreTest, ASearchCappedAtSixtyEndsAfterItsThirdPageWithOrWithoutWaiting)
{
    for (const bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "waiting" : "without waiting");
        store().clearRequests();
        RecordingDelegate delegate;
        std::vector<std::pair<int, bool>> heard; // processed, limit reached
        delegate.onFinish = [&](ZVAccessor *accessor, const QVariant &) {
            heard.emplace_back(accessor->resultsProcessed(), accessor->resultLimitReached());
            EXPECT_FALSE(accessor->isCancelled());
        };
        auto accessor = make<ZVSearchAccessor>(&delegate);
        accessor->setHandsOverWithoutWaiting(!waits);
        accessor->setResultLimit(60);
        accessor->searchFor(QStringLiteral("lumen"));
        ASSERT_TRUE(zv::test::waitUntil([&] { return accessor->isCancelled(); }));
        zv::test::spinEventLoop(std::chrono::milliseconds(50));
        std::vector<qsizetype> sizes;
        for (const auto &event : delegate.events())
            sizes.push_back(event.result.toList().size());
        EXPECT_EQ(sizes, (std::vector<qsizetype>{25, 25, 10}));
        EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{25, false}, {50, false}, {60, true}}));
        EXPECT_EQ(store().requests().size(), 3);
    }
}

TEST_F(StoreTest, AMixedSearchAnswerKeepsItsOrderAndSkipsUnknownElements)
{
    SampleStoreSwitch sw;
    sw.path = QStringLiteral("/catalog/search/");
    sw.body = QByteArray("<response><msg type=\"success\"/><result count=\"3\" perPage=\"25\" "
                         "page=\"1\"><document><release id=\"41\"><name>R</name></release><thing "
                         "id=\"1\"/><performer id=\"42\" ref=\"Artist\"><name>P</name></performer>"
                         "</document></result></response>");
    ASSERT_TRUE(store().addSwitch(sw));
    RecordingDelegate delegate;
    make<ZVSearchAccessor>(&delegate, false)->searchFor(QStringLiteral("r"));
    ASSERT_EQ(delegate.finishCount(), 1);
    const QVariantList list = delegate.events().front().result.toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(zvObjectFromVariant<ZVRelease>(list[0]));
    auto performer = zvObjectFromVariant<ZVPerformer>(list[1]);
    ASSERT_TRUE(performer);
    EXPECT_EQ(performer->type(), QStringLiteral("Artist"));
}

// --- account --------------------------------------------------------------------------------

TEST_F(StoreTest, ARefusedLogInFailsWith3001AndTheStoresHeader)
{
    RecordingDelegate delegate;
    make<ZVAccountAccessor>(&delegate, false)
        ->loginWithUser(QStringLiteral("a+b@c"), QStringLiteral("p&ss word"));
    const RecordedRequest request = store().lastRequest();
    EXPECT_EQ(request.body, QByteArray("username=a%2Bb%40c&password=p%26ss%20word"));
    ASSERT_EQ(delegate.events().size(), 1u);
    const auto event = delegate.events().front();
    ASSERT_TRUE(event.failed);
    EXPECT_EQ(event.error.domain(), ZVErrorDomain);
    EXPECT_EQ(event.error.code(), ZVErrorCode::Login);
    const ZVMessage message = event.error.userInfoValue(ZVMessageErrorKey).value<ZVMessage>();
    EXPECT_EQ(message.displayHeader(), QStringLiteral("Invalid Login"));
}

TEST_F(StoreTest, ThePasswordAndSessionNeverLeaveOnAnInsecureRedirectHop)
{
    // "store.localhost" is a store host (the data root) that the transfer library resolves
    // to this machine by itself, but not a name the credentials rule trusts as this machine:
    // plain http to it counts as the open network. "localhost" is trusted.
    const QString insecure = QStringLiteral("http://store.localhost:%1").arg(store().port());
    zv::UserDefaults::standard().setString(insecure, QStringLiteral("dataUrl"));
    zv::UserDefaults::standard().setString(store().baseUrl(QStringLiteral("localhost")),
                                           QStringLiteral("apiUrl"));
    const QString loginPath = QStringLiteral("/en-US/xml/account/authentication/login");
    const QString listPath = QStringLiteral("/en-US/xml/user/downloads/available");
    struct Case
    {
        const char *name;
        QString path;
        int status;
        QString target;
        bool followed;
    };
    const Case cases[] = {
        {"log-in, 307 to http", loginPath, 307, insecure, false},
        {"log-in, 308 to http", loginPath, 308, insecure, false},
        {"session GET, 302 to http", listPath, 302, insecure, false},
        {"log-in, 307 to localhost", loginPath, 307, store().baseUrl(QStringLiteral("localhost")),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logIn();
        SampleStoreSwitch redirect;
        redirect.path = c.path;
        redirect.count = 1;
        redirect.status = c.status;
        redirect.redirectUrl = c.target + c.path;
        ASSERT_TRUE(store().addSwitch(redirect));
        store().clearRequests();
        RecordingDelegate delegate;
        auto accessor = make<ZVAccountAccessor>(&delegate, false);
        if (c.path == loginPath)
            accessor->loginWithUser(QStringLiteral("dj"), QStringLiteral("secret"));
        else
            accessor->availableDownloads();
        // The store's own record is the witness of what left.
        const auto requests = store().requests();
        ASSERT_EQ(requests.size(), c.followed ? 2 : 1);
        for (const RecordedRequest &request : requests) {
            if (!request.host.startsWith(QStringLiteral("store.localhost")))
                continue;
            EXPECT_FALSE(request.body.contains("password"));
            EXPECT_FALSE(request.hasHeader(QStringLiteral("Cookie")));
        }
        ASSERT_EQ(delegate.events().size(), 1u);
        EXPECT_EQ(delegate.events().front().failed, !c.followed);
    }
}

TEST_F(StoreTest, CartFormsCarryTheSessionIdOfTheSharedStore)
{
    logIn();
    // The system store holds the session the log-in opened.
    const QUrl site = store().url(QStringLiteral("/"));
    QList<zv::HttpCookie> session;
    for (const zv::HttpCookie &cookie : ZVCookieJar::sharedJar().cookiesForURL(site))
        if (cookie.name() == "PHPSESSID")
            session.append(cookie);
    ASSERT_EQ(session.size(), 1);
    zv::HttpCookieStore::sharedStore().setCookies(session, site);
    const QString sid = QString::fromLatin1(session.first().value());

    RecordingDelegate delegate;
    make<ZVAccountAccessor>(&delegate, false)->addItemToCrate(object<ZVRelease>(kCartRelease));
    make<ZVAccountAccessor>(&delegate, false)->clearCrate();
    EXPECT_EQ(delegate.finishCount(), 2);
    const auto requests = store().requests();
    ASSERT_GE(requests.size(), 2);
    EXPECT_EQ(requests[requests.size() - 2].body,
              (QStringLiteral("releaseId=300003&sid=") + sid).toUtf8());
    EXPECT_EQ(requests.last().body,
              (QStringLiteral("confirmClearCrateForm=1&sid=") + sid).toUtf8());
}

TEST_F(StoreTest, ASecondCartListingShowsTheStoresCurrentState)
{
    logIn();
    addToCart(*this, object<ZVTrack>(kCartTrack));
    RecordingDelegate delegate;
    make<ZVAccountAccessor>(&delegate, false)->trackOrderItems();
    ASSERT_EQ(delegate.finishCount(), 1);
    const auto before = objects<ZVTrackOrderItem>(delegate.events()[0].result);
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first()->format(), QStringLiteral("mp3"));

    auto line = object<ZVTrackOrderItem>(before.first()->identifier());
    line->setFormat(QStringLiteral("wav"));
    make<ZVAccountAccessor>(&delegate, false)->updateItemFormat(line);
    make<ZVAccountAccessor>(&delegate, false)->trackOrderItems();
    ASSERT_EQ(delegate.finishCount(), 3);
    const auto after = objects<ZVTrackOrderItem>(delegate.events()[2].result);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first(), before.first()) << "the cached line is refreshed in place";
    EXPECT_EQ(after.first()->format(), QStringLiteral("wav"));
}

TEST_F(StoreTest, ADownloadRefreshKeepsTheEngineState)
{
    logIn();
    RecordingDelegate delegate;
    make<ZVAccountAccessor>(&delegate, false)->availableDownloads();
    ASSERT_EQ(delegate.finishCount(), 1);
    const auto downloads = objects<ZVDownload>(delegate.events()[0].result);
    ASSERT_FALSE(downloads.isEmpty());
    downloads.first()->setStatus(3);
    downloads.first()->setLocalFile(QStringLiteral("/tmp/x.mp3"));
    const QString firstUrl = downloads.first()->url();
    make<ZVAccountAccessor>(&delegate, false)->URLForDownload(downloads.first());
    ASSERT_EQ(delegate.finishCount(), 2);
    auto refreshed = zvObjectFromVariant<ZVDownload>(delegate.events()[1].result);
    EXPECT_EQ(refreshed, downloads.first());
    EXPECT_EQ(refreshed->status(), 3);
    EXPECT_EQ(refreshed->localFile(), QStringLiteral("/tmp/x.mp3"));
    EXPECT_FALSE(refreshed->url().isEmpty());
}

struct RefusalCase
{
    const char *name;
    std::function<void(ZVAccountAccessor &)> start;
    int code;
};

class RefusalTest : public StoreTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// Passwords and sessions go over https, or plain http to this machine; a purchase is
// confirmed only on the store's own hosts. Nothing is sent otherwise.
TEST_P(RefusalTest, FailsBeforeAnythingIsSent)
{
    auto &defaults = zv::UserDefaults::standard();
    defaults.setString(QStringLiteral("http://store.example.com"), QStringLiteral("secureUrl"));
    defaults.setString(QStringLiteral("http://store.example.com"), QStringLiteral("defaultUrl"));
    store().clearRequests();
    RecordingDelegate delegate;
    auto accessor = make<ZVAccountAccessor>(&delegate);
    GetParam().start(*accessor);
    ASSERT_TRUE(zv::test::waitUntil([&] { return accessor->isFinished(); }));
    ASSERT_EQ(delegate.events().size(), 1u);
    EXPECT_TRUE(delegate.events().front().failed);
    EXPECT_EQ(delegate.events().front().error.code(), GetParam().code);
    EXPECT_TRUE(store().requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Unsafe, RefusalTest,
    ::testing::Values(
        RefusalCase{"logInOverPlainHttp",
                    [](ZVAccountAccessor &a) {
                        a.loginWithUser(QStringLiteral("dj"), QStringLiteral("secret"));
                    },
                    ZVErrorCode::Login},
        RefusalCase{"cartOverPlainHttp", [](ZVAccountAccessor &a) { a.clearCrate(); },
                    ZVErrorCode::ClearCrate},
        RefusalCase{"confirmOnAnotherHost",
                    [](ZVAccountAccessor &a) {
                        a.confirmPurchase(QStringLiteral("https://elsewhere.example.org/buy"));
                    },
                    ZVErrorCode::AddItemToCrate},
        RefusalCase{"anItemOfNoSellableKind",
                    [](ZVAccountAccessor &a) { a.addItemToCrate(std::make_shared<ZVItem>()); },
                    ZVErrorCode::AddItemToCrate}),
    [](const auto &info) { return std::string(info.param.name); });

// --- detail answers without their object ----------------------------------------------------

TEST_F(StoreTest, ADetailAnswerWithoutItsObjectFailsWithTheRequestsCode)
{
    RecordingDelegate delegate;
    make<ZVReleaseAccessor>(&delegate, false)->releaseDetailsWithIdentifier(1);
    make<ZVChartAccessor>(&delegate, false)->chartDetailsWithIdentifier(1);
    make<ZVLabelAccessor>(&delegate, false)->labelDetails(object<ZVLabel>(1));
    const auto events = delegate.events();
    ASSERT_EQ(events.size(), 3u);
    const int codes[] = {ZVErrorCode::ReleaseDetailsWithIdentifier,
                         ZVErrorCode::ChartDetailsWithIdentifier, ZVErrorCode::LabelDetails};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_TRUE(events[i].failed);
        EXPECT_EQ(events[i].error.code(), codes[i]);
        EXPECT_EQ(events[i].error.localizedDescription(), kNoResultText);
    }
}

} // namespace
