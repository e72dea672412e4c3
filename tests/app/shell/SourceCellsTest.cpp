/*
 * Tests the cells that draw a source-list row, the column that hands out its cell per row, and the
 * animator that looks after busy items. The drawing tests paint into a transparent image and look
 * for any non-transparent pixel, while the geometry tests compare rectangles and rays with values
 * worked out by hand. The column and animator tests need a real view and model, since rows,
 * spinners and editors exist only there. The shared animator is a process-wide pointer, so each
 * test that makes one must also let it go before the next test starts.
 */
#include "SourceItem.h"
#include "SourceItemFixtures.h"
#include "SourceListAnimator.h"
#include "SourceListBadge.h"
#include "SourceListCell.h"
#include "SourceListColumn.h"
#include "SourceListGroupCell.h"
#include "SourceListModel.h"
#include "SourceListStatusCell.h"
#include "SourceListView.h"

#include "ZVProgressIndicator.h"
#include "support/TestSupport.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Whether anything at all was drawn into a transparent image.
bool anythingDrawn(const QImage &image)
{
    // Alpha alone decides, so a pixel drawn in black counts as much as a coloured one. This works
    // only on an image that was fully transparent before painting.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() != 0)
                return true;
        }
    }
    return false;
}

QImage transparentImage()
{
    QImage image(80, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill, leftover bytes could pass for
    // something drawn.
    image.fill(Qt::transparent);
    return image;
}

class SourceCellsTest : public ::testing::Test
{
protected:
    // Pins the digit grouping, so that 1000 reads "1,000" whatever the machine's locale is. The
    // default locale is process-wide and is not put back afterwards.
    SourceCellsTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

} // namespace

TEST_F(SourceCellsTest, BadgesWidenForLongCountsAndAreNeverNarrowerThan22)
{
    struct Case
    {
        double value;
        QString text;
        bool atMinimum;
    };
    // One digit fits into the minimum width, while "1,000" needs more, so both branches of the
    // width rule are covered.
    const QList<Case> cases{{1, "1", true}, {9, "9", true}, {1000, "1,000", false}};
    const QRectF frame(10, 30, 120, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SourceListBadge::text(c.value), c.text);

        // The status column's badge: centred, 4 points below the top.
        const QRectF status = SourceListStatusCell::counterRectForFrame(frame, c.value);
        const qreal statusText
            = QFontMetricsF(SourceListStatusCell::counterFont()).horizontalAdvance(c.text);
        // The capsule is the text plus 8, at least 20, plus 2 for the outline's room. Text up to
        // 12 wide therefore gives 22, and text 30 wide gives 40.
        EXPECT_DOUBLE_EQ(status.width(), qMax(statusText + 8, qreal(20)) + 2);
        EXPECT_DOUBLE_EQ(status.center().x(), frame.center().x());
        EXPECT_EQ(status.top(), 34);
        EXPECT_EQ(status.height(), 14);

        // The row's badge, at the right edge.
        const qreal rowText
            = QFontMetricsF(SourceListCell::counterFont()).horizontalAdvance(c.text);
        const QRectF row = SourceListCell::counterRectForFrame(frame, rowText);
        // With this frame the right edge is 10 + 120 - 5 = 125, however wide the text is; a longer
        // count grows to the left.
        EXPECT_DOUBLE_EQ(row.right(), frame.right() - 5);

        for (const QRectF &badge : {status, row}) {
            if (c.atMinimum)
                EXPECT_EQ(badge.width(), 22);
            else
                EXPECT_GT(badge.width(), 22);
        }
    }
}

