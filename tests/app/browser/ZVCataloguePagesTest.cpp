// The catalogue pages against the sample store, in a time zone whose clocks go forward at
// midnight (TZ is set by the test's registration), with the pages' clock set.
#include "app/browser/CatalogueTestSupport.h"

#include "ZVCatalogueGenreSourceItem.h"
#include "ZVChartCatalogueController.h"
#include "ZVChartsController.h"
#include "ZVFeaturedController.h"
#include "ZVLabelPage.h"
#include "ZVLabelsController.h"
#include "ZVNewReleasesAccessoryView.h"
#include "ZVNewReleasesController.h"
#include "ZVReleasesController.h"
#include "ZVTopDownloadsController.h"
#include "ZVTracksController.h"

#include "SourceItem.h"
#include "ZVLabel.h"
#include "ZVSelectionBar.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "ui/SegmentedControl.h"

#include <QComboBox>
#include <QLocale>

using namespace catalogue_test;

namespace {

// Checks four catalogue pages from both ends: the lists and status texts they show, and the
// requests the sample store recorded for them. A page comes from a source row or is built on the
// stack; it is made active or told to fetch, and the test waits for its accessors before reading
// anything. Chosen sections and date ranges are kept in the user defaults and shared by pages of a
// kind, so some tests write those keys directly to set up a start. Where requests are counted for
// one step, the store's record is cleared just before it, so that earlier loading does not count.
const QString kMostPopular = QStringLiteral("/catalog/most-popular");
const QString kReleases = QStringLiteral("/catalog/releases");
const QString kTracks = QStringLiteral("/catalog/tracks");
const QString kCharts = QStringLiteral("/catalog/charts");

// The page of a row, shown once: its content is asked for and arrives.
template<class Page>
Page *shownPage(const SourceItemPtr &row)
{
    auto *page = qobject_cast<Page *>(row->controller());
    // A function that returns a value cannot use ASSERT, so the failure is recorded here and null
    // is returned for the caller to assert on.
    EXPECT_NE(page, nullptr);
    if (!page)
        return nullptr;
    page->makeActive();
    // A timeout marks the test as failed but still returns the page, so the caller goes on with a
    // page that may be half loaded.
    EXPECT_TRUE(zv::test::waitUntil([&] { return page->hasFetchContentFinished(); }));
    return page;
}

} // namespace

using CataloguePagesTest = CatalogueTest;

TEST_F(CataloguePagesTest, TopDownloadsAskPerGenreAndNameTheGenreInTheStatus)
{
    auto row = makeRow<ZVTopDownloadsController>();
    // The genre rows follow the order of storeGenres, so child 1 belongs to genre 1. Other tests
    // rely on the same pairing.
    const SourceItemPtr genreRow = row->children().at(1);
    const ZVGenrePtr genre = storeGenres.at(1);

    auto *genrePage = shownPage<ZVTopDownloadsController>(genreRow);
    ASSERT_TRUE(genrePage);
    EXPECT_EQ(genreRow->statusType(), SourceItem::kStatusCount);
    const auto requests = requestsOn(kMostPopular);
    // One request for each of the page's two lists, the current and the classic downloads.
    ASSERT_EQ(requests.size(), 2);
    for (const auto &request : requests) {
        EXPECT_EQ(request.path, QStringLiteral("%1/genre/id/%2").arg(kMostPopular).arg(genre->identifier()));
        EXPECT_EQ(request.queryValue(QStringLiteral("perPage")), QStringLiteral("100"));
    }
    // Positions go on across pages: each list holds its page of the store's numbering.
    EXPECT_EQ(genrePage->currentTopDownloadsController()->tracks().size(),
              genrePage->currentTopDownloadsAccessor()->resultCount() > 100
                  ? 100
                  : genrePage->currentTopDownloadsAccessor()->resultCount());
    EXPECT_EQ(genrePage->status(), genre->name() + QStringLiteral(" - Top 100 Downloads"));
    genrePage->selectionBar()->selectSectionWithTag(ZVTopDownloadsController::kClassicsSection);
    // There is no wait after the section change, so the status has to be rebuilt within the call.
    EXPECT_EQ(genrePage->status(), genre->name() + QStringLiteral(" - Top 100 Classic Downloads"));

    // The catalogue row's page has no prefix (and follows the section chosen elsewhere).
    store().clearRequests();
    auto *page = shownPage<ZVTopDownloadsController>(row);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status(), QStringLiteral("Top 100 Classic Downloads"));
    page->selectionBar()->selectSectionWithTag(ZVTopDownloadsController::kTopDownloadsSection);
    EXPECT_EQ(page->status(), QStringLiteral("Top 100 Downloads"));
    // Without a genre the path stays bare, with no "/genre/id/" part after it.
    for (const auto &request : requestsOn(kMostPopular))
        EXPECT_EQ(request.path, kMostPopular);
}

