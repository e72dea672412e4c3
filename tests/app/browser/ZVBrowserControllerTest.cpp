#include "ZVBrowserController.h"
#include "app/shell/ShellTestSupport.h"

#include "ZVBrowserItem.h"
#include "ZVEchofindController.h"
#include "ZVTracksController.h"
#include "ZVServices.h"
#include "ZVPlaceholderController.h"
#include "ZVSearchController.h"

#include "ZVCache.h"
#include "ZVChart.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVRequestBuilder.h"
#include "ZVTrack.h"
#include "ZVTabView.h"
#include "ZVView.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/XmlDocument.h"
#include "support/MessageCapture.h"
#include "foundation/UserDefaults.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"
#include "support/WidgetInput.h"

#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

template<class T>
std::shared_ptr<T> object(qint64 identifier, const QString &name)
{
    auto made = std::make_shared<T>();
    made->setIdentifier(identifier);
    made->setName(name);
    return made;
}

// A hosted page that counts the cancels it gets.
class CountingPage : public ZVPlaceholderController
{
public:
    explicit CountingPage(int *cancels)
        : ZVPlaceholderController(QStringLiteral("hosted"))
        , _cancels(cancels)
    {}
    void cancel() override { ++*_cancels; }

private:
    int *_cancels;
};

class BrowserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        defaults().setBool(false, QStringLiteral("switchToNewTabImmediately"));
        defaults().setBool(true, QStringLiteral("saveBrowserSession"));
        setOnScreen(false);
    }

    void TearDown() override
    {
        browser().closeAllTabs(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setOnScreen(false);
    }

    static ZVBrowserController &browser() { return ZVBrowserController::sharedInstance(); }
    static zv::TabBar &tabs() { return *browser().tabControl(); }

    // The browser is on screen while its view is shown in a window.
    void setOnScreen(bool on)
    {
        browser().view()->setParent(on ? &host : nullptr);
        if (on) {
            host.show();
            browser().view()->show();
        }
    }

    QStringList titles() const
    {
        QStringList list;
        for (const zv::TabBarCell *cell : tabs().cells())
            list.append(cell->title);
        return list;
    }

    // The first tab's close button, the strip laid out 600 wide.
    static QPoint firstTabsCloseButton()
    {
        tabs().resize(600, 28);
        tabs().layoutTabs();
        const zv::TabBarCell &cell = tabs().cell(0);
        return tabs().style()->closeButtonRectForBounds(cell, cell.frame).center().toPoint();
    }

    QString selectedTitle() const
    {
        const int index = tabs().selectedIndex();
        return index < 0 ? QString() : tabs().cell(index).title;
    }

    TestAppController app;
    QWidget host;
};

} // namespace

TEST_F(BrowserTest, ActivatesNewAndReusedTabsByTheCallersRule)
{
    struct Row
    {
        bool onScreen;
        bool switchImmediately;
        bool makeActive;
        bool reused;
        bool selectsTab;
        bool selectsRow;
    };
    const Row rows[] = {
        {false, false, true, false, true, true},   {false, false, true, true, true, true},
        {false, true, true, false, true, true},    {true, false, true, false, false, true},
        {true, false, true, true, false, true},    {true, true, true, false, true, true},
        {true, true, true, true, true, true},      {false, false, false, false, false, false},
        {true, true, false, false, false, false},  {true, false, false, true, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "on screen " << row.onScreen << ", switch "
                                        << row.switchImmediately << ", makeActive "
                                        << row.makeActive << ", reused " << row.reused);
        browser().closeAllTabs(nullptr);
        setOnScreen(row.onScreen);
        defaults().setBool(row.switchImmediately, QStringLiteral("switchToNewTabImmediately"));
        browser().showChart(object<ZVChart>(1, QStringLiteral("Front")), false);
        browser().showChart(object<ZVChart>(2, QStringLiteral("Other")), false);
        ASSERT_EQ(selectedTitle(), QStringLiteral("Front"));
        app.selected.clear();

        const int before = tabs().count();
        browser().showChart(object<ZVChart>(row.reused ? 2 : 3, QStringLiteral("Other")),
                            row.makeActive);
        EXPECT_EQ(tabs().count(), before + (row.reused ? 0 : 1));
        EXPECT_EQ(selectedTitle() == QStringLiteral("Other"), row.selectsTab);
        EXPECT_EQ(app.selected.size(), row.selectsRow ? 1 : 0);
        if (row.selectsRow) {
            EXPECT_EQ(app.selected.first(), browser().sourceItem().get());
        }
    }
}

