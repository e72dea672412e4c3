// The Top Downloads and New Releases pages and the store search page, drawn by a real X
// server (Xvfb) from the sample store and saved under screenshots/ for a person to look at.
#include "app/browser/CatalogueTestSupport.h"
#include "support/Screenshots.h"
#include "support/WidgetInput.h"

#include "ZVArtistController.h"
#include "ZVChartCatalogueController.h"
#include "ZVLabeledPopupView.h"
#include "ZVNewReleasesAccessoryView.h"
#include "ZVNewReleasesController.h"
#include "ZVNoImagePopUpButton.h"
#include "ZVRelease.h"
#include "ZVReleaseDetailController.h"
#include "ZVReleasesController.h"
#include "ZVSearchController.h"
#include "ZVSelectionBar.h"
#include "ZVSelectionBarAccessoryView.h"
#include "ZVTopDownloadsController.h"
#include "ZVUsersBoughtController.h"
#include "ZVUsersBoughtReleaseView.h"

#include "ZVSearchAccessor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace catalogue_test;

namespace {

class CatalogueScreenshotTest : public CatalogueTest
{
protected:
    void shoot(QWidget &window, const QString &name)
    {
        zv::test::spinEventLoop(std::chrono::milliseconds(400));
        const QImage shot = window.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString folder = zv::test::screenshotFolder();
        EXPECT_TRUE(shot.save(folder + u'/' + name));
    }

