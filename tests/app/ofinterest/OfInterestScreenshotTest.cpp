// The section's screens drawn by a real X server (Xvfb) from the sample store and saved under
// screenshots/ for a person to look at: the releases screen with its filter side bar and
// pane, the charts screen with its search bar, the source list with badges, and the manager
// window with its add-artists sheet.
#include "OfInterestControllerSupport.h"
#include "OfInterestStoreSupport.h"

#include "OfInterestChartSourceItem.h"
#include "OfInterestReleaseSourceItem.h"
#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVOfInterestFilterController.h"
#include "ZVOfInterestManagerController.h"
#include "ZVOutlineView.h"
#include "ZVOutlineViewGroupCell.h"
#include "ZVPlayerContentProvider.h"
#include "ZVSearchBarController.h"
#include "ZVTableView.h"
#include "ZVTexturedButton.h"
#include "ZVView.h"
#include "ZVWindow.h"
#include "ZVWindowBars.h"

#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace ofinterest_test;

namespace {

// The test framework creates a new object for each test, so each one starts with its own store,
// controller and recorded lists.
class OfInterestScreenshotTest : public ::testing::Test, public ControllerFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test fetches from a server
        // that is down.
        ASSERT_TRUE(sampleStore().isRunning());
        pointClientAt(sampleStore());
        fixtures = sampleStore().catalogue();
        // Has to be set here: the fixture's constructor, which runs earlier, removes this key.
        zv::UserDefaults::standard().setBool(true, ZVOfInterestController::kHasSeenOfInterestKey);
    }

    static void save(const QImage &shot, const QString &name)
    {
        ASSERT_FALSE(shot.isNull());
        const QString folder = zv::test::screenshotFolder();
        EXPECT_TRUE(shot.save(folder + u'/' + name));
    }
    static void shoot(QWidget &window, const QString &name)
    {
        // Gives queued layout, paint and loading work half a second to finish before the window is
        // captured.
        zv::test::spinEventLoop(std::chrono::milliseconds(500));
        save(window.grab().toImage(), name);
    }
    // Adding the view to the layout makes it a child of the window, so a caller must take it out
    // again before the window is destroyed if the view belongs to someone else.
    void show(QWidget &window, QWidget *view, QSize size)
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // A missing key gives an empty array and so an empty list, which makes the loops over it run
    // zero times.
    QList<qint64> ids(const char *key) const
    {
        QList<qint64> list;
        for (const QJsonValue &v : fixtures.value(QLatin1String(key)).toArray())
            list.append(v.toInteger());
        return list;
    }

    QJsonObject fixtures;
};

