// The releases, charts and labels lists against the sample store: the first row chosen and
// shown in the pane, the "Users Also Bought" panel fed from the details, its collapsed state
// shared by every releases list and kept in the defaults, and the label page's place.
#include "ListsTestSupport.h"

#include "AppControllerInterface.h"
#include "ZVChartDetailController.h"
#include "ZVChartsController.h"
#include "ZVLabel.h"
#include "ZVLabelPage.h"
#include "ZVLabelsController.h"
#include "ZVReleaseDetailController.h"
#include "ZVReleasesController.h"
#include "ZVSplitView.h"
#include "ZVTexturedButton.h"
#include "ZVUsersBoughtController.h"
#include "ZVView.h"
#include "ui/ArrayController.h"

#include <QTest>
#include <QVBoxLayout>

using namespace lists_test;

namespace {

// Puts three list controllers through selection, adding and collapsing, handing them stubs that
// carry just an identifier and a name. The array controller shows at once which row was picked,
// while the details come later from the sample store, so tests wait on isComplete() before reading
// what depends on them. Tests that need a view on screen add it to the fixture's window with
// place(). The stored panel state is removed before and after each test, because lists read it
// when they are built and a leftover value would change how the next one starts.
template<class T>
std::shared_ptr<T> stub(qint64 identifier, const QString &name = {})
{
    auto object = std::make_shared<T>();
    object->setIdentifier(identifier);
    object->setName(name);
    return object;
}

// Records what the bottom bar is bound to.
class BottomBar : public QObject, public AppControllerInterface
{
public:
    // Keeps the last binding for the test to compare. unbindSummaryLabel() does nothing here, so
    // bound still names the old object after an unbind.
    void bindSummaryLabelToObject(QObject *object, const QString &keyPath) override
    {
        bound = object;
        boundKey = keyPath;
    }
    void displayError(const zv::Error &) override {}
    void selectSourceListItem(SourceItem *) override {}
    void setBottomRightAccessoryView(QWidget *) override {}
    void unbindSummaryLabel() override {}
    QObject *bound = nullptr;
    QString boundKey;
};

class CatalogueListsTest : public ListsTest
{
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        // A list built while this key is true starts collapsed, which would break tests that
        // expect the panel open.
        zv::UserDefaults::standard().removeObjectForKey(
            ZVReleasesController::kUsersBoughtViewHiddenKey);
        window.resize(1000, 600);
        // The layout installs itself on the window it is given; without it place() would call
        // addWidget() on a null layout.
        new QVBoxLayout(&window);
        window.show();
    }
    void TearDown() override
    {
        zv::UserDefaults::standard().removeObjectForKey(
            ZVReleasesController::kUsersBoughtViewHiddenKey);
        ListsTest::TearDown();
    }

    // Adding the view to the layout makes the window its parent. The lists are locals of the test,
    // so they are gone before the window, a member of the fixture.
    void place(ZVController &list) { window.layout()->addWidget(list.view()); }

    QWidget window;
};

TEST_F(CatalogueListsTest, ANilSelectionPicksTheFirstReleaseAndFillsThePanel)
{
    const qint64 withAlso = fixture("alsoBoughtRelease");
    const qint64 without = fixture("releaseWithoutAlsoBought");
    ZVReleasesController list;
    place(list);
    // Rows sort newest first; the stubs carry no dates, so they keep the given order.
    list.setReleases({stub<ZVRelease>(withAlso), stub<ZVRelease>(without)});
    EXPECT_EQ(list.releasesController()->selectionIndex(), 0);
    // The stub itself is not complete, so this waits for the store's details. The null test comes
    // first because there may be no release info yet.
    ZV_WAIT_UNTIL(list.releaseDetailController()->releaseInfo()
                  && list.releaseDetailController()->releaseInfo()->isComplete());
    EXPECT_EQ(list.releaseDetailController()->releaseInfo()->identifier(), withAlso);
    const int shown = int(list.usersBoughtController()->releases().size());
    EXPECT_GE(shown, 4);
    EXPECT_LE(shown, 12);

    // A release without a "Release" feature empties the panel.
    list.releasesController()->setSelectionIndex(1);
    // The identifier has to be compared too: the first release is already complete, so
    // isComplete() alone could pass before the selection has moved on.
    ZV_WAIT_UNTIL(list.releaseDetailController()->releaseInfo()->identifier() == without
                  && list.releaseDetailController()->releaseInfo()->isComplete());
    EXPECT_TRUE(list.usersBoughtController()->releases().isEmpty());

    list.clear();
    EXPECT_TRUE(list.releases().isEmpty());
    EXPECT_TRUE(list.usersBoughtController()->releases().isEmpty());
}

TEST_F(CatalogueListsTest, AddingReleases)
{
    ZVReleasesController list;
    list.addReleases({stub<ZVRelease>(1, "a"), stub<ZVRelease>(2, "b")});
    EXPECT_EQ(list.releasesController()->selectionIndex(), 0) << "an empty list selects";
    list.releasesController()->setSelectionIndex(1);
    list.addReleases({stub<ZVRelease>(3, "c")});
    EXPECT_EQ(list.releasesController()->selectionIndex(), 1) << "a filled list keeps it";
    EXPECT_EQ(list.releases().size(), 3);
    // The stub is a new object that was never added, so the match is by identifier and not by
    // pointer. The chart below has the same identifier 3 and is still refused, so the type counts
    // as well.
    EXPECT_TRUE(list.containsItem(stub<ZVRelease>(3)));
    EXPECT_FALSE(list.containsItem(stub<ZVChart>(3)));
}