TEST_F(SourceCellsTest, StatusCellDrawsOnlyForItemsThatShowStatusWithACountOrWhileBusy)
{
    struct Case
    {
        const char *what;
        bool showsStatus;
        int statusType;
        double value;
        bool drawn;
    };
    // A count is drawn from 1 upwards, so 0.7 stays blank instead of being rounded up to a "1".
    // Busy needs no count, but neither kind is drawn unless the item shows its status.
    const QList<Case> cases{
        {"count, status not shown", false, SourceItem::kStatusCount, 5, false},
        {"busy, status not shown", false, SourceItem::kStatusBusy, 0, false},
        {"count of 0", true, SourceItem::kStatusCount, 0, false},
        {"count below 1", true, SourceItem::kStatusCount, 0.7, false},
        {"negative count", true, SourceItem::kStatusCount, -3, false},
        {"count of 1", true, SourceItem::kStatusCount, 1, true},
        {"busy", true, SourceItem::kStatusBusy, 0, true},
    };
    // One cell serves all the cases, as one cell serves all rows of a column, so nothing from the
    // item before may show in the next.
    SourceListStatusCell cell;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto item = leaf(QStringLiteral("Available"), c.value);
        item->setShowsStatus(c.showsStatus);
        item->setStatusType(c.statusType);
        cell.setObjectValue(item.get());
        QImage image = transparentImage();
        QPainter painter(&image);
        cell.drawWithFrame(&painter, image.rect(), nullptr, false);
        // Painting has to be finished before the image is read, and the painter must let go of the
        // image before the image is destroyed.
        painter.end();
        EXPECT_EQ(anythingDrawn(image), c.drawn);
    }

    // The cell does not keep its item: one that is gone draws nothing.
    auto gone = leaf(QStringLiteral("Gone"), 4);
    // With its status shown and a count of 4 this item would be drawn if it were still there, so
    // the blank image below can only come from its being gone.
    gone->setShowsStatus(true);
    cell.setObjectValue(gone.get());
    gone.reset();
    EXPECT_EQ(cell.objectValue(), nullptr);
    QImage image = transparentImage();
    QPainter painter(&image);
    cell.drawWithFrame(&painter, image.rect(), nullptr, false);
    painter.end();
    EXPECT_FALSE(anythingDrawn(image));
    EXPECT_TRUE(SourceListStatusCell::expansionFrameWithFrame(QRectF(0, 0, 40, 20)).isEmpty());
}

TEST_F(SourceCellsTest, StatusCellTakesTheRowsItemFromTheIndex)
{
    auto counted = leaf(QStringLiteral("Available"), 12);
    counted->setShowsStatus(true);
    // Same count as the other item, but leaf() leaves showsStatus at its default of false, so the
    // flag alone makes the difference.
    auto hidden = leaf(QStringLiteral("Downloaded"), 12);
    SourceListModel model;
    model.setContent({group(QStringLiteral("DOWNLOADS"), {counted, hidden})});

    SourceListStatusCell cell;
    // Goes through paint(), the delegate's entry point, with nothing set on the cell beforehand:
    // the item can come only from the model index.
    auto drawn = [&](const SourceItemPtr &item) {
        QImage image = transparentImage();
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        cell.paint(&painter, option, model.indexForItem(item.get()));
        painter.end();
        return anythingDrawn(image);
    };
    EXPECT_TRUE(drawn(counted));
    EXPECT_FALSE(drawn(hidden));
    // A null item stands for a row without an item; painting it must leave the image blank and not
    // fail.
    EXPECT_FALSE(drawn(nullptr));
}

