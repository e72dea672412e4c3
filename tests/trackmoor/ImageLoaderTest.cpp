// The image loader against the sample store's covers: placeholders, size choices and keys,
// pictures already there, failed loads, unsafe URLs and cancelling.

#include "ZVErrors.h"
#include "ZVImage.h"
#include "ZVImageLoader.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVRequestBuilder.h"
#include "ZVURLCache.h"

#include "AccessorTestSupport.h"

#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include "foundation/MainThread.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QObject>

using zv::test::SampleStore;

namespace {

// SampleStore::shared() hands the same store to the whole test program, which is why SetUp resets
// it before a test counts requests.
SampleStore &store()
{
    return SampleStore::shared();
}

// One call of the delegate. Events are kept in order of arrival, so a test can check sequence,
// picture, object and thread once the load is over.
struct LoaderEvent
{
    QString kind; // "start", "image", "finish"
    QImage image;
    // Null for "start" and "finish", which concern the loader and no single object.
    ZVObjectPtr item;
    // Has to be taken inside the callback; afterwards the thread of the call can no longer be
    // found out.
    bool onMainThread = false;
};

// Keeps every call it gets and can cancel the loader from within one. The list has no lock, so the
// calls must come on the thread that reads it; the tests check onMainThread for that.
class RecordingLoaderDelegate : public QObject, public ZVImageLoaderDelegate
{
public:
    void imageLoader(ZVImageLoader *loader, const QImage &image, const ZVObjectPtr &item) override
    {
        events.push_back({QStringLiteral("image"), image, item, zv::isMainThread()});
        // The event is stored before the cancel, so the picture that sets it off still counts as
        // delivered.
        if (cancelAfterFirstImage)
            loader->cancel();
    }
    void imageLoaderDidStart(ZVImageLoader *) override
    {
        events.push_back({QStringLiteral("start"), {}, {}, zv::isMainThread()});
    }
    void imageLoaderDidFinish(ZVImageLoader *) override
    {
        events.push_back({QStringLiteral("finish"), {}, {}, zv::isMainThread()});
    }
    int count(const QString &kind) const
    {
        int n = 0;
        // The comparison yields 0 or 1, so the sum is the number of events of that kind.
        for (const auto &event : events)
            n += event.kind == kind;
        return n;
    }

    std::vector<LoaderEvent> events;
    // Must be set before startLoad(), since it is looked at as soon as a picture arrives.
    bool cancelAfterFirstImage = false;
};

class ImageLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so a store that is down
        // gives one clear message instead of many timeouts.
        ASSERT_TRUE(store().isRunning());
        store().reset();
        // A cover left from an earlier test would be served without a request and upset the
        // request counts.
        ZVURLCache::sharedCache().removeAll();
        auto &defaults = zv::UserDefaults::standard();
        defaults.setString(store().baseUrl(), QStringLiteral("apiUrl"));
        // Both settings point at the store: covers given as bare file names are completed with the
        // media URL and must end up there too.
        defaults.setString(store().baseUrl(), QStringLiteral("mediaUrl"));
    }

    // The store's first release, read fresh (outside the cache) with its two cover sizes.
    static ZVReleasePtr storeRelease()
    {
        // The finish count is read right after the call without any waiting, so the answer must
        // have arrived by the time releaseDetailsWithIdentifier() returns.
        zv::test::RecordingDelegate delegate;
        auto accessor = std::make_shared<ZVReleaseAccessor>(&delegate, false, true);
        accessor->setUseCache(false);
        accessor->releaseDetailsWithIdentifier(300001);
        // ASSERT_EQ cannot be used in a function that returns a value, hence the expectation
        // followed by the same test as a plain condition. Callers get null and must assert on it
        // themselves.
        EXPECT_EQ(delegate.finishCount(), 1);
        if (delegate.finishCount() != 1)
            return nullptr;
        return zvObjectFromVariant<ZVRelease>(delegate.events().front().result);
    }

    // A release made by hand with a large URL only, for loads that name no size. The URL is taken
    // as given, so it may point to nothing or have a scheme the loader refuses.
    static ZVReleasePtr releaseWithCover(const QString &url)
    {
        auto release = std::make_shared<ZVRelease>();
        release->setIdentifier(42);
        auto image = std::make_shared<ZVImage>(ZVImageReleaseRef);
        image->setLargeUrl(url);
        release->setImages({{ZVImageReleaseRef, image}});
        return release;
    }

    // Runs a loader to its end and serves what it handed to the main thread.
    static void runToEnd(const ZVImageLoaderPtr &loader)
    {
        // The assertion below returns from this helper only; after a timeout the calling test goes
        // on with its own checks.
        loader->startLoad();
        ASSERT_TRUE(zv::test::waitUntil([&] { return loader->isFinished(); }));
        // The worker can be finished while its results still wait in the main thread's queue.
        // Without this call the display images checked next might not be set yet.
        zv::processPendingMainThreadCalls();
    }
};

