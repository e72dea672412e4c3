#include "ZVBrowserController.h"
#include "app/shell/ShellTestSupport.h"

#include "ZVPlaceholderController.h"
#include "ZVView.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QTabWidget>

#include <gtest/gtest.h>

TEST(ZVBrowserController, ShowsPagesInTabsAndReusesThePageTab)
{
    TestAppController app;
    ZVBrowserController &browser = ZVBrowserController::sharedInstance();
    QTabWidget *tabs = browser.tabView();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 0);
    // No tab: the placeholder text is shown in place of the tabs.
    EXPECT_TRUE(tabs->isHidden());
    EXPECT_EQ(browser.selectedController(), nullptr);

    QPointer<ZVPlaceholderController> welcome = new ZVPlaceholderController("Welcome");
    browser.showViewFromController(welcome, "Welcome", QImage(), true);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_FALSE(tabs->isHidden());
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Welcome"));
    EXPECT_EQ(browser.selectedController(), welcome.data());
    EXPECT_EQ(welcome->parent(), &browser);
    EXPECT_EQ(app.selected, QList<SourceItem *>{browser.sourceItem().get()});

    // In the background: a new tab, the current tab and the selection stay.
    QPointer<ZVPlaceholderController> search = new ZVPlaceholderController("Search");
    browser.showViewFromController(search, "Search", QImage(), false);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(browser.selectedController(), welcome.data());
    EXPECT_EQ(app.selected.size(), 1);

    // The same page again: its tab comes back, retitled, and no second one is made.
    browser.showViewFromController(search, "Search: deep", QImage(), true);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(browser.selectedController(), search.data());
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Search: deep"));
    EXPECT_EQ(app.selected.size(), 2);

    // Closing the tabs deletes their pages; the placeholder returns.
    while (tabs->count() > 0)
        Q_EMIT tabs->tabCloseRequested(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(welcome.isNull());
    EXPECT_TRUE(search.isNull());
    EXPECT_TRUE(tabs->isHidden());
}
