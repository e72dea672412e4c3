// The release tab's pane, a releases list with its pane and "Users Also Bought" panel, and the
// labels list, drawn by a real X server (Xvfb) from the sample store and saved under
// screenshots/ for a person to look at.
#include "ListsTestSupport.h"
#include "support/Screenshots.h"

#include "ZVFeature.h"
#include "ZVLabel.h"
#include "ZVLabelPage.h"
#include "ZVLabelsController.h"
#include "ZVChart.h"
#include "ZVChartDetailController.h"
#include "ZVDetailViews.h"
#include "ZVReleaseDetailController.h"
#include "ZVReleasesController.h"
#include "ZVSplitView.h"
#include "ZVTableView.h"
#include "ZVTracksController.h"
#include "ZVUsersBoughtController.h"
#include "ZVUsersBoughtReleaseView.h"
#include "ZVView.h"
#include "ui/ArrayController.h"

#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

using namespace lists_test;

namespace {

// Adds the drawing side to ListsTest: show() lays a controller's view out in a window and waits
// until it is exposed, shoot() saves its picture, and a shared check covers the layout that
// release and chart panes have in common. An ASSERT inside these helpers leaves only the helper,
// so the calling test goes on after it.
class ListsScreenshotTest : public ListsTest
{
protected:
    void shoot(QWidget &window, const QString &name)
    {
        // Lets pending layout and paint events run, so that the picture shows the settled state.
        zv::test::spinEventLoop(std::chrono::milliseconds(300));
        const QImage shot = window.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString folder = zv::test::screenshotFolder();
        EXPECT_TRUE(shot.save(folder + u'/' + name));
    }

    void show(QWidget &window, ZVController &page, QSize size)
    {
        window.resize(size);
        // The layout belongs to the window, and adding the view makes the window its parent. The
        // tests therefore declare the window first, so that it is destroyed after the controller.
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page.view());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The pane's header on its noise background keeps its height across the top of the
    // detail container, the tracks list takes the rest, two points narrower, at every size.
    void expectHeaderOnTopOfTracks(QWidget &window, ZVItemDetailController &pane)
    {
        ZVDetailContainerView *container = pane.containerView();
        ASSERT_NE(container, nullptr);
        ZVDetailBackgroundView *header = container->detailView();
        ASSERT_NE(header, nullptr);
        EXPECT_TRUE(header->isAncestorOf(pane.nameLabel()));
        EXPECT_TRUE(container->tracksView()->isAncestorOf(pane.tracksController()->view()));
        for (const QSize size : {QSize(960, 420), QSize(1200, 600)}) {
            window.resize(size);
            // The new size of a visible window passes through the X server and the children are
            // laid out from the event loop, hence the wait followed by a short spin.
            ZV_WAIT_UNTIL(window.size() == size);
            zv::test::spinEventLoop(std::chrono::milliseconds(50));
            const int height = header->height();
            EXPECT_EQ(height, 84);
            EXPECT_EQ(header->geometry(), QRect(0, 0, container->width(), height));
            // In a container of 960 by 420, for example, the header takes 960 by 84 and the tracks
            // list 958 by 336, starting at y = 84.
            EXPECT_EQ(container->tracksView()->geometry(),
                      QRect(0, height, container->width() - 2, container->height() - height));
        }
        // The header draws the noise pattern itself: grabbed alone, its top rows are grains of
        // many shades.
        const QImage alone = header->grab().toImage();
        // Forty neighbouring pixels of one row are sampled. A plain fill, or a gradient running
        // from top to bottom, would give a single shade there; the check asks for at least five.
        QSet<QRgb> shades;
        for (int x = 0; x < 40; ++x)
            shades.insert(alone.pixel(x, 2));
        EXPECT_GT(shades.size(), 4);
    }

