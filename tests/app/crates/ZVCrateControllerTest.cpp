/*
 * Checks the group that the shared crate controller adds to a source list. It lands after the
 * items already in the list, has no children, turns drops away and gains nothing from either kind
 * of import. Both tests use the same process-wide controller, so anything one of them put into the
 * group would still be there for the other.
 */
#include "ZVCrateController.h"
#include "SourceItem.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

TEST(CrateControllerTest, AppendsAnEmptyCratesGroup)
{
    auto previous = std::make_shared<SourceItem>();
    QList<SourceItemPtr> items{previous};
    ZVCrateController &controller = ZVCrateController::sharedInstance();
    controller.addItems(items);

    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0), previous);
    const SourceItemPtr group = items.at(1);
    EXPECT_EQ(group, controller.crateSourceGroupItem());
    EXPECT_EQ(group->name(), QStringLiteral("CRATES"));
    EXPECT_TRUE(group->isGroupItem());
    EXPECT_FALSE(group->isLeaf());
    EXPECT_EQ(group->countOfChildren(), 0);
    EXPECT_TRUE(group->children().isEmpty());
}

TEST(CrateControllerTest, RefusesDropsAndImportsLeaveTheGroupEmpty)
{
    ZVCrateController &controller = ZVCrateController::sharedInstance();
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("CRATES")));
    // Crosses the invalid root index and a real row with child -1 and 0, four combinations in all.
    for (const QModelIndex &index : {QModelIndex(), model.index(0, 0)}) {
        for (int child : {-1, 0}) {
            EXPECT_EQ(controller.sourceListViewValidateDrop(nullptr, nullptr, index, child),
                      Qt::IgnoreAction);
            EXPECT_FALSE(controller.sourceListViewAcceptDrop(nullptr, nullptr, index, child));
        }
    }

    controller.importCrateFromFile(QStringLiteral("/nonexistent/My Crate.zvcrate"));
    controller.importSharedCrateWithIdentifier(QStringLiteral("abc123"));
    EXPECT_EQ(controller.crateSourceGroupItem()->countOfChildren(), 0);
}

} // namespace
