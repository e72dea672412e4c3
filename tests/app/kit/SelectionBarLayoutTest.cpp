/*
 * Tests the arithmetic that places a section control between two accessory views, a row of
 * controls, and a label beside a pop-up. Sizes go in and rectangles come out, so no widget is
 * needed and the expected numbers can be worked out by hand. Views that can shrink carry two
 * widths, the current one and a recorded one; the recorded width is the limit they grow back to.
 */
#include "SelectionBarLayout.h"

#include <gtest/gtest.h>

using namespace selectionbar;

namespace {

// Every label is 5 points per character.
qreal fivePerCharacter(const QString &text)
{
    // A fixed measure in place of font metrics keeps the expected widths the same on every
    // machine.
    return 5.0 * text.size();
}

// Leaves both accessories unset; a test that needs them adds them to the result.
BarInput bar(qreal width, float preferred, int segments)
{
    BarInput input;
    input.bounds = QSizeF(width, 30);
    input.preferredWidth = preferred;
    input.segmentCount = segments;
    return input;
}

} // namespace

TEST(SelectionBarLayout, PreferredWidthIsTheWidestLabelPlusTwentyPerSection)
{
    // The widest label has 10 characters: 10 × 5 + 20 = 70 for each section, times 3 is 210.
    EXPECT_FLOAT_EQ(
        preferredWidth({QString(10, 'x'), QString(4, 'x'), QString(7, 'x')}, fivePerCharacter),
        210.0f);
    EXPECT_FLOAT_EQ(preferredWidth({}, fivePerCharacter), 0.0f);
    // 100 / 3 is floored to 33, and zero segments give 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(segmentWidth(100.0f, 3), 33.0f);
    EXPECT_FLOAT_EQ(segmentWidth(100.0f, 0), 0.0f);
}

TEST(SelectionBarLayout, SegmentWidthsForTheRoomBesideTheAccessories)
{
    struct Case
    {
        const char *name;
        qreal barWidth;
        // An accessory is given as recorded width, current width and height: {100, 80, 20} was
        // recorded at 100 and is 80 wide now.
        std::optional<Accessory> left;
        std::optional<Accessory> right;
        // The expected width after flooring. With both views it is 210 × 235 / 290 / 3 = 56.7, so
        // 56.
        float segment;
    };
    // Three sections preferring 210 points. Room: W - 20 - 10 (k - 1) - left's recorded width
    // - R (the preferred rectangle's left edge, (W - 210) / 2) when a right view exists;
    // need: 210 + the right view's current width.
    const Case cases[] = {
        {"wide bar", 600, {}, {}, 70},
        {"just enough", 230, {}, {}, 70},
        // room 200 < 210: 70 × 200 / 210 = 66.67, floored.
        {"one short", 220, {}, {}, 66},
        // room 400 - 20 - 10 - 100 = 270 >= 210.
        {"left view", 400, Accessory{100, 100, 20}, {}, 70},
        // room 300 - 20 - 10 - 150 = 120: 210 × 120 / 210 / 3 = 40.
        {"left view, narrow bar", 300, Accessory{150, 150, 20}, {}, 40},
        // R = 195: room 600 - 20 - 10 - 195 = 375, need 210 + 100 = 310.
        {"right view", 600, {}, Accessory{100, 100, 20}, 70},
        // R = 145: room 500 - 30 - 145 = 325, need 210 + 150 = 360: 210 × 325 / 360 / 3.
        {"right view shrinks early", 500, {}, Accessory{150, 150, 20}, 63},
        // R = 145: room 500 - 40 - 80 - 145 = 235, need 210 + 80 = 290.
        {"both views", 500, Accessory{80, 80, 20}, Accessory{100, 80, 20}, 56},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BarInput input = bar(c.barWidth, 210, 3);
        input.left = c.left;
        input.right = c.right;
        const BarLayout layout = layoutBar(input);
        EXPECT_FLOAT_EQ(layout.segmentWidth, c.segment);
        // The control is as wide as its floored segments together, 3 × 56 = 168 in the last case,
        // and not the 170 points before flooring.
        EXPECT_EQ(layout.sectionControl.width(), 3 * c.segment);
    }
}

TEST(SelectionBarLayout, ControlCentredOnePointHighAccessoriesTenFromTheEdges)
{
    BarInput input = bar(600, 210, 3);
    input.left = Accessory{120, 120, 16};
    input.right = Accessory{90, 90, 20};
    // Three segments of 57 make 171, so the control starts at (600 - 171) / 2 = 214.5. Its top is
    // (30 - 19) / 2 = 5.5, less the one point it sits higher.
    const BarLayout layout = layoutBar(input);
    // 600 - 20 - 20 - 120 - 195 = 245 < 300: segments floor(210 × 245 / 300 / 3) = 57.
    EXPECT_EQ(layout.sectionControl, QRectF(214.5, 4.5, 171, 19));
    ASSERT_TRUE(layout.right && layout.left);
    // The accessories are centred without that extra point: (30 - 20) / 2 = 5 and (30 - 16) / 2 =
    // 7. The right one starts at 600 - 10 - 90 = 500.
    EXPECT_EQ(*layout.right, QRectF(500, 5, 90, 20));
    EXPECT_EQ(*layout.left, QRectF(10, 7, 120, 16));
}

