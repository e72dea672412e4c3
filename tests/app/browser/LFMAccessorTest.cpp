/*
 * Drives LFMAccessor against the sample store and checks what reaches its delegate, then checks
 * the LFM model classes on hand-built variants without any request. The fixture points the
 * accessor's two roots and its key at the store through the user defaults; a test then makes its
 * calls, waits on a Recorder for the expected number of deliveries, and only afterwards looks at
 * results, errors and the requests the store recorded. Tests that need a late or altered reply
 * install a switch on the API path before calling. Store and defaults are shared objects, so SetUp
 * resets the one and rewrites the other before each accessor test.
 */
#include "LFMAccessor.h"
#include "LFMEvent.h"
#include "LFMImage.h"

#include "foundation/BundleInfo.h"
#include "foundation/ErrorDomains.h"
#include "foundation/UserDefaults.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Must agree with the API root written in SetUp: that root ends in "/lastfm" and the requests
// arrive below it at "/lastfm/2.0/". Both the lookup of recorded requests and the switches go by
// this path.
const QString kApiPath = QStringLiteral("/lastfm/2.0/");

zv::test::SampleStore &store()
{
    return zv::test::SampleStore::shared();
}

// Records what a client delivers.
class Recorder : public QObject, public LFMAccessorDelegate
{
public:
    void lfmAccessorDidFinish(LFMAccessor *accessor, const QVariant &result) override
    {
        // The operation is read inside the callback, while it still names the request being
        // delivered; an accessor with several requests queued moves on to the next one.
        operations.append(accessor->operation());
        results.append(result);
    }
    void lfmAccessorDidFail(LFMAccessor *accessor, const zv::Error &e) override
    {
        operations.append(accessor->operation());
        errors.append(e);
    }
    // Counts both outcomes, so a wait for one delivery also ends on an unexpected failure, and the
    // size check after it then reports the problem.
    int count() const { return int(results.size() + errors.size()); }

    QStringList operations;
    QVariantList results;
    QList<zv::Error> errors;
};

class LFMAccessorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // store that is down.
        ASSERT_TRUE(store().isRunning());
        store().reset();
        // Holds the catalogue's section for this service: the key the store accepts and the names
        // of artists with special replies.
        lastfm = store().catalogue().value(QStringLiteral("lastfm")).toObject();
        auto &defaults = zv::UserDefaults::standard();
        defaults.setString(store().baseUrl() + QStringLiteral("/lastfm"), LFMAccessor::kApiRootKey);
        defaults.setString(store().baseUrl() + QStringLiteral("/lastfm-web"),
                           LFMAccessor::kWebRootKey);
        defaults.setString(lastfm.value(QStringLiteral("apiKey")).toString(),
                           LFMAccessor::kApiKeyKey);
        performer = store().catalogue().value(QStringLiteral("searchPerformer")).toObject()
                        .value(QStringLiteral("query")).toString();
    }
    // Gives an artist that carries nothing but a name, which is all that the similar, event and
    // image calls have to work from here.
    static LFMArtistPtr named(const QString &name)
    {
        auto artist = std::make_shared<LFMArtist>();
        artist->setName(name);
        return artist;
    }

    QJsonObject lastfm;
    QString performer;
    // As a fixture member it outlives the accessors, which are locals of the test bodies and hold
    // its address as their delegate.
    Recorder recorder;
};

TEST_F(LFMAccessorTest, EscapesTheNameAndSendsOnlyItsUserAgent)
{
    LFMAccessor accessor(&recorder);
    // A raw ampersand would end the artist parameter early. Encoded, the name keeps its parts
    // together: the space becomes %20, the ampersand %26, and Ü its two UTF-8 bytes, %C3%9C.
    accessor.artistWithName(QStringLiteral("A & B Ünal"));
    ZV_WAIT_UNTIL(recorder.count() == 1);
    const zv::test::RecordedRequest request = store().lastRequest(kApiPath);
    // The whole query is compared as one string, so an added, missing or reordered parameter fails
    // here too.
    EXPECT_EQ(request.query,
              "method=artist.getinfo&artist=A%20%26%20B%20%C3%9Cnal&api_key="
                  + lastfm.value(QStringLiteral("apiKey")).toString() + "&format=json");
    EXPECT_EQ(request.header(QStringLiteral("User-Agent")),
              zv::BundleInfo::bundleName() + "/" + zv::BundleInfo::shortVersionString());
    for (const char *name : {"Cookie", "Referer", "Authorization", "Accept-Language"})
        EXPECT_FALSE(request.hasHeader(QLatin1String(name))) << name;
    // The store does not know the name: its error reaches the delegate as it stands.
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_EQ(recorder.errors.first().domain(), zv::kLFMErrorDomain);
    EXPECT_EQ(recorder.errors.first().code(), 6);
    EXPECT_EQ(recorder.errors.first().localizedDescription(),
              "The artist you supplied could not be found");
    EXPECT_EQ(recorder.operations, QStringList{"artistWithName:"});
}

