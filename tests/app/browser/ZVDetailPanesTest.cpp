// The release and chart panes against the sample store and a real store file: what comes
// from the cache and what from the store, the header texts, the pending track, crate changes
// made elsewhere, and the failure path.
#include "ListsTestSupport.h"

#include "ZVBuyButton.h"
#include "ZVCache.h"
#include "ZVChartDetailController.h"
#include "ZVControllerDelegate.h"
#include "ZVGenre.h"
#include "ZVImage.h"
#include "ZVImageView.h"
#include "ZVItemState.h"
#include "ZVServices.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVPlayerContentProvider.h"
#include "ZVProgressIndicator.h"
#include "ZVReleaseDetailController.h"
#include "ZVRoundButton.h"
#include "ZVTracksController.h"
#include "ZVURLCache.h"
#include "ZVView.h"
#include "ImageNamed.h"
#include "ui/ArrayController.h"

#include <QBuffer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace lists_test;

namespace {

// Both interfaces write into one list, so a test can compare the order of task messages and loaded
// messages at once. SetUp() gives this delegate to the release pane alone, so tasks of the chart
// pane leave no trace in events.
class PaneDelegate : public QObject,
                     public ZVControllerDelegate,
                     public ZVReleaseDetailControllerDelegate
{
public:
    void controllerDidStartTask(ZVController *) override { events.append("start"); }
    void controllerDidFinishTask(ZVController *) override { events.append("finish"); }
    void releaseDetailControllerDidLoadDetailsForRelease(ZVReleaseDetailController *,
                                                         const ZVReleasePtr &release) override
    {
        events.append("loaded");
        loaded.append(release);
    }
    QStringList events;
    QList<ZVReleasePtr> loaded;
};

// Makes an object that knows nothing but its identifier, as a list row may hold it. A pane given
// such a stub has to find the rest in the cache or ask the store.
template<class T>
std::shared_ptr<T> detailStub(qint64 identifier)
{
    auto object = std::make_shared<T>();
    object->setIdentifier(identifier);
    return object;
}

class DetailPanesTest : public ListsTest
{
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        window.resize(800, 400);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(releasePane.view());
        layout->addWidget(chartPane.view());
        releasePane.setDelegate(&delegate);
        window.show();
    }

    QStringList detailRequests() const
    {
        QStringList paths;
        for (const auto &request : store().requests())
            if (request.path.contains(QLatin1String("/detail/")))
                paths.append(request.path);
        return paths;
    }

    // A release no test of this binary has fetched (so not in the shared cache).
    qint64 unseenRelease(int offset) const
    {
        // The cache is shared by the tests of the binary, so each caller needs an offset of its
        // own; 10, 11, 12 and 13 are taken. With an offset used twice, the second test could find
        // a complete release and see no request. The check is an EXPECT because ASSERT macros need
        // a function that returns void.
        const qint64 id = fixture("firstRelease") + offset;
        EXPECT_NE(id, fixture("restrictedRelease"));
        return id;
    }

    static bool spinning(ZVController &pane) { return pane.progressIndicator()->isAnimating(); }

    // Members are destroyed in reverse order, so both panes go first, while the delegate and the
    // window still exist.
    QWidget window;
    PaneDelegate delegate;
    ZVReleaseDetailController releasePane;
    ZVChartDetailController chartPane;
};

TEST_F(DetailPanesTest, ACompleteCachedReleaseShowsAtOnce)
{
    // The fetch puts the complete release into the shared cache. Its requests are then cleared, so
    // that detailRequests() at the end shows what the pane itself asked for.
    const ZVReleasePtr complete = fetchRelease(fixture("firstRelease"));
    ASSERT_TRUE(complete);
    store().clearRequests();
    // The pane gets a new stub with the same identifier and must swap it for the cached object:
    // releaseInfo() is compared by pointer with the fetched release below.
    releasePane.setReleaseInfo(detailStub<ZVRelease>(complete->identifier()));
    EXPECT_EQ(delegate.events, QStringList{"loaded"}) << "no task, the loaded message at once";
    EXPECT_EQ(releasePane.releaseInfo(), complete);
    EXPECT_FALSE(releasePane.containerView()->isHidden());
    EXPECT_EQ(releasePane.tracksController()->tracks().size(), complete->tracks().size());
    EXPECT_EQ(releasePane.nameLabel()->text(), complete->name());
    // A request or a spinner that starts late would show up within these 50 ms; a check right
    // after the call could miss both.
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_FALSE(spinning(releasePane));
    EXPECT_TRUE(detailRequests().isEmpty());
}

