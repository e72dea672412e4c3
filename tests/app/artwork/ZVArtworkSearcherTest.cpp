/*
 * Tests the artwork search at two levels. The parsing tests hand small XML documents straight to
 * the providers' static readers and compare the candidates, with no request sent. The fixture
 * tests run searches over HTTP against a sample store that plays the services, then look both at
 * what was delivered and at the requests the store recorded. A search that is not cancelled ends
 * in four deliveries, one per service, numbered 0 store, 1 Discogs, 2 Last.fm and 3 retailer.
 * Store and user defaults are shared state, so the fixture sets both up before a test.
 */
#include "ZVArtworkSearcher.h"
#include "ZVDiscogsArtworkProvider.h"
#include "ZVLastFmArtworkProvider.h"
#include "ZVRetailerArtworkProvider.h"
#include "ZVStoreArtworkProvider.h"
#include "ArtworkDefaults.h"
#include "ArtworkSearchTestSupport.h"
#include "SignedAwsSearchRequest.h"

#include "foundation/Gzip.h"
#include "foundation/UserDefaults.h"

#include "foundation/XmlDocument.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace artworktest;
using zv::test::SampleStore;
using zv::test::SampleStoreSwitch;

namespace {

// One instance serves the whole program: its request log and switches outlive a test, which is why
// the fixture resets it before and after.
SampleStore &store()
{
    return SampleStore::shared();
}

// Looks up a search text by its name in the fixtures. A name that is not there gives a null string
// rather than an error, so a typing mistake shows up later as a search with unexpected results.
QString query(const char *name)
{
    return artworkFixtures()
        .value(QStringLiteral("queries"))
        .toObject()
        .value(QLatin1String(name))
        .toString();
}

// Builds a record in memory with the three texts the tests vary. Arguments left out are set as
// null strings, which is how a test asks for a search without an artist or without an album title.
ZVAudioFileMetadataPtr record(const QString &album, const QString &artist = {},
                              const QString &track = {})
{
    auto metadata = std::make_shared<ZVAudioFileMetadata>(QStringLiteral("/music/a.mp3"));
    metadata->setAlbumTitle(album);
    metadata->setAlbumArtist(artist);
    metadata->setTrackTitle(track);
    return metadata;
}

// Folds a candidate into one line, so a single comparison covers name, artist, size, URL and
// match, and a failure prints them together. A null candidate reads "none"; a text the answer did
// not have leaves its column blank, and an inexact match has no last column.
QString describe(const ZVArtworkSearchResultPtr &result)
{
    if (!result)
        return QStringLiteral("none");
    return QStringLiteral("%1 | %2 | %3x%4 | %5%6")
        .arg(result->name(), result->artist())
        .arg(result->imageSize().width())
        .arg(result->imageSize().height())
        .arg(result->imageURL().toString(), result->isExactMatch() ? " | exact" : "");
}

// Keeps one recorder and one searcher per test. The recorder gathers deliveries across searches,
// so a test that searches in a loop has to clear it before the next round.
class ArtworkSearcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pointSearchesAtSampleStore();
        store().reset();
    }
    void TearDown() override
    {
        // Drain before the reset: a request still under way could otherwise reach the store after
        // its log was emptied and be counted in the next test.
        drainSearches();
        store().reset();
    }

    // Runs a whole search for the record and waits for its four deliveries.
    SearchRecorder &search(const ZVAudioFileMetadataPtr &metadata,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        // Replacing the searcher does not empty the recorder. With four old deliveries still in it
        // the wait below would be over at once, before the new search had answered.
        _searcher = std::make_unique<ZVArtworkSearcher>(metadata, &_recorder);
        _searcher->setRequestTimeout(timeout);
        _searcher->start();
        // The wait is longer than the default request time-out of 30 seconds, so a service that
        // hangs can still report its failure in time. If it runs out, the test is marked failed
        // but goes on, and callers must check the counts before they index.
        EXPECT_TRUE(zv::test::waitUntil([&] { return _recorder.deliveries.size() >= 4; },
                                        std::chrono::seconds(40)));
        // Draining after the fourth delivery lets a surplus one arrive too, so the tests that
        // expect exactly four can notice it.
        drainSearches();
        return _recorder;
    }

    // Filters the store's log by the start of the path and keeps its order, so first() is the
    // earliest match. The prefix selects the service, as in /discogs/release/ against
    // /discogs/search.
    QList<zv::test::RecordedRequest> requestsBelow(const QString &prefix) const
    {
        QList<zv::test::RecordedRequest> found;
        for (const zv::test::RecordedRequest &request : store().requests()) {
            if (request.path.startsWith(prefix))
                found.append(request);
        }
        return found;
    }

    // Declared before the searcher, which holds a pointer to it: members are destroyed in reverse
    // order, so the recorder outlives the searcher.
    SearchRecorder _recorder;
    std::unique_ptr<ZVArtworkSearcher> _searcher;
};

} // namespace