// The list holds a string and a release without images. The string must neither stop the loader
// nor keep the release from getting its placeholder.
TEST_F(ImageLoaderTest, AnObjectWithoutImagesGetsThePlaceholderScaledAndOtherValuesAreSkipped)
{
    auto bare = std::make_shared<ZVRelease>();
    auto loader = ZVImageLoader::imageLoaderWithItems(
        {QStringLiteral("not an object"), zvObjectVariant(bare)}, QSizeF(30, 30),
        ZVImageReleaseRef);
    runToEnd(loader);
    EXPECT_EQ(bare->displayImage().size(), QSize(30, 30));

    // The release already holds the 30 x 30 picture from the first load. With an empty size the
    // delegate still gets the placeholder itself, unscaled at 60 x 60.
    RecordingLoaderDelegate delegate;
    auto withDelegate
        = ZVImageLoader::imageLoaderWithItem(bare, QSizeF(), ZVImageReleaseRef, &delegate);
    runToEnd(withDelegate);
    ASSERT_TRUE(zv::test::waitUntil([&] { return delegate.count(QStringLiteral("finish")) == 1; }));
    // One start, one picture and one finish. The assertion is fatal because the lines below index
    // into the list.
    ASSERT_EQ(delegate.events.size(), 3u);
    EXPECT_EQ(delegate.events[0].kind, QStringLiteral("start"));
    EXPECT_EQ(delegate.events[1].item, bare);
    EXPECT_EQ(delegate.events[1].image, ZVImageLoader::placeholderImage());
    EXPECT_EQ(delegate.events[1].image.size(), QSize(60, 60));
    for (const auto &event : delegate.events)
        EXPECT_TRUE(event.onMainThread);
    // Neither load had a URL to ask for, so the store must have seen nothing.
    EXPECT_TRUE(store().requests().isEmpty());
}

TEST_F(ImageLoaderTest, TheSmallSizeGoesUnderItsOwnKeyAndFillsTheURLCache)
{
    ZVReleasePtr release = storeRelease();
    ASSERT_TRUE(release);
    ZVImagePtr cover = release->imageForRef(ZVImageReleaseRef);
    ASSERT_TRUE(cover);
    const QString smallUrl = cover->imageUrlForSize(ZVImage::Small);
    ASSERT_TRUE(smallUrl.endsWith(QStringLiteral("_s.png")));
    // Reading the release was a request of its own; left in the log, it would spoil the count of
    // one below.
    store().clearRequests();

    auto loader
        = ZVImageLoader::imageLoaderWithItem(release, QSizeF(), ZVImageReleaseRef, QImage(),
                                             ZVImage::Small, QStringLiteral("smallDisplayImage"));
    runToEnd(loader);
    EXPECT_EQ(release->smallDisplayImage().size(), QSize(50, 50));
    // The picture went under the key given to the loader, "smallDisplayImage", so the ordinary
    // display image must still be empty.
    EXPECT_TRUE(release->displayImage().isNull());
    const auto requests = store().requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.first().path.endsWith(QStringLiteral("3000001_s.png")));
    EXPECT_FALSE(requests.first().hasHeader(QStringLiteral("Cookie")));
    // The data is stored under the very URL the model gave out, so a later look-up must use the
    // same string.
    EXPECT_TRUE(ZVURLCache::sharedCache().cachedData(smallUrl).has_value());

    // The large cover, scaled to fit 100 x 80 with its proportions; a second load of the same
    // URL comes from the URL cache.
    auto large
        = ZVImageLoader::imageLoaderWithItem(release, QSizeF(100, 80), ZVImageReleaseRef, QImage());
    runToEnd(large);
    // The cover is square, so the shorter side of the 100 x 80 box decides: 80 x 80 and not 100 x
    // 80.
    EXPECT_EQ(release->displayImage().size(), QSize(80, 80));
    store().clearRequests();
    // The picture is taken off the object first. Only then does its 80 x 80 size afterwards prove
    // that the second load set it.
    release->setDisplayImage(QImage());
    runToEnd(
        ZVImageLoader::imageLoaderWithItem(release, QSizeF(100, 80), ZVImageReleaseRef, QImage()));
    EXPECT_EQ(release->displayImage().size(), QSize(80, 80));
    EXPECT_TRUE(store().requests().isEmpty());
}

