/*
 * Runs the search page against the sample store and follows a query through to its rows, kind
 * sections, summary, filter and detail pane. A test prepares the store's answers where it needs
 * its own, starts the search, waits for searchFinished() and then reads the page and the request
 * log; two tests instead cancel the search and hand rows to requestDidFinish() themselves, so that
 * they decide which page arrives when. Tests about drawing put the page into an exposed window and
 * count paint events of the table's viewport. The last test goes through the shared browser, whose
 * tabs and requests show whether a search is repeated.
 */
#include "app/browser/CatalogueTestSupport.h"

#include "ZVArtistController.h"
#include "ZVBrowserController.h"
#include "ZVBrowserItem.h"
#include "ZVLabelPage.h"
#include "ZVReleaseDetailController.h"
#include "ZVSearchController.h"
#include "ZVTracksController.h"

#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVSearchAccessor.h"
#include "ZVSelectionBar.h"
#include "ZVTableView.h"
#include "ui/ArrayController.h"
#include "ui/SegmentedControl.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <optional>
#include <cstdio>
#include <vector>

using namespace catalogue_test;

namespace {

const QString kSearch = QStringLiteral("/catalog/search/");

// Reads the titles from the control itself, in segment order, so what is compared is what the user
// sees, with the All section included.
QStringList sectionTitles(ZVSearchController &page)
{
    QStringList titles;
    zv::SegmentedControl *control = page.selectionBar()->sectionControl();
    for (int i = 0; i < control->segmentCount(); ++i)
        titles.append(control->label(i));
    return titles;
}

// Records the page's task messages, as the browser's tab does.
class TaskRecorder : public QObject, public ZVControllerDelegate
{
public:
    void controllerDidStartTask(ZVController *) override { ++started; }
    void controllerDidFinishTask(ZVController *) override { ++finished; }
    int started = 0;
    int finished = 0;
};

class SearchTest : public CatalogueTest
{
protected:
    // Searches every kind and waits for the search to end.
    void search(ZVSearchController &page, const QString &text)
    {
        // The delegate is set before the search begins, as the start message may come while
        // searchForAllMatching() is still running.
        page.setDelegate(&tasks);
        page.searchForAllMatching(text);
        ASSERT_TRUE(zv::test::waitUntil([&] { return page.searchFinished(); },
                                        std::chrono::seconds(20)));
    }
    // The page filling a window on screen.
    static bool showInWindow(ZVSearchController &page, QWidget &window)
    {
        // A window that is not exposed gets no paint events, so tests that count paints need the
        // returned value to be true.
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(page.view());
        window.resize(900, 600);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    QString fixtureQuery(const char *name) const
    {
        // A name that the fixtures lack gives an empty query, as the JSON classes return an
        // undefined value instead of failing.
        return catalogueFixtures.value(QLatin1String(name))[QStringLiteral("query")].toString();
    }

    TaskRecorder tasks;
};

} // namespace

TEST_F(SearchTest, KindSectionsComeInArrivalOrderAndNarrowTheList)
{
    ZVSearchController page;
    const QJsonObject allKinds = catalogueFixtures.value(QStringLiteral("searchAllKinds")).toObject();
    search(page, allKinds.value(QStringLiteral("query")).toString());
    EXPECT_EQ(page.representedObject().toString(), allKinds.value(QStringLiteral("query")).toString());
    EXPECT_EQ(tasks.started, 1);
    EXPECT_EQ(tasks.finished, 1);
    QStringList expected{QStringLiteral("All")};
    for (const QJsonValue &kind : allKinds.value(QStringLiteral("kinds")).toArray())
        expected.append(kind.toString());
    EXPECT_EQ(sectionTitles(page), expected);
    const int count = allKinds.value(QStringLiteral("count")).toInt();
    EXPECT_EQ(page.searchSummary(), QStringLiteral("%1 Results").arg(count));
    EXPECT_EQ(page.summaryLabel()->text(), page.searchSummary());
    EXPECT_EQ(page.resultsController()->arrangedCount(), count);

    // Sorted by the type word, arrival order kept within a kind.
    const QVariantList arranged = page.resultsController()->arrangedObjects();
    QStringList types;
    for (const QVariant &row : arranged)
        types.append(zvObjectFromVariant<ZVObject>(row)->type());
    // If sorting a copy changes nothing, the rows were in order. Equal types look alike here, so
    // the order within a kind is checked separately, with the identifiers of the releases.
    QStringList sorted = types;
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(types, sorted);
    // resultsArray() holds the rows as they arrived, resultsController() as they are shown. The
    // cast gives null for other kinds, so this loop picks the releases out of the mix.
    QList<qint64> releasesArrived, releasesShown;
    for (const QVariant &row : page.resultsArray())
        if (auto release = zvObjectFromVariant<ZVRelease>(row))
            releasesArrived.append(release->identifier());

    ASSERT_TRUE(page.selectionBar()->selectSectionWithTag(ZVSearchController::ReleaseSection));
    for (const QVariant &row : page.resultsController()->arrangedObjects()) {
        ASSERT_TRUE(zvObjectFromVariant<ZVRelease>(row));
        releasesShown.append(zvObjectFromVariant<ZVRelease>(row)->identifier());
    }
    EXPECT_EQ(releasesShown, releasesArrived);

    // Back to All with an empty filter: no filter at all.
    page.selectionBar()->selectSectionWithTag(ZVSearchController::AllSection);
    EXPECT_FALSE(page.resultsController()->hasFilterPredicate());
    EXPECT_EQ(page.resultsController()->arrangedCount(), count);
}

TEST_F(SearchTest, FilterTextIsMatchedLiterally)
{
    ZVSearchController page;
    // The search is started to make the page create its accessor and is cancelled at once, so no
    // store answer mixes with the rows handed over below.
    page.searchForAllMatching(QStringLiteral("none"));
    page.searchAccessor()->cancel();
    const auto release = [](qint64 id, const QString &name) {
        auto item = std::make_shared<ZVRelease>();
        item->setIdentifier(id);
        item->setName(name);
        return zvObjectVariant(item);
    };
    auto label = std::make_shared<ZVLabel>();
    label->setIdentifier(100001);
    label->setName(QStringLiteral("Pc% Label"));
    page.requestDidFinish(page.searchAccessor().get(),
                          QVariantList{release(300001, QStringLiteral("50% \"Off\"")),
                                       release(300002, QStringLiteral("Plain")),
                                       zvObjectVariant(label)},
                          QString());
    struct Case
    {
        QString text;
        int rows;
    };
    // The percent sign is found twice, in the first release and in the label, and a star is found
    // nowhere, so neither works as a wildcard. The first text runs across the percent sign, blank
    // and quote of the first name and ignores case. The empty text must stay last, because the
    // check after the loop relies on it to have removed the filter.
    const Case cases[] = {
        {QStringLiteral("% \"o"), 1}, {QStringLiteral("\""), 1}, {QStringLiteral("%"), 2},
        {QStringLiteral("' OR 1=1"), 0}, {QStringLiteral("*"), 0}, {QStringLiteral("plain"), 1},
        {QString(), 3},
    };
    for (const Case &c : cases) {
        page.filterField()->setText(c.text);
        EXPECT_EQ(page.resultsController()->arrangedCount(), c.rows) << c.text.toStdString();
    }
    EXPECT_FALSE(page.resultsController()->hasFilterPredicate());
}

TEST_F(SearchTest, AChosenSectionHoldsAsLaterPagesArrive)
{
    ZVSearchController page;
    page.searchForAllMatching(QStringLiteral("none"));
    page.searchAccessor()->cancel();
    const auto release = [](qint64 id) {
        auto item = std::make_shared<ZVRelease>();
        item->setIdentifier(id);
        item->setName(QStringLiteral("Release %1").arg(id));
        return zvObjectVariant(item);
    };
    const auto label = [](qint64 id) {
        auto item = std::make_shared<ZVLabel>();
        item->setIdentifier(id);
        item->setName(QStringLiteral("Label %1").arg(id));
        return zvObjectVariant(item);
    };
    const auto performer = [](qint64 id) {
        auto item = std::make_shared<ZVPerformer>();
        item->setIdentifier(id);
        item->setName(QStringLiteral("Artist %1").arg(id));
        return zvObjectVariant(item);
    };
    // Each call plays one more page of the same search; its rows add up with those delivered
    // before.
    const auto deliver = [&](const QVariantList &rows) {
        page.requestDidFinish(page.searchAccessor().get(), rows, QString());
    };
    deliver({release(300001), label(100001)});
    const QStringList twoKinds = sectionTitles(page);
    ASSERT_EQ(twoKinds.size(), 3);
    ASSERT_TRUE(page.selectionBar()->selectSectionWithTag(ZVSearchController::ReleaseSection));
    ASSERT_EQ(page.resultsController()->arrangedCount(), 1);

    struct Case
    {
        const char *label;
        QVariantList rows;
        qsizetype sections;
        qsizetype releasesShown;
    };
    // The cases build on each other. One release and one label give three sections together with
    // All; the next page raises the releases shown to 2 without a new section, and the one after
    // it raises them to 3 and adds the artists as a fourth section.
    const std::vector<Case> cases{
        {"the same kinds again", {release(300002), label(100002)}, 3, 2},
        {"a new kind", {performer(200001), release(300003)}, 4, 3},
    };
    for (const Case &c : cases) {
        deliver(c.rows);
        EXPECT_EQ(sectionTitles(page).size(), c.sections) << c.label;
        EXPECT_EQ(page.selectionBar()->selectedSectionTag(), ZVSearchController::ReleaseSection)
            << c.label;
        EXPECT_EQ(page.resultsController()->arrangedCount(), c.releasesShown) << c.label;
    }
}

TEST_F(SearchTest, SummariesCountEveryResultReceived)
{
    ZVSearchController one;
    search(one, fixtureQuery("searchOne"));
    EXPECT_EQ(one.searchSummary(), QStringLiteral("1 Result"));
    EXPECT_FALSE(one.searchLimitReached());

    // Without this, requests of the first search would be counted among the 8 below.
    store().clearRequests();
    ZVSearchController many;
    search(many, fixtureQuery("search1000"));
    EXPECT_EQ(many.searchSummary(), QStringLiteral("200 Results (Limit Reached)"));
    EXPECT_TRUE(many.searchLimitReached());
    EXPECT_EQ(many.resultsArray().size(), 200);
    // The cache is bypassed: every page is asked of the store.
    EXPECT_EQ(requestsOn(kSearch).size(), 8);
}

namespace {

// Marks every text of the search page that goes through the string table.
class SearchPageMarkingTranslator : public QTranslator
{
public:
    // installTranslator() refuses a translator that reports itself empty, which one without a
    // loaded file does by default.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string tells Qt that this translator has no entry, so texts of other contexts
        // stay as they are.
        if (qstrcmp(context, "ZVSearchController") != 0)
            return {};
        return QStringLiteral("<%1>").arg(QString::fromUtf8(source));
    }
};

} // namespace