TEST_F(BrowserTest, MatchesTabsByKindAndObject)
{
    ZVServices::setBrowser(&browser());
    const auto release = object<ZVRelease>(300001, QStringLiteral("Night Shift EP"));
    ZVServices::showObject(release, false);
    ASSERT_EQ(titles(), QStringList{QStringLiteral("Night Shift EP")});
    EXPECT_EQ(browser().items().first()->toolTip(), QStringLiteral("Release - Night Shift EP"));

    // Another copy of the release reuses its tab; so does a track of it, brought forward.
    ZVServices::showObject(object<ZVRelease>(300001, QStringLiteral("copy")), false);
    EXPECT_EQ(tabs().count(), 1);
    browser().showChart(object<ZVChart>(500001, QStringLiteral("Chart")), false);
    auto track = object<ZVTrack>(300001, QStringLiteral("Opening"));
    track->setReleaseInfo(release);
    setOnScreen(true);
    app.selected.clear();
    ZVServices::showObject(track, false);
    EXPECT_EQ(tabs().count(), 2);
    EXPECT_EQ(app.selected.size(), 1);

    // An Echofind tab and a release tab never match, even with the same number.
    browser().showEchofindForTrack(track, false);
    EXPECT_EQ(tabs().count(), 3);
    EXPECT_EQ(browser().items().last()->toolTip(), QStringLiteral("Echofind - Opening"));
    browser().showEchofindForTrack(object<ZVTrack>(300001, QStringLiteral("again")), false);
    EXPECT_EQ(tabs().count(), 3);
    browser().showRelease(object<ZVRelease>(300001, QString()), false);
    EXPECT_EQ(tabs().count(), 3);

    // The same text reuses its search tab without searching again; letter case counts.
    ZVServices::searchForAllMatching(QStringLiteral("Lumen"));
    ZVServices::searchForAllMatching(QStringLiteral("Lumen"));
    EXPECT_EQ(tabs().count(), 4);
    const auto *search
        = qobject_cast<ZVSearchController *>(browser().items().last()->controller());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->searchesStarted(), 1) << "the open tab of the text is reused";
    EXPECT_EQ(browser().items().last()->toolTip(), QStringLiteral("Search - \"Lumen\""));
    ZVServices::searchForAllMatching(QStringLiteral("lumen"));
    EXPECT_EQ(tabs().count(), 5);

    // A hosted page is never reused; other classes are ignored.
    auto *hosted = new ZVPlaceholderController(QStringLiteral("Welcome"));
    browser().showViewFromController(hosted, QStringLiteral("Welcome"), QImage(), false);
    browser().showViewFromController(hosted, QStringLiteral("Welcome"), QImage(), false);
    EXPECT_EQ(tabs().count(), 7);
    ZVServices::showObject(object<ZVGenre>(3, QStringLiteral("Techno")), true);
    EXPECT_EQ(tabs().count(), 7);
    ZVServices::setBrowser(nullptr);
}

TEST_F(BrowserTest, TabLabelsFollowTheNameOfThePagesObject)
{
    // Opened from a bare identifier: the label takes the name once the page has it.
    auto stub = object<ZVLabel>(100007, QString());
    browser().showLabel(stub, false);
    EXPECT_EQ(titles(), QStringList{QString()});
    ZVBrowserItem *item = browser().items().first();
    stub->setName(QStringLiteral("Krilo Sound"));
    item->controllerDidStartTask(item->controller());
    item->controllerDidFinishTask(item->controller());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Krilo Sound")});
    // A page that swaps its object for the detailed one re-points the label.
    item->controller()->setRepresentedObject(
        zvObjectVariant(object<ZVLabel>(100007, QStringLiteral("Krilo Sound Records"))));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Krilo Sound Records")});
    // Tooltips stay as made.
    EXPECT_EQ(item->toolTip(), QStringLiteral("Label - "));
}

