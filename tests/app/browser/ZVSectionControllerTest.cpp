#include "ZVSectionController.h"
#include "app/shell/ShellTestSupport.h"

#include "ZVPlaceholderController.h"

#include "ZVAccessorDelegate.h"
#include "ZVLabel.h"
#include "ZVRequestBuilder.h"
#include "ZVTrackAccessor.h"

#include "SourceItem.h"
#include "ZVSelectionBar.h"
#include "ZVView.h"

#include "foundation/UserDefaults.h"
#include "support/SampleStore.h"
#include "support/TestSupport.h"
#include "support/WidgetInput.h"
#include "ui/HeldMenu.h"
#include "ui/SegmentedControl.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kTracksPath = QStringLiteral("/catalog/tracks");

zv::test::SampleStore &store()
{
    return zv::test::SampleStore::shared();
}

// A store answer of the tracks path reporting a result of count tracks, on page `page`.
zv::test::SampleStoreSwitch answer(int count, int perPage, int page, double delay = 0)
{
    zv::test::SampleStoreSwitch sw;
    sw.path = kTracksPath;
    sw.count = 1;
    sw.delay = delay;
    sw.body = QStringLiteral("<?xml version=\"1.0\"?><response><msg type=\"success\"/>"
                             "<result count=\"%1\" perPage=\"%2\" page=\"%3\"><document>"
                             "<track id=\"%4\"><name>Track</name></track>"
                             "</document></result></response>")
                  .arg(count)
                  .arg(perPage)
                  .arg(page)
                  .arg(1000000 + page)
                  .toUtf8();
    return sw;
}

// A page of two sections whose first lists a label's tracks through the store.
class TestSectionPage : public ZVSectionController, public ZVAccessorDelegate
{
public:
    TestSectionPage()
    {
        setUpSectionView(true);
        _lists.insert(1001, new ZVPlaceholderController(QStringLiteral("tracks"), this));
        _lists.insert(1002, new ZVPlaceholderController(QStringLiteral("other"), this));
        awakeFromNib();
    }

    int tag() const { return selectionBar()->selectedSectionTag(); }

    void updateSections() override
    {
        selectionBar()->setSectionTitles({QStringLiteral("Tracks"), QStringLiteral("Other")},
                                         {1001, 1002});
    }
    std::shared_ptr<ZVAccessor> accessorForSelectedSection() const override
    {
        return _accessors.value(tag());
    }
    void setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor) override
    {
        _accessors.insert(tag(), accessor);
    }
    void resetAccessors() override
    {
        for (const auto &accessor : std::as_const(_accessors))
            accessor->setLoadTime({});
    }
    ZVController *controllerForSelectedSection() const override { return _lists.value(tag()); }

    void fetchContent() override
    {
        ZVSectionController::fetchContent();
        ++fetches;
        auto accessor = std::make_shared<ZVTrackAccessor>(this, true, true);
        accessor->setResultsPerPage(itemsPerPage());
        setAccessorForSelectedSection(accessor);
        auto label = std::make_shared<ZVLabel>();
        label->setIdentifier(100007);
        accessor->tracksForLabel(label);
    }

    void requestDidFinish(ZVAccessor *accessor, const QVariant &, const QString &) override
    {
        if (accessor != accessorForSelectedSection().get())
            return;
        accessor->cancel();
        shownPages.append(accessor->currentPage());
        if (updatesArrows)
            updateNavigationControlEnabledState();
    }
    void requestDidFail(ZVAccessor *, const zv::Error &, const QString &) override { ++failures; }

    int fetches = 0;
    int failures = 0;
    QList<int> shownPages;
    // Whether the page itself updates the arrows after an answer (the catalogue pages do not).
    bool updatesArrows = true;

private:
    QHash<int, ZVController *> _lists;
    QHash<int, std::shared_ptr<ZVAccessor>> _accessors;
};