// --- reading the answers --------------------------------------------------------------------

TEST(ArtworkSearchParsing, DiscogsReleases)
{
    struct Case
    {
        const char *name;
        const char *xml;
        const char *expected;
    };
    // Primary images win over secondary ones whatever their size, and within a kind the largest is
    // taken: 600x600 primary beats 900x900 secondary. An image without a width attribute is
    // skipped, but one whose width is no number stays a candidate with width 0. An image whose
    // address is not http is dropped.
    const Case cases[] = {
        {"the largest primary image, not the secondary",
         R"(<resp><release><images><image type="primary" uri="http://i/p1" width="300" height="300"/>
            <image type="primary" uri="http://i/p2" width="600" height="600"/>
            <image type="secondary" uri="http://i/s" width="900" height="900"/></images>
            <artists><artist><name>Kay Loren</name></artist></artists><title>Harbour Lights</title>
            </release></resp>)",
         "Harbour Lights | Kay Loren | 600x600 | http://i/p2 | exact"},
        {"secondary images only: the largest of those",
         R"(<resp><release><images><image type="secondary" uri="http://i/s1" width="300" height="300"/>
            <image type="secondary" uri="http://i/s2" width="600" height="400"/></images>
            <title>Other</title></release></resp>)",
         "Other |  | 600x400 | http://i/s2"},
        {"an image without width is skipped",
         R"(<resp><release><images><image type="primary" uri="http://i/big" height="900"/>
            <image type="primary" uri="http://i/ok" width="250" height="250"/></images></release></resp>)",
         " |  | 250x250 | http://i/ok"},
        {"no complete image",
         R"(<resp><release><images><image type="primary" uri="http://i/x"/></images></release></resp>)",
         "none"},
        {"no images", "<resp><release><title>Harbour Lights</title></release></resp>", "none"},
        {"a size that is no number counts as 0",
         R"(<resp><release><images><image type="primary" uri="http://i/n" width="wide" height="10"/></images></release></resp>)",
         " |  | 0x10 | http://i/n"},
        {"an image URL that is no http URL is no candidate",
         R"(<resp><release><images><image type="primary" uri="file:///etc/passwd" width="5" height="5"/></images></release></resp>)",
         "none"},
    };
    for (const Case &c : cases) {
        const zv::XmlDocument document = zv::XmlDocument::fromData(c.xml);
        ASSERT_FALSE(document.isNull()) << c.name;
        // The reader gets the root element, resp, and finds the release below it. The second
        // argument is the title searched for; a release of that name is marked exact, so the row
        // titled Other has no such mark.
        EXPECT_EQ(describe(ZVDiscogsArtworkProvider::searchResultFromDiscogsReleaseElement(
                      document.rootElement(), QStringLiteral("Harbour Lights"))),
                  QString::fromUtf8(c.expected))
            << c.name;
    }

    // In these rows the identifier is the text after the last slash, with blanks around the
    // address trimmed. Since it becomes part of the path of the next request, a closing .. gives
    // no identifier. Escapes are left as they are: %2F is not turned into a slash, so 1%2F2 stays
    // in one piece.
    const std::pair<const char *, const char *> uris[] = {
        {"http://www.discogs.example/Kay-Loren-Harbour/release/123456", "123456"},
        {"http://host/release/r12ab", "r12ab"},
        {"http://host/Harbour Lights/release/Kay Loren Ö", "Kay Loren Ö"},
        {"http://host/release/", ""},
        {"http://host/release/..", ""},
        {"http://host/release/../../etc", "etc"},
        {"http://host/release/1%2F2", "1%2F2"},
        {"  http://host/release/77  ", "77"},
    };
    for (const auto &[uri, identifier] : uris)
        EXPECT_EQ(ZVDiscogsArtworkProvider::discogsReleaseIdentifier(QString::fromUtf8(uri)),
                  QString::fromUtf8(identifier))
            << uri;
}

