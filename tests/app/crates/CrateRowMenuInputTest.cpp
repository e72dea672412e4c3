// The crate rows' menus used as a person uses them under a real X server: a right click on
// the row, a click on the command, a click on the alert's button. Commands that drop the row
// whose menu sent them (deleting the crate, sorting the rows) leave a working window behind.
#include "CrateScreenFixture.h"
#include "support/WidgetInput.h"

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

} // namespace