TEST_F(CataloguePagesTest, SectionChosenOnOnePageShowsOnAllAndOnlyThePageOnScreenFetches)
{
    auto row = makeRow<ZVTopDownloadsController>();
    auto *first = shownPage<ZVTopDownloadsController>(row->children().at(0));
    auto *second = shownPage<ZVTopDownloadsController>(row->children().at(1));
    ASSERT_TRUE(first && second);
    // Both pages' data is stale now.
    first->resetAccessors();
    second->resetAccessors();
    store().clearRequests();

    first->selectionBar()->selectSectionWithTag(ZVTopDownloadsController::kClassicsSection);
    EXPECT_EQ(zv::UserDefaults::standard().integerForKey(ZVTopDownloadsController::kSectionKey),
              ZVTopDownloadsController::kClassicsSection);
    EXPECT_EQ(second->selectionBar()->selectedSectionTag(),
              ZVTopDownloadsController::kClassicsSection);
    ZV_WAIT_UNTIL(first->hasFetchContentFinished());
    // The genre's identifier ends the path and so tells which page asked: a request from the
    // second page would end in another number.
    const QString firstGenre = QString::number(storeGenres.at(0)->identifier());
    for (const auto &request : requestsOn(kMostPopular))
        EXPECT_TRUE(request.path.endsWith(QStringLiteral("/") + firstGenre)) << request.path.toStdString();
    // Both requests are the first page's, one for each of its lists. The second page took over the
    // section without asking, although its data was reset as well.
    EXPECT_EQ(requestsOn(kMostPopular).size(), 2);

    // A page made later (as after a restart) starts on the stored section.
    ZVTopDownloadsController later;
    // This page has no row and was told nothing about the section, so the defaults are its only
    // source for it.
    EXPECT_EQ(later.selectionBar()->selectedSectionTag(), ZVTopDownloadsController::kClassicsSection);
}

TEST_F(CataloguePagesTest, TopDownloadsColumnsOnFirstLaunchThenTheUsersChoice)
{
    {
        // The inner block ends this page's life before the defaults are changed, so the page below
        // starts from the stored columns alone.
        ZVTopDownloadsController page;
        for (ZVTracksController *list :
             {page.currentTopDownloadsController(), page.classicTopDownloadsController()}) {
            ZVTableView *table = list->tracksTableView();
            // Both tables save under one name, so a single stored list of hidden columns rules
            // them both. That is why one key is written below and the classic table is the one
            // read.
            EXPECT_EQ(table->autosaveName(), QStringLiteral("Top Downloads"));
            for (const QString &column :
                 {ZVTracksController::kAlbumArtworkColumn, ZVTracksController::kTrackNumberColumn})
                EXPECT_FALSE(table->isColumnHidden(table->columnWithIdentifier(column)));
        }
    }
    // The user hid the artwork (the tables store their hidden columns under the name).
    zv::UserDefaults::standard().setObject(
        QVariantList{ZVTracksController::kAlbumArtworkColumn},
        QStringLiteral("NSTableView Hidden Columns Top Downloads"));
    // The stored list decides alone: it names only the artwork column, so that one is hidden while
    // the track numbers stay visible.
    ZVTopDownloadsController page;
    ZVTableView *table = page.classicTopDownloadsController()->tracksTableView();
    EXPECT_TRUE(table->isColumnHidden(table->columnWithIdentifier(ZVTracksController::kAlbumArtworkColumn)));
    EXPECT_FALSE(table->isColumnHidden(table->columnWithIdentifier(ZVTracksController::kTrackNumberColumn)));
}

