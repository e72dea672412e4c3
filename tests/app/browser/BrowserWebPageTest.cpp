// Web pages hosted in browser tabs, on a real X server (Xvfb), and their cookies reaching the
// store client.
#include "ZVBrowserController.h"
#include "app/shell/ShellTestSupport.h"

#include "ZVBrowserItem.h"
#include "ZVWebPageController.h"

#include "ZVChart.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVRequestBuilder.h"
#include "ZVTrack.h"
#include "ZVView.h"

#include "foundation/HttpCookieStore.h"
#include "foundation/UserDefaults.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

template<class T>
std::shared_ptr<T> object(qint64 identifier, const QString &name)
{
    auto made = std::make_shared<T>();
    made->setIdentifier(identifier);
    made->setName(name);
    return made;
}

zv::test::SampleStore &store()
{
    return zv::test::SampleStore::shared();
}

class BrowserWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().isRunning());
        store().reset();
        auto &defaults = zv::UserDefaults::standard();
        for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl"})
            defaults.setString(store().baseUrl(), QString::fromLatin1(key));
        ZVRequestBuilder::setStoreWebSiteAddress(store().baseUrl());
        defaults.setBool(true, QStringLiteral("switchToNewTabImmediately"));

        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser().view());
        window.resize(1000, 360);
        window.show();
        ASSERT_TRUE(zv::test::waitUntil([this] { return window.isVisible(); }));
    }

    void TearDown() override
    {
        browser().closeAllTabs(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        browser().view()->setParent(nullptr);
    }

    static ZVBrowserController &browser() { return ZVBrowserController::sharedInstance(); }

    TestAppController app;
    QWidget window;
};

} // namespace

TEST_F(BrowserWindowTest, HostsAWebPageThatLogsInForTheStoreClient)
{
    zv::HttpCookieStore::sharedStore().deleteAllCookies();
    ASSERT_TRUE(ZVRequestBuilder::sessionID().isEmpty());

    // A store web page that sets the session cookie, as its log-in does.
    QPointer<ZVWebPageController> page = new ZVWebPageController;
    browser().showViewFromController(page, QStringLiteral("Store"), QImage(), true);
    page->load(store().url(QStringLiteral("/test/cookies?set=PHPSESSID%3Dweb-session-7%3B%20path%3D/")));
    ZV_WAIT_UNTIL_FOR(ZVRequestBuilder::sessionID() == QStringLiteral("web-session-7"), 30000);
    ZVBrowserItem *item = browser().items().first();
    ZV_WAIT_UNTIL(!item->isProcessing());

    // In the background the web view lives on; closing the tab takes it away.
    browser().showRelease(object<ZVRelease>(300001, QStringLiteral("Foreground")), true);
    EXPECT_EQ(browser().selectedController()->representedObject().isValid(), true);
    ASSERT_FALSE(page.isNull());
    QPointer<QWebEngineView> web = page->webView();
    EXPECT_FALSE(web->isVisible());
    page->setHtml(QStringLiteral("<p>still here</p>"));
    ZV_WAIT_UNTIL(!item->isProcessing());
    browser().closeAllTabs(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(web.isNull());
}