TEST(ArtworkSearchParsing, LastFmAlbums)
{
    struct Case
    {
        const char *name;
        const char *images;
        const char *expected;
    };
    // The order of preference is extralarge, large, medium; a small image alone gives no
    // candidate. An element that is empty or holds just blanks is passed over, and the next size
    // down is tried.
    const Case cases[] = {
        {"extralarge first",
         R"(<image size="small">http://i/s</image><image size="extralarge">http://i/xl</image><image size="large">http://i/l</image>)",
         "http://i/xl"},
        {"small and medium only: medium",
         R"(<image size="small">http://i/s</image><image size="medium">http://i/m</image>)",
         "http://i/m"},
        {"small only: no candidate", R"(<image size="small">http://i/s</image>)", "none"},
        {"an empty extralarge is no URL",
         R"(<image size="extralarge"></image><image size="large">http://i/l</image>)",
         "http://i/l"},
        {"a blank extralarge is no URL either",
         R"(<image size="extralarge">   </image><image size="medium">http://i/m</image>)",
         "http://i/m"},
        {"blanks and letters outside ASCII are escaped",
         "<image size=\"extralarge\">http://i/Kay Loren/H\u00e4fen 100%.jpg</image>",
         "http://i/Kay%20Loren/H%C3%A4fen%20100%25.jpg"},
    };
    for (const Case &c : cases) {
        const QByteArray xml = QByteArray("<lfm status=\"ok\"><results><albummatches><album>"
                                          "<name>Harbour Lights</name><artist>Kay Loren</artist>")
                               + c.images + "</album></albummatches></results></lfm>";
        const QList<ZVArtworkSearchResultPtr> results
            = ZVLastFmArtworkProvider::searchResultsFromLastFMDocument(zv::XmlDocument::fromData(xml),
                                                                 QStringLiteral("Harbour Lights"));
        // The document has one album, so there is one candidate or none; more would make the
        // comparison with first() meaningless.
        ASSERT_LE(results.size(), 1) << c.name;
        // Compares the encoded form, because QUrl's default text form shows blanks and non-ASCII
        // letters decoded and would hide whether they had been escaped.
        EXPECT_EQ(results.isEmpty() ? QStringLiteral("none")
                                    : QString::fromLatin1(results.first()->imageURL().toEncoded()),
                  QLatin1String(c.expected))
            << c.name;
        if (!results.isEmpty()) {
            EXPECT_EQ(results.first()->source(), ZVArtworkSourceLastFm);
            EXPECT_TRUE(results.first()->isExactMatch());
            EXPECT_EQ(results.first()->artist(), QStringLiteral("Kay Loren"));
            // The answer gives a size word such as large, not pixels, so the candidate starts
            // without a size.
            EXPECT_TRUE(results.first()->imageSize().isNull());
        }
    }
}

TEST(ArtworkSearchParsing, RetailerItemsInADefaultNamespace)
{
    const QByteArray xml = R"(<ItemSearchResponse xmlns="urn:x:retail"><Items>
        <Item><LargeImage><URL>http://i/300</URL><Height Units="pixels">300</Height><Width Units="pixels">300</Width></LargeImage>
              <LargeImage><URL>http://i/500</URL><Height>500</Height><Width>500</Width></LargeImage>
              <ItemAttributes><Artist>Kay Loren</Artist><Title>Harbour Lights</Title></ItemAttributes></Item>
        <Item><ItemAttributes><Title>No Image</Title></ItemAttributes></Item>
        </Items></ItemSearchResponse>)";
    const zv::XmlDocument document = zv::XmlDocument::fromData(xml);
    // The default namespace applies to Item as well, and a plain name in XPath 1.0 matches only
    // elements in no namespace. Matching on local-name() finds the items whatever namespace the
    // answer declares.
    const QList<zv::XmlNode> items
        = document.nodesForXPath(QStringLiteral(".//*[local-name()='Item']"));
    ASSERT_EQ(items.size(), 2);
    // Of the two images the 500 pixel one is taken although it comes second. The Units attribute
    // on the first has no influence on reading its numbers.
    EXPECT_EQ(describe(ZVRetailerArtworkProvider::searchResultFromRetailerItem(
                  items.at(0), QStringLiteral("Harbour Lights"))),
              QStringLiteral("Harbour Lights | Kay Loren | 500x500 | http://i/500 | exact"));
    // An item without an image gives a null candidate, not one with an empty URL, so callers have
    // to check for null.
    EXPECT_EQ(describe(ZVRetailerArtworkProvider::searchResultFromRetailerItem(items.at(1), {})),
              QStringLiteral("none"));
}