TEST_F(BrowserTest, ClosingCancelsEveryPageAndEmptiesTheBottomBar)
{
    setOnScreen(true);
    int cancels = 0;
    for (int i = 0; i < 4; ++i)
        browser().showViewFromController(new CountingPage(&cancels), QStringLiteral("page %1").arg(i),
                                         QImage(), i == 0);
    browser().showRelease(object<ZVRelease>(7, QStringLiteral("Release")), false);
    ASSERT_EQ(tabs().count(), 5);

    // The context menu: the only tab's 1001 item is off, a hosted page's 1002 item is off.
    auto itemTagged = [](QMenu *menu, int tag) -> QAction * {
        for (QAction *action : menu->actions()) {
            if (ZVBrowserController::menuItemTag(action) == tag)
                return action;
        }
        return nullptr;
    };
    QMenu *menu = browser().menuForTab(tabs(), 0);
    EXPECT_TRUE(itemTagged(menu, 1001)->isEnabled());
    EXPECT_FALSE(itemTagged(menu, 1002)->isEnabled());
    menu = browser().menuForTab(tabs(), 4);
    EXPECT_TRUE(itemTagged(menu, 1002)->isEnabled());

    // Close Other Tabs from the second tab's menu, then the strip's own close button.
    browser().menuForTab(tabs(), 1);
    itemTagged(menu, 1001)->trigger();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("page 1")});
    EXPECT_EQ(cancels, 3);
    menu = browser().menuForTab(tabs(), 0);
    EXPECT_FALSE(itemTagged(menu, 1001)->isEnabled());
    EXPECT_FALSE(itemTagged(menu, 1002)->isEnabled());

    app.accessoryViewChanges = 0;
    app.label.setText(QStringLiteral("something"));
    QPointer<ZVController> page = browser().items().first()->controller();
    const QPoint at = firstTabsCloseButton();
    QMouseEvent press(QEvent::MouseButtonPress, at, tabs().mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tabs(), &press);
    EXPECT_TRUE(tabs().cell(0).closeButtonPressed);
    QMouseEvent release(QEvent::MouseButtonRelease, at, tabs().mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tabs(), &release);
    EXPECT_EQ(tabs().count(), 0);
    EXPECT_EQ(cancels, 4);
    EXPECT_TRUE(app.label.text().isEmpty());
    EXPECT_EQ(app.accessoryView, nullptr);
    EXPECT_GE(app.accessoryViewChanges, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    // The controls appeared with the first tab and stay.
    EXPECT_FALSE(browser().controlsView()->isHidden());
}

TEST_F(BrowserTest, ClosingAPageLetsTheCacheGoOfWhatOnlyItShowed)
{
    setOnScreen(true);
    const auto read = [](const char *answer) {
        const zv::XmlDocument document = zv::XmlDocument::fromData(QByteArray(answer));
        return ZVCache::sharedInstance().objectForElement<ZVRelease>(document.rootElement(),
                                                                      true);
    };
    // The page's release (complete: no request) and a release another list still shows, both
    // of the same label.
    ZVReleasePtr shown = read("<release id=\"940001\"><name>Page</name><label id=\"940050\">"
                              "<name>Label</name></label><track id=\"940101\"><name>T</name>"
                              "<release id=\"940001\"/></track></release>");
    const ZVReleasePtr listed
        = read("<release id=\"940002\"><name>Listed</name><label id=\"940050\"/></release>");
    ASSERT_TRUE(shown && listed && shown->isComplete());
    const ZVLabelPtr label = listed->label();
    ASSERT_EQ(shown->label(), label);
    browser().showRelease(shown, true);
    ASSERT_EQ(tabs().count(), 1);
    const std::weak_ptr<ZVRelease> page = shown;
    shown.reset();

    // A moment after closing, the page's release goes; the label, still shown, stays the one.
    const QPoint at = firstTabsCloseButton();
    zv::test::clickThroughWindow(&tabs(), at, Qt::LeftButton);
    ASSERT_EQ(tabs().count(), 0);
    EXPECT_TRUE(zv::test::waitUntil([&] { return page.expired(); }, 10s));
    EXPECT_EQ(ZVCache::sharedInstance().objectForIdentifier<ZVRelease>(940001), nullptr);
    EXPECT_EQ(ZVCache::sharedInstance().objectForIdentifier<ZVRelease>(940002), listed);
    EXPECT_EQ(ZVCache::sharedInstance().objectForIdentifier<ZVLabel>(940050), label);
    EXPECT_EQ(read("<release id=\"940003\"><label id=\"940050\"/></release>")->label(), label);
}