TEST_F(LFMAccessorTest, ReadsTheArtistWithItsBiographyRewritten)
{
    LFMAccessor accessor(&recorder);
    // The name goes out in capitals, yet the check below wants the catalogue's spelling, so a name
    // copied from the request would not pass where the two differ.
    accessor.artistWithName(performer.toUpper());
    ZV_WAIT_UNTIL(recorder.count() == 1);
    ASSERT_EQ(recorder.results.size(), 1);
    const LFMArtistPtr artist = recorder.results.first().value<LFMArtistPtr>();
    ASSERT_TRUE(artist);
    EXPECT_EQ(artist->name(), performer);
    EXPECT_FALSE(artist->mbid().isEmpty());
    // Line feeds became breaks, the web root's artist and label pages store links, and the
    // other page of the web root stays a web link.
    EXPECT_EQ(artist->bio().count(QStringLiteral("<br>")), 3);
    EXPECT_FALSE(artist->bio().contains(QLatin1Char('\n')));
    EXPECT_TRUE(artist->bio().contains(QStringLiteral("href=\"artist://")));
    EXPECT_TRUE(artist->bio().contains(QStringLiteral("href=\"label://")));
    EXPECT_TRUE(artist->bio().contains(QStringLiteral("/lastfm-web/about")));
    EXPECT_FALSE(artist->bio().contains(QStringLiteral("/lastfm-web/music/")));
}

TEST_F(LFMAccessorTest, SimilarArtistsComeSortedByNameWithTheLimit)
{
    LFMAccessor accessor(&recorder);
    accessor.similarArtistsToArtist(named(performer));
    ZV_WAIT_UNTIL(recorder.count() == 1);
    // The limit is only a ceiling sent with the request; the list that comes back here has four
    // artists.
    EXPECT_EQ(store().lastRequest(kApiPath).queryValue(QStringLiteral("limit")), "10");
    ASSERT_EQ(recorder.results.size(), 1);
    const LFMArtistList artists = recorder.results.first().value<LFMArtistList>();
    ASSERT_EQ(artists.size(), 4);
    QStringList names;
    for (const LFMArtistPtr &artist : artists)
        names.append(artist->name());
    // The expected order comes from QString's own comparison, which is case-sensitive and goes by
    // code unit, so new fixture names must sort the same way under that rule.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.contains(lastfm.value(QStringLiteral("missingSimilar")).toString()));
    EXPECT_EQ(recorder.operations, QStringList{"similarArtistsToArtist:"});
}

TEST_F(LFMAccessorTest, LoneObjectsAreOneElementListsAndRequestsRunInTurn)
{
    LFMAccessor accessor(&recorder);
    // The store has exactly one similar artist, one event and one image for this name, and each
    // must still arrive as a list.
    const LFMArtistPtr lone = named(lastfm.value(QStringLiteral("loneObjects")).toString());
    accessor.similarArtistsToArtist(lone);
    accessor.eventsForArtist(lone);
    accessor.imagesForArtist(lone);
    // All three calls are made before any reply is awaited, so the order of deliveries below
    // reflects the accessor's queue and not the test's own waiting.
    ZV_WAIT_UNTIL(recorder.count() == 3);
    // One client runs its requests one after the other; operation names each delivery.
    EXPECT_EQ(recorder.operations,
              (QStringList{"similarArtistsToArtist:", "eventsForArtist:", "imagesForArtist:"}));
    // Guards the indexed reads below: a single failure would leave two results and shift their
    // positions.
    ASSERT_EQ(recorder.results.size(), 3);
    EXPECT_EQ(recorder.results.at(0).value<LFMArtistList>().size(), 1);
    const LFMEventList events = recorder.results.at(1).value<LFMEventList>();
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events.first()->date().isValid());
    EXPECT_EQ(events.first()->location(), "Berlin, Germany");
    const LFMImageList images = recorder.results.at(2).value<LFMImageList>();
    ASSERT_EQ(images.size(), 1);
    EXPECT_TRUE(images.first()->imageURLForBestRepresentation().path().endsWith("_300x300.png"));
}

