// The playlist window offscreen: drops, keys, the buy column and the redraws for crate
// changes and new of-interest rules, over a real store file; the player on a fake movie.
#include "PlayerFakes.h"

#include "AppControllerInterface.h"
#include "app/shell/ShellTestSupport.h"
#include "ZVCrateUtils.h"
#include "ZVCrateUtilsService.h"
#include "ZVItemState.h"
#include "ZVKeyValue.h"
#include "ZVLabel.h"
#include "ZVPasteboardTypes.h"
#include "ZVServices.h"
#include "ZVPlayerContentProvider.h"
#include "ZVPlaylist.h"
#include "ZVPlaylistTableView.h"
#include "ZVPlaylistWindow.h"
#include "ZVStoreStack.h"
#include "ZVValueTransformers.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/NotificationCenter.h"
#include "objectstore/ManagedObject.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/ArrayController.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace player_test;

namespace {

// The fixture joins a real playlist, window and table to a fake player and a store file. The tests
// hand events and drag data straight to the table and then read the rows back through order() and
// states(). Item rules and the crate service are registered process-wide and point into this
// object, so they hold only between SetUp and TearDown.
class PlaylistWindowTest : public testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, while TearDown still does. The window
    // must be shown and exposed before a test starts, because topOf(), middleOf() and the cell
    // rectangles come from the table's laid-out rows.
    void SetUp() override
    {
        zvInstallKeyPathAccessor();
        zvRegisterKitValueTransformers();
        ASSERT_TRUE(context);
        application.context = context;
        // The item rules over the test's store file.
        application.crateContains = [this](const ZVItem &item) {
            return ZVCrateUtils::crateContainsItem(item, *context);
        };
        ZVItemState::install();
        ZVServices::setCrates(&crateService);
        refill();
        window = playlist.window();
        table = window->tableView();
        // The height has to leave free space under the seventh row: the drop case "below the last
        // row" aims two pixels above the viewport's bottom edge and must not hit a row there.
        window->resize(700, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        // Both registrations are undone while the members they lead to still exist; the fixture's
        // destructor runs only after TearDown.
        ZVItemState::uninstall();
        ZVServices::setCrates(nullptr);
    }

    // Seven rows, the first playing.
    void refill()
    {
        // Emptying the list first makes the result the same however often a test calls this. The
        // tracks are numbered from 1, so a fresh list holds identifiers 1 to 7.
        playlist.removeAll();
        for (int i = 0; i < 7; ++i)
            playlist.addTrack(track(i + 1));
    }
    QList<qint64> order() const
    {
        QList<qint64> ids;
        // Subtracting 1 turns an identifier into the row the track had after refill(), so an
        // untouched list reads 0 to 6 and a moved row is known by its old place.
        for (const ZVPlaylistItemPtr &item : playlist.items())
            ids.append(item->track()->identifier() - 1);
        return ids;
    }
    QList<int> states() const
    {
        QList<int> result;
        for (const ZVPlaylistItemPtr &item : playlist.items())
            result.append(item->state());
        return result;
    }
    // A point in row `row`: its top edge, or well inside it (a drop on the row).
    QPoint topOf(int row) const { return QPoint(50, table->rowViewportPosition(row) + 1); }
    QPoint middleOf(int row) const
    {
        // Half the row height keeps the point away from both edges. In the drop cases this places
        // the dragged rows behind the row hit, where topOf() places them in front of it.
        return QPoint(50, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
    }
    void key(Qt::Key k, const QString &text = {})
    {
        // The event goes directly to the table and is handled before sendEvent returns, so a test
        // can check the outcome on its next line. Key and text are separate because one of the
        // delete cases is recognised by its character alone.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(table, &press);
    }

    // Declaration order matters from here on: context is taken from stack, and playlist is built
    // on fake.player. Destruction runs the other way, so the playlist goes before the player and
    // the store under it.
    std::unique_ptr<ZVStoreStack> stack = std::make_unique<ZVStoreStack>();
    zv::ManagedObjectContext *context = stack->managedObjectContext();
    TestAppController application;
    // The buy cells reach the real crates.
    ZVCrateUtilsService crateService;
    FakePlayer fake;
    ZVPlaylist playlist{fake.player, QString()};
    ZVPlaylistWindow *window = nullptr;
    ZVPlaylistTableView *table = nullptr;
};

TEST_F(PlaylistWindowTest, DropsOfItsOwnRowsMoveThemWhereDropped)
{
    using Ids = QList<qint64>;
    // The drop row counts in the list as it was before the move. With rows 1 and 3 dropped above
    // row 3, the rows ahead of the gap are 0, 1 and 2; taking 1 out leaves 0 and 2, then the block
    // 1, 3 follows, then 4, 5, 6.
    const struct
    {
        const char *name;
        QList<int> dragged;
        int row;    // the row under the drop; -1 below the last row
        bool onTop; // at the row's top edge, else well inside it
        Ids order;
    } cases[] = {
        {"row 5 onto row 2", {5}, 2, false, {0, 1, 2, 5, 3, 4, 6}},
        {"above the first row", {3}, 0, true, {3, 0, 1, 2, 4, 5, 6}},
        {"below the last row", {1}, -1, false, {0, 2, 3, 4, 5, 6, 1}},
        {"above a dragged row", {1, 3}, 3, true, {0, 2, 1, 3, 4, 5, 6}},
    };
    // Each case starts from a refilled list, otherwise the expected orders would depend on the
    // moves before them. The row validateDrop() answers is passed on to acceptDrop(), as in a real
    // drag.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        refill();
        std::unique_ptr<QMimeData> data(table->playlistMimeDataForRows(c.dragged));
        ASSERT_TRUE(data);
        EXPECT_TRUE(data->hasFormat(ZVItemPboardType)) << "crate tables read the tracks";
        const QPoint at = c.row < 0 ? QPoint(50, table->viewport()->height() - 2)
                          : c.onTop ? topOf(c.row)
                                    : middleOf(c.row);
        // Passing the table as its own drag source makes the drop a move; with another view as the
        // source the same data is queued through the player instead.
        const int row = table->validateDrop(data.get(), table, at);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(table->acceptDrop(data.get(), table, row));
        EXPECT_EQ(order(), c.order);
    }
    EXPECT_FALSE(playlist.moveItems({}, 0)) << "nothing to move";

    // Moving the current row recomputes the states around it.
    refill();
    std::unique_ptr<QMimeData> data(table->playlistMimeDataForRows({0}));
    // Seven is one past the last row and therefore means the end. The playing row 0 arrives there
    // with state 1, and the six rows now ahead of it, none of them played yet, have state 3.
    EXPECT_TRUE(table->acceptDrop(data.get(), table, 7));
    EXPECT_EQ(states(), (QList<int>{3, 3, 3, 3, 3, 3, 1}));
}

// What the playlist hands the player: the items of each provider queued.
class QueueRecorder : public QObject, public ZVPlayerService
{
public:
    void playbackClicked(QObject *) override {}
    void play(const std::shared_ptr<ZVPlayerContentProvider> &) override {}
    void addToPlaylist(const std::shared_ptr<ZVPlayerContentProvider> &provider) override
    {
        // Identifiers are copied out during the call, so nothing of the provider is kept. Each
        // call adds one inner list, which lets a test count the calls as well as compare their
        // contents.
        QList<qint64> ids;
        for (const ZVItemPtr &item : provider->selectedItems())
            ids.append(item->identifier());
        queued.append(ids);
    }
    QList<QList<qint64>> queued;
};

// The drag source decides what happens to the data: another view's store items go to the player
// service, while the table's own drags need a valid list of row indexes. A refusal must leave both
// the order and the recorder untouched.
TEST_F(PlaylistWindowTest, ItemsOfOtherListsAreQueuedAndBadIndexesRefused)
{
    QueueRecorder player;
    // The service pointer is process-wide and the recorder is a local, so it is taken back at the
    // end. The checks in between are all EXPECTs, which do not leave the test early.
    ZVServices::setPlayer(&player);
    const QList<qint64> before = order();
    std::unique_ptr<QMimeData> own(table->playlistMimeDataForRows({2, 4}));
    // This second view serves only as a drag source that is not the table under test.
    ZVPlaylistTableView other(*window);
    // Store items dragged in from another list land after the last row, queued through the
    // player (which fetches the tracks of releases and charts); the rows stay as they are.
    EXPECT_EQ(table->validateDrop(own.get(), &other, middleOf(1)), table->rowCount());
    EXPECT_TRUE(table->acceptDrop(own.get(), &other, table->rowCount()));
    // Rows 2 and 4 hold the identifiers 3 and 5, so the player must have been given exactly one
    // list, {3, 5}.
    const QList<qint64> dragged{before[2] + 1, before[4] + 1}; // order() counts from 0
    EXPECT_EQ(player.queued, QList<QList<qint64>>{dragged});
    EXPECT_EQ(order(), before);

    // A drag without store items is refused.
    QMimeData text;
    text.setText(QStringLiteral("Night Drive"));
    EXPECT_EQ(table->validateDrop(&text, &other, middleOf(1)), -1);
    EXPECT_FALSE(table->acceptDrop(&text, nullptr, 1));

    // The table's own tracks without row indexes, and indexes that do not fit.
    QMimeData tracksOnly;
    // The source is the table itself but the row list is left out. The drop must be refused, not
    // treated as items from elsewhere and queued a second time.
    tracksOnly.setData(ZVItemPboardType, own->data(ZVItemPboardType));
    EXPECT_EQ(table->validateDrop(&tracksOnly, table, middleOf(1)), -1);
    // One index past the end beside a good one, a negative one, no index at all, and a string in
    // place of a number. A single bad entry refuses the whole drop, so row 0 of the first list
    // does not move either.
    for (const QVariantList &indexes : {QVariantList{0, 99}, QVariantList{-1}, QVariantList{},
                                        QVariantList{QStringLiteral("1")}}) {
        QMimeData forged;
        forged.setData(ZVPlaylistPboardType,
                       zv::KeyedArchiver::archivedDataWithRootObject(QVariant(indexes)));
        EXPECT_FALSE(table->acceptDrop(&forged, table, 1)) << indexes.size();
    }
    QMimeData garbage;
    garbage.setData(ZVPlaylistPboardType, "not an archive");
    EXPECT_FALSE(table->acceptDrop(&garbage, table, 1));
    // Here the dragged indexes are good and only the target is out of range, so the row has to be
    // checked on its own.
    EXPECT_FALSE(table->acceptDrop(own.get(), table, 99)) << "a drop row past the end";
    EXPECT_EQ(order(), before);
    // Still the one list from the accepted drop: no refused drag reached the player.
    EXPECT_EQ(player.queued.size(), 1);
    ZVServices::setPlayer(nullptr);
}

TEST_F(PlaylistWindowTest, DeleteKeysRemoveAndReturnPlaysOnce)
{
    table->setFocus();
    const struct
    {
        const char *name;
        Qt::Key key;
        QString text;
    } deletes[] = {{"Delete", Qt::Key_Delete, {}},
                   {"Backspace", Qt::Key_Backspace, QStringLiteral("\x08")},
                   {"DEL character", Qt::Key_unknown, QStringLiteral("\x7f")}};
    // The list is not refilled between the keys, so each one takes row 1 of what the last one
    // left. Of the original rows 0 to 6 the three keys remove 1, 2 and 3, and 0, 4, 5, 6 remain.
    for (const auto &d : deletes) {
        SCOPED_TRACE(d.name);
        const qsizetype rows = playlist.items().size();
        // Holding the item keeps it alive after its removal, so the lookup below can show that
        // this very item went and not a neighbour.
        const ZVPlaylistItemPtr second = playlist.items().at(1);
        playlist.controller()->setSelectionIndex(1);
        key(d.key, d.text);
        EXPECT_EQ(playlist.items().size(), rows - 1);
        EXPECT_EQ(playlist.indexOfItem(second), -1);
    }

    const qsizetype rows = playlist.items().size();
    // The number of movies made so far tells whether Return started playback once or twice; a
    // second start of the same track would not show in currentTrack().
    const qsizetype movies = fake.movies.size();
    playlist.controller()->setSelectionIndex(2);
    key(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(fake.player.currentTrack(), playlist.items().at(2)->track());
    EXPECT_EQ(fake.movies.size(), movies + 1) << "played once";
    EXPECT_EQ(playlist.items().size(), rows) << "nothing appended";
    EXPECT_EQ(playlist.currentItem(), playlist.items().at(2));

    // A double-click plays the row in place too.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, middleOf(0));
    EXPECT_EQ(playlist.currentItem(), playlist.items().at(0));
    EXPECT_EQ(playlist.items().size(), rows);
}

TEST_F(PlaylistWindowTest, BuyCellsStateToolTipsAndTheBuyMenu)
{
    // Row 3 gets a fulfillment that rules out buying, while row 2 stays as it was and serves as
    // the counterpart for the enabled state.
    playlist.items().at(3)->track()->setFulfillment(QStringLiteral("albumOnly"));
    const int buy = table->columnWithIdentifier(ZVPlaylistWindow::kBuyColumn);
    ASSERT_GE(buy, 0);
    EXPECT_TRUE(table->model()->index(2, buy).data(ZVTableView::CellEnabledRole).toBool());
    EXPECT_FALSE(table->model()->index(3, buy).data(ZVTableView::CellEnabledRole).toBool())
        << "cannot be bought";

    // Jumping from row 0 to row 3 brings out four different texts: row 0 has been played, rows 1
    // and 2 were skipped, row 3 is playing and row 4 is still to come.
    playlist.playItem(playlist.items().at(3));
    playlist.controller()->setSelectionIndexes({});
    const QStringList expected
        = {QStringLiteral("Played"), QStringLiteral("Not Played"), QStringLiteral("Not Played"),
           QStringLiteral("Playing"), QStringLiteral("Pending")};
    for (int row = 0; row < expected.size(); ++row)
        EXPECT_EQ(window->tableToolTip(table, ZVPlaylistWindow::kStateColumn, row),
                  expected.at(row))
            << row;
    EXPECT_TRUE(window->tableToolTip(table, ZVPlaylistWindow::kTrackColumn, 0).isNull());

    // The crate menu of a row's buy cell lists the crates for its track.
    ASSERT_TRUE(ZVCrateUtils::addCrate());
    // Mouse events for a table belong to its viewport, so the cell's centre is taken in viewport
    // coordinates and mapped to the screen only for the event's global position.
    const QPoint cell = table->visualRect(table->model()->index(2, buy)).center();
    QContextMenuEvent context(QContextMenuEvent::Mouse, cell, table->viewport()->mapToGlobal(cell));
    QCoreApplication::sendEvent(table->viewport(), &context);
    ASSERT_TRUE(window->buyMenu()->isVisible());
    EXPECT_EQ(window->buyMenu()->actions().size(), ZVCrateUtils::countOfCrates());
    window->buyMenu()->close();
}

TEST_F(PlaylistWindowTest, ARowsLabelOpensFromItsContextMenu)
{
    auto label = std::make_shared<ZVLabel>();
    label->setIdentifier(4242);
    label->setName(QStringLiteral("Harbour Records"));
    playlist.items().at(4)->track()->setLabel(label);
    // The browser, recording the labels it is asked to open.
    struct Browser : QObject, ZVBrowserService
    {
        void showObject(const ZVObjectPtr &object, bool makeActive) override
        {
            EXPECT_TRUE(makeActive);
            // Objects that are not labels are dropped here, which would leave the list empty and
            // fail the size check after the click.
            if (auto shown = std::dynamic_pointer_cast<ZVLabel>(object))
                opened.append(shown);
        }
        void showPerformer(const ZVPerformerPtr &, bool) override {}
        void searchForAllMatching(const QString &) override {}
        QList<ZVLabelPtr> opened;
    } browser;
    ZVServices::setBrowser(&browser);
    QList<ZVLabelPtr> &opened = browser.opened;
    const int name = table->columnWithIdentifier(ZVPlaylistWindow::kArtistColumn);
    // Opens the context menu over a cell of the given row and returns its "Show Label" action, or
    // null when the menu has none. The menu stays open, so the caller has to click in it or close
    // it.
    auto rightClick = [&](int row) -> QAction * {
        const QPoint cell = table->visualRect(table->model()->index(row, name)).center();
        QContextMenuEvent context(QContextMenuEvent::Mouse, cell,
                                  table->viewport()->mapToGlobal(cell));
        QCoreApplication::sendEvent(table->viewport(), &context);
        QMenu *menu = table->tableMenu();
        EXPECT_TRUE(menu->isVisible());
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("Show Label"))
                return action;
        }
        return nullptr;
    };
    QAction *show = rightClick(4);
    ASSERT_TRUE(show);
    EXPECT_TRUE(show->isEnabled());
    // Clicking at the action's place in the open menu, instead of triggering the action, also
    // covers the menu's own handling of the mouse.
    QTest::mouseClick(table->tableMenu(), Qt::LeftButton, {},
                      table->tableMenu()->actionGeometry(show).center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), label);

    // A track without a label has nothing to open.
    show = rightClick(2);
    ASSERT_TRUE(show);
    EXPECT_FALSE(show->isEnabled());
    table->tableMenu()->close();
    ZVServices::setBrowser(nullptr);
}