TEST_F(OfInterestScreenshotTest, ReleasesScreenWithTheFilterSideBarAndAPane)
{
    // The first artist of each release is watched and linked to its release.
    QHash<qint64, ManagedObjectPtr> artists;
    int i = 0;
    for (qint64 id : ids("releases")) {
        const ZVReleasePtr object = fetchRelease(id);
        ASSERT_TRUE(object);
        // Varies the rows by position: the first is dated 12:00 and unviewed, the second 11:00 and
        // viewed, the third 10:00, unviewed but played. Later ones are an hour older each, viewed
        // at odd positions.
        const auto row = addRelease(id, now.addSecs(-3600 * i), i % 2 == 1, i == 2, object);
        if (!object->performers().isEmpty()) {
            const ZVPerformerPtr artist = object->performers().first();
            // Indexing the hash inserts a null entry for a new artist. An artist who comes first
            // on two releases therefore gets one entry linked to both, not a duplicate.
            ManagedObjectPtr &entry = artists[artist->identifier()];
            if (!entry) {
                entry = store.addEntry("PerformerOfInterest", artist->identifier());
                entry->setValue(artist->name(), "name");
            }
            entry->addObject(row, "releases");
        }
        ++i;
    }
    commit();
    // In a window of the application's own, with the collapse button in its bottom bar as the
    // shell puts the screen's accessory view there.
    ZVWindow window;
    QWidget *view = controller->viewForItem(controller->releaseSourceItem().get());
    auto *content = new QWidget;
    window.setContentView(content);
    QWidget *accessory = controller->accessoryView();
    ASSERT_TRUE(accessory);
    auto *bottom = new QHBoxLayout(window.bottomBar());
    bottom->setContentsMargins(0, 0, 8, 0);
    bottom->addStretch(1);
    bottom->addWidget(accessory, 0, Qt::AlignVCenter | Qt::AlignRight);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(view);
    window.resize(1100, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto *collapse = qobject_cast<ZVTexturedButton *>(accessory);
    ASSERT_TRUE(collapse) << "the collapse button is the bottom bar's textured image button";
    EXPECT_FALSE(collapse->icon().isNull()) << "the collapse button shows its image";
    EXPECT_TRUE(collapse->text().isEmpty());
    controller->releasesOfInterestController()->setSelectionIndex(0);
    auto *outline = controller->releasesFilterController()->categoryOutlineView();
    // The first heading needs at least one entry, or the child index selected next would be
    // invalid and select nothing.
    ASSERT_GT(outline->model()->rowCount(outline->model()->index(0, 0)), 0);
    // Row 0 below heading 0: the first entry, not the heading itself.
    outline->selectionModel()->select(outline->model()->index(0, 0, outline->model()->index(0, 0)),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Choosing a category can change which releases are listed, so the first one is selected again
    // for the pane.
    controller->releasesOfInterestController()->setSelectionIndex(0);
    zv::test::spinEventLoop(std::chrono::milliseconds(1500));
    shoot(window, QStringLiteral("ofinterest-releases.png"));

    // The headings are drawn by the themed group cell, not as entries.
    const QModelIndex heading = outline->model()->index(0, 0);
    QStyleOptionViewItem option;
    option.initFrom(outline);
    option.rect = QRect(0, 0, 200, 20);
    // Paints the same heading with the same option and size onto a transparent image, so two
    // results can differ only through the delegate used.
    const auto drawnBy = [&](const QAbstractItemDelegate *delegate) {
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        delegate->paint(&painter, option, heading);
        return image;
    };
    const QStyledItemDelegate stock;
    const QImage headingRow = drawnBy(outline->itemDelegateForIndex(heading));
    // Equality shows that the outline picks the group cell for a heading. The inequality below
    // guards against the group cell drawing just what a plain delegate would.
    EXPECT_EQ(headingRow, drawnBy(controller->releasesFilterController()->groupCell()));
    EXPECT_NE(headingRow, drawnBy(&stock));
    // The view and the accessory come from the controller, which outlives this local window. Both
    // are taken out of their layouts and unparented, since the window deletes the children it
    // still has when it is destroyed.
    content->layout()->removeWidget(view);
    view->setParent(nullptr);
    bottom->removeWidget(accessory);
    accessory->setParent(nullptr);
}

TEST_F(OfInterestScreenshotTest, ChartsScreenWithItsSearchBar)
{
    int i = 0;
    for (qint64 id : ids("charts")) {
        const ZVChartPtr chart = fetchChart(id);
        ASSERT_TRUE(chart);
        // Ten minutes apart, with the first two unviewed and the rest viewed, so the picture shows
        // both states.
        auto row = addChart(id, now.addSecs(-600 * i), i > 1, false);
        // Replaces the bare chart that addChart stored with the fetched one, so the screen has
        // real content. Done before the commit, so both changes are saved together.
        row->setValue(zvObjectVariant(chart), "object");
        ++i;
    }
    commit();
    QWidget window;
    QWidget *view = controller->viewForItem(controller->chartSourceItem().get());
    show(window, view, QSize(1000, 680));
    // Opens the search bar, which is checked further down before the picture is taken.
    controller->filter(nullptr);
    controller->chartsOfInterestController()->setSelectionIndex(0);
    zv::test::spinEventLoop(std::chrono::milliseconds(1500));
    EXPECT_TRUE(controller->chartsOfInterestSearchBarController()->isShown());
    shoot(window, QStringLiteral("ofinterest-charts.png"));
    // Handed back before the local window is destroyed, which would otherwise delete the
    // controller's view with it.
    window.layout()->removeWidget(view);
    view->setParent(nullptr);
}

TEST_F(OfInterestScreenshotTest, SourceListWithBadges)
{
    // Three unviewed releases and two unviewed charts, which the badges below must report as 3 and
    // 2.
    for (qint64 id : {1, 2, 3})
        addRelease(id, now);
    addChart(4, now);
    addChart(5, now);
    commit();
    QWidget window;
    window.resize(220, 200);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new SourceListView(&window);
    layout->addWidget(list);
    // The group item is the single root, so the Releases and Charts items are found one level
    // below it.
    list->controller()->setContent({controller->ofInterestSourceGroupItem()});
    list->expandAll();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(controller->releaseSourceItem()->statusValue(), 3.0);
    EXPECT_EQ(controller->chartSourceItem()->statusValue(), 2.0);
    // The rows drawn under the header are the Releases and the Charts items.
    SourceListModel *model = list->controller();
    const QModelIndex group = model->index(0, 0);
    // The cast gives null for an item of another class, so this checks the order as well: releases
    // in row 0, charts in row 1.
    EXPECT_TRUE(dynamic_cast<OfInterestReleaseSourceItem *>(
        model->itemForIndex(model->index(0, 0, group))));
    EXPECT_TRUE(dynamic_cast<OfInterestChartSourceItem *>(
        model->itemForIndex(model->index(1, 0, group))));
    shoot(window, QStringLiteral("ofinterest-source-list.png"));
}

TEST_F(OfInterestScreenshotTest, ManagerWindowWithTheAddArtistsSheet)
{
    store.addEntry("PerformerOfInterest", 1)->setValue(QStringLiteral("Aphex Lane"), "name");
    store.addEntry("PerformerOfInterest", 2)->setValue(QStringLiteral("DJ Marlow"), "name");
    commit();
    // Works on the same store stack as the fixture, so the two artists committed above are there
    // for its list.
    ZVOfInterestManagerController manager(store.stack.get());
    manager.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.window()));
    manager.addItem();
    // Typed, as the user does: the search starts once the typing pauses.
    QTest::keyClicks(manager.addArtistsSearchField(), QStringLiteral("dj"));
    // Waits for both conditions: rows alone could still be replaced by a running search, and a
    // finished search alone could have found nothing to click.
    ZV_WAIT_UNTIL(manager.addArtistsController()->arrangedCount() > 0 && !manager.isSearching(0));
    ZVTableView *results = manager.addArtistsTableView();
    // The click goes to the viewport because visualRect is given in its coordinates. Row 1 is the
    // second result, so the search must find at least two.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                      results->visualRect(results->model()->index(1, 0)).center());
    EXPECT_EQ(manager.addArtistsController()->selectionIndexes(), QList<qsizetype>{1});
    zv::test::spinEventLoop(std::chrono::milliseconds(500));
    // The sheet is a window of its own, which grabbing the manager window would miss. The whole
    // screen is grabbed instead and cut to the smallest rectangle that holds both frames.
    save(QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(
             manager.window()->frameGeometry().united(manager.artistSheet()->frameGeometry())),
         QStringLiteral("ofinterest-manager.png"));
    // Closes the sheet before the manager goes out of scope.
    manager.cancelAdd(0);
}

} // namespace