TEST_F(ImageLoaderTest, APictureOfTheRightSizeIsHandedOverWithoutARequest)
{
    // A URL with no picture behind it: if the loader did ask for it, the request log would show
    // it.
    auto release = releaseWithCover(store().baseUrl() + QStringLiteral("/no/such/cover.png"));
    QImage held(40, 40, QImage::Format_ARGB32);
    held.fill(Qt::green);
    release->setDisplayImage(held);
    RecordingLoaderDelegate delegate;
    runToEnd(
        ZVImageLoader::imageLoaderWithItem(release, QSizeF(40, 40), ZVImageReleaseRef, &delegate));
    ASSERT_TRUE(zv::test::waitUntil([&] { return delegate.count(QStringLiteral("finish")) == 1; }));
    ASSERT_EQ(delegate.count(QStringLiteral("image")), 1);
    // Event 0 is the start, so the single picture is event 1. It is the held 40 x 40 image, which
    // matches the size asked for.
    EXPECT_EQ(delegate.events[1].image, held);
    EXPECT_TRUE(store().requests().isEmpty());

    // Without a delegate nothing happens to it.
    runToEnd(ZVImageLoader::imageLoaderWithItem(release, QSizeF(40, 40), ZVImageReleaseRef,
                                                QImage(1, 1, QImage::Format_ARGB32)));
    // The placeholder passed in was 1 x 1, so it would show here if the loader had put it on the
    // object.
    EXPECT_EQ(release->displayImage(), held);
    EXPECT_TRUE(store().requests().isEmpty());
}

// What the URL cache holds is decoded on the loader's worker and handed over as
// cachedImageForRef reads it on the main thread; an empty cache hands over nothing to show
// and asks the store for nothing.
TEST_F(ImageLoaderTest, ACachedOnlyLoaderDecodesTheCachedCoverAsTheObjectReadsIt)
{
    const QString url = store().baseUrl() + QStringLiteral("/cached/cover.png");
    QImage cover(70, 50, QImage::Format_ARGB32);
    // The colours differ in both directions and the alpha is 200, so a flipped, scaled or
    // flattened picture would not compare equal. The values stay within a byte: 69 * 3 = 207 and
    // 49 * 5 = 245.
    for (int y = 0; y < cover.height(); ++y)
        for (int x = 0; x < cover.width(); ++x)
            cover.setPixelColor(x, y, QColor(x * 3, y * 5, (x * y) % 256, 200));
    QByteArray png;
    // The buffer writes into png through the pointer, so png has to outlive it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(cover.save(&buffer, "PNG"));

    for (const bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "not cached");
        // The first round leaves the cover in the shared cache; the second needs it gone.
        ZVURLCache::sharedCache().removeAll();
        if (cached)
            ZVURLCache::sharedCache().storeData(url, png);
        auto release = releaseWithCover(url);
        EXPECT_EQ(ZVImageLoader::hasCachedImage(*release, ZVImageReleaseRef), cached);
        RecordingLoaderDelegate delegate;
        auto loader
            = ZVImageLoader::cachedImageLoaderWithItem(release, ZVImageReleaseRef, &delegate);
        EXPECT_TRUE(loader->decodesCachedImageOnly());
        runToEnd(loader);
        ASSERT_TRUE(
            zv::test::waitUntil([&] { return delegate.count(QStringLiteral("finish")) == 1; }));
        // The delegate is called once in both rounds. With an empty cache it gets a null picture,
        // which tells it that there is nothing to show.
        ASSERT_EQ(delegate.count(QStringLiteral("image")), 1);
        const QImage handed = delegate.events[1].image;
        EXPECT_TRUE(delegate.events[1].onMainThread);
        EXPECT_EQ(handed, release->cachedImageForRef(ZVImageReleaseRef));
        EXPECT_EQ(handed.isNull(), !cached);
        if (cached) {
            // The PNG reader chooses its own pixel format, so the picture is converted before it
            // is compared pixel by pixel.
            EXPECT_EQ(handed.convertToFormat(QImage::Format_ARGB32), cover) << "unscaled";
        }

        // Without a delegate the picture goes onto the object; an empty cache leaves it.
        runToEnd(ZVImageLoader::cachedImageLoaderWithItem(release, ZVImageReleaseRef, nullptr));
        // The release had no display image at the start of the round, so a null one here means
        // that the empty cache changed nothing.
        EXPECT_EQ(release->displayImage().isNull(), !cached);
    }
    EXPECT_TRUE(store().requests().isEmpty());
}

struct FailedLoadCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    const char *url; // relative to the store, or absolute when it has a scheme
    // Whether a request should show up in the store's log; false when the URL is refused before
    // anything is sent.
    bool reachesStore;
};

class FailedLoadTest : public ImageLoaderTest, public ::testing::WithParamInterface<FailedLoadCase>
{
};