// A cover the URL cache holds is decoded off the main thread and shows exactly what the
// object's cached image is, without the placeholder meanwhile and without a request.
TEST_F(DetailPanesTest, ACachedCoverIsDecodedAwayFromTheMainThreadAndShownAsItIs)
{
    const ZVReleasePtr complete = fetchRelease(fixture("firstRelease"));
    ASSERT_TRUE(complete);
    const QString url = complete->cachedImageUrlForRef(ZVImageReleaseRef);
    ASSERT_FALSE(url.isEmpty());
    QImage cover(90, 90, QImage::Format_RGB32);
    cover.fill(QColor(0x20, 0x90, 0xd0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(cover.save(&buffer, "PNG"));
    // Stored under the URL that the release itself names for its cover, so the pane finds it there
    // and needs no download.
    ZVURLCache::sharedCache().storeData(url, png);
    store().clearRequests();

    releasePane.setReleaseInfo(complete);
    ASSERT_TRUE(releasePane.imageLoader());
    EXPECT_TRUE(releasePane.imageLoader()->decodesCachedImageOnly());
    // The test has not run the event loop since setReleaseInfo(), so the decoded cover is still to
    // come, yet the placeholder must not be shown. Cache keys identify the image data without a
    // comparison of pixels.
    EXPECT_NE(releasePane.coverView()->image().cacheKey(),
              zvImageNamed(QStringLiteral("image_place_holder_medium")).cacheKey());
    // The loader is gone once the cover has been dealt with, so its absence is the sign to compare
    // the images.
    ZV_WAIT_UNTIL(!releasePane.imageLoader());
    EXPECT_EQ(releasePane.coverView()->image(), complete->cachedImageForRef(ZVImageReleaseRef));
    for (const auto &request : store().requests())
        EXPECT_FALSE(request.path.endsWith(QLatin1String(".png"))) << request.path.toStdString();
    // Other tests use the same release and the same cache, so the made-up cover must not stay
    // behind.
    ZVURLCache::sharedCache().removeData(url);
}

TEST_F(DetailPanesTest, TheRoundListenButtonPlaysTheShownRelease)
{
    // Stands in for the app's player and keeps a copy of the objects that each play() call brings,
    // so they can be checked after the click.
    class Player : public QObject, public ZVPlayerService
    {
    public:
        void playbackClicked(QObject *) override {}
        void play(const std::shared_ptr<ZVPlayerContentProvider> &provider) override
        {
            played.append(provider->arrangedObjects());
        }
        void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &) override {}
        QList<QVariantList> played;
    } player;
    ZVPlayerService *previous = ZVServices::player();
    ZVServices::setPlayer(&player);
    const ZVReleasePtr complete = fetchRelease(fixture("firstRelease"));
    ASSERT_TRUE(complete);
    releasePane.setReleaseInfo(complete);
    QPushButton *listen = releasePane.listenButton();
    ASSERT_TRUE(qobject_cast<ZVRoundButton *>(listen));
    EXPECT_EQ(listen->toolTip(), QStringLiteral("Listen"));
    ZV_WAIT_UNTIL(listen->isVisible());
    QTest::mouseClick(listen, Qt::LeftButton);
    ZVServices::setPlayer(previous);
    ASSERT_EQ(player.played.size(), 1);
    // One played object is expected, the release itself, and not one entry for each track.
    ASSERT_EQ(player.played.first().size(), 1);
    EXPECT_EQ(zvObjectFromVariant<ZVRelease>(player.played.first().first()), complete);
}

TEST_F(DetailPanesTest, HeaderTexts)
{
    auto performer = [](const char *name, const char *ref) {
        auto p = std::make_shared<ZVPerformer>();
        p->setName(QString::fromUtf8(name));
        p->setRef(QString::fromLatin1(ref));
        return p;
    };
    struct Case
    {
        QList<ZVPerformerPtr> performers;
        QString artists;
    };
    // Artists win over remixers: with A as artist and R as remixer the text is "By A". Remixers
    // are named when there is no artist, and without performers the text is empty rather than a
    // lone "By".
    const Case cases[] = {
        {{performer("A", "Artist"), performer("R", "Remixer")}, "By A"},
        {{performer("R", "Remixer")}, "By R"},
        {{}, ""},
    };
    for (const Case &c : cases) {
        ZVRelease release;
        release.setPerformers(c.performers);
        EXPECT_EQ(ZVReleaseDetailController::artistsText(release), c.artists);
    }

    // Missing date, genre and label are empty, never a null marker.
    ZVRelease bare;
    bare.setPrice(1.5);
    const QString details = ZVReleaseDetailController::detailsText(bare);
    // An empty value leaves its label with one blank, and four more part it from the next label,
    // which makes the five seen here.
    EXPECT_TRUE(details.startsWith("Released:     Genre:     Label:     Price: "))
        << details.toStdString();
    EXPECT_FALSE(details.contains("null", Qt::CaseInsensitive));

    ZVChart chart;
    chart.setPrice(9.99);
    const QString priceOnly = ZVChartDetailController::detailsText(chart);
    EXPECT_TRUE(priceOnly.startsWith("Price: "));
    EXPECT_FALSE(priceOnly.contains("Details"));
    chart.setInformation("Warm-up set");
    EXPECT_EQ(ZVChartDetailController::detailsText(chart), priceOnly + "    Details: Warm-up set");

    // Without a price the price text is empty, not an amount of 0.
    EXPECT_TRUE(ZVReleaseDetailController::detailsText(ZVRelease()).endsWith("Price: "));
    EXPECT_EQ(ZVChartDetailController::detailsText(ZVChart()), "Price: ");
}

TEST_F(DetailPanesTest, ChartCoversAreShownAtSixtyPoints)
{
    struct Case
    {
        QSize given;
        QSize shown;
    };
    // Covers are scaled to fit 60 by 60 with their proportions kept, so 120 by 60 becomes 60 by
    // 30. An image that already fits exactly keeps its size.
    for (const Case &c :
         {Case{{120, 120}, {60, 60}}, Case{{60, 60}, {60, 60}}, Case{{120, 60}, {60, 30}}}) {
        QImage image(c.given, QImage::Format_ARGB32);
        image.fill(Qt::red);
        chartPane.setImage(image);
        EXPECT_EQ(chartPane.coverView()->image().size(), c.shown);
    }
    // This is the 60 by 30 image of the last case, so a null image that cleared the view or put a
    // square one there would change the size.
    const QImage before = chartPane.coverView()->image();
    chartPane.setImage(QImage());
    EXPECT_EQ(chartPane.coverView()->image().size(), before.size()) << "null changes nothing";
}

TEST_F(DetailPanesTest, ATrackSelectedBeforeTheDetailsIsSelectedAfter)
{
    const qint64 releaseId = unseenRelease(10);
    const qint64 chartId = fixtures.value("charts").toArray().at(1).toInteger();

    releasePane.setReleaseInfo(detailStub<ZVRelease>(releaseId));
    chartPane.setChart(detailStub<ZVChart>(chartId));
    EXPECT_TRUE(releasePane.containerView()->isHidden());
    // One start although both panes were given a stub, since the chart pane has no delegate.
    EXPECT_EQ(delegate.events, QStringList{"start"});

    // The wanted tracks: their identifiers, as a list row would hold them.
    const ZVReleasePtr release = fetchRelease(releaseId);
    const ZVChartPtr chart = fetchChart(chartId);
    ASSERT_TRUE(release && chart);
    // The last track is chosen because a pane that merely selected its first row would then fail,
    // as long as there is more than one track. selectTrack() gets a stub, so the match has to go
    // by identifier.
    releasePane.selectTrack(detailStub<ZVTrack>(release->tracks().last()->identifier()));
    chartPane.selectTrack(detailStub<ZVTrack>(chart->tracks().last()->identifier()));
    ASSERT_TRUE(releasePane.selectedTrack());

    ZV_WAIT_UNTIL(!releasePane.accessor() && !chartPane.accessor());
    EXPECT_EQ(delegate.events, (QStringList{"start", "loaded", "finish"}));
    EXPECT_EQ(releasePane.tracksController()->tracksController()->selectionIndex(),
              release->tracks().size() - 1);
    EXPECT_EQ(chartPane.tracksController()->tracksController()->selectionIndex(),
              chart->tracks().size() - 1);
    EXPECT_FALSE(spinning(releasePane));
    EXPECT_FALSE(releasePane.containerView()->isHidden());
}

TEST_F(DetailPanesTest, CrateChangesElsewhereRefreshTheBuyButton)
{
    const ZVReleasePtr release = fetchRelease(fixture("firstRelease"));
    ASSERT_TRUE(release);
    releasePane.setReleaseInfo(release);
    EXPECT_TRUE(releasePane.buyButton()->toolTip().isEmpty());

    // The entry is made from a separate stub, so the pane must recognise its release by the
    // identifier. An empty tool tip stands for a release that is not in the crate, which is why
    // both waits look at it.
    zv::ManagedObjectPtr entry
        = insertEntry("ReleaseInCrate", detailStub<ZVRelease>(release->identifier()));
    ZV_WAIT_UNTIL(!releasePane.buyButton()->toolTip().isEmpty());
    EXPECT_EQ(releasePane.buyButton()->toolTip(), ZVItemState::kAlreadyInCrate);
    EXPECT_FALSE(releasePane.buyButton()->isEnabled());

    removeEntry(entry);
    ZV_WAIT_UNTIL(releasePane.buyButton()->toolTip().isEmpty());
    EXPECT_TRUE(releasePane.buyButton()->isEnabled());
}

TEST_F(DetailPanesTest, ADeliveredReleaseWithoutTracksIsNotAskedForAgain)
{
    const qint64 id = unseenRelease(11);
    // The answer is a success with one release that has a name and no tracks. An empty track list
    // must not be read as details still missing, or the pane would ask again after the answer.
    zv::test::SampleStoreSwitch bare;
    bare.path = QStringLiteral("/catalog/releases/detail/id/%1").arg(id);
    bare.contentType = QStringLiteral("text/xml; charset=utf-8");
    bare.body = QStringLiteral("<response><msg type=\"success\"/><result count=\"1\">"
                               "<release id=\"%1\"><name>Bare</name></release></result></response>")
                    .arg(id)
                    .toUtf8();
    ASSERT_TRUE(store().addSwitch(bare));
    releasePane.setReleaseInfo(detailStub<ZVRelease>(id));
    ZV_WAIT_UNTIL(delegate.events.contains("finish"));
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(detailRequests().size(), 1);
    EXPECT_EQ(releasePane.nameLabel()->text(), "Bare");
    EXPECT_TRUE(releasePane.tracksController()->tracks().isEmpty());
    EXPECT_FALSE(releasePane.containerView()->isHidden());
}

TEST_F(DetailPanesTest, ALaterReleaseSuppressesTheHeldBackAnswer)
{
    const QList<qint64> ids{0, 0, 0, unseenRelease(12), unseenRelease(13)};
    zv::test::SampleStoreSwitch slow;
    slow.path = QStringLiteral("/catalog/releases/detail/id/%1").arg(ids.at(3));
    slow.delay = 0.4;
    ASSERT_TRUE(store().addSwitch(slow));
    releasePane.setReleaseInfo(detailStub<ZVRelease>(ids.at(3)));
    releasePane.setReleaseInfo(detailStub<ZVRelease>(ids.at(4)));
    ZV_WAIT_UNTIL(delegate.events.contains("finish"));
    // The 600 ms outlast the delay of 0.4 s, so the answer for the first release has had time to
    // come in. A pane that let it through would add a second entry to loaded and show the earlier
    // release again.
    zv::test::spinEventLoop(std::chrono::milliseconds(600));
    ASSERT_EQ(delegate.loaded.size(), 1);
    EXPECT_EQ(delegate.loaded.first()->identifier(), ids.at(4));
    EXPECT_EQ(releasePane.releaseInfo()->identifier(), ids.at(4));
}

TEST_F(DetailPanesTest, AnUnknownIdentifierEndsSpinnerAndTask)
{
    // No details come for this identifier, so the task has to end without a loaded message: events
    // hold start and finish alone, and the container stays hidden instead of showing an empty
    // release.
    releasePane.setReleaseInfo(detailStub<ZVRelease>(987654321));
    zv::test::spinEventLoop(std::chrono::milliseconds(20));
    ZV_WAIT_UNTIL(delegate.events.contains("finish"));
    EXPECT_EQ(delegate.events, (QStringList{"start", "finish"}));
    EXPECT_FALSE(spinning(releasePane));
    EXPECT_TRUE(releasePane.containerView()->isHidden());
    EXPECT_TRUE(delegate.loaded.isEmpty());
}

} // namespace
