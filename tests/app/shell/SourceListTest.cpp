/*
 * Tests the source list as a whole: the tree model over the items, the view's selection, menus,
 * drops, editing and saved expansion, and the badges and spinners drawn in its rows. The fixture
 * builds one tree of four headers, sets it as the view's content and keeps every item as a member,
 * so a test can change an item and look at what the model and the view made of it. Mouse and drag
 * events are sent to the viewport at positions taken from the rows. Work the list puts off, such
 * as saving or taking out a spinner, shows only once the event loop has run.
 */
#include "ShellTestSupport.h"
#include "SourceItem.h"
#include "SourceItemFixtures.h"
#include "SourceListCell.h"
#include "SourceListContentProvider.h"
#include "SourceListModel.h"
#include "SourceListView.h"
#include "ZVController.h"

#include "ZVProgressIndicator.h"
#include "ZVTheme.h"
#include "foundation/UserDefaults.h"
#include "support/TestSupport.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The one format DropController accepts. The fixture also registers it with the view, without
// which the controller would not be asked at all.
const QString kItemType = QStringLiteral("ZVItemPboardType");

// A 16-point icon for the fixture's rows: a rounded square in a colour.
QImage icon(const QColor &colour)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // The pixels of a new QImage are uninitialised, so the corners around the square have to be
    // cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(2, 2, 12, 12), 3, 3);
    return image;
}

// A contributor's controller that takes drops of items.
class DropController : public ZVController, public SourceListContentProvider
{
public:
    void addItems(QList<SourceItemPtr> &items) override { items.append(group("CRATES", {})); }
    Qt::DropAction sourceListViewValidateDrop(SourceListView *, QDropEvent *info,
                                              const QModelIndex &proposedItem,
                                              int proposedChildIndex) override
    {
        // Recorded before the answer is chosen, so the length of the list tells whether the
        // controller was asked, even when it refuses.
        validated.append({proposedItem, proposedChildIndex});
        return info->mimeData()->hasFormat(kItemType) ? Qt::CopyAction : Qt::IgnoreAction;
    }
    bool sourceListViewAcceptDrop(SourceListView *, QDropEvent *, const QModelIndex &item,
                                  int) override
    {
        accepted.append(item);
        return true;
    }
    // Persistent indexes follow their row when rows are inserted or removed, where plain ones must
    // not be kept beyond the call.
    QList<std::pair<QPersistentModelIndex, int>> validated;
    QList<QPersistentModelIndex> accepted;
};

// An item with a context menu of its own.
class MenuItem : public SourceItem
{
public:
    MenuItem() { _menu.addAction(QStringLiteral("Rename")); }
    // The menu is a member, so the pointer is good only as long as the item lives, and the caller
    // must not delete it.
    QMenu *contextMenu() override { return &_menu; }

private:
    QMenu _menu;
};

// Four headers with their rows: one nested branch, counts of zero and above, rows with and without
// an icon, and rows with a drop controller, a plain controller or none. The tests rely on these
// differences, so a changed row can alter what several of them prove.
class SourceListTest : public ::testing::Test
{
protected:
    SourceListTest()
    {
        // Fixes the grouping of digits, so that 1234 is shown as "1,234" on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        browser = leaf(QStringLiteral("Browser"), 0, icon(QColor(90, 160, 230)));
        house = leaf(QStringLiteral("House"));
        techno = leaf(QStringLiteral("Techno"), 5);
        topDownloads
            = branch(QStringLiteral("Top Downloads"), {house, techno}, icon(QColor(240, 170, 40)));
        featured = leaf(QStringLiteral("Featured"), 3, icon(QColor(230, 80, 80)));
        store = group(QStringLiteral("TRACKMOOR"), {browser, topDownloads, featured});

        available = leaf(QStringLiteral("Available"), 1234, icon(QColor(120, 200, 90)));
        downloaded = leaf(QStringLiteral("Downloaded"), 0, icon(QColor(160, 160, 160)));
        downloads = group(QStringLiteral("DOWNLOADS"), {available, downloaded});

        // Made by hand because leaf() creates a plain SourceItem, and this row needs the class
        // with a menu.
        crate = std::make_shared<MenuItem>();
        crate->setName(QStringLiteral("Warm-up Set"));
        crate->setIsLeaf(true);
        crate->setIsEditable(true);
        crate->setStatusValue(12);
        crate->setImage(icon(QColor(200, 120, 220)));
        crate->setController(&dropController);
        otherCrate = leaf(QStringLiteral("Peak Time"), 0, icon(QColor(200, 120, 220)));
        otherCrate->setController(&plainController);
        crates = group(QStringLiteral("CRATES"), {crate, otherCrate});

        tagger = leaf(QStringLiteral("Artwork Tagging"), 0, icon(QColor(80, 200, 200)));
        utilities = group(QStringLiteral("UTILITIES"), {tagger});

        // The window owns the view and deletes it; the member is only a pointer to it.
        view = new SourceListView(&window);
        view->resize(220, 420);
        window.resize(220, 420);
        view->controller()->setContent({store, downloads, crates, utilities});
        // Two types are registered, but DropController takes only the first. Plain text is in
        // neither list, which the drop test uses.
        view->registerForDraggedTypes({kItemType, QStringLiteral("text/uri-list")});
    }

