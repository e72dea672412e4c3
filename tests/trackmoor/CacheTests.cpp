#include "ModelTestSupport.h"

#include <QSet>

#include <atomic>
#include <functional>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

using namespace modeltest;

namespace {

std::atomic<qint64> fakeNow{1000};
qint64 fakeClock()
{
    return fakeNow.load();
}

// Drives access times for one test.
class CacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fakeNow = 1000;
        ZVCacheable::setClock(&fakeClock);
    }
    void TearDown() override { ZVCacheable::setClock(nullptr); }
};

QString releaseXml(qint64 id, const QString &name = QStringLiteral("R"))
{
    return QStringLiteral("<release id=\"%1\"><name>%2</name></release>").arg(id).arg(name);
}

} // namespace

TEST_F(CacheTest, ElementWithoutIdentifierGivesNothing)
{
    ZVCache cache;
    const auto document = xml(QStringLiteral("<release><name>No id</name></release>"));
    EXPECT_EQ(cache.objectForElement<ZVRelease>(document.rootElement(), true), nullptr);
    EXPECT_EQ(cache.countForClass<ZVRelease>(), 0);
}

TEST_F(CacheTest, SecondAnswerRefreshesTheSameObject)
{
    ZVCache cache;
    const auto first = fixture(QStringLiteral("release_detail.xml"));
    const auto second = fixture(QStringLiteral("release_refresh.xml"));
    auto release = cache.objectForElement<ZVRelease>(firstResult(first, "release"), true);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->identifier(), 123);

    fakeNow = 2000;
    // Without validation the held object comes back untouched, access time included.
    auto same = cache.objectForElement<ZVRelease>(firstResult(second, "release"), false);
    EXPECT_EQ(same, release);
    EXPECT_EQ(release->name(), QStringLiteral("Deep Blue EP\t\n"));
    EXPECT_EQ(release->lastAccessedTime(), 1000);

    auto refreshed = cache.objectForElement<ZVRelease>(firstResult(second, "release"), true);
    EXPECT_EQ(refreshed, release);
    EXPECT_EQ(release->name(), QStringLiteral("Deep Blue EP (Remastered)"));
    EXPECT_EQ(release->lastAccessedTime(), 2000);
    EXPECT_EQ(cache.countForClass<ZVRelease>(), 1);
    // An identifier text with the same digits is the same key.
    EXPECT_EQ(cache.objectForIdentifier<ZVRelease>(123), release);
}

TEST_F(CacheTest, EvictsFiftyLeastRecentlyUsedBeforeThe302ndObject)
{
    ZVCache cache;
    for (qint64 id = 1; id <= 301; ++id) {
        ++fakeNow;
        const auto document = xml(releaseXml(id));
        ASSERT_TRUE(cache.objectForElement<ZVRelease>(document.rootElement()));
    }
    EXPECT_EQ(cache.countForClass<ZVRelease>(), 301);

    // Release 5 was looked at a moment ago and survives.
    ++fakeNow;
    auto recent = cache.objectForIdentifier<ZVRelease>(5);
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->lastAccessedTime(), fakeNow.load());

    ++fakeNow;
    const auto document = xml(releaseXml(302));
    cache.objectForElement<ZVRelease>(document.rootElement());
    EXPECT_EQ(cache.countForClass<ZVRelease>(), 252);
    for (qint64 id : {1, 2, 3, 4, 6, 50, 51})
        EXPECT_EQ(cache.objectForIdentifier<ZVRelease>(id), nullptr) << id;
    for (qint64 id : {5, 52, 301, 302})
        EXPECT_NE(cache.objectForIdentifier<ZVRelease>(id), nullptr) << id;
}