TEST_F(LFMAccessorTest, FailuresReachTheDelegate)
{
    struct Case
    {
        const char *what;
        // When empty, no switch is installed and the store gives its own answer.
        QByteArray body;
        QString apiKey;
        qint64 code;
    };
    const QString key = lastfm.value(QStringLiteral("apiKey")).toString();
    const Case cases[] = {
        {"a body that is not JSON", "<html>busy</html>", key, LFMAccessor::kInvalidResponseError},
        {"a key of capitals", {}, key.toUpper(), 10},
        {"no key at all", {}, QString(), LFMAccessor::kMissingApiKeyError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous case's switch and its recorded requests. Without it the second case
        // would still receive the HTML body, and the last would find earlier requests in the log
        // it expects to be empty.
        store().reset();
        if (!c.body.isEmpty()) {
            zv::test::SampleStoreSwitch sw;
            sw.path = kApiPath;
            sw.body = c.body;
            ASSERT_TRUE(store().addSwitch(sw));
        }
        // Written before the accessor is made, so the case holds whether the key is read on
        // construction or on the call.
        zv::UserDefaults::standard().setString(c.apiKey, LFMAccessor::kApiKeyKey);
        // A fresh recorder per case makes a count of one mean this case's delivery; declared
        // before the accessor, it is also destroyed after it.
        Recorder failures;
        LFMAccessor accessor(&failures);
        accessor.artistWithName(performer);
        ZV_WAIT_UNTIL(failures.count() == 1);
        ASSERT_EQ(failures.errors.size(), 1);
        EXPECT_EQ(failures.errors.first().domain(), zv::kLFMErrorDomain);
        EXPECT_EQ(failures.errors.first().code(), c.code);
        EXPECT_FALSE(failures.errors.first().localizedDescription().isEmpty());
        // A missing key must be noticed before anything is sent: the delegate hears of it while
        // the store's log stays empty.
        if (c.apiKey.isEmpty()) {
            EXPECT_TRUE(store().requests().isEmpty());
        }
    }
}

TEST_F(LFMAccessorTest, ATimeOutIsATransportFailure)
{
    zv::test::SampleStoreSwitch sw;
    sw.path = kApiPath;
    // The reply has to be held back for longer than the accessor's time-out set below, or the
    // ordinary answer would arrive first.
    sw.delay = 3;
    ASSERT_TRUE(store().addSwitch(sw));
    LFMAccessor accessor(&recorder);
    accessor.setTimeout(300);
    accessor.artistWithName(performer);
    ZV_WAIT_UNTIL(recorder.count() == 1);
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_EQ(recorder.errors.first().domain(), zv::kURLErrorDomain);
}

// A reply far beyond what the service sends (a megabyte of tiny objects) ends as a transport
// failure instead of being read whole.
TEST_F(LFMAccessorTest, AnOverlongReplyIsATransportFailure)
{
    QByteArray body = "{\"similarartists\":{\"artist\":[{}";
    // Each round adds three bytes and the loop stops just past the limit; with the three closing
    // bytes the body ends four to six bytes over it. It stays valid JSON, so its length is the
    // only reason to refuse it.
    while (body.size() <= LFMAccessor::kMaxReplyBytes)
        body += ",{}";
    body += "]}}";
    zv::test::SampleStoreSwitch sw;
    sw.path = kApiPath;
    sw.body = body;
    ASSERT_TRUE(store().addSwitch(sw));
    LFMAccessor accessor(&recorder);
    accessor.similarArtistsToArtist(named(performer));
    ZV_WAIT_UNTIL(recorder.count() == 1);
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_EQ(recorder.errors.first().domain(), zv::kURLErrorDomain);
    EXPECT_EQ(recorder.errors.first().code(), zv::URLError::DataLengthExceedsMaximum);
}

TEST_F(LFMAccessorTest, ACancelledClientDeliversNothing)
{
    zv::test::SampleStoreSwitch sw;
    sw.path = kApiPath;
    sw.delay = 0.3;
    ASSERT_TRUE(store().addSwitch(sw));
    // The second client serves as a clock: it sends the same request under the same delay, so its
    // answer shows when the cancelled one would have come.
    Recorder other;
    LFMAccessor cancelled(&recorder);
    LFMAccessor running(&other);
    cancelled.artistWithName(performer);
    running.artistWithName(performer);
    // Cancelling only after the store has seen both requests makes sure that a request already
    // under way is cancelled, not one still waiting to be sent.
    ZV_WAIT_UNTIL(store().requests().size() == 2);
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isRunning());
    // The client that goes on answers after the same delay; the cancelled one stays silent.
    ZV_WAIT_UNTIL(other.count() == 1);
    // The condition never holds, so this simply runs the event loop for 200 ms and gives a stray
    // late delivery the chance to show up.
    zv::test::waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(recorder.count(), 0);
}