TEST(ArtworkSearchResult, OrderingsAreStrictAndStable)
{
    // Takes width, height, source number and exactness, the values the three orderings compare.
    // The URL stays empty because none of them looks at it here.
    auto make = [](double w, double h, int source, bool exact) {
        auto r = std::make_shared<ZVArtworkSearchResult>(QUrl(), QSizeF(w, h));
        r->setSource(source);
        r->setIsExactMatch(exact);
        return r;
    };
    // Width decides before area: 500x100 covers 50,000 pixels and 300x300 covers 90,000, yet the
    // first counts as larger. A result of -1 means that the left side comes first.
    const auto wide = make(500, 100, 3, false);
    const auto square = make(300, 300, 1, true);
    // Crossing sizes: the wider one first, whichever order they come in.
    EXPECT_EQ(wide->compareImageSize(*square), -1);
    // Swapping the sides must flip the sign; a sort needs that to give the same order for any
    // arrangement of its input.
    EXPECT_EQ(square->compareImageSize(*wide), 1);
    EXPECT_EQ(ZVArtworkSearcher::largest({wide, square}), wide);
    EXPECT_EQ(ZVArtworkSearcher::largest({square, wide}), wide);
    // Same width: the taller first; equal sizes are the same.
    EXPECT_EQ(make(300, 400, 0, false)->compareImageSize(*square), -1);
    EXPECT_EQ(make(300, 300, 0, false)->compareImageSize(*square), 0);
    // Source 1 goes before source 3, the lower number first.
    EXPECT_EQ(square->compareSource(*wide), -1);
    EXPECT_EQ(square->compareRelevance(*wide), -1);
    // Relevance looks at exactness alone: neither is exact, so they tie in spite of their
    // different sizes and sources. A stable sort then keeps such candidates in the order they had.
    EXPECT_EQ(wide->compareRelevance(*make(1, 1, 0, false)), 0);

    // Without an announced size the loaded image's own size counts.
    ZVArtworkSearchResult loaded;
    EXPECT_TRUE(loaded.imageSize().isNull());
    // The candidate was made without a size, so 64x32 can come only from the image itself.
    loaded.setImage(QImage(64, 32, QImage::Format_RGB32));
    EXPECT_EQ(loaded.imageSize(), QSizeF(64, 32));
}

// --- against the stand-ins ------------------------------------------------------------------

TEST_F(ArtworkSearcherTest, FourDeliveriesForTheFirstRelease)
{
    const QString album = artworkFixtures().value(QStringLiteral("release")).toString();
    const QString artist = artworkFixtures().value(QStringLiteral("releaseArtist")).toString();
    SearchRecorder &recorder = search(record(album, artist));
    ASSERT_EQ(recorder.deliveries.size(), 4);
    // The source numbers run from 0 to 3 without a gap, so the loop covers the four services. The
    // ASSERTs come first because first() on an empty list is not allowed.
    for (int source = 0; source < 4; ++source) {
        const auto deliveries = recorder.of(source);
        ASSERT_EQ(deliveries.size(), 1) << source;
        ASSERT_FALSE(deliveries.first().results.isEmpty()) << source;
        const ZVArtworkSearchResultPtr first = deliveries.first().results.first();
        EXPECT_EQ(first->source(), source);
        EXPECT_EQ(first->name(), album) << source;
        EXPECT_TRUE(first->isExactMatch()) << source;
        EXPECT_FALSE(first->artist().isEmpty()) << source;
        EXPECT_TRUE(ZVArtworkSearcher::isFetchableUrl(first->imageURL())) << source;
    }
    // The retailer accepted our signature; Discogs announced the 500 x 500 primary image.
    EXPECT_EQ(recorder.of(ZVArtworkSourceDiscogs).first().results.first()->imageSize(),
              QSizeF(500, 500));

    // One search request is expected, with album and artist joined by a single blank. The release
    // documents are fetched below another path and do not count here.
    const auto discogs = requestsBelow(QStringLiteral("/discogs/search"));
    ASSERT_EQ(discogs.size(), 1);
    EXPECT_EQ(discogs.first().queryValue(QStringLiteral("q")), album + QLatin1Char(' ') + artist);
    EXPECT_EQ(discogs.first().header(QStringLiteral("Accept-Encoding")), QStringLiteral("gzip"));
    EXPECT_TRUE(discogs.first().header(QStringLiteral("User-Agent")).startsWith("Zarvel/"));
    EXPECT_FALSE(discogs.first().header(QStringLiteral("Referer")).isEmpty());
}