TEST_F(CacheTest, TablesArePerClassAndAddObjectKeepsTheHeldOne)
{
    ZVCache cache;
    for (qint64 id = 1; id <= 301; ++id) {
        auto track = std::make_shared<ZVTrack>();
        track->setIdentifier(id);
        cache.addObject(track);
        auto release = std::make_shared<ZVRelease>();
        release->setIdentifier(id);
        cache.addObject(release);
    }
    EXPECT_EQ(cache.countForClass<ZVTrack>(), 301);
    EXPECT_EQ(cache.countForClass<ZVRelease>(), 301);

    auto held = cache.objectForIdentifier<ZVTrack>(7);
    auto other = std::make_shared<ZVTrack>();
    other->setIdentifier(7);
    other->setName(QStringLiteral("newcomer"));
    fakeNow = 5000;
    cache.addObject(other);
    EXPECT_EQ(cache.objectForIdentifier<ZVTrack>(7), held);
    EXPECT_EQ(held->lastAccessedTime(), 5000);
    EXPECT_EQ(cache.countForClass<ZVTrack>(), 301);

    // An object without an identifier is not registered.
    cache.addObject(std::make_shared<ZVLabel>());
    EXPECT_EQ(cache.countForClass<ZVLabel>(), 0);

    // Emptied as a whole, every class starts afresh; a holder keeps its object.
    cache.removeAllObjects();
    EXPECT_EQ(cache.countForClass<ZVTrack>(), 0);
    EXPECT_EQ(cache.countForClass<ZVRelease>(), 0);
    EXPECT_EQ(cache.objectForIdentifier<ZVTrack>(7), nullptr);
    EXPECT_EQ(held->name(), QString());
    cache.addObject(other);
    EXPECT_EQ(cache.objectForIdentifier<ZVTrack>(7), other);
}

TEST(CacheThreads, EightThreadsNamingTheSameIdentifiersShareOneObjectEach)
{
    // An answer of 100 releases, each with the same label and a track naming its release.
    QString answer = QStringLiteral("<document><msg type=\"success\"/><result>");
    for (int i = 0; i < 100; ++i) {
        const qint64 id = 700000 + i;
        answer += QStringLiteral("<release id=\"%1\"><name>Release %2</name>"
                                 "<label id=\"790001\"><name>Shared Label</name></label>"
                                 "<performer id=\"%3\" ref=\"Artist\"><name>P%2</name></performer>"
                                 "<track id=\"%4\"><name>T</name><release id=\"%1\"/></track>"
                                 "</release>")
                      .arg(id)
                      .arg(i)
                      .arg(780000 + i)
                      .arg(770000 + i);
    }
    answer += QStringLiteral("</result></document>");
    const QByteArray bytes = answer.toUtf8();

    constexpr int threadCount = 8;
    std::vector<std::vector<ZVReleasePtr>> seen(threadCount);
    std::latch start(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            const zv::XmlDocument document = zv::XmlDocument::fromData(bytes);
            const auto nodes = results(document, QStringLiteral("release"));
            start.arrive_and_wait();
            for (const zv::XmlNode &node : nodes)
                seen[t].push_back(
                    ZVCache::sharedInstance().objectForElement<ZVRelease>(node, t % 2 == 0));
        });
    }
    for (auto &thread : threads)
        thread.join();

    QSet<ZVLabel *> labels;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(seen[0][i]);
        for (int t = 1; t < threadCount; ++t)
            ASSERT_EQ(seen[t][i], seen[0][i]) << "release " << i << " thread " << t;
        EXPECT_EQ(seen[0][i]->identifier(), 700000 + i);
        EXPECT_EQ(seen[0][i]->name(), QStringLiteral("Release %1").arg(i));
        EXPECT_EQ(seen[0][i]->numberOfTracks(), 1);
        EXPECT_EQ(seen[0][i]->tracks().value(0)->releaseInfo(), seen[0][i]);
        labels.insert(seen[0][i]->label().get());
    }
    EXPECT_EQ(labels.size(), 1);
    int held = 0;
    for (const auto &object :
         ZVCache::sharedInstance().objectsForClass(std::type_index(typeid(ZVRelease))))
        if (object->identifier() >= 700000 && object->identifier() < 700100)
            ++held;
    EXPECT_EQ(held, 100);
}