TEST_F(CataloguePagesTest, AnAnswerOfADroppedRequestChangesNoList)
{
    ZVTopDownloadsController page;
    // The first request's answer is slow and names a track no later answer has.
    ASSERT_TRUE(store().addSwitch(answer(kMostPopular, 1, 100, 1, trackElements(990001, 1), 1.0, false)));
    page.fetchTopDownloads();
    // The second fetch replaces the page's accessor. This pointer keeps the first one alive so
    // that the test can still ask it whether it has finished.
    const std::shared_ptr<ZVAccessor> dropped = page.currentTopDownloadsAccessor();
    // The slow answer goes to the first request.
    ZV_WAIT_UNTIL(requestsOn(kMostPopular).size() == 1);
    // Added only after the first request has reached the store; any earlier, and that request
    // might have taken this answer in place of the slow one.
    ASSERT_TRUE(store().addSwitch(answer(kMostPopular, 2, 100, 1, trackElements(990100, 2), 0, false)));
    page.fetchTopDownloads();
    // Waits for the dropped accessor as well. Until it has finished, its late answer could still
    // arrive, and an unchanged list would prove nothing.
    ZV_WAIT_UNTIL(dropped->isFinished() && page.hasFetchContentFinished());
    const QList<ZVTrackPtr> tracks = page.currentTopDownloadsController()->tracks();
    ASSERT_EQ(tracks.size(), 2);
    // Dividing by 100 tells the two answers apart: the dropped track 990001 gives 9900, while
    // 990100 and 990101 both give 9901, so either new track may come first.
    EXPECT_EQ(tracks.first()->identifier() / 100, 9901);
}

TEST_F(CataloguePagesTest, ALaterPageOfTopDownloadsNumbersOnFromTheEarlierOnes)
{
    ZVTopDownloadsController page;
    // The section is chosen here and not left to the defaults, so that the forward step below
    // moves the same list the test reads.
    page.selectionBar()->selectSectionWithTag(ZVTopDownloadsController::kTopDownloadsSection);
    ZVTracksController *list = page.currentTopDownloadsController();
    // Every request on the path answers page 1, then page 2.
    zv::test::SampleStoreSwitch first
        = answer(kMostPopular, 250, 100, 1, trackElements(990001, 2), 0, false);
    // Minus one keeps the switch answering until clearSwitches(). A fetch sends two requests on
    // this path, one for each list, and both have to get this answer.
    first.count = -1;
    ASSERT_TRUE(store().addSwitch(first));
    page.fetchTopDownloads();
    ZV_WAIT_UNTIL(page.hasFetchContentFinished() && list->tracks().size() == 2);
    ZVTableView *table = list->tracksTableView();
    const int column = table->columnWithIdentifier(QStringLiteral("Track Number"));
    ASSERT_GE(column, 0);
    auto *cell = qobject_cast<ZVStandardTextCell *>(table->cellForColumn(column));
    ASSERT_TRUE(cell);
    // One cell serves the whole column and works out its text from the index it is given, so any
    // row can be read without drawing the table.
    auto number = [&](int row) { return cell->stringValue(table->model()->index(row, column)); };
    EXPECT_EQ(number(0), QStringLiteral("1"));

    // Page 2 of 100 a page: its first row is the 101st of the chart.
    store().clearSwitches();
    zv::test::SampleStoreSwitch second
        = answer(kMostPopular, 250, 100, 2, trackElements(990201, 2), 0, false);
    second.count = -1;
    ASSERT_TRUE(store().addSwitch(second));
    page.navigationForward(nullptr);
    // The list may still hold page 1 when the step returns, so the wait is for page 2's first
    // track. The empty test comes first because first() must not be called on an empty list.
    ZV_WAIT_UNTIL(!list->tracks().isEmpty() && list->tracks().first()->identifier() == 990201);
    // The number comes from the page and its size, (2 - 1) * 100 + 1 = 101. Page 1 delivered only
    // two rows here, so counting the rows received would have given 3.
    EXPECT_EQ(number(0), QStringLiteral("101"));
    EXPECT_EQ(number(1), QStringLiteral("102"));
    store().clearSwitches();
}