    QModelIndex indexOf(const SourceItemPtr &item) const
    {
        // Looked up anew on each call, because a plain index goes stale when rows change. An item
        // that is not in the tree gives an invalid index.
        return view->controller()->indexForItem(item.get());
    }
    QPoint centreOf(const SourceItemPtr &item) const
    {
        // In viewport coordinates, which is why the tests send their mouse and drag events to the
        // viewport and not to the view.
        return view->visualRect(indexOf(item)).center();
    }
    void select(const SourceItemPtr &item)
    {
        // Selects from code, without a click. The Rows flag takes in the whole row, and
        // ClearAndSelect drops the selection before it.
        view->selectionModel()->setCurrentIndex(indexOf(item), QItemSelectionModel::ClearAndSelect
                                                                   | QItemSelectionModel::Rows);
    }
    QStringList names() const
    {
        QStringList result;
        // Covers the rows inside collapsed branches too: House is listed although Top Downloads is
        // closed.
        for (const QModelIndex &index : view->controller()->allIndexes())
            result.append(view->controller()->itemForIndex(index)->name());
        return result;
    }

    // The items hold bare pointers to these controllers. Members are destroyed in reverse order,
    // so the window with its view goes first, then the items, and the controllers last.
    DropController dropController;
    ZVController plainController;
    SourceItemPtr browser, house, techno, topDownloads, featured, store;
    SourceItemPtr available, downloaded, downloads, crate, otherCrate, crates, tagger, utilities;
    QWidget window;
    SourceListView *view = nullptr;
};

} // namespace

TEST_F(SourceListTest, TreeFollowsTheItemsInOrderAndHeadersStayOpen)
{
    EXPECT_EQ(names(), (QStringList{"TRACKMOOR", "Browser", "Top Downloads", "House", "Techno",
                                    "Featured", "DOWNLOADS", "Available", "Downloaded", "CRATES",
                                    "Warm-up Set", "Peak Time", "UTILITIES", "Artwork Tagging"}));
    for (const SourceItemPtr &header : {store, downloads, crates, utilities})
        EXPECT_TRUE(view->isExpanded(indexOf(header))) << header->name().toStdString();
    // Only headers open by themselves; an ordinary branch starts closed.
    EXPECT_FALSE(view->isExpanded(indexOf(topDownloads)));
    EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty());

    SourceListModel *model = view->controller();
    // A path holds the row at each level, counted from 0: Featured is the third child of the first
    // header, hence {0, 2}.
    EXPECT_EQ(model->indexPathForIndex(indexOf(featured)), (QList<int>{0, 2}));
    EXPECT_EQ(model->itemForIndex(model->indexForIndexPath({0, 1, 1})), techno.get());
    // The first header has three children, so row 7 does not exist. That path and the empty one
    // give an invalid index, not the nearest row.
    EXPECT_FALSE(model->indexForIndexPath({0, 7}).isValid());
    EXPECT_FALSE(model->indexForIndexPath({}).isValid());
}