namespace {

// Answers whose objects hold one another through the shared cache: each object named by an
// element is the one cached object, so a reference back closes a loop.
struct CycleCase
{
    const char *what;
    QString answer;
    // The object that holds the object read from the answer's element, through the loop.
    std::function<ZVObjectPtr(const ZVObjectPtr &)> inner;
};

std::vector<CycleCase> cycleCases()
{
    return {
        {"label whose top downloads name it",
         QStringLiteral("<label id=\"900005\"><name>L</name><list><track id=\"900001\">"
                        "<name>T</name><label id=\"900005\"/></track></list></label>"),
         [](const ZVObjectPtr &object) -> ZVObjectPtr {
             return std::static_pointer_cast<ZVLabel>(object)->topDownloads().value(0);
         }},
        {"release whose tracks name it",
         QStringLiteral("<release id=\"900009\"><name>R</name><track id=\"900002\">"
                        "<release id=\"900009\"/></track></release>"),
         [](const ZVObjectPtr &object) -> ZVObjectPtr {
             return std::static_pointer_cast<ZVRelease>(object)->tracks().value(0);
         }},
        {"release whose own feature names it",
         QStringLiteral("<release id=\"900007\"><name>R</name><feature type=\"More\">"
                        "<release id=\"900007\"/></feature></release>"),
         [](const ZVObjectPtr &object) -> ZVObjectPtr {
             return std::static_pointer_cast<ZVRelease>(object)->features().value(QStringLiteral("More"));
         }},
        {"genre whose featured release names it",
         QStringLiteral("<genre id=\"900003\"><name>G</name><feature type=\"New\">"
                        "<release id=\"900008\"><genre id=\"900003\"/></release></feature></genre>"),
         [](const ZVObjectPtr &object) -> ZVObjectPtr {
             const auto feature = std::static_pointer_cast<ZVGenre>(object)->features().value(QStringLiteral("New"));
             return feature ? feature->items().value(0) : nullptr;
         }},
        {"label, related artist, featured release, label",
         QStringLiteral("<label id=\"900006\"><name>L</name><related/><related/><related>"
                        "<performer id=\"900011\"><feature type=\"Release\"><release id=\"900012\">"
                        "<label id=\"900006\"/></release></feature></performer></related></label>"),
         [](const ZVObjectPtr &object) -> ZVObjectPtr {
             const auto artist = std::static_pointer_cast<ZVLabel>(object)->relatedArtists().value(0);
             return artist ? artist->featuredReleases().value(0) : nullptr;
         }},
    };
}

// The answer's object as an answer handler reads it.
ZVObjectPtr readThroughSharedCache(const zv::XmlDocument &document)
{
    const zv::XmlNode element = document.rootElement();
    ZVCache &cache = ZVCache::sharedInstance();
    if (element.name() == QLatin1String("label"))
        return cache.objectForElement<ZVLabel>(element, true);
    if (element.name() == QLatin1String("genre"))
        return cache.objectForElement<ZVGenre>(element, true);
    return cache.objectForElement<ZVRelease>(element, true);
}

// The loop closes: following references from the inner object leads back to the outer one.
class Reach : public ZVReferenceVisitor
{
public:
    bool reaches(const ZVCacheablePtr &from, const ZVCacheable *target)
    {
        std::vector<ZVCacheablePtr> pending{from};
        QSet<const ZVCacheable *> seen{from.get()};
        while (!pending.empty()) {
            const ZVCacheablePtr object = pending.back();
            pending.pop_back();
            if (object.get() == target)
                return true;
            _found.clear();
            object->visitReferences(*this);
            for (const ZVCacheablePtr &next : _found)
                if (!seen.contains(next.get())) {
                    seen.insert(next.get());
                    pending.push_back(next);
                }
        }
        return false;
    }
    bool reference(const ZVCacheable *, bool) override { return true; }
    void enter(const ZVCacheablePtr &object) override { _found.push_back(object); }

private:
    std::vector<ZVCacheablePtr> _found;
};

} // namespace