TEST_F(BrowserTest, SavesTheTabsObjectsAndReopensThemInTheBackground)
{
    const QString key = QStringLiteral("savedBrowserSession");
    for (int i = 1; i <= 3; ++i)
        browser().showRelease(object<ZVRelease>(300000 + i, QStringLiteral("Release %1").arg(i)),
                              false);
    browser().searchForAllMatching(QStringLiteral("deep house"));
    browser().showViewFromController(new ZVPlaceholderController(QStringLiteral("Welcome")),
                                     QStringLiteral("Welcome"), QImage(), false);
    browser().saveSession();
    const QByteArray data = defaults().dataForKey(key);
    ASSERT_FALSE(data.isEmpty());

    // Python's plistlib reads an array of four: three releases and the search text.
    const QString path = zv::test::makeScratchFolder() + QStringLiteral("/session.plist");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    QByteArray out;
    const QString script = QStringLiteral(
        "import plistlib, sys\n"
        "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "o = a['$objects']\n"
        "root = o[a['$top']['root'].data]\n"
        "for ref in root['NS.objects']:\n"
        "    v = o[ref.data]\n"
        "    print(v if isinstance(v, str) else o[v['$class'].data]['$classname'])\n");
    ASSERT_EQ(zv::test::runProcess(zv::test::systemPython(), {QStringLiteral("-c"), script, path},
                                   &out),
              0);
    EXPECT_EQ(QString::fromUtf8(out).trimmed().split(QLatin1Char('\n')),
              (QStringList{"ZVRelease", "ZVRelease", "ZVRelease", "deep house"}));

    // The next start reopens the three releases in order, selecting nothing.
    browser().closeAllTabs(nullptr);
    app.selected.clear();
    zv::NotificationCenter::defaultCenter().post(QStringLiteral("ZVConfigurationLoadedNotification"));
    EXPECT_EQ(titles(), (QStringList{"Release 1", "Release 2", "Release 3"}));
    EXPECT_TRUE(app.selected.isEmpty());

    // Remembering off removes the key.
    defaults().setBool(false, QStringLiteral("saveBrowserSession"));
    browser().saveSession();
    EXPECT_FALSE(defaults().hasUserValueForKey(key));
}

namespace {

// An object of a class no version of the program knows (a newer version's tab, say).
class Gizmo : public zv::Archivable
{
public:
    QString archiveClassName() const override { return QStringLiteral("ZVGizmo"); }
    void encodeWithCoder(zv::KeyedArchiver &coder) const override
    {
        coder.encodeInt64(7, QStringLiteral("identifier"));
    }
};

} // namespace

TEST_F(BrowserTest, ReopensTheTabsItCanReadAndLogsTheRest)
{
    const QString key = QStringLiteral("savedBrowserSession");
    // Nothing from data that is no list of tabs.
    for (const QByteArray &data :
         {QByteArray("not an archive"),
          zv::KeyedArchiver::archivedDataWithRootObject(QVariant(QStringLiteral("a string"))),
          zv::KeyedArchiver::archivedDataWithRootObject(
              zvObjectVariant(object<ZVRelease>(1, "x")))}) {
        ASSERT_FALSE(data.isEmpty());
        defaults().setObject(data, key);
        browser().loadSession();
        EXPECT_EQ(tabs().count(), 0);
    }

    // A tab that cannot be read, or of a kind that has no tab, leaves the others.
    const QVariantList saved{zvObjectVariant(object<ZVRelease>(1, QStringLiteral("First"))),
                             zv::archivableVariant(std::make_shared<Gizmo>()),
                             zvObjectVariant(object<ZVGenre>(3, QStringLiteral("Techno"))),
                             zvObjectVariant(object<ZVRelease>(2, QStringLiteral("Second")))};
    defaults().setObject(zv::KeyedArchiver::archivedDataWithRootObject(QVariant(saved)), key);
    zv::test::MessageCapture log;
    browser().loadSession();
    EXPECT_EQ(titles(), (QStringList{"First", "Second"}));
    EXPECT_TRUE(log.anyContains(QStringLiteral("ZVGizmo"))) << "the unread tab is not logged";
    defaults().removeObjectForKey(key);
}