TEST_F(SourceListTest, ItemFieldsStartAsDocumented)
{
    SourceItem item;
    EXPECT_EQ(item.statusValue(), 0.0);
    EXPECT_EQ(item.statusType(), SourceItem::kStatusCount);
    EXPECT_TRUE(item.isExpandable());
    EXPECT_EQ(item.textColour(), QColor(Qt::black));
    EXPECT_FALSE(item.isGroupItem() || item.isLeaf() || item.isEditable() || item.showsStatus()
                 || item.isExpanded());
    EXPECT_EQ(item.controller(), nullptr);
    EXPECT_EQ(item.contextMenu(), nullptr);
    item.setName(QStringLiteral("Crate"));
    // No tooltip was set, so the name stands in for it.
    EXPECT_EQ(item.tooltip(), QStringLiteral("Crate"));
}

TEST_F(SourceListTest, ChildrenAreTheItemsOwnCopyAndLeavesHaveNone)
{
    // Appending to this list after the branch was made must not reach the branch, which still
    // counts two children.
    QList<SourceItemPtr> list{leaf("a"), leaf("b")};
    auto parent = branch(QStringLiteral("parent"), list);
    list.append(leaf("c"));
    EXPECT_EQ(parent->countOfChildren(), 2);

    QSignalSpy changes(parent.get(), &SourceItem::childrenDidChange);
    // Setting an equal list is no change and sends no signal, which spares the view a needless
    // re-read.
    parent->setChildren(parent->children());
    EXPECT_EQ(changes.count(), 0);
    parent->setChildren(list);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(parent->countOfChildren(), 3);

    auto leafItem = leaf(QStringLiteral("leaf"));
    // A leaf ignores the children it is given, without an error.
    leafItem->setChildren(list);
    EXPECT_EQ(leafItem->countOfChildren(), 0);
    // setIsLeaf starts a fresh, empty list.
    leafItem->setIsLeaf(false);
    EXPECT_EQ(leafItem->countOfChildren(), 0);
}

TEST_F(SourceListTest, RefreshedChildrenAreReadAgainAndKeepTheirExpandedState)
{
    view->expand(indexOf(topDownloads));
    ASSERT_TRUE(topDownloads->isExpanded());

    // No refresh call is needed here: the model listens to the items in its tree. Top Downloads is
    // the same object as before, so it stays open.
    store->setChildren({browser, topDownloads, featured, leaf(QStringLiteral("Charts"))});
    EXPECT_TRUE(names().contains(QStringLiteral("Charts")));
    EXPECT_TRUE(view->isExpanded(indexOf(topDownloads)));

    auto trance = leaf(QStringLiteral("Trance"));
    topDownloads->setChildren({house, techno, trance});
    topDownloads->refresh();
    EXPECT_EQ(view->controller()->indexPathForIndex(indexOf(trance)), (QList<int>{0, 1, 2}));

    // Contributors insert and remove rows at index paths; the items follow.
    auto newCrate = leaf(QStringLiteral("New Crate"));
    // Row 1 lies between the two crates, so the new one pushes Peak Time to row 2. Removing Peak
    // Time then leaves the first crate and the new one.
    ASSERT_TRUE(view->controller()->insertItem(newCrate, 1, indexOf(crates)));
    EXPECT_EQ(crates->children().at(1), newCrate);
    ASSERT_TRUE(view->controller()->removeItem(indexOf(otherCrate)));
    EXPECT_EQ(crates->children(), (QList<SourceItemPtr>{crate, newCrate}));
    EXPECT_FALSE(indexOf(otherCrate).isValid());
    // Only two children are left, so row 9 is out of range and the insertion is refused.
    EXPECT_FALSE(view->controller()->insertItem(leaf("x"), 9, indexOf(crates)));
}

TEST_F(SourceListTest, RowsOfItemsThatStayAreKeptAcrossARefresh)
{
    select(techno);
    // A persistent index stays valid only if the model moves or keeps the row; were all rows
    // removed and inserted again, it would turn invalid and the selection would be lost.
    const QPersistentModelIndex technoRow = indexOf(techno);
    // A new child and a child gone: the rows that stay are the same rows, still selected.
    auto trance = leaf(QStringLiteral("Trance"));
    // House goes and Trance comes, so Techno moves up from {0, 1, 1} to {0, 1, 0} while staying
    // the same row to the view.
    topDownloads->setChildren({techno, trance});
    EXPECT_TRUE(technoRow.isValid());
    EXPECT_EQ(view->selectedItem(), techno.get());
    EXPECT_EQ(view->controller()->indexPathForIndex(indexOf(trance)), (QList<int>{0, 1, 1}));
    EXPECT_FALSE(indexOf(house).isValid());
    // A refresh of the parent's parent reaches the grandchildren.
    store->refresh();
    EXPECT_EQ(view->selectedItem(), techno.get());
    // Another order is read as it is.
    topDownloads->setChildren({trance, techno});
    EXPECT_EQ(view->controller()->indexPathForIndex(indexOf(techno)), (QList<int>{0, 1, 1}));
}

