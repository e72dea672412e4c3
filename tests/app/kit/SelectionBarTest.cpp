/*
 * Tests the widgets themselves: a bar that reports its selected section to a target object and
 * through a signal, and two container views that lay out their children again on each resize. The
 * bar's target is wired before any titles are set, so the selection made by setting titles is
 * recorded as well. For the containers the order of calls matters: children are created, placed
 * and tagged first, then awakeFromNib runs, and only then do resizes give the expected frames.
 */
#include "ViewTag.h"
#include "ZVLabeledPopupView.h"
#include "ZVSelectionBar.h"
#include "ZVSelectionBarAccessoryView.h"

#include "ui/Responder.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Counts the section actions it receives.
class SectionOwner : public QObject, public zv::Responder
{
public:
    QObject *responderObject() override { return this; }
    bool respondsToAction(const QString &action) const override
    {
        return action == QLatin1String("sectionChanged:");
    }
    bool performAction(const QString &action, QObject *sender) override
    {
        // An action it does not know is reported as unhandled and leaves the tags alone.
        if (!respondsToAction(action))
            return false;
        // The cast is unchecked, so this action must be sent with the bar itself as the sender.
        tags.push_back(static_cast<ZVSelectionBar *>(sender)->selectedSectionTag());
        return true;
    }
    // A std::vector: Qt's comparison of two empty lists trips the sanitizer.
    std::vector<int> tags;
};

struct Bar
{
    Bar()
    {
        bar.resize(600, 30);
        bar.setSectionTarget(&owner);
        bar.setSectionAction(QStringLiteral("sectionChanged:"));
    }
    ZVSelectionBar bar;
    SectionOwner owner;
};

const QStringList kTitles
    = {QStringLiteral("Tracks"), QStringLiteral("Releases"), QStringLiteral("Charts")};

} // namespace