TEST(CacheCycles, ObjectsTheCacheDropsThatOnlyHoldOneAnotherAreFreed)
{
    ZVCache::sharedInstance().removeAllObjects();
    for (const CycleCase &cycle : cycleCases()) {
        SCOPED_TRACE(cycle.what);
        std::weak_ptr<ZVCacheable> outer, inner;
        {
            const auto document = xml(cycle.answer);
            const ZVObjectPtr object = readThroughSharedCache(document);
            ASSERT_TRUE(object);
            const ZVObjectPtr held = cycle.inner(object);
            ASSERT_TRUE(held);
            ASSERT_TRUE(Reach().reaches(held, object.get())) << "no loop back to the object";
            outer = object;
            inner = held;
        }
        ZVCache::sharedInstance().removeAllObjects();
        EXPECT_TRUE(outer.expired());
        EXPECT_TRUE(inner.expired());
    }
}

TEST(CacheCycles, ObjectsHeldFromOutsideKeepTheirReferencesUntilALaterDrop)
{
    ZVCache &cache = ZVCache::sharedInstance();
    cache.removeAllObjects();
    const CycleCase cycle = cycleCases().front();
    const auto document = xml(cycle.answer);
    ZVLabelPtr page = std::static_pointer_cast<ZVLabel>(readThroughSharedCache(document));
    ASSERT_TRUE(page);
    const std::weak_ptr<ZVLabel> label = page;

    // A page still shows the label: its lists and their back references stay.
    cache.removeAllObjects();
    ASSERT_EQ(page->topDownloads().size(), 1);
    EXPECT_EQ(page->topDownloads().value(0)->label(), page);

    // A copy of the list is all that is kept: the tracks keep their label, and it its list.
    QList<ZVTrackPtr> shown = page->topDownloads();
    page.reset();
    ZVCache::sharedInstance().removeAllObjects();
    ASSERT_FALSE(label.expired());
    EXPECT_EQ(shown.value(0)->label()->name(), QStringLiteral("L"));
    EXPECT_EQ(shown.value(0)->label()->topDownloads().value(0), shown.value(0));

    // Once the last holder lets go, the next drop of the cache frees the loop.
    shown.clear();
    EXPECT_FALSE(label.expired());
    for (qint64 id = 1; id <= 302; ++id) {
        auto release = std::make_shared<ZVRelease>();
        release->setIdentifier(800000 + id);
        cache.addObject(release);
    }
    EXPECT_TRUE(label.expired());
    cache.removeAllObjects();
}

namespace {

// A release page's answer: its label is shared with another list's release, its genre and
// its track (which names the release back) are its own.
const QString kPageAnswer = QStringLiteral(
    "<release id=\"910001\"><name>Page</name><label id=\"910050\"><name>Shared</name></label>"
    "<genre id=\"910060\"><name>Own</name></genre>"
    "<track id=\"910101\"><name>T</name><release id=\"910001\"/></track></release>");
const QString kListAnswer = QStringLiteral(
    "<release id=\"910002\"><name>Still shown</name><label id=\"910050\"/></release>");

ZVReleasePtr readRelease(const QString &answer)
{
    const auto document = xml(answer);
    return ZVCache::sharedInstance().objectForElement<ZVRelease>(document.rootElement(), true);
}

} // namespace