TEST_F(SourceListTest, HeaderRowsCannotBeSelectedByClickOrCode)
{
    window.show();
    select(featured);
    // Without a selection to lose, the checks that it stays unchanged would prove nothing.
    ASSERT_EQ(view->selectedItem(), featured.get());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(store));
    EXPECT_EQ(view->selectedItem(), featured.get());
    // In the header's unused triangle room: still no selection change and no collapse.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(2, view->visualRect(indexOf(downloads)).center().y()));
    EXPECT_EQ(view->selectedItem(), featured.get());
    EXPECT_TRUE(view->isExpanded(indexOf(downloads)));
    // Below the last row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 410));
    EXPECT_EQ(view->selectedItem(), featured.get());

    // The counter-check: a click on an ordinary row does select, so the clicks above did arrive
    // and were turned down.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(available));
    EXPECT_EQ(view->selectedItem(), available.get());

    EXPECT_FALSE(view->controller()->flags(indexOf(store)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(view->controller()->flags(indexOf(crate)) & Qt::ItemIsEditable);
    EXPECT_FALSE(view->controller()->flags(indexOf(featured)) & Qt::ItemIsEditable);
    // A click leaves the focus where it is; Tab reaches the list.
    EXPECT_EQ(view->focusPolicy(), Qt::TabFocus);
}

TEST_F(SourceListTest, ContextMenuSelectsTheRowExceptOnHeadersAndEmptyRoom)
{
    window.show();
    select(featured);
    // Headers and the room below the rows give no menu and leave the selection alone, which is
    // checked after both calls.
    EXPECT_EQ(view->menuForPosition(centreOf(crates)), nullptr);
    EXPECT_EQ(view->menuForPosition(QPoint(50, 410)), nullptr);
    EXPECT_EQ(view->selectedItem(), featured.get());

    // Asking for the menu selects the row first, so that the menu's actions apply to the row under
    // the pointer.
    QMenu *menu = view->menuForPosition(centreOf(crate));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, crate->contextMenu());
    EXPECT_EQ(view->selectedItem(), crate.get());

    // An item without a menu is still selected.
    EXPECT_EQ(view->menuForPosition(centreOf(browser)), nullptr);
    EXPECT_EQ(view->selectedItem(), browser.get());
}

TEST_F(SourceListTest, HeadersHaveNoTooltipAndTakeTheTriangleRoom)
{
    SourceListModel *model = view->controller();
    // A header's item does have a tooltip, its name by default; it is the model that holds it
    // back.
    EXPECT_FALSE(model->data(indexOf(store), Qt::ToolTipRole).isValid());
    EXPECT_EQ(model->data(indexOf(crate), Qt::ToolTipRole).toString(),
              QStringLiteral("Warm-up Set"));

    // The row starts 12 points in, the room for the triangle. A header's frame moves left to 0 and
    // grows from 200 to 212, so its right edge stays where it was.
    const QRect rect(12, 0, 200, 20);
    EXPECT_EQ(view->frameOfCell(indexOf(store), rect), QRectF(0, 0, 212, 20));
    EXPECT_EQ(view->frameOfCell(indexOf(featured), rect), QRectF(rect));
    // An expandable header keeps its triangle room.
    store->setIsExpandable(true);
    EXPECT_EQ(view->frameOfCell(indexOf(store), rect), QRectF(rect));
}