    // Makes an object with only an identifier and a name. The panes have to fetch the rest
    // themselves, which is why the tests wait for isComplete().
    template<class T>
    static std::shared_ptr<T> stub(qint64 identifier, const QString &name = {})
    {
        auto object = std::make_shared<T>();
        object->setIdentifier(identifier);
        object->setName(name);
        return object;
    }
};

TEST_F(ListsScreenshotTest, ReleaseTab)
{
    QWidget window;
    ZVReleaseDetailController pane;
    pane.setReleaseInfo(stub<ZVRelease>(fixture("alsoBoughtRelease")));
    pane.showBrowserSpacer();
    show(window, pane, {960, 420});
    ZV_WAIT_UNTIL(pane.releaseInfo()->isComplete() && !pane.containerView()->isHidden());
    // Ends when there is no image loader, when the picture has arrived, or when the loader has
    // finished without one, so a missing picture does not hold the test up.
    ZV_WAIT_UNTIL(!pane.imageLoader() || !pane.releaseInfo()->displayImage().isNull()
                  || pane.imageLoader()->isFinished());
    pane.tracksController()->selectTrack(pane.releaseInfo()->tracks().value(1));
    shoot(window, QStringLiteral("release-tab.png"));
    // Comes after the shot because it resizes the window and leaves it at 1200 by 600.
    expectHeaderOnTopOfTracks(window, pane);
}

TEST_F(ListsScreenshotTest, ChartTab)
{
    QWidget window;
    ZVChartDetailController pane;
    pane.setChart(stub<ZVChart>(fixture("chart100")));
    pane.showBrowserSpacer();
    show(window, pane, {960, 420});
    ZV_WAIT_UNTIL(pane.chart()->isComplete() && !pane.containerView()->isHidden());
    shoot(window, QStringLiteral("chart-tab.png"));
    expectHeaderOnTopOfTracks(window, pane);
}

// A pane narrower than its columns (beside the of-interest filter's side bar) fits them: no
// sideways scrolling, the price, flag and Buy columns in sight; wide again, the columns take
// back the widths they started from.
TEST_F(ListsScreenshotTest, ANarrowPaneFitsItsTrackColumnsToItsWidth)
{
    QWidget window;
    ZVReleaseDetailController pane;
    pane.setReleaseInfo(stub<ZVRelease>(fixture("alsoBoughtRelease")));
    show(window, pane, {1400, 420});
    ZV_WAIT_UNTIL(pane.releaseInfo()->isComplete() && !pane.containerView()->isHidden());
    ZVTableView *table = pane.tracksController()->tracksTableView();
    const QHeaderView *header = table->horizontalHeader();
    // Lists the visible columns by logical index, so two calls can be compared entry by entry as
    // long as the same columns are hidden. The header is read anew on each call.
    const auto widths = [&] {
        QList<int> shown;
        for (int logical = 0; logical < table->columnCount(); ++logical)
            if (!header->isSectionHidden(logical))
                shown.append(header->sectionSize(logical));
        return shown;
    };
    const auto total = [&] {
        int sum = 0;
        for (int width : widths())
            sum += width;
        return sum;
    };
    const QList<int> wide = widths();
    // The visible columns fill the viewport exactly, with neither a gap nor an overhang.
    EXPECT_EQ(total(), table->viewport()->width());

    // As narrow as the pane's header lets it be (about 600 pixels).
    window.resize(560, 420);
    // The header's minimum width stops the window before it reaches 560, so the wait uses a loose
    // bound instead of the requested size.
    ZV_WAIT_UNTIL(table->viewport()->width() < 700);
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(total(), table->viewport()->width());
    // A maximum of 0 means there is nowhere to scroll to.
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    const int buy = table->columnWithIdentifier(QStringLiteral("Buy"));
    ASSERT_GE(buy, 0);
    // The right edge of the Buy column must lie inside the viewport, so the whole column is
    // visible and not just its start.
    EXPECT_LE(table->columnViewportPosition(buy) + table->columnWidth(buy),
              table->viewport()->width());
    for (int logical = 0; logical < table->columnCount(); ++logical) {
        if (!header->isSectionHidden(logical)) {
            // Columns may shrink to fit, but none below its own declared minimum.
            EXPECT_GE(header->sectionSize(logical), table->column(logical).minimumWidth);
        }
    }
    shoot(window, QStringLiteral("release-pane-narrow.png"));

    window.resize(1400, 420);
    ZV_WAIT_UNTIL(table->viewport()->width() > 1000);
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    // Exact equality is wanted: fitting to a narrow pane must not overwrite the starting widths or
    // leave rounding differences behind.
    EXPECT_EQ(widths(), wide);
}

TEST_F(ListsScreenshotTest, ReleasesList)
{
    QWidget window;
    ZVReleasesController list;
    show(window, list, {1100, 640});
    // The release with "also bought" entries goes first and is handed over below as the one to
    // show; the loop skips its identifier so that it is not listed twice.
    QList<ZVReleasePtr> rows{fetchRelease(fixture("alsoBoughtRelease"))};
    for (const QJsonValue &id : fixtures.value("releases").toArray())
        if (id.toInteger() != fixture("alsoBoughtRelease"))
            rows.append(fetchRelease(id.toInteger()));
    list.setReleases(rows, rows.first());
    ZV_WAIT_UNTIL(list.releaseDetailController()->releaseInfo()->isComplete());
    // This wait has to come first: all_of is true for an empty list, so the picture check below
    // would otherwise pass before the panel had any releases.
    ZV_WAIT_UNTIL(!list.usersBoughtController()->releases().isEmpty());
    const QList<ZVReleasePtr> others = list.usersBoughtController()->releases();
    ZV_WAIT_UNTIL(std::all_of(others.begin(), others.end(),
                              [](const ZVReleasePtr &r) { return !r->displayImage().isNull(); }));
    // Needs at least two tiles, as value(1) gives a null pointer on a shorter list.
    list.usersBoughtController()->tiles().value(1)->showPlayButton();
    shoot(window, QStringLiteral("releases-list.png"));

    // Thick dividers drawn from the divider image, the stacked one between two black lines.
    for (ZVSplitView *split : {list.mainSplitView(), list.releasesSplitView()}) {
        const bool stacked = split->orientation() == Qt::Vertical;
        EXPECT_EQ(split->dividerThickness(), ZVSplitView::kThickDividerThickness);
        // QSplitter keeps handle 0 hidden at the edge; handle 1 is the divider between the first
        // two panes.
        QSplitterHandle *handle = split->handle(1);
        // A splitter with vertical orientation stacks its panes, so its divider's thickness is the
        // handle's height; side by side it is the width.
        EXPECT_EQ(stacked ? handle->height() : handle->width(), 10) << stacked;
        const QImage drawn = handle->grab().toImage();
        const QPoint middle(drawn.width() / 2, drawn.height() / 2);
        const QColor inside = drawn.pixelColor(middle);
        EXPECT_NE(inside.rgb(), QColor(Qt::black).rgb()) << stacked;
        // The value runs from 0 to 255, so together with the check above the band must be dark
        // without being black.
        EXPECT_LT(inside.value(), 100) << "a dark grey band, " << stacked;
        if (stacked) {
            EXPECT_EQ(drawn.pixelColor(middle.x(), 0).rgb(), QColor(Qt::black).rgb());
            EXPECT_EQ(drawn.pixelColor(middle.x(), drawn.height() - 1).rgb(),
                      QColor(Qt::black).rgb());
        }
    }
}

TEST_F(ListsScreenshotTest, LabelsList)
{
    QWidget window;
    ZVLabelsController list;
    show(window, list, {800, 360});
    QList<ZVLabelPtr> labels;
    int i = 0;
    for (const char *name :
         {"Deepwater Audio", "Northbound", "Kinetic Grey", "Low Orbit", "Parallax Tapes"})
        labels.append(stub<ZVLabel>(++i, QString::fromUtf8(name)));
    list.setLabels(labels, labels.at(2));
    shoot(window, QStringLiteral("labels-list.png"));
}

} // namespace
