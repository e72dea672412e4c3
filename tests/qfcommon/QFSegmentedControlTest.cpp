/*
 * Checks how a segmented control divides its width among its segments, and what new titles and
 * tags do to the selection and the action. A subclass measures labels by their number of
 * characters, so the expected widths do not depend on a font. The tests set titles and tags
 * together, then read back the widths, the selected tag and the number of actions sent.
 */
#include "QFSegmentedControl.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Labels measure their length in characters × 5, so "xxxxxxxx" is 40 points wide.
class MeasuredControl : public QFSegmentedControl
{
public:
    qreal labelWidth(const QString &label) const override { return 5.0 * label.size(); }
};

QString ofWidth(int points)
{
    // Works for multiples of 5: 55 gives 11 characters, which measure 55 again.
    return QString(points / 5, QLatin1Char('x'));
}

const QStringList kTitles = {ofWidth(40), ofWidth(55), ofWidth(30)};

QList<qreal> widthsOf(const QFSegmentedControl &control)
{
    QList<qreal> widths;
    for (int i = 0; i < control.segmentCount(); ++i)
        widths.append(control.widthForSegment(i));
    return widths;
}

} // namespace

TEST(QFSegmentedControl, SegmentsShareTheSmallerOfPreferredAndFrameWidth)
{
    struct Case
    {
        int frameWidth;
        qreal each;
    };
    // Preferred (55 + 20) × 3 = 225: narrower frames share theirs, wider ones 225.
    const Case cases[] = {{150, 47}, {300, 72}, {225, 72}, {10, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frameWidth);
        MeasuredControl control;
        control.resize(c.frameWidth, 20);
        control.setSegementTitles(kTitles, {1, 2, 3});
        EXPECT_FLOAT_EQ(control.preferredWidth(), 225.0f);
        // The expected widths are a third of the smaller width, less 3, in whole points: 150 / 3 -
        // 3 = 47, 225 / 3 - 3 = 72, and for 10 the third is 3, which leaves 0.
        EXPECT_EQ(widthsOf(control), QList<qreal>(3, c.each));
    }
}

TEST(QFSegmentedControl, EveryResizeSpreadsTheWidthsAgain)
{
    MeasuredControl control;
    control.resize(300, 20);
    // Qt holds back the resize event of a hidden widget until it is shown, so the control is shown
    // before the resizes under test.
    control.show();
    control.setSegementTitles(kTitles, {1, 2, 3});
    control.resize(150, 20);
    EXPECT_EQ(widthsOf(control), QList<qreal>(3, 47));
    control.resize(90, 20);
    EXPECT_EQ(widthsOf(control), QList<qreal>(3, 27));
    control.setSegementWidth(100);
    // The width passed in counts here, not the frame's 90: a third of 100 is 33, less 3 is 30.
    EXPECT_EQ(widthsOf(control), QList<qreal>(3, 30));
}

TEST(QFSegmentedControl, NewTitlesSelectAndSendTheAction)
{
    struct Case
    {
        const char *name;
        int selectBefore; // tag selected before, 0 for none
        QList<int> newTags;
        int selectedAfter;
        int actions;
    };
    const Case cases[] = {
        {"kept tag at a new index", 2, {3, 1, 2}, 2, 1},
        {"lost tag", 2, {4, 5, 6}, 4, 1},
        {"fresh control", 0, {7, 8, 9}, 7, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MeasuredControl control;
        control.resize(300, 20);
        if (c.selectBefore) {
            control.setSegementTitles(kTitles, {1, 2, 3});
            // The qualified call picks the base class's version, which selects without sending the
            // action.
            control.zv::SegmentedControl::selectSegmentWithTag(c.selectBefore);
        }
        // Connected only now, so actions sent during the preparation are not counted.
        QSignalSpy actions(&control, &QFSegmentedControl::triggered);
        control.setSegementTitles(kTitles, c.newTags);
        // Tag 2 stays selected though it moved from index 1 to 2; when the old tag is gone or
        // there was none, the first new tag is selected.
        EXPECT_EQ(control.selectedSegmentTag(), c.selectedAfter);
        EXPECT_EQ(actions.count(), c.actions);
    }
}

TEST(QFSegmentedControl, SelectByTagSendsOnlyForPresentTags)
{
    MeasuredControl control;
    control.setSegementTitles(kTitles, {1, 2, 3});
    QSignalSpy actions(&control, &QFSegmentedControl::triggered);
    EXPECT_FALSE(control.selectSegmentWithTag(9));
    // Setting the titles selected tag 1, and the unknown tag leaves that as it is.
    EXPECT_EQ(control.selectedSegmentTag(), 1);
    EXPECT_EQ(actions.count(), 0);
    EXPECT_TRUE(control.selectSegmentWithTag(3));
    EXPECT_TRUE(control.selectSegmentWithTag(3));
    EXPECT_EQ(control.selectedSegmentTag(), 3);
    EXPECT_EQ(actions.count(), 2);
}

TEST(QFSegmentedControl, NoSegmentsPreferNothingAndSendNothing)
{
    MeasuredControl control;
    control.resize(100, 20);
    QSignalSpy actions(&control, &QFSegmentedControl::triggered);
    control.setSegementTitles({}, {});
    control.setSegementWidth(100);
    EXPECT_EQ(control.preferredWidth(), 0.0f);
    EXPECT_EQ(control.selectedSegmentTag(), -1);
    EXPECT_EQ(actions.count(), 0);
}