TEST(SelectionBarLayout, RightAccessoryGrowsBackOnlyToItsRecordedWidth)
{
    BarInput narrow = bar(320, 60, 3);
    narrow.right = Accessory{200, 200, 20};
    // Here R = 130, the room is 320 - 20 - 10 - 130 = 160 and the need 260, so a segment is
    // floor(60 × 160 / 260 / 3) = 12. The control then spans 142 to 178, which leaves the right
    // view 320 - 178 - 20 = 122 points.
    const BarLayout shrunk = layoutBar(narrow);
    ASSERT_TRUE(shrunk.right);
    const qreal shrunkWidth = shrunk.right->width();
    EXPECT_LT(shrunkWidth, 200);
    EXPECT_EQ(shrunk.right->width(), 320 - shrunk.sectionControl.right() - 20);

    for (qreal width : {700.0, 2000.0}) {
        BarInput wide = bar(width, 60, 3);
        // The shrunk width goes back in as the current one while the recorded width stays 200.
        // Even 2000 points of bar must not make the view wider than that.
        wide.right = Accessory{200, shrunkWidth, 20};
        const BarLayout grown = layoutBar(wide);
        ASSERT_TRUE(grown.right);
        EXPECT_EQ(grown.right->width(), 200);
        EXPECT_EQ(grown.right->right(), width - 10);
    }
}

TEST(SelectionBarLayout, NoRoomLeavesEmptyFrames)
{
    // The room is 10 - 20 - 10 - 50 = -70, so the segment width may come out negative, but the
    // frames must stop at zero width.
    BarInput input = bar(10, 210, 3);
    input.left = Accessory{50, 50, 20};
    const BarLayout layout = layoutBar(input);
    EXPECT_LE(layout.segmentWidth, 0);
    EXPECT_EQ(layout.sectionControl.width(), 0);
    ASSERT_TRUE(layout.left);
    EXPECT_EQ(layout.left->width(), 0);
}

TEST(AccessoryRow, PinnedRowsPlaceControlsFiveApart)
{
    // Three controls recorded at 40, 60 and 30 points, given out of order.
    const QList<RowItem> items = {
        {QRectF(50, 2, 40, 18), 40.0},
        {QRectF(0, 2, 60, 18), 60.0},
        {QRectF(120, 4, 30, 14), 30.0},
    };
    struct Case
    {
        const char *name;
        qreal width;
        RowDirection direction;
        // Frames come back in the order the items were given, while placing goes by their left
        // edges. From the right in 200 points: 200 - 30 = 170, then 170 - 5 - 40 = 125, then 125 -
        // 5 - 60 = 60.
        QList<QRectF> frames;
    };
    const Case cases[] = {
        {"right",
         200,
         RowDirection::FromRight,
         {QRectF(125, 2, 40, 18), QRectF(60, 2, 60, 18), QRectF(170, 4, 30, 14)}},
        {"left",
         200,
         RowDirection::FromLeft,
         {QRectF(65, 2, 40, 18), QRectF(0, 2, 60, 18), QRectF(110, 4, 30, 14)}},
        {"unmoved",
         200,
         RowDirection::Unmoved,
         {QRectF(50, 2, 40, 18), QRectF(0, 2, 60, 18), QRectF(120, 4, 30, 14)}},
        // share floor((100 - 10) / 3) = 30 for each.
        {"narrow, right",
         100,
         RowDirection::FromRight,
         {QRectF(35, 2, 30, 18), QRectF(0, 2, 30, 18), QRectF(70, 4, 30, 14)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layoutRow(c.width, items, c.direction), c.frames);
    }
    EXPECT_TRUE(layoutRow(100, {}, RowDirection::FromRight).isEmpty());
}

TEST(AccessoryRow, WidthsGrowBackToTheRecordedWidthOnly)
{
    // A control shrunk earlier to 20 of its recorded 50.
    const QList<RowItem> items = {{QRectF(80, 0, 20, 18), 50.0}, {QRectF(0, 0, 30, 18), {}}};
    // Each control could have floor((300 - 5) / 2) = 147 points, so the recorded widths decide:
    // 300 - 50 = 250, then 250 - 5 - 30 = 215.
    const QList<QRectF> frames = layoutRow(300, items, RowDirection::FromRight);
    EXPECT_EQ(frames[0], QRectF(250, 0, 50, 18));
    // Without a recorded width a control keeps its own width as the limit.
    EXPECT_EQ(frames[1], QRectF(215, 0, 30, 18));
}

TEST(LabeledPopup, PopupFlushRightLabelUpToThreePointsShort)
{
    struct Case
    {
        const char *name;
        qreal width;
        QRectF label;
        QRectF popup;
    };
    // The pop-up is 90 wide on input and grows to the 120 passed last: it starts at 300 - 120 =
    // 180 and the label ends at 177. In 100 points it takes everything, and the label's width
    // stops at 0 instead of going negative.
    const Case cases[] = {
        {"wide", 300, QRectF(0, 4, 177, 17), QRectF(180, 2, 120, 22)},
        {"narrower than the pop-up", 100, QRectF(0, 4, 0, 17), QRectF(0, 2, 100, 22)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LabeledPopupLayout layout
            = layoutLabeledPopup(c.width, QRectF(8, 4, 50, 17), QRectF(60, 2, 90, 22), 120);
        EXPECT_EQ(layout.label, c.label);
        EXPECT_EQ(layout.popup, c.popup);
    }
}
