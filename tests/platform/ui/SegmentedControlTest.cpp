/*
 * Drives a segmented control from code, with simulated mouse and key events and through its
 * accessibility interface, then checks selection, signals and geometry. Every test starts from a
 * fresh fixture with three segments. Two spies count separately: one the action that a click
 * sends, the other the changes of the selection. Comparing their counts shows whether a step
 * acted, changed the selection, or did both.
 */
#include "ui/SegmentedControl.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using zv::SegmentedControl;

namespace {

// Three segments 40 points wide, tags 10, 20, 30.
struct Fixture
{
    Fixture()
    {
        // The segments have to exist before their labels, tags and widths are set by index.
        control.setSegmentCount(3);
        for (int i = 0; i < 3; ++i) {
            control.setLabel(QStringLiteral("S%1").arg(i), i);
            control.setTag(10 * (i + 1), i);
            control.setWidth(40, i);
        }
        // 3 × 40 = 120, so the segments fill the control exactly and segment 1 covers x from 40 to
        // 80.
        control.resize(120, 20);
    }
    QPoint centreOf(int segment) const { return control.segmentRect(segment).center().toPoint(); }

    SegmentedControl control;
    // The spies take the control's address when they are built, so they are declared after it.
    // They already listen while the constructor body sets the control up.
    QSignalSpy actions{&control, &SegmentedControl::triggered};
    QSignalSpy changes{&control, &SegmentedControl::selectedSegmentChanged};
};

} // namespace

TEST(SegmentedControl, StartsWithoutSelectionAndSelectsInCodeWithoutAction)
{
    Fixture f;
    EXPECT_EQ(f.control.selectedSegment(), -1);
    EXPECT_EQ(f.control.selectedTag(), -1);

    EXPECT_TRUE(f.control.selectSegmentWithTag(20));
    EXPECT_EQ(f.control.selectedSegment(), 1);
    EXPECT_EQ(f.control.selectedTag(), 20);
    EXPECT_FALSE(f.control.selectSegmentWithTag(99));
    EXPECT_EQ(f.control.selectedSegment(), 1);
    // Past the last index, 2: this clears the selection instead of leaving it alone.
    f.control.setSelectedSegment(7);
    EXPECT_EQ(f.control.selectedSegment(), -1);

    EXPECT_EQ(f.actions.count(), 0);
    // 1, then -1; a failed select changes nothing.
    ASSERT_EQ(f.changes.count(), 2);
    EXPECT_EQ(f.changes.at(1).at(0).toInt(), -1);
}

TEST(SegmentedControl, ClickSendsTheActionAlsoOnTheSelectedSegment)
{
    Fixture f;
    QTest::mouseClick(&f.control, Qt::LeftButton, {}, f.centreOf(2));
    EXPECT_EQ(f.control.selectedSegment(), 2);
    QTest::mouseClick(&f.control, Qt::LeftButton, {}, f.centreOf(2));
    // The second click acts again but selects nothing new, hence two actions and one change.
    EXPECT_EQ(f.actions.count(), 2);
    EXPECT_EQ(f.changes.count(), 1);

    f.control.performClick();
    EXPECT_EQ(f.actions.count(), 3);
}