TEST_F(CataloguePagesTest, FeaturedStatusCountsTheSectionsList)
{
    auto row = makeRow<ZVFeaturedController>();
    auto *page = qobject_cast<ZVFeaturedController *>(row->controller());
    auto *genrePage = qobject_cast<ZVFeaturedController *>(row->children().at(1)->controller());
    ASSERT_TRUE(page && genrePage);
    // Makes fresh releases with nothing but an identifier and a name, which is enough for a count.
    const auto releases = [](int count) {
        QList<ZVReleasePtr> list;
        for (int i = 0; i < count; ++i) {
            auto release = std::make_shared<ZVRelease>();
            release->setIdentifier(300001 + i);
            release->setName(QStringLiteral("R%1").arg(i));
            list.append(release);
        }
        return list;
    };
    struct Case
    {
        ZVFeaturedController *page;
        int count;
        QString status; // null: nil
    };
    const QString genre = storeGenres.at(1)->name();
    // An empty list gives no status at all, one release takes the singular, and a genre page puts
    // its genre's name after "Featured".
    const Case cases[] = {
        {page, 0, QString()},
        {page, 1, QStringLiteral("Featured - 1 Release")},
        {page, 3, QStringLiteral("Featured - 3 Releases")},
        {genrePage, 3, QStringLiteral("Featured %1 - 3 Releases").arg(genre)},
    };
    for (const Case &c : cases) {
        // A known text goes in first, so the empty case shows that updateStatus() clears the old
        // status and does not just leave it alone.
        c.page->setStatus(QStringLiteral("before"));
        c.page->releasesController()->setReleases(releases(c.count));
        c.page->updateStatus();
        EXPECT_EQ(c.page->status(), c.status) << c.count;
        // Qt compares a null string and an empty one as equal, so the line above cannot tell them
        // apart; this one can.
        EXPECT_EQ(c.page->status().isNull(), c.status.isNull()) << c.count;
    }
}

TEST_F(CataloguePagesTest, FeaturedFailureLeavesTheOtherListsAndLabelsShowTheLabelPage)
{
    auto row = makeRow<ZVFeaturedController>();
    zv::test::SampleStoreSwitch failure;
    // Only the releases path fails. Charts and labels are asked for on other paths and get their
    // normal answers.
    failure.path = QStringLiteral("/catalog/featured/releases");
    failure.status = 500;
    ASSERT_TRUE(store().addSwitch(failure));
    QWidget window;
    auto *page = qobject_cast<ZVFeaturedController *>(row->controller());
    page->view()->setParent(&window);
    window.show();
    page->makeActive();
    // A failed request also counts as finished, and the row has to go back to showing its count
    // although one list got nothing.
    ZV_WAIT_UNTIL(page->hasFetchContentFinished() && row->statusType() == SourceItem::kStatusCount);
    EXPECT_TRUE(page->releasesController()->releases().isEmpty());
    EXPECT_FALSE(page->chartsController()->charts().isEmpty());
    EXPECT_FALSE(page->labelsController()->labels().isEmpty());
    EXPECT_TRUE(app.label.text().startsWith(QStringLiteral("Error"))) << app.label.text().toStdString();

    // Labels: the page's own status stays, the bottom bar shows the label page's.
    page->setStatus(QStringLiteral("page status"));
    page->selectionBar()->selectSectionWithTag(ZVFeaturedController::kLabelsSection);
    EXPECT_EQ(page->status(), QStringLiteral("page status"));
    ZVLabelPage *labelPage = page->labelsController()->labelController();
    // Set after the section was chosen, so the label text below shows that the bottom bar follows
    // later changes and has not merely copied the status once.
    labelPage->setStatus(QStringLiteral("label status"));
    EXPECT_EQ(app.label.text(), QStringLiteral("label status"));
    page->selectionBar()->selectSectionWithTag(ZVFeaturedController::kChartsSection);
    // Leaving the labels section has to bind the bottom bar back to the page itself.
    EXPECT_EQ(app.label.text(), page->status());
}