TEST_F(SourceListTest, ExpandedRowsAreSavedAndRestoredSkippingPathsThatAreGone)
{
    const QString key = view->expandedItemsDefaultsKey();
    // The defaults are shared by the whole process, so the key is cleared before the test and
    // again at its end.
    zv::UserDefaults::standard().removeObjectForKey(key);
    view->setAutosaveExpandedItems(true);
    int writes = 0;
    // The observer writes to a local by reference, so it has to be removed before this function
    // returns.
    const auto token = zv::UserDefaults::standard().addObserver(
        key, [&](const QString &, const QVariant &) { ++writes; });
    // Three changes within one turn of the event loop, to be written together and not one by one.
    view->expand(indexOf(topDownloads));
    view->collapse(indexOf(topDownloads));
    view->expand(indexOf(topDownloads));
    // Saved once, at the end of the event-loop turn.
    EXPECT_EQ(writes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 1);
    zv::UserDefaults::standard().removeObserver(token);
    const QVariantList saved = zv::UserDefaults::standard().arrayForKey(key);
    ASSERT_FALSE(saved.isEmpty());

    // Adds a path to a row that does not exist and bytes that are no archive. Restoring has to
    // skip both and still apply the good entries.
    QVariantList withStale = saved;
    withStale.append(SourceListModel::archivedIndexPath({7, 3}));
    withStale.append(QByteArray("not an archive"));
    zv::UserDefaults::standard().setObject(withStale, key);

    // The next run: the same tree, made afresh.
    auto store2
        = group(QStringLiteral("TRACKMOOR"),
                {leaf("Browser"), branch("Top Downloads", {leaf("House")}), leaf("Featured")});
    // The items are new objects, so the saved state can be matched by index path only: {0, 1} is
    // Top Downloads in both trees.
    SourceListView next;
    next.controller()->setContent({store2});
    const QModelIndex top = next.controller()->indexForIndexPath({0, 1});
    EXPECT_FALSE(next.isExpanded(top));
    // Switching autosave on is also what reads the saved rows back, so the content must be set
    // first or there is nothing to expand.
    next.setAutosaveExpandedItems(true);
    EXPECT_TRUE(next.isExpanded(top));
    EXPECT_TRUE(next.controller()->itemForIndex(top)->isExpanded());

    // Collapsing is saved too.
    view->collapse(indexOf(topDownloads));
    QCoreApplication::processEvents();
    // The closed branch's path is dropped from the list, so fewer entries remain than were saved
    // while it was open.
    EXPECT_LT(zv::UserDefaults::standard().arrayForKey(key).size(), saved.size());
    zv::UserDefaults::standard().removeObjectForKey(key);
}

TEST_F(SourceListTest, BadgeTextAndSize)
{
    EXPECT_EQ(SourceListCell::counterText(1), QStringLiteral("1"));
    EXPECT_EQ(SourceListCell::counterText(1234), QStringLiteral("1,234"));
    // The text is rounded to a whole number, not cut off: 2.6 gives "3".
    EXPECT_EQ(SourceListCell::counterText(2.6), QStringLiteral("3"));

    const QRectF frame(0, 0, 200, 20);
    // 6 points of text would need only 16 with the 10 points of padding, so the minimum of 22
    // applies. The 30 points below come to 40.
    const QRectF narrow = SourceListCell::counterRectForFrame(frame, 6);
    EXPECT_EQ(narrow.width(), 22);
    EXPECT_EQ(narrow.height(), 14);
    EXPECT_EQ(narrow.right(), 195);
    EXPECT_EQ(narrow.top(), 4);
    const QRectF wide = SourceListCell::counterRectForFrame(frame, 30);
    EXPECT_EQ(wide.width(), 40);

    // The editor never covers the icon.
    EXPECT_EQ(SourceListCell::editorFrame(QRect(24, 0, 180, 20), *crate), QRect(50, 0, 154, 20));
    // Without an icon the frame is used as it is. With one, 26 points go from the left: x moves
    // from 24 to 50 and the width falls from 180 to 154, so the right edge stays.
    EXPECT_EQ(SourceListCell::editorFrame(QRect(24, 0, 180, 20), *house), QRect(24, 0, 180, 20));
}