TEST_F(CatalogueListsTest, CollapsingThePanelInOneListCollapsesEveryOne)
{
    ZVReleasesController first;
    ZVReleasesController second;
    place(first);
    place(second);
    ASSERT_FALSE(first.mainSplitView()->isCollapsibleSubviewCollapsed());
    int posts = 0;
    // Observes the second list's split view only, so posts counts the changes that reach it from
    // the first one.
    const auto token = zv::NotificationCenter::defaultCenter().addObserver(
        ZVSplitViewCollapsibleStateDidChangeNotification, second.mainSplitView(),
        [&posts](const zv::Notification &) { ++posts; });

    // The bottom bar's image button of the first list.
    auto *toggle = qobject_cast<ZVTexturedButton *>(first.accessoryView());
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->icon().isNull());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Show or hide recommendations"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(first.mainSplitView()->isCollapsibleSubviewCollapsed());
    EXPECT_TRUE(second.mainSplitView()->isCollapsibleSubviewCollapsed());
    EXPECT_EQ(posts, 1) << "the other list collapses once, no feedback loop";
    EXPECT_TRUE(
        zv::UserDefaults::standard().boolForKey(ZVReleasesController::kUsersBoughtViewHiddenKey));

    // A list made later (as after a restart) starts collapsed.
    ZVReleasesController later;
    EXPECT_TRUE(later.mainSplitView()->isCollapsibleSubviewCollapsed());
    // The block holds a reference to posts, a local of this test, and the toggle below would call
    // it again.
    zv::NotificationCenter::defaultCenter().removeObserver(token);

    // This time the change starts in the second list and on the split view itself, not on the
    // button, and it has to reach both other lists.
    second.mainSplitView()->toggleCollapse();
    EXPECT_FALSE(first.mainSplitView()->isCollapsibleSubviewCollapsed());
    EXPECT_FALSE(later.mainSplitView()->isCollapsibleSubviewCollapsed());
}

TEST_F(CatalogueListsTest, TheChartsListShowsTheFirstChartAndIgnoresChartlessTracks)
{
    const QJsonArray ids = fixtures.value("charts").toArray();
    ZVChartsController list;
    place(list);
    list.setCharts({stub<ZVChart>(ids.at(2).toInteger()), stub<ZVChart>(ids.at(3).toInteger())});
    EXPECT_EQ(list.chartsController()->selectionIndex(), 0);
    ZV_WAIT_UNTIL(list.chartDetailController()->chart()->isComplete());

    ApplicationRecorder application;
    zv::ResponderChain::setApplicationDelegate(&application);
    list.chartsController()->setSelectionIndex(1);
    ZV_WAIT_UNTIL(list.chartDetailController()->chart()->isComplete());
    const ZVReleasePtr release = fetchRelease(fixture("firstRelease"));
    ASSERT_TRUE(release);
    // value(0) gives a null track for an empty list, which the next line catches, where at(0)
    // would be out of range.
    testApp->playing = release->tracks().value(0);
    ASSERT_TRUE(testApp->playing);
    // The case under test needs a playing track that belongs to no chart.
    ASSERT_FALSE(testApp->playing->chart());
    list.showDetailsOfCurrentPlayingTrack(nullptr);
    EXPECT_EQ(list.chartsController()->selectionIndex(), 1);
    EXPECT_TRUE(application.actions.isEmpty()) << "nothing at all, not even the base";
}

TEST_F(CatalogueListsTest, TheLabelsListHostsTheLabelPage)
{
    BottomBar bar;
    // The bar is a local, so the shared pointer is set back to null at the end of the test, before
    // the bar is destroyed.
    AppControllerInterface::setShared(&bar);
    ZVLabelsController list;
    list.setLabels({stub<ZVLabel>(2, "Beta"), stub<ZVLabel>(1, "alpha")});
    // The order ignores case: by character code "Beta" (B is 66) would come before "alpha" (a is
    // 97).
    EXPECT_EQ(list.labels().first()->name(), "alpha") << "by name";
    EXPECT_EQ(list.labelController()->label()->name(), "alpha");
    EXPECT_FALSE(list.labelController()->view()->isHidden());

    list.labelsController()->clearSelection();
    EXPECT_TRUE(list.labelController()->view()->isHidden());
    // Index 1 counts in the sorted order, where Beta is second, although it was given first.
    list.labelsController()->setSelectionIndex(1);
    EXPECT_FALSE(list.labelController()->view()->isHidden());
    EXPECT_EQ(list.labelController()->label()->name(), "Beta");

    // The window is already visible, so Qt shows the added view from the event loop. The binding
    // is therefore waited for and not read at once.
    place(list);
    ZV_WAIT_UNTIL(bar.bound == list.labelController());
    EXPECT_EQ(bar.boundKey, "status");
    EXPECT_EQ(list.labelController()->status(), "Beta");
    AppControllerInterface::setShared(nullptr);
}

} // namespace