TEST_F(CataloguePagesTest, DateRangesAreLocalMidnights)
{
    struct Case
    {
        QDateTime now;
        // The range as it is stored in the defaults, the same number a section has as its tag.
        int range;
        const char *locale;
        const char *start;
        const char *end;
    };
    const QDate sunday = kToday; // 15 March 2026
    // Apart from 1004, the ranges stop where the current day starts, so today is left out. 1002
    // depends on the locale: 15 March 2026 is a Sunday, so with a British week it goes back to
    // Monday 9 March, and on Monday 16 March it is empty. 1004 covers the whole month before,
    // which ends on 28 February in 2026 and on 29 February in 2024.
    const Case cases[] = {
        {QDateTime(sunday, QTime(12, 0)), 1001, "en_US", "2026-03-14 00:00:00",
         "2026-03-15 00:00:00"},
        // First day of the week (Sunday in the US): an empty range.
        {QDateTime(sunday, QTime(12, 0)), 1002, "en_US", "2026-03-15 00:00:00",
         "2026-03-15 00:00:00"},
        {QDateTime(sunday, QTime(12, 0)), 1002, "en_GB", "2026-03-09 00:00:00",
         "2026-03-15 00:00:00"},
        {QDateTime(QDate(2026, 3, 16), QTime(9, 0)), 1002, "en_GB", "2026-03-16 00:00:00",
         "2026-03-16 00:00:00"},
        {QDateTime(QDate(2026, 3, 1), QTime(9, 0)), 1003, "en_US", "2026-03-01 00:00:00",
         "2026-03-01 00:00:00"},
        {QDateTime(sunday, QTime(12, 0)), 1003, "en_US", "2026-03-01 00:00:00",
         "2026-03-15 00:00:00"},
        // Through the last second of the month's last day.
        {QDateTime(sunday, QTime(12, 0)), 1004, "en_US", "2026-02-01 00:00:00",
         "2026-02-28 23:59:59"},
        {QDateTime(QDate(2024, 3, 15), QTime(12, 0)), 1004, "en_US", "2024-02-01 00:00:00",
         "2024-02-29 23:59:59"},
        // The clocks go from 00:00 to 01:00 on 8 March: that day starts at 01:00.
        {QDateTime(QDate(2026, 3, 8), QTime(12, 0)), 1001, "en_US", "2026-03-07 00:00:00",
         "2026-03-08 01:00:00"},
        {QDateTime(QDate(2026, 3, 9), QTime(12, 0)), 1001, "en_US", "2026-03-08 01:00:00",
         "2026-03-09 00:00:00"},
    };
    // A default-built QLocale takes the current default, so this has to stand before the loop
    // replaces it.
    const QLocale saved;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.now.toString(Qt::ISODate).toStdString() << " " << c.range << " " << c.locale);
        // The first day of the week comes from the default locale, so it has to be set before the
        // pages work out their range.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        setNow(c.now);
        // Both pages get the same range, so one pair of expected dates serves the chart request
        // and the release request.
        zv::UserDefaults::standard().setInteger(c.range, ZVChartCatalogueController::kDateRangeKey);
        zv::UserDefaults::standard().setInteger(c.range, ZVNewReleasesController::kDateRangeKey);
        store().clearRequests();
        // New pages in each round, so no range, accessor or clock is left over from the case
        // before.
        ZVChartCatalogueController charts;
        // The clock has to be in place before fetchContent(), which works out the dates; with the
        // real time the expected values would not hold.
        charts.setClock(clock());
        charts.fetchContent();
        ZVNewReleasesController releases;
        releases.setClock(clock());
        releases.fetchContent();
        // A cancelled request is as good as a finished one here, since only the parameters it was
        // sent with are checked.
        ZV_WAIT_UNTIL(charts.chartAccessor()->isFinished() || charts.chartAccessor()->isCancelled());
        ZV_WAIT_UNTIL(releases.releaseAccessor()->isFinished() || releases.releaseAccessor()->isCancelled());
        const auto chartRequest = store().lastRequest(kCharts);
        EXPECT_EQ(chartRequest.queryValue(QStringLiteral("publishDateStart")), QLatin1String(c.start));
        EXPECT_EQ(chartRequest.queryValue(QStringLiteral("publishDateEnd")), QLatin1String(c.end));
        const auto releaseRequest = store().lastRequest(kReleases);
        EXPECT_EQ(releaseRequest.queryValue(QStringLiteral("releaseDateStart")), QLatin1String(c.start));
        EXPECT_EQ(releaseRequest.queryValue(QStringLiteral("releaseDateEnd")), QLatin1String(c.end));
    }
    // The default locale belongs to the whole process, and later tests would format and count
    // weeks by the last case's locale.
    QLocale::setDefault(saved);
}