    void show(QWidget &window, ZVController &page, QSize size)
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page.view());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

TEST_F(CatalogueScreenshotTest, TopDownloads)
{
    auto row = makeRow<ZVTopDownloadsController>();
    auto *page = qobject_cast<ZVTopDownloadsController *>(row->children().at(1)->controller());
    QWidget window;
    show(window, *page, {1100, 560});
    page->makeActive();
    ZV_WAIT_UNTIL(page->hasFetchContentFinished()
                  && !page->currentTopDownloadsController()->tracks().isEmpty());
    shoot(window, QStringLiteral("top-downloads.png"));
}

TEST_F(CatalogueScreenshotTest, NewReleases)
{
    zv::UserDefaults::standard().setInteger(ZVCatalogueController::ThisMonth,
                                            ZVNewReleasesController::kDateRangeKey);
    auto row = makeRow<ZVNewReleasesController>();
    auto *page = qobject_cast<ZVNewReleasesController *>(row->controller());
    QWidget window;
    show(window, *page, {1100, 640});
    page->makeActive();
    ZV_WAIT_UNTIL(page->hasFetchContentFinished() && row->statusType() == SourceItem::kStatusCount);
    // The "Users Also Bought" covers load one after another: shoot once every tile has its own.
    const auto everyTileHasItsCover = [page] {
        return std::ranges::all_of(page->releasesController()->usersBoughtController()->tiles(), [](auto *tile) {
            return tile->releaseInfo() && !tile->releaseInfo()->displayImage().isNull();
        });
    };
    ZV_WAIT_UNTIL(everyTileHasItsCover());
    shoot(window, QStringLiteral("new-releases.png"));
    // The view-type popup keeps room for its longest title, left of the page buttons.
    QComboBox *viewType = page->viewTypeControl();
    EXPECT_GE(viewType->width(), viewType->sizeHint().width());
    EXPECT_LE(viewType->geometry().right(), page->accessoryContainer()->width()
                                                - page->accessoryContainer()->rightView()->width());
}

TEST_F(CatalogueScreenshotTest, TheSectionBarsControlsGiveWayOnANarrowWindow)
{
    auto row = makeRow<ZVChartCatalogueController>();
    auto *page = qobject_cast<ZVChartCatalogueController *>(row->controller());
    QWidget window;
    show(window, *page, {1100, 300});
    page->makeActive();
    ZV_WAIT_UNTIL(page->hasFetchContentFinished());
    ZVSelectionBar *bar = page->selectionBar();
    auto *controls = qobject_cast<ZVSelectionBarAccessoryView *>(bar->rightAccessoryView());
    ASSERT_TRUE(controls) << "the bar's right-hand controls are an accessory row";
    QComboBox *perPage = page->itemsPerPageControl();
    ASSERT_TRUE(qobject_cast<ZVNoImagePopUpButton *>(perPage));
    auto *labeled = qobject_cast<ZVLabeledPopupView *>(perPage->parentWidget());
    ASSERT_TRUE(labeled) << "the items-per-page pop-up sits beside its label";
    ASSERT_TRUE(labeled->label());
    EXPECT_EQ(labeled->label()->text(), QStringLiteral("Per Page:"));
    QWidget *navigation = page->navigationControls();
    struct Widths
    {
        int row, label, popup, navigation;
    };
    const auto widths = [&] {
        return Widths{controls->width(), labeled->label()->width(), perPage->width(),
                      navigation->width()};
    };
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    const Widths wide = widths();
    EXPECT_GT(wide.label, 0);
    shoot(window, QStringLiteral("section-bar-wide.png"));

    // Narrow: the row shrinks into the room right of the sections, pinned to the right; the
    // label gives up its width first, no control grows past its own width.
    window.resize(520, 300);
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    const Widths narrow = widths();
    EXPECT_LT(narrow.row, wide.row);
    EXPECT_LT(narrow.label, wide.label);
    EXPECT_LE(narrow.popup, wide.popup);
    EXPECT_LE(narrow.navigation, wide.navigation);
    EXPECT_EQ(navigation->geometry().right() + 1, controls->width()) << "pinned to the right";
    EXPECT_LE(controls->geometry().right() + 1, bar->width() - 10);
    EXPECT_GE(controls->x(), bar->sectionControl()->geometry().right());
    shoot(window, QStringLiteral("section-bar-narrow.png"));

    // Wide again: every control back at its own width, none wider.
    window.resize(1100, 300);
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    const Widths again = widths();
    EXPECT_EQ(again.row, wide.row);
    EXPECT_EQ(again.label, wide.label);
    EXPECT_EQ(again.popup, wide.popup);
    EXPECT_EQ(again.navigation, wide.navigation);
}

TEST_F(CatalogueScreenshotTest, SearchKeepsTheFilterFieldsFocusWhilePagesArrive)
{
    QWidget window;
    ZVSearchController page;
    show(window, page, {1100, 600});
    window.activateWindow();
    // Three slow pages of tracks: the user types into the filter while they come.
    for (int number = 1; number <= 3; ++number) {
        ASSERT_TRUE(store().addSwitch(answer(QStringLiteral("/catalog/search/"), 60, 25, number,
                                             trackElements(400000 + number * 100,
                                                           number < 3 ? 25 : 10),
                                             number == 1 ? 0.0 : 0.3)));
    }
    page.searchForAllMatching(QStringLiteral("sixty"));
    ZV_WAIT_UNTIL(page.resultsArray().size() == 25);
    EXPECT_EQ(QApplication::focusWidget(), page.resultsTableView());
    EXPECT_EQ(page.resultsController()->selectionIndex(), 0);
    page.filterField()->setFocus();
    QTest::keyClicks(page.filterField(), QStringLiteral("Track"));
    ZV_WAIT_UNTIL(page.searchFinished());
    EXPECT_EQ(QApplication::focusWidget(), page.filterField());
    EXPECT_EQ(page.resultsController()->arrangedCount(), 60);
    page.filterField()->clear();

    // The sections of every kind, with an artist's page beside the list.
    store().reset();
    const QJsonObject allKinds = catalogueFixtures.value(QStringLiteral("searchAllKinds")).toObject();
    page.searchForAllMatching(allKinds.value(QStringLiteral("query")).toString());
    ZV_WAIT_UNTIL(page.searchFinished());
    page.resultsController()->setSelectionIndex(3);
    ZV_WAIT_UNTIL(page.releaseController()->view()->isVisible()
                  ? page.releaseController()->releaseInfo()->isComplete()
                  : true);
    shoot(window, QStringLiteral("search.png"));

    // The Track section with the tracks list's columns.
    ASSERT_TRUE(page.selectionBar()->selectSectionWithTag(ZVSearchController::TrackSection));
    shoot(window, QStringLiteral("search-tracks.png"));
}

// The user clicks into the filter and types while a search's pages and the artist page of its
// first row land: the field keeps the focus, so every key goes on into it.
TEST_F(CatalogueScreenshotTest, TypingGoesOnIntoTheFilterWhileTheFirstRowsArtistPageLands)
{
    QWidget window;
    ZVSearchController page;
    show(window, page, {1100, 600});
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit *field = page.filterField();
    zv::test::clickThroughWindow(field, field->rect().center(), Qt::LeftButton);
    ZV_WAIT_UNTIL(field->hasFocus());

    const QString name
        = catalogueFixtures.value(QStringLiteral("searchPerformer"))[QStringLiteral("query")]
              .toString();
    const qsizetype half = name.size() / 2;
    page.searchForAllMatching(name);
    zv::test::typeThroughWindow(field, name.left(half));
    ZV_WAIT_UNTIL(page.searchFinished() && page.artistController()
                  && page.artistController()->hasFetchContentFinished());
    EXPECT_EQ(page.currentView(), static_cast<QWidget *>(page.artistController()->view()));
    EXPECT_FALSE(page.artistController()->releasesController()->releases().isEmpty());
    zv::test::typeThroughWindow(field, name.mid(half));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->text(), name);
}