TEST(SelectionBar, NewTitlesKeepAPresentTagSilently)
{
    struct Case
    {
        const char *name;
        int selectedBefore; // 0: a fresh bar
        QList<int> newTags;
        int selectedAfter;
        std::vector<int> sent;
    };
    // A tag that is still present stays selected at its new index, and nothing is sent. A lost
    // tag, or a bar without titles so far, falls to the first new tag, which is sent once.
    const Case cases[] = {
        {"kept tag at a new index", 1002, {1003, 1001, 1002}, 1002, {}},
        {"lost tag", 1002, {1004, 1005, 1006}, 1004, {1004}},
        {"fresh bar", 0, {1001, 1002, 1003}, 1001, {1001}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bar b;
        if (c.selectedBefore) {
            b.bar.setSectionTitles(kTitles, {1001, 1002, 1003});
            b.bar.sectionControl()->selectSegmentWithTag(c.selectedBefore);
            // Forgets what the setup sent, so that only the second setSectionTitles is judged.
            b.owner.tags.clear();
        }
        b.bar.setSectionTitles(kTitles, c.newTags);
        EXPECT_EQ(b.bar.selectedSectionTag(), c.selectedAfter);
        EXPECT_EQ(b.owner.tags, c.sent);
    }
}

TEST(SelectionBar, SelectByTagSendsForPresentTagsOnly)
{
    Bar b;
    b.bar.setSectionTitles(kTitles, {1001, 1002, 1003});
    // Setting the titles has already sent 1001.
    b.owner.tags.clear();
    EXPECT_FALSE(b.bar.selectSectionWithTag(42));
    EXPECT_EQ(b.bar.selectedSectionTag(), 1001);
    EXPECT_TRUE(b.bar.selectSectionWithTag(1003));
    // Selecting the section that is already selected sends again, hence two entries of 1003.
    EXPECT_TRUE(b.bar.selectSectionWithTag(1003));
    EXPECT_EQ(b.owner.tags, (std::vector<int>{1003, 1003}));
}

TEST(SelectionBar, ClickOnASegmentSendsTheSectionAction)
{
    Bar b;
    // Attached before the titles are set, so it counts the first selection as well as the click.
    QSignalSpy changed(&b.bar, &ZVSelectionBar::sectionChanged);
    b.bar.setSectionTitles(kTitles, {1001, 1002, 1003});
    // Changing the segment alone sends nothing; only the click does, or there would be a third
    // tag.
    b.bar.sectionControl()->setSelectedSegment(2);
    b.bar.sectionControl()->performClick();
    EXPECT_EQ(b.owner.tags, (std::vector<int>{1001, 1003}));
    EXPECT_EQ(changed.count(), 2);
}

TEST(SelectionBar, LaysOutTheControlAndAccessories)
{
    Bar b;
    // Created without a parent; the bar becomes the parent when the view is handed over.
    auto *left = new QLabel(QStringLiteral("left"));
    left->resize(80, 16);
    auto *right = new QLabel(QStringLiteral("right"));
    right->resize(120, 20);
    b.bar.setLeftAccessoryView(left);
    b.bar.setRightAccessoryView(right);
    EXPECT_EQ(left->parentWidget(), &b.bar);
    b.bar.setSectionTitles(kTitles, {1, 2, 3});

    zv::SegmentedControl *control = b.bar.sectionControl();
    const float each = control->widthForSegment(0);
    EXPECT_GT(each, 0);
    EXPECT_EQ(control->widthForSegment(1), each);
    // Widget sizes are whole pixels, so the width is rounded, and the centre may be off by one.
    EXPECT_EQ(control->width(), qRound(3 * each));
    EXPECT_EQ(control->height(), 19);
    EXPECT_LE(std::abs(control->geometry().center().x() - 300), 1);
    // QRect::right() is x + width - 1, so one is added to get the real edge, 600 - 10.
    EXPECT_EQ(right->geometry().right() + 1, 590);
    EXPECT_EQ(left->x(), 10);

    // Replacing an accessory removes the old one.
    QPointer<QLabel> old(right);
    b.bar.setRightAccessoryView(nullptr);
    // No event loop runs here, so pending deferred deletions are carried out by hand before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST(SelectionBarAccessoryView, RowFollowsItsAlignment)
{
    ZVSelectionBarAccessoryView row;
    row.resize(200, 22);
    // Qt holds back the resize event of a hidden widget until it is shown, so the row must be
    // visible for the resizes below to take effect at once.
    row.show();
    auto *a = new QPushButton(&row);
    a->setGeometry(0, 2, 40, 18);
    setViewTag(a, 1);
    auto *b = new QPushButton(&row);
    b->setGeometry(50, 2, 60, 18);
    setViewTag(b, 2);
    // Must come after the buttons are placed: their widths at this point, 40 and 60, are the ones
    // they later grow back to.
    row.awakeFromNib();

    row.resize(300, 22);
    // The row is pinned to the right unless told otherwise: 300 - 60 = 240, then 240 - 5 - 40 =
    // 195.
    EXPECT_EQ(b->geometry(), QRect(240, 2, 60, 18));
    EXPECT_EQ(a->geometry(), QRect(195, 2, 40, 18));
    // A new alignment moves the controls at once, without a resize.
    row.setAlignment(Qt::AlignLeft);
    EXPECT_EQ(a->geometry(), QRect(0, 2, 40, 18));
    EXPECT_EQ(b->geometry(), QRect(45, 2, 60, 18));
    // Shrunk: both share floor((65 - 5) / 2) = 30, then grow back to what was recorded.
    row.resize(65, 22);
    EXPECT_EQ(b->geometry(), QRect(35, 2, 30, 18));
    row.resize(300, 22);
    EXPECT_EQ(b->width(), 60);
}

TEST(LabeledPopupView, NarrowViewGivesThePopupItsWholeWidth)
{
    ZVLabeledPopupView view;
    view.resize(250, 24);
    view.show();
    auto *label = new QLabel(QStringLiteral("Items per page:"), &view);
    label->setGeometry(0, 4, 100, 16);
    setViewTag(label, ZVLabeledPopupView::kLabelTag);
    auto *popup = new QComboBox(&view);
    popup->setGeometry(110, 0, 120, 24);
    setViewTag(popup, ZVLabeledPopupView::kPopupTag);
    // The label and the pop-up are told apart by their tags, which therefore have to be set before
    // this call.
    view.awakeFromNib();
    ASSERT_EQ(view.popup(), popup);
    ASSERT_EQ(view.label(), label);

    view.resize(300, 24);
    // The pop-up keeps its 120 points at the right edge, from 180 on, and the label fills the rest
    // up to three points before it.
    EXPECT_EQ(popup->geometry(), QRect(180, 0, 120, 24));
    EXPECT_EQ(label->geometry(), QRect(0, 4, 177, 16));
    // Narrower than the pop-up's 120 points, so the pop-up shrinks to 90 and nothing is left for
    // the label.
    view.resize(90, 24);
    EXPECT_EQ(popup->geometry(), QRect(0, 0, 90, 24));
    EXPECT_EQ(label->width(), 0);
}
