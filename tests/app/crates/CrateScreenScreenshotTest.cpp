// The crate screen drawn by a real X server (Xvfb): the source list's CRATES rows with their
// badges beside the screen with entries in each section, the upload sheet in the middle of an
// upload and a crate row's context menu, saved under screenshots/ for a person to look at;
// and the repaint of a playback notice, which only a real window paints.
#include "CrateScreenFixture.h"
#include "support/Screenshots.h"

#include "ListResources.h"
#include "ZVOfInterestFlagTransformer.h"
#include "ZVPlayedTransformer.h"
#include "ZVPlayerNotifications.h"

#include "ZVLabel.h"
#include "ZVPerformer.h"

#include "ui/Sheet.h"
#include "ui/ValueTransformer.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QProgressBar>
#include <QScreen>

namespace {

using zv::test::CrateScreenFixture;

constexpr int kTracks = ZVCrateController::kTracksSection;

using zv::test::screenshotFolder;

QImage grab(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage();
}

// The paint regions a widget gets.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
    QList<QRegion> regions;
};

class CrateScreenScreenshotTest : public CrateScreenFixture
{
protected:
    void SetUp() override
    {
        CrateScreenFixture::SetUp();
        zvInitListResources();
        ZVOfInterestFlagTransformer::registerOnce();
        zv::ValueTransformer::setValueTransformer(std::make_shared<ZVPlayedTransformer>(),
                                                  QStringLiteral("ZVPlayedTransformer"));
    }

    template<class T>
    static std::shared_ptr<T> named(qint64 identifier, const QString &name, const QString &artist,
                                    const QString &label, int daysAgo)
    {
        auto made = item<T>(identifier, name);
        auto performer = std::make_shared<ZVPerformer>();
        performer->setIdentifier(identifier + 7);
        performer->setName(artist);
        performer->setRef(QStringLiteral("Artist"));
        made->setPerformers({performer});
        auto publisher = std::make_shared<ZVLabel>();
        publisher->setIdentifier(identifier + 11);
        publisher->setName(label);
        made->setLabel(publisher);
        made->setDateReleased(QDateTime::currentDateTimeUtc().addDays(-daysAgo));
        made->setDateAdded(QDateTime::currentDateTimeUtc().addDays(-daysAgo));
        return made;
    }

    // Two crates; the default one holds tracks, a release and a chart.
    void fill()
    {
        main = crateWith({named<ZVTrack>(1000020, "Night Drive", "Mara Lind", "Tidal Works", 40),
                          named<ZVTrack>(1000021, "Low Tide", "Okon", "Tidal Works", 30),
                          named<ZVTrack>(1000022, "Heat Map", "Sena Varo", "Blue Hour", 10),
                          named<ZVRelease>(300003, "Coastline EP", "Mara Lind", "Tidal Works", 20),
                          named<ZVChart>(500002, "Deep Winter Top 10", "DJ Keel", "Trackmoor", 5)},
                         QStringLiteral("Friday Set"));
        main->setValue(true, QStringLiteral("default"));
        warmUp = crateWith({named<ZVTrack>(1000023, "First Light", "Okon", "Blue Hour", 3)},
                           QStringLiteral("Warm Up"));
        ASSERT_TRUE(context->save());
        buildSourceList();
        host->window.move(30, 30);
        selectCrate(main);
        zv::test::spinEventLoop(std::chrono::milliseconds(300));
    }

    zv::ManagedObjectPtr main;
    zv::ManagedObjectPtr warmUp;
};

TEST_F(CrateScreenScreenshotTest, TheCrateScreenTheUploadSheetAndACrateRowsMenu)
{
    fill();
    ASSERT_EQ(rows(kTracks), 3);
    EXPECT_EQ(rowOf(main)->statusValue(), 5.0);
    const QImage screen = grab(host->window);
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(screen.save(screenshotFolder() + QStringLiteral("/crate-screen.png")));

    // The sheet in the middle of an upload of three items.
    zv::Sheet::begin(controller().checkOutFlow().uploadSheet(), &host->window);
    controller().uploadDidStart(nullptr, QStringLiteral("Checking your Trackmoor cart"), 1, true);
    controller().uploadDidStart(nullptr, QStringLiteral("Adding track \"Night Drive\""), 3, false);
    controller().uploadDidStart(nullptr, QStringLiteral("Adding track \"Low Tide\""), 3, false);
    ZV_WAIT_UNTIL(controller().checkOutFlow().uploadSheet()->isVisible());
    EXPECT_EQ(controller().uploadProgressIndicator()->maximum(), 300);
    EXPECT_EQ(controller().uploadProgressIndicator()->value(), 200);
    zv::test::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_TRUE(
        grab(host->window).save(screenshotFolder() + QStringLiteral("/crate-upload-sheet.png")));
    controller().uploadWasCancelled(nullptr);
    EXPECT_FALSE(controller().checkOutFlow().uploadSheet()->isVisible());

    QMenu *menu = rowOf(warmUp)->contextMenu();
    menu->popup(host->list->mapToGlobal(
        host->list->visualRect(host->model.indexForItem(rowOf(warmUp).get())).center()));
    ZV_WAIT_UNTIL(menu->isVisible());
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_TRUE(
        menu->grab().toImage().save(screenshotFolder() + QStringLiteral("/crate-row-menu.png")));
    menu->hide();
}

TEST_F(CrateScreenScreenshotTest, APlaybackNoticeRepaintsOnlyThePlayedStatusColumn)
{
    fill();
    ZVCrateTableView *tracks = table(kTracks);
    const int played = tracks->columnWithIdentifier(ZVCrateController::kPlayedStatusColumn);
    ASSERT_GE(played, 0);
    PaintSpy spy(tracks->viewport());
    zv::NotificationCenter::defaultCenter().post(playbackDidStartNotification, nullptr);
    ZV_WAIT_UNTIL(!spy.regions.isEmpty());
    const QRect painted = spy.regions.first().boundingRect();
    EXPECT_EQ(painted.left(), tracks->columnViewportPosition(played));
    EXPECT_EQ(painted.width(), tracks->columnWidth(played));

    // A hidden screen repaints nothing.
    selectElsewhere();
    spy.regions.clear();
    zv::NotificationCenter::defaultCenter().post(playbackDidStopNotification, nullptr);
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_TRUE(spy.regions.isEmpty());
}

} // namespace