TEST_F(SourceCellsTest, ProgressWheelRaysForSmallAndLargeFrames)
{
    // inner and outer are the distances of a ray's two ends from the frame's centre. They are
    // written as factor times side, so a wrong side can be told from a wrong factor.
    struct Case
    {
        QRectF frame;
        double value;
        qreal inner, outer, lineWidth;
        QPointF firstRayDirection;
    };
    // Small: side 15 (20 - 5); large: side 35, and 32 is the smallest large side. A value
    // of a quarter turns the first ray from straight up to the right; y grows downwards.
    const QList<Case> cases{
        {QRectF(0, 0, 20, 20), 0, 0.27 * 15, 0.48 * 15, 0.08 * 15, {0, -1}},
        {QRectF(100, 50, 45, 40), 0.25, 0.23 * 35, 0.38 * 35, 0.08 * 35, {1, 0}},
        {QRectF(0, 0, 37, 37), 0.5, 0.23 * 32, 0.38 * 32, 0.08 * 32, {0, 1}},
        {QRectF(0, 0, 36, 36), 0.5, 0.27 * 31, 0.48 * 31, 0.08 * 31, {0, 1}},
    };
    for (const Case &c : cases) {
        // The frame widths differ from case to case, so the width is enough to name the failing
        // one.
        SCOPED_TRACE(c.frame.width());
        const SourceListStatusCell::ProgressWheel wheel
            = SourceListStatusCell::progressWheelForFrame(c.frame, c.value);
        // Has to stop the test on failure, because the loop below reads the rays by index up to
        // 11.
        ASSERT_EQ(wheel.rays.size(), 12);
        EXPECT_NEAR(wheel.lineWidth, c.lineWidth, 1e-9);
        const QPointF centre = c.frame.center();
        // In the second case the first ray points right, at angle 0. Ray 3 is then at -90 degrees,
        // which gives (0, -1): straight up, since y grows downwards.
        for (int ray = 0; ray < 12; ++ray) {
            SCOPED_TRACE(ray);
            // Each ray a twelfth of a turn counter-clockwise (on screen) from the one before.
            const qreal angle
                = std::atan2(c.firstRayDirection.y(), c.firstRayDirection.x()) - ray * M_PI / 6;
            const QPointF direction(std::cos(angle), std::sin(angle));
            const QLineF expected(centre + c.inner * direction, centre + c.outer * direction);
            const QLineF &actual = wheel.rays.at(ray);
            // A tolerance is needed because the sine and cosine of these angles are rarely exact;
            // cos(pi/2), for one, comes out as a tiny number and not 0.
            EXPECT_NEAR(actual.p1().x(), expected.p1().x(), 1e-9);
            EXPECT_NEAR(actual.p1().y(), expected.p1().y(), 1e-9);
            EXPECT_NEAR(actual.p2().x(), expected.p2().x(), 1e-9);
            EXPECT_NEAR(actual.p2().y(), expected.p2().y(), 1e-9);
        }
    }
    // Too small a frame for a wheel.
    EXPECT_TRUE(SourceListStatusCell::progressWheelForFrame(QRectF(0, 0, 5, 40), 0).rays.isEmpty());
}

TEST_F(SourceCellsTest, GroupCellShowsTitlesInCapitals)
{
    // The capitals follow Unicode, not ASCII: "ß" turns into two letters, so the shown title can
    // be longer than the name, and an accented letter keeps its accent.
    const QList<std::pair<QString, QString>> cases{
        {"Crates", "CRATES"},
        {"of interest", "OF INTEREST"},
        {"Straße 2", "STRASSE 2"},
        {"élan", "ÉLAN"},
        {"", ""},
    };
    for (const auto &[title, shown] : cases)
        EXPECT_EQ(SourceListGroupCell::embossedString(title), shown) << title.toStdString();
}

TEST_F(SourceCellsTest, ColumnMakesItsCellEditablePerVisibleRow)
{
    auto crate = leaf(QStringLiteral("Warm-up Set"));
    crate->setIsEditable(true);
    auto plain = leaf(QStringLiteral("Peak Time"));
    auto hiddenChild = leaf(QStringLiteral("Hidden"));
    hiddenChild->setIsEditable(true);
    auto collapsed = leaf(QStringLiteral("Collapsed"));
    collapsed->setIsLeaf(false);
    collapsed->setChildren({hiddenChild});
    auto other = leaf(QStringLiteral("Other Crate"));
    other->setIsEditable(true);

    SourceListView view;
    view.controller()->setContent(
        {group(QStringLiteral("CRATES"), {crate, plain, collapsed, other})});
    // The row numbers below depend on this. Were the branch open, Hidden would take row 4 and push
    // Other Crate to row 5.
    ASSERT_FALSE(view.isExpanded(view.controller()->indexForItem(collapsed.get())));

    auto *cell = new SourceListStatusCell;
    auto *column = new SourceListColumn(&view, 1, cell);
    // The view is the column's parent, so the column is deleted with it and must not be deleted
    // here.
    EXPECT_EQ(column->parent(), &view);
    EXPECT_EQ(view.itemDelegateForColumn(1), cell);
    EXPECT_EQ(cell->font(), SourceListCell::titleFont(false));

    // Visible rows: CRATES, Warm-up Set, Peak Time, Collapsed, Other Crate. A row below 0
    // leaves the cell as the row before made it; a row past the last has no item.
    const QList<std::pair<int, bool>> rows{{1, true},  {-1, true},  {0, false},
                                           {2, false}, {-5, false}, {4, true},
                                           {3, false}, {4, true},   {99, false}};
    // The order of the rows matters, because a negative row keeps the last answer: -1 after row 1
    // stays editable, while -5 after row 2 stays not editable. Row 99 does not keep row 4's answer
    // but resets it.
    for (const auto &[row, editable] : rows) {
        EXPECT_EQ(column->dataCellForRow(row), cell) << row;
        EXPECT_EQ(cell->isEditable(), editable) << row;
    }

    // Only an editable cell offers an editor.
    QWidget parent;
    QStyleOptionViewItem option;
    const QModelIndex index = view.controller()->indexForItem(crate.get());
    // The index handed to createEditor is the editable crate's both times. What decides is the
    // state the last dataCellForRow call left in the cell, here that of Peak Time.
    column->dataCellForRow(2);
    EXPECT_EQ(cell->createEditor(&parent, option, index), nullptr);
    column->dataCellForRow(1);
    EXPECT_NE(cell->createEditor(&parent, option, index), nullptr);
}