TEST_F(CataloguePagesTest, NewReleasesPageThroughTheResultsAndSwitchViewType)
{
    auto row = makeRow<ZVNewReleasesController>();
    auto *page = qobject_cast<ZVNewReleasesController *>(row->controller());
    QString releases;
    for (int i = 0; i < 50; ++i)
        releases += QStringLiteral("<release id=\"%1\"><name>R</name></release>").arg(310001 + i);
    // The answer claims 120 results at 50 a page, which makes three pages: 50, 50 and 20.
    ASSERT_TRUE(store().addSwitch(answer(kReleases, 120, 50, 1, releases)));
    page->makeActive();
    // The row's status type alone is not enough, because a row that has loaded nothing can show a
    // count too. A valid load time means the answer has arrived.
    ZV_WAIT_UNTIL(row->statusType() == SourceItem::kStatusCount && page->releaseAccessor()->loadTime().isValid());
    EXPECT_EQ(page->status(), QStringLiteral("120 Releases (Page 1 of 3)"));
    // Segment 0 goes back and segment 1 forward, so on the first of three pages only the second is
    // enabled.
    EXPECT_FALSE(page->navigationControls()->isSegmentEnabled(0));
    EXPECT_TRUE(page->navigationControls()->isSegmentEnabled(1));
    EXPECT_EQ(store().lastRequest(kReleases).queryValue(QStringLiteral("perPage")), QStringLiteral("50"));

    // The view type fetches at once, both ways.
    store().clearRequests();
    page->viewTypeControl()->setCurrentIndex(1);
    // The handler is called by hand after the index is set, in place of a user's choice in the
    // combo box.
    page->viewTypeChanged(page->viewTypeControl());
    EXPECT_EQ(page->controllerForSelectedSection(), page->tracksController());
    ZV_WAIT_UNTIL(!requestsOn(kTracks).isEmpty());
    page->viewTypeControl()->setCurrentIndex(0);
    page->viewTypeChanged(page->viewTypeControl());
    // The releases were loaded earlier in this test, yet switching back asks for them again.
    ZV_WAIT_UNTIL(!requestsOn(kReleases).isEmpty());
    EXPECT_EQ(page->controllerForSelectedSection(), page->releasesController());
    // The tracks list shows the artwork, not the track numbers.
    ZVTableView *table = page->tracksController()->tracksTableView();
    EXPECT_TRUE(table->isColumnHidden(table->columnWithIdentifier(ZVTracksController::kTrackNumberColumn)));
    EXPECT_FALSE(table->isColumnHidden(table->columnWithIdentifier(ZVTracksController::kAlbumArtworkColumn)));
}