TEST(LFMModel, BestImageLocationAndDates)
{
    struct ImageCase
    {
        QStringList sizes;
        const char *expected;
    };
    // The choice goes by the size's name, not its place in the list: "original" wins from the
    // middle of three, ahead of "large". An unknown name such as "mega" is not used even when it
    // is the only one.
    const ImageCase images[] = {
        {{"small", "medium"}, "medium"},
        {{"small", "original", "large"}, "original"},
        {{"large", "extralarge"}, "extralarge"},
        {{"mega"}, ""},
        {{}, ""},
    };
    for (const ImageCase &c : images) {
        QVariantList sizes;
        for (const QString &name : c.sizes)
            sizes.append(QVariantMap{{"name", name}, {"#text", QString("http://host/" + name + ".png")}});
        const LFMImage image(QVariantMap{{"sizes", QVariantMap{{"size", sizes}}}});
        // An empty expected name means no URL at all: an empty QUrl turns into an empty string,
        // which compares equal to a null QString.
        const QString expected = *c.expected ? QStringLiteral("http://host/%1.png").arg(c.expected)
                                             : QString();
        EXPECT_EQ(image.imageURLForBestRepresentation().toString(), expected) << qPrintable(c.sizes.join(','));
    }
    // Only web URLs: a reply cannot point the loader at a file.
    const LFMImage local(QVariantMap{
        {"sizes", QVariantMap{{"size", QVariantMap{{"name", "small"}, {"#text", "file:///etc/passwd"}}}}}});
    EXPECT_TRUE(local.imageURLForBestRepresentation().isEmpty());

    struct PlaceCase
    {
        const char *city;
        const char *country;
        const char *expected;
    };
    // The comma appears only when both parts are there; a lone city or country stands by itself.
    for (const PlaceCase &c : {PlaceCase{"Berlin", "Germany", "Berlin, Germany"},
                               PlaceCase{"Ibiza", "", "Ibiza"}, PlaceCase{"", "Spain", "Spain"},
                               PlaceCase{"", "", ""}}) {
        const LFMEvent event(QVariantMap{
            {"venue", QVariantMap{{"location", QVariantMap{{"city", c.city}, {"country", c.country}}}}}});
        EXPECT_EQ(event.location(), c.expected);
    }

    // The mail-style date and the ISO form of the same moment must give equal UTC values; text in
    // neither form gives an invalid date rather than a guess.
    EXPECT_EQ(LFMEvent::dateFromText("Sat, 16 Jan 2027 21:00:00 +0000"),
              QDateTime(QDate(2027, 1, 16), QTime(21, 0), Qt::UTC));
    EXPECT_EQ(LFMEvent::dateFromText("2027-01-16T21:00:00Z"),
              QDateTime(QDate(2027, 1, 16), QTime(21, 0), Qt::UTC));
    EXPECT_FALSE(LFMEvent::dateFromText("next Saturday").isValid());
    EXPECT_FALSE(LFMEvent::dateFromText("").isValid());
}

TEST(LFMModel, BiographyRewritingTakesBothSchemesOfTheWebRoot)
{
    // The root is given with https, yet the http link to the same host is rewritten as well. What
    // follows "/music/" or "/label/" is kept as written, so "A+B" stays "A+B", and a link to
    // another host is left alone even though its path starts with "/music/".
    const QString bio = LFMArtist::rewrittenBio(
        "One\nTwo <a href=\"http://www.example.fm/music/A+B\">A</a> "
        "<a href=\"https://www.example.fm/label/L\">L</a> <a href=\"http://other/music/X\">X</a>",
        QStringLiteral("https://www.example.fm/"));
    EXPECT_EQ(bio, "One<br>Two <a href=\"artist://A+B\">A</a> <a href=\"label://L\">L</a> "
                   "<a href=\"http://other/music/X\">X</a>");
    // An artist whose data has no biography yields an empty string.
    EXPECT_EQ(LFMArtist(QVariantMap{{"name", "N"}}, "https://x").bio(), "");
}

} // namespace