TEST_F(SearchTest, SummariesGoThroughTheStringTable)
{
    SearchPageMarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    // The marks stand around the finished text with the number inside, so the whole summary is one
    // entry of the table and not glued together from parts.
    const struct
    {
        const char *fixture;
        QString summary;
    } cases[] = {
        {"searchOne", QStringLiteral("<1 Result>")},
        {"search1000", QStringLiteral("<200 Results (Limit Reached)>")},
    };
    for (const auto &c : cases) {
        ZVSearchController page;
        search(page, fixtureQuery(c.fixture));
        EXPECT_EQ(page.searchSummary(), c.summary) << c.fixture;
    }
    // The translator is installed for the whole application, so it is taken out before later tests
    // compare plain texts.
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(SearchTest, PagesAreAppendedAndAFailedPageKeepsTheFirst)
{
    {
        // Two pages of 25 and one of 10 make the 60 announced. The starting identifiers lie 100
        // apart, 400100, 400200 and 400300, which keeps the tracks of the pages distinct.
        for (int page = 1; page <= 3; ++page) {
            ASSERT_TRUE(store().addSwitch(
                answer(kSearch, 60, 25, page, trackElements(400000 + page * 100, page < 3 ? 25 : 10))));
        }
        ZVSearchController page;
        search(page, QStringLiteral("sixty"));
        EXPECT_EQ(page.resultsArray().size(), 60);
        EXPECT_EQ(page.searchSummary(), QStringLiteral("60 Results"));
        const auto requests = requestsOn(kSearch);
        ASSERT_EQ(requests.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(requests.at(i).queryValue(QStringLiteral("page")), QString::number(i + 1));
        EXPECT_EQ(sectionTitles(page), (QStringList{"All", "Track"}));
    }
    store().reset();
    // Just the first page has an answer this time; the request for the next one meets the switch
    // with status 500. The 25 rows received stay listed, the task ends once and the error goes to
    // the status label.
    ASSERT_TRUE(store().addSwitch(answer(kSearch, 60, 25, 1, trackElements(400100, 25))));
    zv::test::SampleStoreSwitch failure;
    failure.path = kSearch;
    failure.count = 1;
    failure.status = 500;
    ASSERT_TRUE(store().addSwitch(failure));
    // Both searches report to the same recorder, and the one finish checked below is to be that of
    // the second search.
    tasks.started = tasks.finished = 0;
    ZVSearchController page;
    QWidget window;
    page.view()->setParent(&window);
    window.show();
    search(page, QStringLiteral("sixty"));
    EXPECT_EQ(page.resultsArray().size(), 25);
    EXPECT_EQ(tasks.finished, 1);
    EXPECT_TRUE(app.label.text().startsWith(QStringLiteral("Error"))) << app.label.text().toStdString();
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    // Returning false lets the paint event go on to the widget, so counting does not change what
    // is drawn.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

TEST_F(SearchTest, PagesWithinAFrameAreListedTogetherAndEveryEndDrawsTheRows)
{
    // Pages that follow each other within a frame are listed and drawn together; a page
    // after a pause is listed at once; however a search ends, its rows are listed and drawn.
    enum class Cancel { Never, AfterTheFirstPage, WhileAPageIsHeld };
    struct Case
    {
        const char *label;
        double secondPageDelay;
        std::optional<int> thirdPageStatus;
        Cancel cancel;
        int rows;
        QString summary;
    };
    // Rows and summary are the expected end state. A failed third page leaves 25 + 25 = 50 rows,
    // whereas cancelling empties the page: no rows and no summary.
    const Case cases[] = {
        {"pages back to back", 0, std::nullopt, Cancel::Never, 60, "60 Results"},
        {"a pause before the second page", 0.3, std::nullopt, Cancel::Never, 60, "60 Results"},
        {"the last page fails", 0, 500, Cancel::Never, 50, "50 Results"},
        {"cancelled after the first page", 0, std::nullopt, Cancel::AfterTheFirstPage, 0, ""},
        {"cancelled while a page is held", 0, std::nullopt, Cancel::WhileAPageIsHeld, 0, ""},
    };
    for (const Case &c : cases) {
        store().reset();
        for (int number = 1; number <= 3; ++number) {
            auto page = answer(kSearch, 60, 25, number,
                               trackElements(400000 + number * 100, number < 3 ? 25 : 10));
            if (number == 2)
                page.delay = c.secondPageDelay;
            // The failing page keeps its place in the sequence but loses its body, so the search
            // ends on an error after two good pages.
            if (number == 3 && c.thirdPageStatus) {
                page.status = *c.thirdPageStatus;
                page.body = QByteArray();
            }
            ASSERT_TRUE(store().addSwitch(page)) << c.label;
        }
        ZVSearchController page;
        QWidget window;
        ASSERT_TRUE(showInWindow(page, window)) << c.label;
        PaintCounter counter(page.resultsTableView()->viewport());

        QStringList summaries;
        // Notes how often the table had been painted when rows were last listed. The wait at the
        // end asks for a higher count, which proves a paint after that listing and not just before
        // it.
        int paintsAtTheLastSummary = -1;
        QObject::connect(&page, &ZVSearchController::searchSummaryChanged, &page,
                         [&](const QString &summary) {
                             // An empty summary goes with an emptied page, at a new search or a
                             // cancel, and lists no rows.
                             if (summary.isEmpty())
                                 return;
                             summaries.append(summary);
                             paintsAtTheLastSummary = counter.paints;
                             // Cancels from inside the page's own signal, so the page has to cope
                             // with being emptied while it is still announcing its rows.
                             if (c.cancel == Cancel::AfterTheFirstPage)
                                 page.cancel();
                         });
        // Looks between the events for a page received and held from the list.
        bool sawAHeldPage = false;
        QTimer look;
        // A timer with interval 0 fires whenever the event loop has dealt with what was waiting,
        // so it gets to look between the arrival of two pages.
        look.setInterval(0);
        QObject::connect(&look, &QTimer::timeout, &page, [&] {
            // 50 rows received and 25 listed means that the second page has come and is held back
            // from the list.
            if (page.resultsArray().size() == 50
                && page.resultsController()->arrangedCount() == 25) {
                sawAHeldPage = true;
                if (c.cancel == Cancel::WhileAPageIsHeld)
                    page.cancel();
            }
        });
        look.start();
        page.setDelegate(&tasks);
        page.searchForAllMatching(QStringLiteral("sixty"));
        ASSERT_TRUE(zv::test::waitUntil([&] { return page.searchFinished(); },
                                        std::chrono::seconds(20)))
            << c.label;
        look.stop();
        ASSERT_FALSE(summaries.isEmpty()) << c.label;
        // The first page is listed as it comes, and every listing is of pages as they came.
        EXPECT_EQ(summaries.first(), QStringLiteral("25 Results")) << c.label;
        const QStringList inOrder{"25 Results", "50 Results", "60 Results"};
        // Searching on from the last position accepts a skipped or repeated summary but no step
        // back: 25 and then 60 gives the positions 0 and 2, while 60 and then 25 gives -1 and
        // fails.
        qsizetype next = 0;
        for (const QString &summary : std::as_const(summaries)) {
            next = inOrder.indexOf(summary, next);
            ASSERT_GE(next, 0) << c.label << ": " << summaries.join(", ").toStdString();
        }
        // After the pause the second page must be listed by itself; without a pause it may be
        // joined with the third, so nothing is asked then.
        if (c.secondPageDelay > 0) {
            EXPECT_TRUE(summaries.contains(QStringLiteral("50 Results"))) << c.label;
        }
        if (c.cancel == Cancel::WhileAPageIsHeld && !sawAHeldPage) {
            // Only on a machine too busy for two pages within a frame.
            std::printf("%s: the second page came too late to be held\n", c.label);
            continue;
        }
        EXPECT_EQ(page.searchSummary(), c.summary) << c.label;

        EXPECT_EQ(page.resultsController()->arrangedCount(), c.rows) << c.label;
        // Paint events come through the event loop, so the last listing may not be drawn yet when
        // searchFinished() turns true.
        ASSERT_TRUE(zv::test::waitUntil([&] { return counter.paints > paintsAtTheLastSummary; },
                                        std::chrono::seconds(5)))
            << c.label << ": the rows are not drawn at the end";
    }
}

TEST_F(SearchTest, ANewSearchDrawsTheEmptiedPageWithItsFirstPageOrAfterAFrame)
{
    // A new search empties the page at once; the list is drawn empty only when the new
    // search's first page takes longer than a frame, and drawn with that page otherwise.
    struct Case
    {
        const char *label;
        double firstPageDelay;
        bool drawnEmpty;
    };
    const Case cases[] = {
        {"the first page within a frame", 0, false},
        {"the first page after a pause", 0.4, true},
    };
    for (const Case &c : cases) {
        store().reset();
        ASSERT_TRUE(store().addSwitch(answer(kSearch, 10, 25, 1, trackElements(410000, 10))))
            << c.label;
        ZVSearchController page;
        QWidget window;
        ASSERT_TRUE(showInWindow(page, window)) << c.label;
        // A first search fills the list with 10 rows, so that the second one has something to
        // clear.
        search(page, QStringLiteral("ten"));
        // Its rows drawn.
        QTest::qWait(50);
        PaintCounter counter(page.resultsTableView()->viewport());

        ASSERT_TRUE(store().addSwitch(
            answer(kSearch, 10, 25, 1, trackElements(420000, 10), c.firstPageDelay)))
            << c.label;
        int emptyPaints = 0;
        class EmptyPaints : public QObject
        {
        public:
            EmptyPaints(ZVTableView *table, int *count)
                : _table(table)
                , _count(count)
            {
                table->viewport()->installEventFilter(this);
            }
            bool eventFilter(QObject *, QEvent *event) override
            {
                // A paint counts when the table has no rows at that moment, that is, when the user
                // would see the emptied list.
                if (event->type() == QEvent::Paint && _table->rowCount() == 0)
                    ++*_count;
                return false;
            }

        private:
            ZVTableView *_table;
            int *_count;
        } recorder(page.resultsTableView(), &emptyPaints);
        QElapsedTimer sinceSearch;
        qint64 firstPageAfter = -1;
        // Records the time of the first summary that is not empty; the one that goes with the
        // emptied page is passed over, and later ones find the value already set.
        QObject::connect(&page, &ZVSearchController::searchSummaryChanged, &page,
                         [&](const QString &summary) {
                             if (!summary.isEmpty() && firstPageAfter < 0)
                                 firstPageAfter = sinceSearch.elapsed();
                         });
        sinceSearch.start();
        page.searchForAllMatching(QStringLiteral("ten again"));
        // The test has not run the event loop since it started the search, so this shows that the
        // rows go at once and not with the first answer.
        EXPECT_EQ(page.resultsController()->arrangedCount(), 0) << c.label;
        const int paintsBefore = counter.paints;
        // The end of the search is not enough, since it may come before the list is drawn; a paint
        // later than the start of the search is waited for too.
        ASSERT_TRUE(zv::test::waitUntil(
            [&] { return page.searchFinished() && counter.paints > paintsBefore; },
            std::chrono::seconds(20)))
            << c.label;
        EXPECT_EQ(page.resultsController()->arrangedCount(), 10) << c.label;
        // If the first page needed 16 ms or more, a frame has passed and the empty list may
        // rightly have been drawn, so the case can tell nothing.
        if (!c.drawnEmpty && firstPageAfter >= 16) {
            // Only on a machine too busy to answer within a frame.
            std::printf("%s: the first page came after %lld ms\n", c.label,
                        static_cast<long long>(firstPageAfter));
            continue;
        }
        EXPECT_EQ(emptyPaints > 0, c.drawnEmpty) << c.label << ": " << emptyPaints;
    }
}

TEST_F(SearchTest, SelectionShowsTheDetailsOfItsKind)
{
    ZVSearchController page;
    QWidget window;
    page.view()->setParent(&window);
    // On screen: the bottom bar follows the details a page in front shows.
    window.show();
    const QJsonObject allKinds = catalogueFixtures.value(QStringLiteral("searchAllKinds")).toObject();
    search(page, allKinds.value(QStringLiteral("query")).toString());
    // The first row is selected when rows arrive.
    EXPECT_EQ(page.resultsController()->selectionIndex(), 0);

    // Narrows the page to one section and selects its first row. The casts after the calls give
    // null for a row of another kind, which stops the test.
    const auto select = [&](int tag) {
        page.selectionBar()->selectSectionWithTag(tag);
        page.resultsController()->setSelectionIndex(0);
        return zvObjectFromVariant<ZVObject>(page.resultsController()->selectedObjects().value(0));
    };
    const auto track = std::dynamic_pointer_cast<ZVTrack>(select(ZVSearchController::TrackSection));
    ASSERT_TRUE(track);
    // A track is shown in the release pane, which opens with the track's release. The track is
    // selected in that pane's list a little later, hence the wait below.
    EXPECT_EQ(page.currentView(), static_cast<QWidget *>(page.releaseController()->view()));
    EXPECT_EQ(page.releaseController()->releaseInfo()->identifier(), track->releaseInfo()->identifier());
    ZV_WAIT_UNTIL(page.releaseController()->tracksController()->tracksTableView()->selectedItems().size() == 1);
    EXPECT_EQ(page.releaseController()->tracksController()->tracksTableView()->selectedItems().first()->identifier(),
              track->identifier());
    // The status of the release pane stays out of the app's label, while that of the artist and
    // label pages below does reach it.
    page.releaseController()->setStatus(QStringLiteral("pane status"));
    EXPECT_TRUE(app.label.text().isEmpty());

    const auto performer = std::dynamic_pointer_cast<ZVPerformer>(select(ZVSearchController::ArtistSection));
    ASSERT_TRUE(performer);
    EXPECT_EQ(page.currentView(), static_cast<QWidget *>(page.artistController()->view()));
    page.artistController()->setStatus(QStringLiteral("artist status"));
    EXPECT_EQ(app.label.text(), QStringLiteral("artist status"));

    const auto label = std::dynamic_pointer_cast<ZVLabel>(select(ZVSearchController::LabelSection));
    ASSERT_TRUE(label);
    EXPECT_EQ(page.currentView(), static_cast<QWidget *>(page.labelController()->view()));
    EXPECT_EQ(page.labelController()->label()->identifier(), label->identifier());
    page.labelController()->setStatus(QStringLiteral("label status"));
    EXPECT_EQ(app.label.text(), QStringLiteral("label status"));

    // Cancelling empties the page.
    page.cancel();
    EXPECT_TRUE(page.resultsArray().isEmpty());
    EXPECT_EQ(page.currentView(), nullptr);
}

TEST_F(SearchTest, SectionsShowTheirKindsColumnsAndTheDetailsAndCountFollowTheFilter)
{
    // The window goes after the page, which takes its view out of it.
    QWidget window;
    ZVSearchController page;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page.view());
    window.resize(1000, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QJsonObject allKinds
        = catalogueFixtures.value(QStringLiteral("searchAllKinds")).toObject();
    search(page, allKinds.value(QStringLiteral("query")).toString());
    const int count = int(page.resultsArray().size());
    ZVTableView *table = page.resultsTableView();
    // Takes the identifiers of the columns that are not hidden, in table order, so a case compares
    // both the choice and the order.
    const auto shownColumns = [&] {
        QStringList shown;
        for (int column = 0; column < table->columnCount(); ++column)
            if (!table->isColumnHidden(column))
                shown.append(table->column(column).identifier);
        return shown;
    };
    // Clicks the middle of the segment with the mouse, so the control's own handling takes part.
    // With no segment for the tag nothing is clicked, and the check on the selected tag reports
    // it.
    const auto clickSection = [&](int tag) {
        zv::SegmentedControl *control = page.selectionBar()->sectionControl();
        for (int i = 0; i < control->segmentCount(); ++i) {
            if (control->tag(i) == tag)
                QTest::mouseClick(control, Qt::LeftButton, {},
                                  control->segmentRect(i).center().toPoint());
        }
        EXPECT_EQ(page.selectionBar()->selectedSectionTag(), tag);
    };

    // All: the type, the name and the artists fit the list's pane: no horizontal scroll bar,
    // and the summary below the list is shown whole.
    EXPECT_EQ(shownColumns(),
              ZVSearchController::columnsForSection(ZVSearchController::AllSection));
    zv::test::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    EXPECT_EQ(table->horizontalHeader()->length(), table->viewport()->width());
    EXPECT_GE(page.summaryLabel()->height(), page.summaryLabel()->sizeHint().height());
    EXPECT_GE(page.summaryLabel()->width(), page.summaryLabel()->sizeHint().width());

    struct Case
    {
        int tag;
        QStringList columns;
    };
    const Case cases[] = {
        {ZVSearchController::TrackSection,
         {"Track Name / Mix Name", "Artist / Remixer", "Release Name", "Label",
          "Released / Price"}},
        {ZVSearchController::ReleaseSection,
         {"Name", "Artist / Remixer", "Label", "Released / Price"}},
        {ZVSearchController::ChartSection, {"Name", "Artist / Remixer", "Released / Price"}},
        {ZVSearchController::ArtistSection, {"Name"}},
        {ZVSearchController::LabelSection, {"Name"}},
    };
    for (const Case &c : cases) {
        clickSection(c.tag);
        EXPECT_EQ(shownColumns(), c.columns) << c.tag;
        // The section narrows the list; the details and the count follow the rows shown.
        const int shown = int(page.resultsController()->arrangedCount());
        // Keeps a section without rows from passing unnoticed. While the list is narrowed the
        // summary names both numbers: 7 rows shown out of 30 would read "7 of 30 Results".
        ASSERT_GT(shown, 0) << c.tag;
        EXPECT_EQ(page.searchSummary(), QStringLiteral("%1 of %2 Results").arg(shown).arg(count))
            << c.tag;
        EXPECT_EQ(page.resultsController()->selectionIndex(), 0) << c.tag;
        const ZVObjectPtr first
            = zvObjectFromVariant<ZVObject>(page.resultsController()->arrangedObjectAt(0));
        EXPECT_EQ(page.selectedObject(), first) << c.tag;
    }

    // A filter text that no row holds leaves the detail area empty and counts 0.
    clickSection(ZVSearchController::AllSection);
    EXPECT_EQ(page.searchSummary(), QStringLiteral("%1 Results").arg(count));
    page.filterField()->setFocus();
    // Typed key by key, so the filter follows the text as it grows. In the end no row is left,
    // hence no selection and no details.
    QTest::keyClicks(page.filterField(), QStringLiteral("no such text"));
    EXPECT_EQ(page.resultsController()->arrangedCount(), 0);
    EXPECT_EQ(page.currentView(), nullptr);
    EXPECT_EQ(page.selectedObject(), nullptr);
    EXPECT_EQ(page.searchSummary(), QStringLiteral("0 of %1 Results").arg(count));
    page.filterField()->clear();
    EXPECT_EQ(page.searchSummary(), QStringLiteral("%1 Results").arg(count));
    EXPECT_NE(page.currentView(), nullptr) << "the first row is shown again";
}

TEST_F(SearchTest, TypedSearchesOpenATabThatALaterSearchOfTheTextReuses)
{
    // The browser is shared and may hold tabs from earlier tests, so tab counts are taken relative
    // to the number at the start.
    ZVBrowserController &browser = ZVBrowserController::sharedInstance();
    const int tabs = int(browser.items().size());
    auto *unknown = new ZVSearchController;
    // Type 7 gets a tab but starts no search; 100 ms of event loop give a stray request time to
    // show.
    unknown->searchType(7, QStringLiteral("seven"));
    EXPECT_EQ(browser.items().size(), tabs + 1);
    EXPECT_FALSE(unknown->isSearching());
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_TRUE(requestsOn(kSearch).isEmpty());

    auto *typed = new ZVSearchController;
    const QString query = fixtureQuery("searchOne");
    typed->searchType(4, query);
    EXPECT_EQ(browser.items().size(), tabs + 2);
    ZV_WAIT_UNTIL(typed->searchFinished());
    // Type 4 limits the search to performers, which the store sees in the facets parameter.
    EXPECT_EQ(requestsOn(kSearch).first().queryValue(QStringLiteral("facets")),
              QStringLiteral("fieldType:performer"));
    store().clearRequests();
    // The text is that of a tab already open, so the browser goes back to it: no new tab and no
    // request.
    browser.searchForAllMatching(query);
    EXPECT_EQ(browser.items().size(), tabs + 2);
    zv::test::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_TRUE(requestsOn(kSearch).isEmpty());
}