TEST_F(SourceListTest, DoubleClickOnTheIconNeverEditsTheTitle)
{
    window.show();
    const QModelIndex index = indexOf(crate);
    const QRect frame = view->frameOfCell(index, view->visualRect(index)).toRect();
    // The icon: its own size, 3 points in, centred; nothing without an item or an icon.
    const QRectF icon = SourceListCell::imageRectForBounds(frame, crate.get());
    // These are whole numbers, and the added 1 rounds an odd remainder up: a height of 20 gives 5
    // / 2 = 2, and 21 gives 6 / 2 = 3.
    EXPECT_EQ(icon.topLeft(), QPointF(frame.x() + 3, frame.y() + (frame.height() - 16 + 1) / 2));
    EXPECT_EQ(icon.size(), QSizeF(16, 16));
    EXPECT_TRUE(SourceListCell::imageRectForBounds(frame, house.get()).isEmpty());
    EXPECT_TRUE(SourceListCell::imageRectForBounds(frame, nullptr).isEmpty());

    const int y = frame.center().y();
    // The icon covers 3 to 19 points from the left, so 8 is on it, while 60 further down is past
    // it.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(frame.x() + 8, y));
    // The editor is created as a child of the viewport. One that is hidden does not count as
    // editing.
    auto editing = [&] {
        const QLineEdit *editor = view->viewport()->findChild<QLineEdit *>();
        return editor && editor->isVisible();
    };
    EXPECT_FALSE(editing()) << "the icon's slice does not edit";
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(frame.x() + 60, y));
    EXPECT_TRUE(editing()) << "the title does";
}

TEST_F(SourceListTest, BadgesAreDrawnOnlyForCountsAboveZero)
{
    window.show();
    const QImage image = view->viewport()->grab().toImage();
    // The badge's colour depends on whether the list is drawn as active, so the view is asked and
    // the test passes in either state.
    const QColor badge = view->isDrawingActive()
                             ? ZVTheme::theme().sourceListBadgeActiveBackgroundColour()
                             : ZVTheme::theme().sourceListBadgeInactiveBackgroundColour();
    // Inside the capsule, left of its text: 5 points from the right edge, 3 points in.
    auto badgePixel = [&](const SourceItemPtr &item) {
        const QRect row = view->visualRect(indexOf(item));
        return image.pixelColor(view->viewport()->width() - 5 - 4, row.center().y());
    };
    EXPECT_EQ(badgePixel(featured), badge);
    EXPECT_EQ(badgePixel(available), badge);
    EXPECT_EQ(badgePixel(downloaded), view->backgroundColour());
    EXPECT_EQ(badgePixel(house), view->backgroundColour());
}

TEST_F(SourceListTest, BusyItemShowsItsSpinnerUntilItIsIdleAgain)
{
    window.show();
    tagger->setStatusType(SourceItem::kStatusBusy);
    // The spinner is created and placed while the row is painted; without this forced paint there
    // would be none to look at.
    view->viewport()->grab();
    ZVProgressIndicator *spinner = tagger->existingProgressIndicator();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->parentWidget(), view->viewport());
    ZV_WAIT_UNTIL(spinner->isAnimating());
    const QRect row = view->visualRect(indexOf(tagger));
    EXPECT_EQ(spinner->geometry().size(), QSize(16, 16));
    // 16 points high and 2 below the row's top, the spinner sits in the middle of a 20-point row.
    EXPECT_EQ(spinner->geometry().top(), row.top() + 2);

    tagger->setStatusType(SourceItem::kStatusCount);
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(spinner->parentWidget(), view->viewport()); // taken out on the next turn
    ZV_WAIT_UNTIL(spinner->parentWidget() == nullptr);
    EXPECT_FALSE(spinner->isVisible());

    // Busy again before the removal ran: the spinner stays.
    tagger->setStatusType(SourceItem::kStatusBusy);
    view->viewport()->grab();
    tagger->setStatusType(SourceItem::kStatusCount);
    // The count state has already asked for the spinner's removal; going busy again has to call
    // that off.
    tagger->setStatusType(SourceItem::kStatusBusy);
    // Gives the removal its chance to run. Checked straight away, the spinner would still be there
    // in any case.
    zv::test::spinEventLoop(20ms);
    EXPECT_EQ(spinner->parentWidget(), view->viewport());

    // The spinner goes with its item.
    QPointer<ZVProgressIndicator> watched(spinner);
    // The header's list and the fixture's member both share the item, so both have to let go
    // before it is destroyed and takes its spinner along.
    utilities->setChildren({});
    tagger.reset();
    EXPECT_TRUE(watched.isNull());
}