TEST(CacheUse, APagesObjectsAreFreedOnceItClosesAndThoseStillShownStayTheSame)
{
    ZVCache &cache = ZVCache::sharedInstance();
    cache.removeAllObjects();
    ZVReleasePtr page = readRelease(kPageAnswer);
    const ZVReleasePtr list = readRelease(kListAnswer);
    ASSERT_TRUE(page && list);
    const ZVLabelPtr label = list->label();
    ASSERT_TRUE(label);
    ASSERT_EQ(page->label(), label);
    const std::weak_ptr<ZVRelease> pageRelease = page;
    const std::weak_ptr<ZVTrack> pageTrack = page->tracks().value(0);
    const std::weak_ptr<ZVGenre> pageGenre = page->genre();
    ASSERT_FALSE(pageTrack.expired());
    ASSERT_FALSE(pageGenre.expired());

    // While the page is open nothing of it goes.
    cache.removeUnusedObjects();
    EXPECT_EQ(cache.objectForIdentifier<ZVRelease>(910001), page);
    EXPECT_EQ(cache.objectForIdentifier<ZVGenre>(910060), page->genre());
    EXPECT_EQ(page->tracks().value(0)->releaseInfo(), page);

    // A list still shows the page's tracks (a copy of its list): the tracks keep the release,
    // which stays the cache's object.
    QList<ZVTrackPtr> shown = page->tracks();
    page.reset();
    cache.removeUnusedObjects();
    ASSERT_FALSE(pageRelease.expired());
    EXPECT_EQ(cache.objectForIdentifier<ZVRelease>(910001), shown.value(0)->releaseInfo());

    // Closed: the page's own objects are freed, loop included, and no longer cached.
    shown.clear();
    cache.removeUnusedObjects();
    EXPECT_TRUE(pageRelease.expired());
    EXPECT_TRUE(pageTrack.expired());
    EXPECT_TRUE(pageGenre.expired());
    EXPECT_EQ(cache.objectForIdentifier<ZVRelease>(910001), nullptr);
    EXPECT_EQ(cache.objectForIdentifier<ZVGenre>(910060), nullptr);

    // What the other list shows stays, and later answers naming it get the same objects.
    EXPECT_EQ(cache.objectForIdentifier<ZVRelease>(910002), list);
    EXPECT_EQ(cache.objectForIdentifier<ZVLabel>(910050), label);
    EXPECT_EQ(label->name(), QStringLiteral("Shared"));
    EXPECT_EQ(readRelease(kListAnswer), list);

    // Opened again, the page is read afresh and cached, with the shared label.
    page = readRelease(kPageAnswer);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->name(), QStringLiteral("Page"));
    EXPECT_EQ(page->label(), label);
    ASSERT_EQ(page->numberOfTracks(), 1);
    EXPECT_EQ(page->tracks().value(0)->releaseInfo(), page);
    EXPECT_EQ(cache.objectForIdentifier<ZVRelease>(910001), page);
    cache.removeAllObjects();
}

TEST(CacheUse, AChartStaysWhileATrackOfItIsHeld)
{
    // A track names its chart without keeping it: the chart is in use while the track is.
    ZVCache &cache = ZVCache::sharedInstance();
    cache.removeAllObjects();
    const auto document = xml(QStringLiteral(
        "<chart id=\"920001\"><name>C</name><track id=\"920101\"><name>T</name></track></chart>"));
    ZVChartPtr chart = cache.objectForElement<ZVChart>(document.rootElement(), true);
    ASSERT_TRUE(chart);
    ZVTrackPtr playing = chart->tracks().value(0);
    ASSERT_TRUE(playing);
    playing->setChart(chart);
    const std::weak_ptr<ZVChart> held = chart;
    chart.reset();

    cache.removeUnusedObjects();
    ASSERT_FALSE(held.expired());
    EXPECT_EQ(playing->chart(), cache.objectForIdentifier<ZVChart>(920001));
    EXPECT_NE(playing->chart(), nullptr);

    playing.reset();
    cache.removeUnusedObjects();
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(cache.objectForIdentifier<ZVChart>(920001), nullptr);
}

