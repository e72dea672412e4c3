/*
 * These tests drive the shared ZVDownloadController as the source list would: it is asked to
 * append its group, each row is then traced back to it and handed over for a screen, and its show
 * operations are watched through a recording application controller. The controller is one
 * instance for the whole process, so the tests share its rows and its state. None of them starts a
 * download, and the last test counts on that.
 */
#include "ZVDownloadController.h"
#include "AppControllerInterface.h"
#include "SourceItem.h"

#include "app/shell/ShellTestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

TEST(DownloadControllerTest, AppendsTheGroupWithItsThreeRows)
{
    auto previous = std::make_shared<SourceItem>();
    // The list starts with an item of its own, so the checks below show that the group goes behind
    // what is there and leaves it in place.
    QList<SourceItemPtr> items{previous};
    ZVDownloadController &controller = ZVDownloadController::sharedInstance();
    controller.addItems(items);

    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0), previous);
    const SourceItemPtr group = items.at(1);
    EXPECT_EQ(group, controller.downloadSourceGroupItem());
    EXPECT_EQ(group->name(), QStringLiteral("DOWNLOADS"));
    EXPECT_TRUE(group->isGroupItem());
    EXPECT_FALSE(group->isLeaf());
    EXPECT_FALSE(group->isExpandable());

    // The order of the children matters: the loop below pairs each row with its name by index.
    const QList<SourceItemPtr> rows = group->children();
    ASSERT_EQ(group->countOfChildren(), 3);
    EXPECT_EQ(rows.at(0), controller.availableItem());
    EXPECT_EQ(rows.at(1), controller.reDownloadItem());
    EXPECT_EQ(rows.at(2), controller.downloadedItem());
    const QStringList names{QStringLiteral("Available"), QStringLiteral("Re-Download"),
                            QStringLiteral("Downloaded")};
    QList<QWidget *> screens;
    for (int i = 0; i < rows.size(); ++i) {
        const SourceItemPtr &row = rows.at(i);
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_EQ(row->name(), names.at(i));
        EXPECT_FALSE(row->isGroupItem());
        EXPECT_TRUE(row->isLeaf());
        EXPECT_EQ(row->countOfChildren(), 0);
        EXPECT_TRUE(row->showsStatus());
        EXPECT_EQ(row->statusValue(), 0.0);
        EXPECT_FALSE(row->image().isNull());
        // The controller answers for its rows, each with a screen of its own.
        EXPECT_EQ(row->controller(), &controller);
        QWidget *screen = controller.viewForItem(row.get());
        ASSERT_TRUE(screen);
        // Comparing with the screens collected so far catches two rows that share one view.
        EXPECT_FALSE(screens.contains(screen));
        screens.append(screen);
    }
    EXPECT_EQ(controller.viewForItem(nullptr), nullptr);
}

TEST(DownloadControllerTest, ShowOperationsSelectTheirRows)
{
    ZVDownloadController &controller = ZVDownloadController::sharedInstance();
    // Before the application controller exists nothing is selected (and nothing breaks).
    controller.showAvailableView(nullptr);

    TestAppController app; // records the rows it is asked to select
    controller.showAvailableView(nullptr);
    controller.showReDownloadView(nullptr);
    // A download the Downloaded list does not hold selects nothing.
    controller.showDownloadedItemWithIdentifier(12345);
    // Two entries prove three things at once: the call made before the application controller
    // existed was not kept for later, the two rows came in call order, and identifier 12345 added
    // nothing.
    EXPECT_EQ(app.selected, (QList<SourceItem *>{controller.availableItem().get(),
                                                 controller.reDownloadItem().get()}));
}

TEST(DownloadControllerTest, NothingIsDownloadingUntilSomethingIsQueued)
{
    ZVDownloadController &controller = ZVDownloadController::sharedInstance();
    EXPECT_FALSE(controller.isDownloading());
    EXPECT_NE(controller.availableDownloader(), controller.redownloadDownloader());
}

} // namespace
