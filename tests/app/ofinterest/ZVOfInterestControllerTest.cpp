#include "ZVOfInterestController.h"
#include "SourceItem.h"
#include "ZVOfInterestPlayedTransformer.h"
#include "ZVOfInterestTransformer.h"
#include "ZVPlaceholderController.h"
#include "ZVTrack.h"
#include "ZVView.h"

#include "foundation/UserDefaults.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

TEST(OfInterestControllerTest, AppendsTheGroupWithReleasesThenCharts)
{
    auto store = std::make_shared<SourceItem>();
    QList<SourceItemPtr> items{store};
    ZVOfInterestController &controller = ZVOfInterestController::sharedInstance();
    controller.addItems(items);

    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0), store);
    const SourceItemPtr group = items.at(1);
    EXPECT_EQ(group, controller.ofInterestSourceGroupItem());
    EXPECT_EQ(group->name(), QStringLiteral("OF INTEREST"));
    EXPECT_TRUE(group->isGroupItem());
    EXPECT_FALSE(group->isLeaf());
    EXPECT_TRUE(group->showsStatus());
    EXPECT_FALSE(group->isExpandable());
    EXPECT_FALSE(group->isExpanded());
    EXPECT_EQ(group->statusValue(), 0.0);

    const QList<SourceItemPtr> rows = group->children();
    ASSERT_EQ(group->countOfChildren(), 2);
    EXPECT_EQ(rows.at(0), controller.releaseSourceItem());
    EXPECT_EQ(rows.at(1), controller.chartSourceItem());
    const QStringList names{QStringLiteral("Releases"), QStringLiteral("Charts")};
    for (int i = 0; i < rows.size(); ++i) {
        const SourceItemPtr &row = rows.at(i);
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_EQ(row->name(), names.at(i));
        EXPECT_FALSE(row->isGroupItem());
        EXPECT_TRUE(row->isLeaf());
        EXPECT_TRUE(row->showsStatus());
        EXPECT_FALSE(row->isEditable());
        EXPECT_EQ(row->statusType(), SourceItem::kStatusCount);
        EXPECT_EQ(row->statusValue(), 0.0);
        EXPECT_FALSE(row->image().isNull());
        // Each row shows a screen of its own that knows its row.
        auto *screen = qobject_cast<ZVPlaceholderController *>(row->controller());
        ASSERT_TRUE(screen);
        EXPECT_TRUE(screen->view());
        EXPECT_EQ(screen->sourceItem(), row);
        EXPECT_EQ(screen->title(), names.at(i));
    }
    EXPECT_NE(rows.at(0)->controller(), rows.at(1)->controller());
    EXPECT_NE(rows.at(0)->image(), rows.at(1)->image());
}

TEST(OfInterestControllerTest, MenuIsLeftAsItIs)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Add Artist"))->setEnabled(false);
    ZVOfInterestController::sharedInstance().menuNeedsUpdate(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().at(0)->text(), QStringLiteral("Add Artist"));
}

TEST(OfInterestControllerTest, CommandsChangeTheirDefaults)
{
    auto &defaults = zv::UserDefaults::standard();
    ZVOfInterestController &controller = ZVOfInterestController::sharedInstance();

    defaults.setDouble(123456.0, ZVOfInterestController::kLastRunTimeKey);
    controller.resetLastUpdateTime(nullptr);
    EXPECT_FALSE(defaults.hasUserValueForKey(ZVOfInterestController::kLastRunTimeKey));
    EXPECT_TRUE(defaults.objectForKey(QStringLiteral("ofInterestLastRunTime")).isNull());

    // A factory value does not count as set.
    defaults.registerDefaults({{QStringLiteral("hasSeenOfInterest"), false}});
    defaults.removeObjectForKey(ZVOfInterestController::kHasSeenOfInterestKey);
    controller.update(nullptr);
    EXPECT_TRUE(defaults.hasUserValueForKey(QStringLiteral("hasSeenOfInterest")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("hasSeenOfInterest")));
    controller.update(nullptr);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("hasSeenOfInterest")));
    defaults.removeObjectForKey(ZVOfInterestController::kHasSeenOfInterestKey);
}

TEST(OfInterestTransformerTest, MarksOnlyObjectsOfInterest)
{
    const ZVOfInterestTransformer ofInterest;
    const ZVOfInterestPlayedTransformer played;
    auto track = std::make_shared<ZVTrack>();
    for (int relevance : {0, 1, 2}) {
        SCOPED_TRACE(relevance);
        track->setRelevance(relevance);
        EXPECT_EQ(ofInterest.transformedValue(zvObjectVariant(track)), QVariant(relevance == 2));
        EXPECT_TRUE(played.transformedValue(zvObjectVariant(track)).isNull());
    }
    EXPECT_EQ(ofInterest.transformedValue(QVariant(2)), QVariant(false));
    EXPECT_EQ(ofInterest.transformedValue(QVariant()), QVariant(false));
    EXPECT_FALSE(ofInterest.allowsReverseTransformation());
    EXPECT_EQ(ZVOfInterestMatchCriteriaDidChange,
              QStringLiteral("ZVOfInterestMatchCriteriaDidChange"));
}

} // namespace