TEST_F(SourceListTest, DropsGoToTheRowsControllerOrAreRefused)
{
    window.show();
    QMimeData items;
    items.setData(kItemType, QByteArray("archive"));

    // Drag events reach the widget that took the drag's enter event.
    auto move = [&](const QPoint &position, QMimeData *data) {
        QDragEnterEvent enter(position, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent event(position, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &event);
        // Both parts are needed: whether the move was accepted, and with which action, as the drag
        // offers copy and move alike.
        return std::make_pair(event.isAccepted(), event.dropAction());
    };

    auto [acceptedOnCrate, action] = move(centreOf(crate), &items);
    EXPECT_TRUE(acceptedOnCrate);
    EXPECT_EQ(action, Qt::CopyAction);
    ASSERT_FALSE(dropController.validated.isEmpty());
    EXPECT_EQ(QModelIndex(dropController.validated.last().first), indexOf(crate));
    // A child index of -1 means on the row itself, not between two of its children.
    EXPECT_EQ(dropController.validated.last().second, -1);
    // Kept to show further down that none of the refused moves reached this controller.
    const qsizetype asked = dropController.validated.size();

    // A controller without drop operations, a row without a controller, a type the list
    // did not register: refused without asking anyone.
    EXPECT_FALSE(move(centreOf(otherCrate), &items).first);
    EXPECT_FALSE(move(centreOf(browser), &items).first);
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    // The row is the one that took the items before, so only the unregistered type can be the
    // reason for the refusal.
    EXPECT_FALSE(move(centreOf(crate), &text).first);
    EXPECT_EQ(dropController.validated.size(), asked);

    // The drag before this was refused, so a fresh enter and move that are accepted have to come
    // before the drop.
    move(centreOf(crate), &items);
    QDropEvent drop(QPointF(centreOf(crate)), Qt::CopyAction, &items, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(dropController.accepted.size(), 1);
    EXPECT_EQ(QModelIndex(dropController.accepted.first()), indexOf(crate));
}

TEST_F(SourceListTest, BackgroundFollowsTheApplicationsActiveState)
{
    window.show();
    window.activateWindow();
    // Activation comes from the window system and takes time; the colours below mean nothing until
    // it has happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->activeStateChanged();
    EXPECT_TRUE(view->isDrawingActive());
    EXPECT_EQ(view->backgroundColour(), ZVTheme::theme().sourceListActiveBackgroundColour());

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Here activeStateChanged is not called by the test: the view has to notice by itself that its
    // window is no longer active.
    EXPECT_FALSE(view->isDrawingActive());
    EXPECT_EQ(view->backgroundColour(), ZVTheme::theme().sourceListInactiveBackgroundColour());
    EXPECT_EQ(view->viewport()->grab().toImage().pixelColor(100, 405),
              ZVTheme::theme().sourceListInactiveBackgroundColour());
}

TEST_F(SourceListTest, EditedTitleReachesTheItem)
{
    EXPECT_TRUE(view->controller()->setData(indexOf(crate), QStringLiteral("Closing Set")));
    EXPECT_EQ(crate->name(), QStringLiteral("Closing Set"));
    // Featured is not editable, so setData answers false and the name stays as it was.
    EXPECT_FALSE(view->controller()->setData(indexOf(featured), QStringLiteral("Nope")));
    EXPECT_EQ(featured->name(), QStringLiteral("Featured"));
}

TEST_F(SourceListTest, Screenshot)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->activeStateChanged();
    view->expand(indexOf(topDownloads));
    select(featured);
    tagger->setStatusType(SourceItem::kStatusBusy);
    view->viewport()->grab(); // places the spinner
    // The indicator is read without a null check, which holds only because the grab above has
    // painted the busy row.
    ZV_WAIT_UNTIL(tagger->existingProgressIndicator()->isAnimating());

    const QImage image = view->grab().toImage();
    // Goes to the build directory when the variable is set, else to the temporary folder. An
    // existing picture of that name is overwritten.
    const QString folder
        = qEnvironmentVariable("ZV_BUILD_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(image.save(folder + QStringLiteral("/source-list.png")));

    // The selected row carries the highlight, not the list's background.
    const QRect row = view->visualRect(indexOf(featured));
    EXPECT_NE(image.pixelColor(view->width() / 2, row.center().y()), view->backgroundColour());
}
