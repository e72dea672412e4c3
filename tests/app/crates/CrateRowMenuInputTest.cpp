// The crate rows' menus used as a person uses them under a real X server: a right click on
// the row, a click on the command, a click on the alert's button. Commands that drop the row
// whose menu sent them (deleting the crate, sorting the rows) leave a working window behind.
#include "CrateScreenFixture.h"
#include "support/WidgetInput.h"

#include "ZVCrateEntities.h"

#include "ui/Alert.h"

namespace {

using zv::test::CrateScreenFixture;

class CrateRowMenuInputTest : public CrateScreenFixture
{
protected:
    void SetUp() override
    {
        CrateScreenFixture::SetUp();
        alertPresenter.reset(); // the real alert, answered by a click
        alpha = crateWith({item<ZVTrack>(1000031, "Night Drive")}, QStringLiteral("Alpha"));
        alpha->setValue(true, QStringLiteral("default"));
        beta = crateWith({item<ZVTrack>(1000032, "Low Tide")}, QStringLiteral("Beta"));
        ASSERT_TRUE(context->save());
        buildSourceList();
        host->window.move(40, 40);
        QApplication::setActiveWindow(&host->window);
        selectCrate(alpha);
    }

    // Right-clicks the crate's row and clicks the command in the menu that opens.
    void chooseFromRowMenu(const zv::ManagedObjectPtr &crate, const QString &command)
    {
        const QModelIndex index = host->model.indexForItem(rowOf(crate).get());
        ASSERT_TRUE(index.isValid());
        zv::test::rightClick(host->list->viewport(), host->list->visualRect(index).center());
        ZV_WAIT_UNTIL(zv::test::openMenu() && zv::test::openMenu()->isVisible());
        ASSERT_TRUE(zv::test::clickMenuEntry(zv::test::openMenu(), command))
            << zv::test::menuTitles(zv::test::openMenu()).join(QLatin1Char('|')).toStdString();
        zv::test::spinEventLoop(std::chrono::milliseconds(50));
    }

    zv::ManagedObjectPtr alpha;
    zv::ManagedObjectPtr beta;
};

TEST_F(CrateRowMenuInputTest, DeletingACrateFromItsRowMenuRemovesTheRowAndKeepsTheWindow)
{
    zv::test::AlertButtonClick yes(QStringLiteral("Yes"));
    chooseFromRowMenu(beta, QStringLiteral("Delete"));
    EXPECT_TRUE(yes.answered);
    EXPECT_EQ(yes.messageText, QStringLiteral("Are you sure you want to delete this crate?"));
    EXPECT_TRUE(beta->isDeleted());
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("Alpha")});

    // The window goes on: the remaining row's menu opens and works.
    chooseFromRowMenu(alpha, QStringLiteral("Sort by Name"));
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("crateSortOrder")), 1);
    EXPECT_TRUE(host->window.isVisible());
}

TEST_F(CrateRowMenuInputTest, SortingFromARowMenuRebuildsTheRowsAndSelectsTheCurrentCrate)
{
    for (const QString &order :
         {QStringLiteral("Sort by Name"), QStringLiteral("Sort by Date Added")}) {
        SCOPED_TRACE(order.toStdString());
        chooseFromRowMenu(beta, order);
        EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        EXPECT_EQ(host->selectedItem(), rowOf(beta).get());
        EXPECT_EQ(controller().crate(), beta) << "the row right-clicked became the current crate";
    }
}

// "Remove from Crate" in a list's menu, right-clicked on a row: that row's entry goes, from
// that list only, and the crate is saved.
TEST_F(CrateRowMenuInputTest, RemoveFromCrateInAListsMenuTakesOutTheRowClicked)
{
    const zv::ManagedObjectPtr mixed = alpha; // the current crate: Night Drive, and these
    for (const ZVItemPtr &added : QList<ZVItemPtr>{item<ZVTrack>(1000042, "Second Wind"),
                                                   item<ZVChart>(500041, "Shore Chart")})
        ASSERT_TRUE(ZVCrateUtils::addToCrate(mixed, added));
    constexpr int tracks = ZVCrateController::kTracksSection;
    controller().selectionBar()->selectSectionWithTag(tracks);
    ZVCrateTableView *table = controller().tracksInCrateTableView();
    ZV_WAIT_UNTIL(table->isVisible()
                  && controller().listControllerForSection(tracks)->arrangedCount() == 2);
    const qsizetype row
        = controller().listControllerForSection(tracks)->indexOfItemForIdentifier(1000042);
    ASSERT_GE(row, 0);
    const QRect cell = table->visualRect(table->model()->index(int(row), 0));
    zv::test::rightClick(table->viewport(), cell.center());
    ZV_WAIT_UNTIL(zv::test::openMenu() && zv::test::openMenu()->isVisible());
    ASSERT_TRUE(zv::test::clickMenuEntry(zv::test::openMenu(), QStringLiteral("Remove from Crate")))
        << zv::test::menuTitles(zv::test::openMenu()).join(QLatin1Char('|')).toStdString();
    ZV_WAIT_UNTIL(mixed->countOfObjects(QStringLiteral("tracks")) == 1);
    const QList<zv::ManagedObjectPtr> left = mixed->objectsForKey(QStringLiteral("tracks"));
    EXPECT_EQ(ZVCrateEntry::object(*left.value(0))->identifier(), 1000031);
    EXPECT_EQ(mixed->countOfObjects(QStringLiteral("charts")), 1)
        << "the other lists keep theirs";
    EXPECT_FALSE(context->hasChanges()) << "saved at once";
}

} // namespace