TEST_F(SourceCellsTest, AnimatorReturnsABusyItemToIdle)
{
    // Holds only if no earlier test in the process left an animator alive.
    EXPECT_EQ(SourceListAnimator::sharedInstance(), nullptr);
    auto available = leaf(QStringLiteral("Available"), 3);
    auto downloaded = leaf(QStringLiteral("Downloaded"), 8);
    QWidget window;
    window.resize(220, 200);
    auto *view = new SourceListView(&window);
    view->resize(220, 200);
    view->controller()->setContent({group(QStringLiteral("DOWNLOADS"), {available, downloaded})});
    window.show();

    auto *first = new SourceListAnimator(view, &window);
    // The newer animator takes over as the shared one. Being declared after the window, it is also
    // destroyed before the window and the view it points to.
    SourceListAnimator animator(view);
    EXPECT_EQ(SourceListAnimator::sharedInstance(), &animator);
    EXPECT_EQ(animator.sourceListView(), view);
    // Destroying an animator may clear the shared pointer only if it points to that very one;
    // otherwise the newer animator would be lost here.
    delete first;
    EXPECT_EQ(SourceListAnimator::sharedInstance(), &animator);

    // Adding an item twice must track it once, so that a single removal is enough.
    animator.addItem(available);
    animator.addItem(available);
    EXPECT_EQ(animator.items(), (QList<SourceItemPtr>{available}));

    available->setStatusType(SourceItem::kStatusBusy);
    view->viewport()->grab(); // the row cell places the spinner
    ZVProgressIndicator *spinner = available->existingProgressIndicator();
    ASSERT_NE(spinner, nullptr);
    ASSERT_EQ(spinner->parentWidget(), view->viewport());
    // The spinner starts from the event loop and not inside the paint, hence a wait and not a
    // plain check.
    ZV_WAIT_UNTIL(spinner->isAnimating());

    animator.removeItem(available);
    EXPECT_TRUE(animator.items().isEmpty());
    // Removal resets the count as well as the type: the 3 given at the start is now 0, so no badge
    // is left behind.
    EXPECT_EQ(available->statusType(), SourceItem::kStatusCount);
    EXPECT_EQ(available->statusValue(), 0);
    EXPECT_FALSE(spinner->isAnimating());
    // The spinner stops at once but leaves the viewport only on a later turn of the event loop.
    ZV_WAIT_UNTIL(spinner->parentWidget() == nullptr);
    EXPECT_FALSE(spinner->isVisible());

    // An item it does not track is returned to idle all the same.
    animator.removeItem(downloaded);
    EXPECT_EQ(downloaded->statusValue(), 0);
}

TEST_F(SourceCellsTest, SharedAnimatorIsGoneWithIt)
{
    SourceListView view;
    {
        SourceListAnimator animator(&view);
        EXPECT_EQ(SourceListAnimator::sharedInstance(), &animator);
    }
    // The inner scope has destroyed the animator while its view lives on; a pointer kept here
    // would dangle for the next caller.
    EXPECT_EQ(SourceListAnimator::sharedInstance(), nullptr);
}