// Each provider alone, against its stand-in: its name and source, the request it builds from
// the context, its one completion signal with the candidates it read; without its key it
// sends nothing and says it is not set up.
TEST_F(ArtworkSearcherTest, EachProviderBuildsItsRequestAndReadsItsAnswer)
{
    const QString album = artworkFixtures().value(QStringLiteral("release")).toString();
    const QString artist = artworkFixtures().value(QStringLiteral("releaseArtist")).toString();
    const QString both = album + QLatin1Char(' ') + artist;
    // The retailer's row title, read when its provider is made.
    zv::UserDefaults::standard().setString(QStringLiteral("Sample Retailer"),
                                           ZVArtworkDefaults::kRetailerName);
    // One row per provider. A null argument skips the check of the search text, and a null
    // withoutKey skips the second run; the store row has both null, as it has no setting to empty
    // here.
    struct Case
    {
        ZVArtworkProviderPtr provider;
        const char *name;
        const char *path;     // of its request
        const char *argument; // the query argument that carries the search text
        QString text;
        // Empties the setting the provider needs.
        std::function<void(ZVArtworkSearchContext &)> withoutKey;
    };
    const Case cases[] = {
        {std::make_shared<ZVStoreArtworkProvider>(), "Trackmoor", "/catalog/search/", nullptr, {},
         nullptr},
        {std::make_shared<ZVDiscogsArtworkProvider>(), "Discogs", "/discogs/search", "q", both,
         [](ZVArtworkSearchContext &c) { c.discogsKey.clear(); }},
        {std::make_shared<ZVRetailerArtworkProvider>(), "Sample Retailer", "/onca/xml",
         "Keywords", album, [](ZVArtworkSearchContext &c) { c.retailerKeyId.clear(); }},
        {std::make_shared<ZVLastFmArtworkProvider>(), "LastFM", "/lastfm/2.0/", "album", album,
         [](ZVArtworkSearchContext &c) { c.lastFmRoot.clear(); }},
    };
    // Runs one search and returns what searchFinished carried, one entry per signal, so a provider
    // that signals twice or not at all shows in the size. The bool tells whether the provider was
    // set up.
    const auto run = [](ZVArtworkProvider &provider, const ZVArtworkSearchContext &context) {
        QList<std::pair<QList<ZVArtworkSearchResultPtr>, bool>> finished;
        const QMetaObject::Connection connection = QObject::connect(
            &provider, &ZVArtworkProvider::searchFinished, &provider,
            [&finished](const QList<ZVArtworkSearchResultPtr> &results, bool setUp) {
                finished.append({results, setUp});
            });
        provider.startSearch(context, ZVArtworkSearcher::searchQueue());
        // The search runs on the shared queue, so the list is complete only after the drain.
        drainSearches();
        // The slot writes to a local list by reference. It has to be cut off before the lambda
        // returns, or a later signal would write to a list that is gone. The same provider is also
        // run twice, and an old slot would still be attached.
        QObject::disconnect(connection);
        return finished;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store().reset();
        const ZVArtworkProviderPtr &provider = c.provider;
        EXPECT_EQ(provider->name(), QLatin1String(c.name));
        // The context is taken from the record and the current defaults once; the second run below
        // changes a copy of it and leaves the defaults alone.
        const ZVArtworkSearchContext context
            = ZVArtworkSearchContext::forMetadata(*record(album, artist));
        const auto finished = run(*provider, context);
        ASSERT_EQ(finished.size(), 1);
        EXPECT_TRUE(finished.first().second);
        const QList<ZVArtworkSearchResultPtr> &results = finished.first().first;
        ASSERT_FALSE(results.isEmpty());
        EXPECT_EQ(results.first()->source(), provider->source());
        EXPECT_EQ(results.first()->name(), album);
        EXPECT_TRUE(results.first()->isExactMatch());
        EXPECT_TRUE(ZVArtworkSearcher::isFetchableUrl(results.first()->imageURL()));
        const auto requests = requestsBelow(QLatin1String(c.path));
        ASSERT_FALSE(requests.isEmpty());
        if (c.argument) {
            EXPECT_EQ(requests.first().queryValue(QLatin1String(c.argument)), c.text);
        }

        if (!c.withoutKey)
            continue;
        // Empties the log, so that the requests of the first run do not hide whether the second
        // one sent something.
        store().reset();
        // A copy with one setting cleared: whatever differs from the first run is due to that
        // setting alone.
        ZVArtworkSearchContext unset = context;
        c.withoutKey(unset);
        const auto notSetUp = run(*provider, unset);
        ASSERT_EQ(notSetUp.size(), 1);
        // An empty list can also mean that nothing was found; the false flag is what tells the two
        // apart.
        EXPECT_FALSE(notSetUp.first().second);
        EXPECT_TRUE(notSetUp.first().first.isEmpty());
        EXPECT_TRUE(requestsBelow(QLatin1String(c.path)).isEmpty());
    }

    // The searcher asks them in the order store, Discogs, retailer, Last.fm.
    ZVArtworkSearcher searcher(record(album), &_recorder);
    // The searcher is not started, just asked for its providers. By number the expected order is
    // 0, 1, 3, 2, so the order of asking is not the numeric one.
    QList<int> order;
    for (const ZVArtworkProviderPtr &provider : searcher.providers())
        order << provider->source();
    EXPECT_EQ(order, QList<int>({ZVArtworkSourceStore, ZVArtworkSourceDiscogs,
                                 ZVArtworkSourceRetailer, ZVArtworkSourceLastFm}));
}