TEST_F(CataloguePagesTest, DateRangeChangeSetsEveryPageAndFetchesOnlyOnScreen)
{
    auto row = makeRow<ZVNewReleasesController>();
    auto *onScreen = qobject_cast<ZVNewReleasesController *>(row->children().at(0)->controller());
    auto *other = qobject_cast<ZVNewReleasesController *>(row->children().at(2)->controller());
    ASSERT_TRUE(onScreen && other);
    store().clearRequests();
    // The page was not made active before; choosing the section is what starts its request.
    onScreen->selectionBar()->selectSectionWithTag(ZVCatalogueController::ThisMonth);
    EXPECT_EQ(other->selectionBar()->selectedSectionTag(), ZVCatalogueController::ThisMonth);
    // The accessor has to exist as soon as the selection returns. The wait below uses it without a
    // null test.
    ASSERT_TRUE(onScreen->releaseAccessor());
    ZV_WAIT_UNTIL(onScreen->releaseAccessor()->isCancelled() || onScreen->releaseAccessor()->isFinished());
    // A request of an earlier test may still land here: only this row's genres count.
    QList<zv::test::RecordedRequest> requests;
    for (const auto &request : requestsOn(kReleases)) {
        const QString genre = request.queryValue(QStringLiteral("genreId"));
        // The three genres take in those of both pages, children 0 and 2, so a request from the
        // other page would be counted and break the size check.
        for (int i = 0; i < 3; ++i) {
            if (genre == QString::number(storeGenres.at(i)->identifier()))
                requests.append(request);
        }
    }
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().queryValue(QStringLiteral("genreId")),
              QString::number(storeGenres.at(0)->identifier()));
    EXPECT_EQ(requests.first().queryValue(QStringLiteral("releaseDateStart")),
              QStringLiteral("2026-03-01 00:00:00"));
    // The other page took over the range but has no accessor, so it has never asked for anything.
    EXPECT_EQ(other->releaseAccessor(), nullptr);
}

TEST_F(CataloguePagesTest, AStoredRangeOutsideTheSectionsAsksNothing)
{
    auto row = makeRow<ZVChartCatalogueController>();
    for (const QString &key :
         {ZVChartCatalogueController::kDateRangeKey, ZVNewReleasesController::kDateRangeKey})
        zv::UserDefaults::standard().setInteger(1005, key);
    auto *charts = qobject_cast<ZVChartCatalogueController *>(row->controller());
    charts->makeActive();
    // This page is built without a row and fetched directly, while the charts page goes through
    // its row and makeActive(). Both ways have to stop at the unknown range.
    ZVNewReleasesController releases;
    releases.setClock(clock());
    releases.fetchContent();
    // There is no event to wait for when nothing should happen, so the loop runs for a while to
    // give an unwanted request time to reach the store.
    zv::test::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_TRUE(requestsOn(kCharts).isEmpty());
    EXPECT_TRUE(requestsOn(kReleases).isEmpty());
    // Without a request no answer will ever come, so the row must not be left in a loading state.
    EXPECT_EQ(row->statusType(), SourceItem::kStatusCount);
    EXPECT_TRUE(charts->status().isEmpty());
    EXPECT_TRUE(releases.status().isEmpty());
}

// Lays out two subviews at a wide and a narrow size and checks where they end up; each case takes
// a new view, so no widths carry over.
TEST(NewReleasesAccessoryView, KeepsPreferredWidthsWhileHalfTheWidthAllows)
{
    struct Case
    {
        int width;
        QRect left, right;
    };
    // At 300 half the width is 150 and both views keep their widths: the right one starts at 300 -
    // 100 = 200, the left one at 200 - 5 - 120 = 75, with the gap of 5 kept. At 180 the half is
    // 90, less than either width, so both shrink to 90 and meet without a gap. Vertical positions
    // and heights stay as they were.
    const Case cases[] = {
        {300, QRect(75, 2, 120, 20), QRect(200, 0, 100, 24)},
        {180, QRect(0, 2, 90, 20), QRect(90, 0, 90, 24)},
    };
    for (const Case &c : cases) {
        ZVNewReleasesAccessoryView view;
        auto *left = new QWidget;
        auto *right = new QWidget;
        view.setLeftView(left);
        view.setRightView(right);
        left->setGeometry(0, 2, 120, 20);
        right->setGeometry(125, 0, 100, 24);
        view.resize(225, 24);
        // The subviews need their geometry before this call, which takes the 120, the 100 and the
        // gap between them as the preferred layout.
        view.awakeFromNib();
        view.resize(c.width, 24);
        // Called by hand because the view is never shown, and Qt holds back the resize event of a
        // hidden widget.
        view.resizeSubviewsWithOldSize(QSize(225, 24));
        EXPECT_EQ(left->geometry(), c.left) << c.width;
        EXPECT_EQ(right->geometry(), c.right) << c.width;
    }
}