namespace {

class EchofindTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ASSERT_TRUE(store().isRunning());
        store().reset();
        for (const char *setting : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl"})
            defaults().setString(store().baseUrl(), QString::fromLatin1(setting));
        ZVRequestBuilder::setStoreWebSiteAddress(store().baseUrl());
    }

    static zv::test::SampleStore &store() { return zv::test::SampleStore::shared(); }

    static int similarRequests()
    {
        int count = 0;
        for (const auto &request : store().requests())
            count += request.path == QStringLiteral("/catalog/tracks/similar");
        return count;
    }

    ZVEchofindController *openPage(qint64 identifier)
    {
        browser().showEchofindForTrack(object<ZVTrack>(identifier, QStringLiteral("Seed")), false);
        return qobject_cast<ZVEchofindController *>(browser().items().last()->controller());
    }
};

} // namespace

TEST_F(EchofindTest, ListsTheSimilarTracksAndCountsThem)
{
    zv::test::SampleStoreSwitch one;
    one.path = QStringLiteral("/catalog/tracks/similar");
    one.count = 1;
    one.body = QByteArray("<?xml version=\"1.0\"?><response><msg type=\"success\"/>"
                          "<result count=\"1\" perPage=\"25\" page=\"1\"><document>"
                          "<track id=\"1000600\"><name>Static Meadow</name></track>"
                          "</document></result></response>");
    ASSERT_TRUE(store().addSwitch(one));

    struct Case
    {
        qint64 track;
        QString status;
    };
    // The switched answer, then a track the store knows nothing similar to.
    const Case cases[] = {{1000005, QStringLiteral("Echofind - 1 Track")},
                          {1, QStringLiteral("Echofind - 0 Tracks")}};
    for (const Case &c : cases) {
        ZVEchofindController *page = openPage(c.track);
        ASSERT_NE(page, nullptr);
        ZVBrowserItem *item = browser().items().last();
        EXPECT_TRUE(item->isProcessing());
        EXPECT_FALSE(tabs().cell(tabs().count() - 1).indicatorHidden);
        ZV_WAIT_UNTIL(!item->isProcessing());
        EXPECT_EQ(page->status(), c.status);
        EXPECT_TRUE(tabs().cell(tabs().count() - 1).indicatorHidden);
    }
    EXPECT_EQ(similarRequests(), 2);
    // The same track again reuses its tab and asks nothing.
    openPage(1000005);
    EXPECT_EQ(tabs().count(), 2);
    zv::test::spinEventLoop(50ms);
    EXPECT_EQ(similarRequests(), 2);
}

TEST_F(EchofindTest, AFailureClearsTheBusyMarkAndCountsNoTracks)
{
    zv::test::SampleStoreSwitch failing;
    failing.path = QStringLiteral("/catalog/tracks/similar");
    failing.status = 500;
    ASSERT_TRUE(store().addSwitch(failing));
    ZVEchofindController *page = openPage(1000005);
    ZVBrowserItem *item = browser().items().last();
    ZV_WAIT_UNTIL(!item->isProcessing());
    EXPECT_EQ(page->status(), QStringLiteral("Echofind - 0 Tracks"));
    EXPECT_TRUE(page->tracksController()->tracks().isEmpty());
}

TEST_F(EchofindTest, ClosingTheTabWhileTheAnswerIsHeldBackDeliversNothing)
{
    zv::test::SampleStoreSwitch held;
    held.path = QStringLiteral("/catalog/tracks/similar");
    held.delay = 0.4;
    ASSERT_TRUE(store().addSwitch(held));
    QPointer<ZVEchofindController> page = openPage(1000005);
    ZV_WAIT_UNTIL(similarRequests() == 1);
    browser().closeAllTabs(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    // The answer comes after the page has gone: nothing receives it.
    zv::test::spinEventLoop(700ms);
    EXPECT_EQ(tabs().count(), 0);
}