TEST_F(ArtworkSearcherTest, WithoutAlbumTitleTheTrackTitleIsSearchedAndTheTextEndsInABlank)
{
    search(record({}, {}, QStringLiteral("Night Drive")));
    const auto discogs = requestsBelow(QStringLiteral("/discogs/search"));
    ASSERT_EQ(discogs.size(), 1);
    // Discogs gets title, blank and artist joined; with a null artist the blank is left at the
    // end. Last.fm gets the title alone, so its text below has none.
    EXPECT_EQ(discogs.first().queryValue(QStringLiteral("q")), QStringLiteral("Night Drive "));
    const auto lastfm = requestsBelow(QStringLiteral("/lastfm/"));
    ASSERT_EQ(lastfm.size(), 1);
    EXPECT_EQ(lastfm.first().queryValue(QStringLiteral("album")), QStringLiteral("Night Drive"));
}

TEST_F(ArtworkSearcherTest, DiscogsFetchesAtMostTenReleaseDocuments)
{
    SearchRecorder &recorder = search(record(query("discogsManyHits")));
    // The limit applies to the requests, not merely to the list at the end: ten documents are
    // fetched, and each gives one candidate.
    EXPECT_EQ(requestsBelow(QStringLiteral("/discogs/release/")).size(), 10);
    EXPECT_EQ(recorder.of(ZVArtworkSourceDiscogs).first().results.size(), 10);
}

TEST_F(ArtworkSearcherTest, AnUnparsableReleaseEndsTheLoopWithWhatWasGathered)
{
    SearchRecorder &recorder = search(record(query("discogsBrokenThird")));
    // Two good documents and the broken third make three requests; none follows the broken one.
    // The two candidates read before it are still delivered.
    EXPECT_EQ(requestsBelow(QStringLiteral("/discogs/release/")).size(), 3);
    EXPECT_EQ(recorder.of(ZVArtworkSourceDiscogs).first().results.size(), 2);
}

// Runs the fixture queries through whole searches, which repeats the main parsing rules on answers
// that came over HTTP.
TEST_F(ArtworkSearcherTest, FixtureAnswersOfTheStandIns)
{
    struct Case
    {
        const char *query;
        int source;
        const char *expected; // the first candidate, or "none"
        // Counts the Discogs release documents fetched, also in rows about another service: their
        // texts lead to none, hence 0.
        int releaseRequests;
    };
    const QString base = store().baseUrl();
    const Case cases[] = {
        {"discogsSecondaryOnly", 1, "600x400", 1},
        {"discogsImageWithoutWidth", 1, "250x250", 1},
        {"discogsUriNotDigits", 1, "700x700", 3},
        {"lastfmSmallMedium", 2, "/artwork/covers/880001_64x64.png", 0},
        {"lastfmSmallOnly", 2, "none", 0},
        {"lastfmEmptyExtralarge", 2, "/artwork/covers/880001_174x174.png", 0},
        {"lastfmBlankPath", 2, "/artwork/covers/Kay%20Loren%20%C3%84/880001_300x300.png", 0},
        {"retailerTwoSizes", 3, "500x500", 0},
    };
    for (const Case &c : cases) {
        // Both have to be emptied in each round: the store's log for the request count, the
        // recorder for the wait in search() and for the one delivery expected per source.
        store().reset();
        _recorder.deliveries.clear();
        SearchRecorder &recorder = search(record(query(c.query)));
        const auto deliveries = recorder.of(c.source);
        ASSERT_EQ(deliveries.size(), 1) << c.query;
        QString first = QStringLiteral("none");
        if (!deliveries.first().results.isEmpty()) {
            const ZVArtworkSearchResultPtr r = deliveries.first().results.first();
            // The expected text chooses what is compared: with a slash in it, the encoded image
            // URL less the store's base address; without one, the announced size.
            first = QLatin1String(c.expected).contains(QLatin1Char('/'))
                        ? QString::fromLatin1(r->imageURL().toEncoded()).mid(base.size())
                        : QStringLiteral("%1x%2")
                              .arg(r->imageSize().width())
                              .arg(r->imageSize().height());
        }
        EXPECT_EQ(first, QLatin1String(c.expected)) << c.query;
        EXPECT_EQ(requestsBelow(QStringLiteral("/discogs/release/")).size(), c.releaseRequests)
            << c.query;
    }
}