TEST(SegmentedControl, PressTrackedToTheReleaseOverTheSameSegment)
{
    struct Case
    {
        const char *name;
        int pressOn;
        int releaseOn; // -1: outside the control
        bool enabled;
        int actions;
    };
    const Case cases[] = {
        {"same segment", 0, 0, true, 1},
        {"released on another segment", 0, 1, true, 0},
        {"dragged off the control", 1, -1, true, 0},
        {"disabled segment", 1, 1, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.control.setSegmentEnabled(c.enabled, c.pressOn);
        QTest::mousePress(&f.control, Qt::LeftButton, {}, f.centreOf(c.pressOn));
        // A press on a disabled segment skips these checks; only those after the release apply to
        // it.
        if (c.enabled) {
            EXPECT_EQ(f.control.highlightedSegment(), c.pressOn);
            EXPECT_TRUE(f.control.isPressedByMouse());
        }
        // The point (60, 40) is level with segment 1 in x but below the control, which is 20 high.
        const QPoint release = c.releaseOn < 0 ? QPoint(60, 40) : f.centreOf(c.releaseOn);
        QTest::mouseMove(&f.control, release);
        QTest::mouseRelease(&f.control, Qt::LeftButton, {}, release);
        EXPECT_EQ(f.actions.count(), c.actions);
        // Selection and action go together: where no action is sent, the selection stays at its
        // initial -1.
        EXPECT_EQ(f.control.selectedSegment(), c.actions ? c.pressOn : -1);
        EXPECT_EQ(f.control.highlightedSegment(), -1);
    }
}

TEST(SegmentedControl, SpacePressesTheFocusedSegmentWithoutMouse)
{
    Fixture f;
    f.control.setSelectedSegment(0);
    // The arrow moves the focus from segment 0 to 1 and sends no action. Space then highlights
    // segment 1, and the single action comes by the time the key is released.
    QTest::keyPress(&f.control, Qt::Key_Right);
    QTest::keyPress(&f.control, Qt::Key_Space);
    EXPECT_EQ(f.control.highlightedSegment(), 1);
    EXPECT_FALSE(f.control.isPressedByMouse());
    QTest::keyRelease(&f.control, Qt::Key_Space);
    EXPECT_EQ(f.control.selectedSegment(), 1);
    EXPECT_EQ(f.actions.count(), 1);
}

TEST(SegmentedControl, GeometryFollowsTheSegmentWidths)
{
    Fixture f;
    f.control.setWidth(25, 1);
    // Segment 2 now starts at 40 + 25 = 65 and ends at 105. That right edge is outside, although
    // the control itself is still 120 wide.
    EXPECT_EQ(f.control.segmentRect(2), QRectF(65, 0, 40, 20));
    EXPECT_EQ(f.control.segmentAt(QPointF(64.5, 5)), 1);
    EXPECT_EQ(f.control.segmentAt(QPointF(105, 5)), -1);
    f.control.sizeToFit();
    EXPECT_EQ(f.control.width(), 105);
    EXPECT_EQ(f.control.height(), 20);

    // Width 0: as wide as the label needs.
    f.control.setWidth(0, 0);
    EXPECT_GT(f.control.segmentWidth(0), 2 * SegmentedControl::kLabelPadding);
}

TEST(SegmentedControl, FewerSegmentsDropTheSelectionThatWent)
{
    Fixture f;
    f.control.setSelectedSegment(2);
    f.control.setSegmentCount(2);
    // Index 2 no longer exists with two segments, and the selection does not slide to a neighbour.
    EXPECT_EQ(f.control.selectedSegment(), -1);
    f.control.setSelectedSegment(1);
    f.control.setSegmentCount(0);
    EXPECT_EQ(f.control.selectedSegment(), -1);
    EXPECT_EQ(f.control.sizeHint().width(), 0);
    EXPECT_EQ(f.actions.count(), 0);
}

TEST(SegmentedControl, ShowsItsSegmentsToAssistiveTechnologyAsButtons)
{
    Fixture f;
    f.control.setSegmentEnabled(false, 2);
    f.control.setSelectedSegment(1);
    QAccessibleInterface *control = QAccessible::queryAccessibleInterface(&f.control);
    ASSERT_TRUE(control);
    ASSERT_EQ(control->childCount(), 3);
    QAccessibleInterface *segment = control->child(1);
    EXPECT_EQ(segment->role(), QAccessible::Button);
    EXPECT_EQ(segment->text(QAccessible::Name), QStringLiteral("S1"));
    // Accessibility rectangles are in screen coordinates, so the expected one is mapped from the
    // control; childAt() below takes screen positions too.
    EXPECT_EQ(segment->rect(), QRect(f.control.mapToGlobal(QPoint(40, 0)), QSize(40, 20)));
    EXPECT_TRUE(segment->state().checked);
    EXPECT_FALSE(control->child(0)->state().checked);
    EXPECT_TRUE(control->child(2)->state().disabled);
    EXPECT_EQ(control->childAt(f.control.mapToGlobal(f.centreOf(0)).x(),
                               f.control.mapToGlobal(f.centreOf(0)).y()),
              control->child(0));

    // A press clicks the segment; a disabled one does nothing.
    control->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.control.selectedSegment(), 0);
    EXPECT_EQ(f.actions.count(), 1);
    control->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Still the one action from segment 0, since segment 2 was disabled at the start.
    EXPECT_EQ(f.actions.count(), 1);
}
