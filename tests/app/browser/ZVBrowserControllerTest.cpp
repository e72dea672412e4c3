#include "ZVBrowserController.h"
#include "app/shell/ShellTestSupport.h"

#include "ZVKitServices.h"
#include "ZVPerformer.h"
#include "ZVPlaceholderController.h"
#include "ZVRelease.h"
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

TEST(ZVBrowserController, OpensOneTabPerStoreObjectOrSearchAsTheKitsBrowser)
{
    TestAppController app;
    ZVBrowserController &browser = ZVBrowserController::sharedInstance();
    QTabWidget *tabs = browser.tabView();
    ASSERT_EQ(tabs->count(), 0);
    ZVKitServices::setBrowser(&browser);

    auto performer = std::make_shared<ZVPerformer>();
    performer->setIdentifier(7);
    performer->setName("Lumen Drift");
    auto sameArtist = std::make_shared<ZVPerformer>();
    sameArtist->setIdentifier(7);
    sameArtist->setName("Lumen Drift");
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(7);
    release->setName("Night Shift EP");

    ZVKitServices::showPerformer(performer, false);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Lumen Drift"));
    EXPECT_TRUE(app.selected.isEmpty());
    // An equal performer reuses the tab; a release with the same number is another object.
    ZVKitServices::showPerformer(sameArtist, true);
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(app.selected.size(), 1);
    ZVKitServices::showObject(release, true);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Night Shift EP"));
    ZVKitServices::searchForAllMatching("Lumen");
    ZVKitServices::searchForAllMatching("Lumen");
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("Lumen"));

    ZVKitServices::setBrowser(nullptr);
    ZVKitServices::searchForAllMatching("nobody listens");
    EXPECT_EQ(tabs->count(), 3);
    while (tabs->count() > 0)
        Q_EMIT tabs->tabCloseRequested(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