TEST_F(ArtworkSearcherTest, DiscogsIdentifiersThatAreNoNumbersGoEscapedIntoThePath)
{
    SearchRecorder &recorder = search(record(query("discogsUriNotDigits")));
    QStringList paths;
    // The recorded path is still escaped, so cutting the prefix leaves the identifier just as it
    // was sent.
    for (const zv::test::RecordedRequest &request : requestsBelow("/discogs/release/"))
        paths.append(request.path.mid(int(qstrlen("/discogs/release/"))));
    ASSERT_EQ(paths.size(), 3);
    // Only the first two identifiers are pinned, of which the second has its blanks and the Ö, two
    // UTF-8 bytes, escaped. For the third its presence and its cover are enough.
    EXPECT_EQ(paths.mid(0, 2), QStringList({"r12ab", "Kay%20Loren%20%C3%96"}));
    const auto results = recorder.of(ZVArtworkSourceDiscogs).first().results;
    ASSERT_EQ(results.size(), 3) << "every release document gives its cover";
    // The name comes back with a real Ö, so the escaped path led to the right document.
    EXPECT_EQ(results.at(1)->name(), QString::fromUtf8("Canned Kay Loren \u00d6"));
    EXPECT_EQ(results.at(1)->imageSize(), QSizeF(640, 640));
}

// A failing service must still deliver, with an empty list, because a search is complete only when
// four deliveries are in. The others must be unaffected and bring candidates.
TEST_F(ArtworkSearcherTest, EachServiceDeliversOnceUnderEveryFailure)
{
    const QString album = artworkFixtures().value(QStringLiteral("release")).toString();
    struct Case
    {
        const char *name;
        const char *path;
        std::function<void(SampleStoreSwitch &)> set;
        int source;
    };
    // Each row breaks one path of the store, and the number at its end is the service that should
    // then come back empty. The delay of 3 in the time-out row outlasts the one second allowed for
    // a request below.
    const Case cases[] = {
        {"a 500", "/discogs/search", [](SampleStoreSwitch &s) { s.status = 500; }, 1},
        {"an empty body", "/lastfm/2.0/", [](SampleStoreSwitch &s) { s.body = QByteArray(); }, 2},
        {"a time-out", "/onca/xml", [](SampleStoreSwitch &s) { s.delay = 3; }, 3},
        {"a cut answer", "/discogs/search", [](SampleStoreSwitch &s) { s.cutAfter = 10; }, 1},
        {"a store search without a page", "/catalog/search/",
         [](SampleStoreSwitch &s) { s.noResult = true; }, 0},
        {"a store error", "/catalog/search/", [](SampleStoreSwitch &s) { s.status = 500; }, 0},
    };
    for (const Case &c : cases) {
        store().reset();
        _recorder.deliveries.clear();
        SampleStoreSwitch sw;
        sw.path = QLatin1String(c.path);
        c.set(sw);
        ASSERT_TRUE(store().addSwitch(sw)) << c.name;
        SearchRecorder &recorder = search(record(album), std::chrono::seconds(1));
        EXPECT_EQ(recorder.deliveries.size(), 4) << c.name;
        for (int source = 0; source < 4; ++source) {
            const auto deliveries = recorder.of(source);
            ASSERT_EQ(deliveries.size(), 1) << c.name << " " << source;
            // Checks both directions at once: the broken service has no candidates, and the other
            // three have some.
            EXPECT_EQ(deliveries.first().results.isEmpty(), source == c.source)
                << c.name << " " << source;
        }
    }

    // A refused connection, and services without their key: empty, each once.
    store().reset();
    // Nothing is expected to listen on port 1, so the connection is refused at once instead of
    // timing out. Last.fm fails in another way: without its key it sends no request, as the empty
    // log shows.
    zv::UserDefaults::standard().setString(QStringLiteral("http://127.0.0.1:1"),
                                           ZVArtworkDefaults::kDiscogsUrl);
    zv::UserDefaults::standard().setString(QString(), ZVArtworkDefaults::kLastFmApiKey);
    _recorder.deliveries.clear();
    SearchRecorder &recorder = search(record(album));
    EXPECT_EQ(recorder.deliveries.size(), 4);
    EXPECT_TRUE(recorder.of(ZVArtworkSourceDiscogs).first().results.isEmpty());
    EXPECT_TRUE(recorder.of(ZVArtworkSourceLastFm).first().results.isEmpty());
    EXPECT_TRUE(requestsBelow(QStringLiteral("/lastfm/")).isEmpty());
    EXPECT_FALSE(recorder.of(ZVArtworkSourceStore).first().results.isEmpty());
    // The changed address and key are stored in the shared defaults, so they are set back rather
    // than left for whatever runs next.
    pointSearchesAtSampleStore();
}