TEST_P(FailedLoadTest, KeepsThePlaceholderAndTellsTheDelegateNothing)
{
    const QString url = QString::fromLatin1(GetParam().url);
    const QString absolute = url.contains(QStringLiteral("://")) ? url : store().baseUrl() + url;
    auto release = releaseWithCover(absolute);
    QImage placeholder(10, 10, QImage::Format_ARGB32);
    placeholder.fill(Qt::red);
    runToEnd(ZVImageLoader::imageLoaderWithItem(release, QSizeF(20, 20), ZVImageReleaseRef,
                                                placeholder));
    // Still 10 x 10 although 20 x 20 was asked for: a placeholder passed in is put on the object
    // unscaled.
    EXPECT_EQ(release->displayImage(), placeholder);

    RecordingLoaderDelegate delegate;
    runToEnd(
        ZVImageLoader::imageLoaderWithItem(release, QSizeF(20, 20), ZVImageReleaseRef, &delegate));
    ASSERT_TRUE(zv::test::waitUntil([&] { return delegate.count(QStringLiteral("finish")) == 1; }));
    // The delegate hears that the loader started and finished, but gets no picture for a failed
    // load, not even a placeholder.
    EXPECT_EQ(delegate.count(QStringLiteral("image")), 0);
    // The log covers both loads above, the one without a delegate and the one with it.
    EXPECT_EQ(store().requests().isEmpty(), !GetParam().reachesStore);
}

// The paths are percent-encoded. Decoded, the "tooLarge" body is a plain PPM header of P3, 30000
// 30000 and 255 followed by a single pixel, so a few bytes announce 900 million pixels.
INSTANTIATE_TEST_SUITE_P(
    Urls, FailedLoadTest,
    ::testing::Values(FailedLoadCase{"notFound", "/items/imageCatalog/9/9.png", true},
                      FailedLoadCase{"notAPicture", "/test/text?body=hello&type=image/png", true},
                      // A header announcing 30000 x 30000 pixels: refused before decoding.
                      FailedLoadCase{"tooLarge",
                                     "/test/text?body=P3%0A30000%2030000%0A255%0A0%200%200"
                                     "&type=image/x-portable-pixmap",
                                     true},
                      // Bare file names become media-server URLs; a scheme that merely
                      // starts like http is handed through by the model, and refused here.
                      FailedLoadCase{"notHttp", "httpx://127.0.0.1/cover.png", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ImageLoaderTest, ACancelBetweenTwoObjectsStopsEverything)
{
    auto first = std::make_shared<ZVRelease>();
    auto second = std::make_shared<ZVRelease>();
    RecordingLoaderDelegate delegate;
    delegate.cancelAfterFirstImage = true;
    auto loader = ZVImageLoader::imageLoaderWithItems(
        {zvObjectVariant(first), zvObjectVariant(second)}, QSizeF(), ZVImageReleaseRef, &delegate);
    // A cancelled loader must still report isFinished(), or the wait inside would time out.
    runToEnd(loader);
    // Give anything still queued its chance to arrive.
    zv::test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    zv::processPendingMainThreadCalls();
    ASSERT_EQ(delegate.count(QStringLiteral("image")), 1);
    EXPECT_EQ(delegate.events[1].item, first);
    // After a cancel not even the finish is reported, so a delegate cannot count on one finish for
    // every start.
    EXPECT_EQ(delegate.count(QStringLiteral("finish")), 0);
}

TEST_F(ImageLoaderTest, ADelegateThatIsGoneIsNeverCalled)
{
    // The picture takes a while: the delegate goes away meanwhile.
    zv::test::SampleStoreSwitch slow;
    // The delay of 0.3 seconds applies to this path and keeps the load busy long enough for the
    // delegate to be destroyed.
    slow.path = QStringLiteral("/test/text");
    slow.delay = 0.3;
    ASSERT_TRUE(store().addSwitch(slow));
    auto release
        = releaseWithCover(store().baseUrl() + QStringLiteral("/test/text?body=x&type=image/png"));
    // Owned by pointer so that the test can destroy it at a chosen moment.
    auto delegate = std::make_unique<RecordingLoaderDelegate>();
    // The second release has no images, so the loader still has a placeholder to hand over after
    // the delegate has gone.
    auto loader = ZVImageLoader::imageLoaderWithItems(
        {zvObjectVariant(release), zvObjectVariant(std::make_shared<ZVRelease>())}, QSizeF(),
        ZVImageReleaseRef, delegate.get());
    loader->startLoad();
    // Nothing tells the loader about this; it has to notice by itself that its delegate no longer
    // exists.
    delegate.reset();
    ASSERT_TRUE(zv::test::waitUntil([&] { return loader->isFinished(); }));
    zv::processPendingMainThreadCalls();
    EXPECT_EQ(loader->delegate(), nullptr);
    // Without a delegate the placeholder went onto the second object instead.
}

} // namespace