class SectionTest : public testing::Test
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
        defaults.setInteger(50, QStringLiteral("itemsPerPage"));
    }

    static QList<int> menuPages(QMenu *menu)
    {
        QList<int> pages;
        for (QAction *action : menu->actions()) {
            pages.append(action->property("representedObject").toInt());
            EXPECT_EQ(action->text(), QStringLiteral("Page %1").arg(pages.last()));
        }
        return pages;
    }

    // Loads the first section's answer and waits for it.
    static void load(TestSectionPage &page)
    {
        const int shown = int(page.shownPages.size());
        page.fetchContent();
        ZV_WAIT_UNTIL(page.shownPages.size() == shown + 1);
        // The load time is written once the delegate has taken the page.
        ZV_WAIT_UNTIL(page.accessorForSelectedSection()->loadTime().isValid());
    }

    TestAppController app;
};

} // namespace

TEST_F(SectionTest, PagesThroughSegmentsAndMenus)
{
    struct Case
    {
        int count;
        int page; // 0: no request at all
        bool back, forward;
        QList<int> backMenu, forwardMenu;
    };
    const Case cases[] = {
        {250, 1, false, true, {}, {2, 3, 4, 5}},
        {250, 4, true, true, {3, 2, 1}, {5}},
        {50, 1, false, false, {}, {}},
        {0, 0, false, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " results, page " << c.page);
        TestSectionPage page;
        if (c.page > 0) {
            ASSERT_TRUE(store().addSwitch(answer(c.count, 50, c.page)));
            load(page);
            // The segments follow the page asked for, as paging does.
            const std::shared_ptr<ZVAccessor> accessor = page.accessorForSelectedSection();
            ASSERT_NE(accessor, nullptr);
            accessor->setPageNumber(c.page);
            page.updateNavigationControlEnabledState();
        }
        EXPECT_EQ(page.navigationControls()->isSegmentEnabled(0), c.back);
        EXPECT_EQ(page.navigationControls()->isSegmentEnabled(1), c.forward);
        Q_EMIT page.backNavigationMenu()->aboutToShow();
        Q_EMIT page.forwardNavigationMenu()->aboutToShow();
        EXPECT_EQ(menuPages(page.backNavigationMenu()), c.backMenu);
        EXPECT_EQ(menuPages(page.forwardNavigationMenu()), c.forwardMenu);

        // Menu commands: back and forward by tag, anything else only with a request.
        QAction back, forward, other;
        back.setProperty("tag", 0);
        forward.setProperty("tag", 1);
        EXPECT_EQ(page.validateAction(QStringLiteral("navigationBack:"), &back), c.back);
        EXPECT_EQ(page.validateAction(QStringLiteral("navigationForward:"), &forward), c.forward);
        EXPECT_EQ(page.validateAction(QStringLiteral("other:"), &other), c.page > 0);
    }
}

TEST_F(SectionTest, TwoQuickClicksShowThePageAskedForLast)
{
    TestSectionPage page;
    ASSERT_TRUE(store().addSwitch(answer(250, 50, 1)));
    load(page);
    // Page 2 is held back; page 3, asked for while it waits, is the one shown.
    ASSERT_TRUE(store().addSwitch(answer(250, 50, 2, 0.5)));
    ASSERT_TRUE(store().addSwitch(answer(250, 50, 3)));
    page.navigationControlClicked(1);
    ZV_WAIT_UNTIL(store().requests().size() == 2);
    page.navigationControlClicked(1);
    EXPECT_EQ(page.accessorForSelectedSection()->pageNumber(), 3);
    ZV_WAIT_UNTIL(page.shownPages.size() == 2);
    zv::test::spinEventLoop(700ms);
    EXPECT_EQ(page.shownPages, (QList<int>{1, 3}));
    EXPECT_EQ(store().requests().last().queryValue(QStringLiteral("page")), QStringLiteral("3"));
    // Out of range: nothing is asked.
    page.changeToPageNumber(6, page.accessorForSelectedSection());
    page.changeToPageNumber(0, page.accessorForSelectedSection());
    EXPECT_EQ(store().requests().size(), 3);
    // Another section keeps nothing of it.
    page.selectionBar()->selectSectionWithTag(1002);
    EXPECT_EQ(page.accessorForSelectedSection(), nullptr);
}