TEST_F(PlaylistWindowTest, CrateEntriesOfListedTracksAndNewRulesRedraw)
{
    // Stores a crate entry for the track and saves at once. The entry is returned so that the test
    // can delete the same object later.
    const auto insert = [&](const ZVTrackPtr &t) {
        zv::ManagedObjectPtr entry
            = context->insertNewObjectForEntity(QStringLiteral("TrackInCrate"));
        entry->setValue(t->identifier(), QStringLiteral("identifier"));
        entry->setValue(zvObjectVariant(t), QStringLiteral("object"));
        EXPECT_TRUE(context->save());
        return entry;
    };
    // The checks below count from this value, because showing the window may already have caused
    // redraws. Adding an entry, deleting it and changing the rules must each add exactly one.
    const int before = window->redrawCount();
    insert(track(99));
    EXPECT_EQ(window->redrawCount(), before) << "a track the playlist does not hold";
    const zv::ManagedObjectPtr entry = insert(track(2)); // an equal track, another object
    EXPECT_EQ(window->redrawCount(), before + 1);
    context->deleteObject(entry);
    EXPECT_TRUE(context->save());
    EXPECT_EQ(window->redrawCount(), before + 2);

    // A relevance of 2 is planted so that the reset to 0 can be seen; without it the last check
    // could pass with nothing having happened.
    const ZVTrackPtr first = playlist.items().first()->track();
    first->setStoredRelevance(2);
    zv::NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVOfInterestMatchCriteriaDidChange"), nullptr);
    EXPECT_EQ(window->redrawCount(), before + 3);
    EXPECT_EQ(first->storedRelevance(), 0) << "to be computed again";
}

} // namespace