TEST(CacheUse, LoopsOfUnusedObjectsAreFreedAndHeldOnesStay)
{
    ZVCache &cache = ZVCache::sharedInstance();
    for (const CycleCase &cycle : cycleCases()) {
        SCOPED_TRACE(cycle.what);
        cache.removeAllObjects();
        std::weak_ptr<ZVCacheable> outer, inner;
        std::optional<std::type_index> cls;
        qint64 identifier = 0;
        ZVObjectPtr kept;
        {
            const auto document = xml(cycle.answer);
            const ZVObjectPtr object = readThroughSharedCache(document);
            ASSERT_TRUE(object);
            kept = cycle.inner(object);
            ASSERT_TRUE(kept);
            outer = object;
            inner = kept;
            cls = typeid(*object);
            identifier = object->identifier();
        }
        // Only the inner object is held: through the loop it keeps the outer one, which stays
        // the cache's.
        cache.removeUnusedObjects();
        ASSERT_FALSE(outer.expired());
        EXPECT_EQ(cache.objectForIdentifier(identifier, *cls), outer.lock());

        kept.reset();
        cache.removeUnusedObjects();
        EXPECT_TRUE(outer.expired());
        EXPECT_TRUE(inner.expired());
        EXPECT_EQ(cache.objectForIdentifier(identifier, *cls), nullptr);
    }
    cache.removeAllObjects();
}

TEST(CacheUse, ObjectsHeldByReadersStayTheCachesOwnWhileUnusedOnesAreDropped)
{
    // Readers on four threads parse answers of 50 releases sharing 5 labels, round after
    // round, each keeping only its last round's objects, while another thread drops what is
    // unused again and again.
    QString answer = QStringLiteral("<document><msg type=\"success\"/><result>");
    for (int i = 0; i < 50; ++i)
        answer += QStringLiteral("<release id=\"%1\"><name>R%2</name><label id=\"%3\"/>"
                                 "<track id=\"%4\"><release id=\"%1\"/></track></release>")
                      .arg(930000 + i)
                      .arg(i)
                      .arg(931000 + i % 5)
                      .arg(932000 + i);
    answer += QStringLiteral("</result></document>");
    const QByteArray bytes = answer.toUtf8();
    ZVCache &cache = ZVCache::sharedInstance();
    cache.removeAllObjects();

    constexpr int readerCount = 4;
    std::vector<std::vector<ZVReleasePtr>> held(readerCount);
    std::atomic<int> mismatches{0};
    std::atomic<int> running{readerCount};
    std::vector<std::thread> threads;
    for (int t = 0; t < readerCount; ++t) {
        threads.emplace_back([&, t] {
            const zv::XmlDocument document = zv::XmlDocument::fromData(bytes);
            const auto nodes = results(document, QStringLiteral("release"));
            for (int round = 0; round < 15; ++round) {
                std::vector<ZVReleasePtr> seen;
                for (const zv::XmlNode &node : nodes)
                    seen.push_back(cache.objectForElement<ZVRelease>(node, round % 2 == 0));
                for (const ZVReleasePtr &release : seen)
                    if (!release
                        || cache.objectForIdentifier<ZVRelease>(release->identifier()) != release
                        || cache.objectForIdentifier<ZVLabel>(release->label()->identifier())
                               != release->label())
                        ++mismatches;
                held[t] = std::move(seen);
            }
            --running;
        });
    }
    threads.emplace_back([&] {
        while (running > 0)
            cache.removeUnusedObjects();
    });
    for (auto &thread : threads)
        thread.join();

    EXPECT_EQ(mismatches, 0);
    for (int i = 0; i < 50; ++i)
        for (int t = 1; t < readerCount; ++t)
            ASSERT_EQ(held[t][i], held[0][i]) << "release " << i << " reader " << t;
    for (auto &objects : held)
        objects.clear();
    cache.removeUnusedObjects();
    EXPECT_EQ(cache.countForClass<ZVRelease>(), 0);
    EXPECT_EQ(cache.countForClass<ZVLabel>(), 0);
}