TEST_F(SectionTest, RefetchesSourcePagesOnlyWhenTheirDataIsStale)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    const auto clock = [&now] { return now; };

    // A tab page (no source item) never fetches on activation, even after an hour.
    TestSectionPage tabPage;
    tabPage.setClock(clock);
    load(tabPage);
    now = tabPage.accessorForSelectedSection()->loadTime().addSecs(3600);
    tabPage.makeActive();
    EXPECT_EQ(tabPage.fetches, 1);

    TestSectionPage page;
    page.setClock(clock);
    auto item = std::make_shared<SourceItem>();
    page.setSourceItem(item);
    EXPECT_TRUE(page.isFetchContentNeeded());
    load(page);
    const QDateTime loaded = page.accessorForSelectedSection()->loadTime();
    ASSERT_TRUE(loaded.isValid());
    now = loaded.addSecs(1200);
    EXPECT_FALSE(page.isFetchContentNeeded());
    page.makeActive();
    EXPECT_EQ(page.fetches, 1);
    now = loaded.addSecs(1201);
    EXPECT_TRUE(page.isFetchContentNeeded());
    page.makeActive();
    EXPECT_EQ(page.fetches, 2);
    // A section change of a source page fetches as well.
    page.selectionBar()->selectSectionWithTag(1002);
    EXPECT_EQ(page.fetches, 3);
}

TEST_F(SectionTest, StoresTheChosenPageSizeAndPreselectsItLater)
{
    TestSectionPage page;
    EXPECT_EQ(page.itemsPerPageControl()->currentData().toInt(), 50);
    load(page);
    page.itemsPerPageControl()->setCurrentIndex(page.itemsPerPageControl()->findData(100));
    page.itemsPerPageChanged(page.itemsPerPageControl());
    EXPECT_EQ(zv::UserDefaults::standard().integerForKey(QStringLiteral("itemsPerPage")), 100);
    EXPECT_EQ(page.fetches, 2);
    ZV_WAIT_UNTIL(page.shownPages.size() == 2);
    EXPECT_EQ(store().requests().last().queryValue(QStringLiteral("perPage")),
              QStringLiteral("100"));

    TestSectionPage later;
    EXPECT_EQ(later.itemsPerPage(), 100);
    // A stored size that no item carries selects the first item.
    zv::UserDefaults::standard().setInteger(37, QStringLiteral("itemsPerPage"));
    TestSectionPage odd;
    EXPECT_EQ(odd.itemsPerPage(), 25);
}

TEST_F(SectionTest, TheArrowsFollowEachAnswerAndAHeldArrowListsItsPages)
{
    TestSectionPage page;
    page.updatesArrows = false;
    ASSERT_TRUE(store().addSwitch(answer(250, 50, 1)));
    load(page);
    zv::SegmentedControl *arrows = page.navigationControls();
    EXPECT_FALSE(arrows->isSegmentEnabled(0)) << "first page: nothing before it";
    EXPECT_TRUE(arrows->isSegmentEnabled(1));
    EXPECT_EQ(arrows->menu(0), page.backNavigationMenu());
    EXPECT_EQ(arrows->menu(1), page.forwardNavigationMenu());

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(page.view());
    window.resize(700, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint forward = arrows->segmentRect(1).center().toPoint();
    zv::test::pressAndHold(arrows, forward,
                           std::chrono::milliseconds(zv::HeldMenu::delay(arrows) + 300));
    ZV_WAIT_UNTIL(zv::test::openMenu() == page.forwardNavigationMenu());
    EXPECT_EQ(menuPages(page.forwardNavigationMenu()), (QList<int>{2, 3, 4, 5}));
    EXPECT_EQ(page.shownPages, QList<int>{1}) << "held: no page turned";
    page.forwardNavigationMenu()->hide();
    page.view()->setParent(nullptr);
}