TEST_F(ArtworkSearcherTest, ACancelDuringADelayedAnswerDeliversNothing)
{
    SampleStoreSwitch sw;
    sw.delay = 1;
    ASSERT_TRUE(store().addSwitch(sw));
    // Uses a searcher of its own, because search() would wait for four deliveries that must not
    // come.
    ZVArtworkSearcher searcher(record(QStringLiteral("Anything")), &_recorder);
    searcher.start();
    // Long enough for the requests to start, and well short of the delay, so the cancel falls
    // between request and answer.
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    searcher.cancel();
    drainSearches();
    // A delivery that was already queued would arrive in this second round of events. Without it,
    // an empty list could simply mean that the test looked too early.
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_TRUE(_recorder.deliveries.isEmpty());
}

TEST_F(ArtworkSearcherTest, TextsAreEscapedAsURLArguments)
{
    search(record(QStringLiteral("drum & bass + \u00f6")));
    const auto discogs = requestsBelow(QStringLiteral("/discogs/search"));
    ASSERT_EQ(discogs.size(), 1);
    // Looks at the raw query, since a decoded value would not show how it was sent. Unescaped, the
    // & would end the argument and the + could be read as a blank. The last %20 comes from the
    // empty artist, and the closing & proves that the value ends there.
    EXPECT_TRUE(
        discogs.first().query.contains(QStringLiteral("q=drum%20%26%20bass%20%2B%20%C3%B6%20&")))
        << discogs.first().query.toStdString();
    const auto retailer = requestsBelow(QStringLiteral("/onca/xml"));
    ASSERT_EQ(retailer.size(), 1);
    // The retailer is sent the title without the blank at the end that Discogs gets.
    EXPECT_TRUE(retailer.first().query.contains(
        QStringLiteral("Keywords=drum%20%26%20bass%20%2B%20%C3%B6&")));
    // The stand-in checked the signature over the same escaped text.
    EXPECT_EQ(retailer.first().queryValue(QStringLiteral("Keywords")),
              QStringLiteral("drum & bass + \u00f6"));
}

TEST_F(ArtworkSearcherTest, GzipAnswersAreDecodedAndABadSignatureIsRefused)
{
    const QString album = artworkFixtures().value(QStringLiteral("release")).toString();
    SampleStoreSwitch sw;
    sw.path = QStringLiteral("/lastfm/2.0/");
    sw.gzip = true;
    ASSERT_TRUE(store().addSwitch(sw));
    // A key the stand-in does not share: its error document, so no retailer candidate.
    zv::UserDefaults::standard().setObject(zv::zlibData("another/secret/key/of/forty/characters/x"),
                                           SignedAwsSearchRequest::kSecretKeyDefaultsKey);
    SearchRecorder &recorder = search(record(album));
    EXPECT_FALSE(recorder.of(ZVArtworkSourceLastFm).first().results.isEmpty());
    EXPECT_TRUE(recorder.of(ZVArtworkSourceRetailer).first().results.isEmpty());
    // One request did go out, so the empty result comes from the refusal in the answer and not
    // from a provider that was not set up.
    EXPECT_EQ(requestsBelow(QStringLiteral("/onca/xml")).size(), 1);
    // Puts the shared key back in the defaults; with the wrong one, later retailer searches would
    // be refused too.
    pointSearchesAtSampleStore();
}
