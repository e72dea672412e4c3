#include "ZVSearchController.h"

#include "ui/ActionTable.h"
#include "ZVActions.h"

#include "ZVItemMenuEntries.h"

#include "ZVArtistController.h"
#include "ZVBrowserController.h"
#include "ZVChartDetailController.h"
#include "ZVLabelPage.h"
#include "ZVListSupport.h"
#include "ZVReleaseDetailController.h"

#include "ImageNamed.h"
#include "ZVChart.h"
#include "ZVHyperlinkTextCell.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVSearchAccessor.h"
#include "ZVSelectionBar.h"
#include "ZVSplitView.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "ZVTheme.h"
#include "ZVTrack.h"
#include "ZVTrackNameCell.h"
#include "ZVView.h"
#include "ui/ArrayController.h"
#include "ui/SegmentedControl.h"

#include "foundation/OperationQueue.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const zv::ActionTable<ZVSearchController> &searchActions()
{
    static const zv::ActionTable<ZVSearchController> table{
        {zv::actions::openInSeperateTab, &ZVSearchController::openInSeperateTab},
        {zv::actions::sectionSelected, &ZVSearchController::sectionSelected},
    };
    return table;
}

// The time one frame stays on a screen refreshed 60 times a second: pages that come faster
// than that could never be seen one by one.
constexpr qint64 kFrameMilliseconds = 16;

// Whether the text is in the value (case folded); a missing value matches nothing.
bool containsText(const QVariant &value, const QString &text)
{
    return value.isValid() && value.toString().contains(text, Qt::CaseInsensitive);
}

} // namespace

ZVSearchController::ZVSearchController(QObject *parent)
    : ZVController(parent)
{
    auto *view = new ZVView;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _selectionBar = new ZVSelectionBar;
    // The bar has no size of its own in a layout: it is as tall as its background.
    _selectionBar->setFixedHeight(ZVSelectionBar::backgroundImage().isNull()
                                      ? 26
                                      : ZVSelectionBar::backgroundImage().height());
    _filterField = new QLineEdit;
    _filterField->setPlaceholderText(tr("Filter"));
    _filterField->setClearButtonEnabled(true);
    _filterField->setFixedWidth(160);
    connect(_filterField, &QLineEdit::textChanged, this, [this] { doFilter(_filterField); });
    _selectionBar->setRightAccessoryView(_filterField);
    column->addWidget(_selectionBar);

    _splitView = new ZVSplitView(Qt::Horizontal);
    auto *results = new QWidget;
    auto *resultsColumn = new QVBoxLayout(results);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    resultsColumn->setSpacing(0);
    _resultsController = new zv::ArrayController(this);
    _resultsTableView = new ZVTableView;
    _resultsTableView->setController(_resultsController);
    addColumns();
    resultsColumn->addWidget(_resultsTableView, 1);
    _summaryLabel = new QLabel;
    _summaryLabel->setTextFormat(Qt::PlainText);
    _summaryLabel->setContentsMargins(6, 3, 6, 3);
    // As tall as its text needs, whatever height the pane has to share.
    _summaryLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Light text on the dark screen, as the lists draw theirs.
    QPalette palette = _summaryLabel->palette();
    palette.setColor(QPalette::WindowText, ZVTheme::theme().tablePrimaryTextColour());
    _summaryLabel->setPalette(palette);
    connect(this, &ZVSearchController::searchSummaryChanged, _summaryLabel, &QLabel::setText);
    resultsColumn->addWidget(_summaryLabel);
    _splitView->addWidget(results);
    _contentView = new QWidget;
    auto *content = new QVBoxLayout(_contentView);
    content->setContentsMargins(0, 0, 0, 0);
    _splitView->addWidget(_contentView);
    _splitView->setStretchFactor(0, 0);
    _splitView->setStretchFactor(1, 1);
    column->addWidget(_splitView, 1);

    _tableMenu = new QMenu(_resultsTableView);
    QAction *open = _tableMenu->addAction(tr("Open in Separate Tab"));
    connect(open, &QAction::triggered, this, [this, open] { openInSeperateTab(open); });
    ZVItemMenuEntries::prepend(_tableMenu, _resultsTableView);
    _resultsTableView->setTableMenu(_tableMenu);
    _listingTimer = new QTimer(this);
    _listingTimer->setSingleShot(true);
    connect(_listingTimer, &QTimer::timeout, this, [this] { listHeldPages(); });
    _emptiedPageTimer = new QTimer(this);
    _emptiedPageTimer->setSingleShot(true);
    _emptiedPageTimer->setInterval(int(kFrameMilliseconds));
    connect(_emptiedPageTimer, &QTimer::timeout, this, [this] { drawEmptiedPage(); });
    setView(view);
    awakeFromNib();
}

QStringList ZVSearchController::columnsForSection(int tag)
{
    switch (tag) {
    case ArtistSection:
    case LabelSection:
        return {kNameColumn};
    case ChartSection:
        return {kNameColumn, kArtistRemixerColumn, kReleasedPriceColumn};
    case ReleaseSection:
        return {kNameColumn, kArtistRemixerColumn, kLabelColumn, kReleasedPriceColumn};
    case TrackSection:
        return {kTrackNameColumn, kArtistRemixerColumn, kReleaseNameColumn, kLabelColumn,
                kReleasedPriceColumn};
    default:
        return {kTypeColumn, kNameColumn, kArtistRemixerColumn};
    }
}

void ZVSearchController::addColumns()
{
    ZVTableView *table = _resultsTableView;
    // Two lines of text in the track and performer cells.
    table->verticalHeader()->setDefaultSectionSize(34);
    const auto row = [this](ZVTableView *view) {
        return _resultsController->arrangedObjectAt(view->clickedRow());
    };
    table->addColumn({kTypeColumn,
                      tr("Type"),
                      QStringLiteral("type"),
                      {},
                      new ZVStandardTextCell,
                      56,
                      20,
                      false,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("type")});
    table->addColumn({kNameColumn,
                      tr("Name"),
                      QStringLiteral("name"),
                      {},
                      new ZVStandardTextCell,
                      110,
                      20,
                      false,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("name")});
    // The section shows the columns of its kind (showColumnsForSection).
    const auto openRelease = [row](ZVTableView *view) {
        if (const auto track = zvObjectFromVariant<ZVTrack>(row(view)))
            ZVBrowserController::sharedInstance().showRelease(track->releaseInfo(), true);
    };
    auto *trackName = new ZVTrackNameCell;
    trackName->setAction(openRelease);
    table->addColumn({kTrackNameColumn,
                      tr("Track Name / Mix Name"),
                      QStringLiteral("self"),
                      {},
                      trackName,
                      150,
                      20,
                      true,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("name")});
    table->addColumn(ZVListSupport::artistRemixerColumn());
    auto *release = new ZVHyperlinkTextCell;
    release->setAction(openRelease);
    table->addColumn({kReleaseNameColumn,
                      tr("Release Name"),
                      QStringLiteral("releaseInfo.name"),
                      {},
                      release,
                      130,
                      20,
                      true,
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("releaseInfo.name")});
    table->addColumn(ZVListSupport::labelColumn([row](ZVTableView *view) {
        if (const auto item = zvObjectFromVariant<ZVItem>(row(view)))
            ZVBrowserController::sharedInstance().showLabel(item->label(), true);
    }));
    table->addColumn(ZVListSupport::releasedPriceColumn());
    // The last column shown takes what width is left whenever the list's width changes.
    table->viewport()->installEventFilter(this);
}

bool ZVSearchController::eventFilter(QObject *watched, QEvent *event)
{
    // The list's viewport; not while the list is being taken down (no longer a table then).
    if (event->type() == QEvent::Resize && watched->parent() == _resultsTableView
        && qobject_cast<ZVTableView *>(watched->parent()))
        fitLastColumnToWidth();
    return ZVController::eventFilter(watched, event);
}

void ZVSearchController::fitLastColumnToWidth()
{
    // The last column shown takes the width the others leave, so that columns that fit show
    // no horizontal scroll bar (and never shrinks below its minimum, when they do not).
    ZVTableView *table = _resultsTableView;
    const QHeaderView *header = table->horizontalHeader();
    int last = -1;
    int used = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        if (last >= 0)
            used += table->columnWidth(last);
        last = logical;
    }
    if (last < 0)
        return;
    const int minimum = std::max(table->column(last).minimumWidth, header->minimumSectionSize());
    table->setColumnWidth(last, std::max(minimum, table->viewport()->width() - used));
}

void ZVSearchController::showColumnsForSection(int tag)
{
    const QStringList shown = columnsForSection(tag);
    for (int column = 0; column < _resultsTableView->columnCount(); ++column) {
        const QString identifier = _resultsTableView->column(column).identifier;
        _resultsTableView->setColumnHiddenByIdentifier(identifier, !shown.contains(identifier));
    }
    fitLastColumnToWidth();
}

ZVSearchController::~ZVSearchController()
{
    if (_searchAccessor)
        _searchAccessor->cancel();
    // The shown detail view belongs to its page, which goes after this page's view.
    if (_currentView)
        _currentView->setParent(nullptr);
}

void ZVSearchController::awakeFromNib()
{
    // The base wake-up is not run: no centred spinner, no theme following.
    _resultsController->setContent(_resultsArray);
    _resultsController->setSortDescriptors({{QStringLiteral("type"), true}});

    _releaseController = new ZVReleaseDetailController(this);
    _chartController = new ZVChartDetailController(this);
    _labelController = ZVLabelPage::make(this);
    _labelController->setAutomaticallyMakeViewActive(false);
    // The pages' views join the detail area when first shown; the artist page is made when
    // an artist is first shown.
    for (ZVController *page : std::initializer_list<ZVController *>{
             _releaseController, _chartController, _labelController})
        page->view()->hide();

    _selectionBar->setSectionTarget(this);
    _selectionBar->setSectionAction(zv::actions::sectionSelected);
    updateSections();
    _splitView->setSizes({250, 550});
    connect(_resultsController, &zv::ArrayController::selectionIndexesChanged, this,
            [this] { tableViewSelectionDidChange(); });
}

void ZVSearchController::setSearchSummary(const QString &summary)
{
    if (summary == _searchSummary)
        return;
    _searchSummary = summary;
    Q_EMIT searchSummaryChanged(_searchSummary);
}

void ZVSearchController::searchForAllMatching(const QString &query)
{
    // The new search is sent first: its first page is under way while the page lets the
    // previous search go. The previous results and accessor are freed on a worker, so that
    // freeing them delays neither the request nor its answer.
    QVariantList previousResults = _resultsArray;
    std::shared_ptr<ZVSearchAccessor> previousAccessor = _searchAccessor;
    std::shared_ptr<ZVSearchAccessor> sent = sendSearch(0, query);
    holdEmptiedPage();
    endSearch();
    startSearch(0, query, std::move(sent));
    setRepresentedObject(query);
    releaseInBackground(std::move(previousResults), std::move(previousAccessor));
}

void ZVSearchController::searchType(int type, const QString &query)
{
    // As in searchForAllMatching(), but sent once the tab is open: opening it may run
    // events, and a page that came meanwhile would find the page not yet listening.
    QVariantList previousResults = _resultsArray;
    std::shared_ptr<ZVSearchAccessor> previousAccessor = _searchAccessor;
    cancel();
    setRepresentedObject(query);
    ZVBrowserController::sharedInstance().showViewFromController(
        this, QStringLiteral("%1").arg(query), zvImageNamed(QStringLiteral("browser_search")),
        true);
    startSearch(type, query, sendSearch(type, query));
    releaseInBackground(std::move(previousResults), std::move(previousAccessor));
}

void ZVSearchController::releaseInBackground(QVariantList results,
                                             std::shared_ptr<ZVSearchAccessor> accessor)
{
    if (results.isEmpty() && !accessor)
        return;
    // The results are plain model objects, freed by whichever thread lets go of them last;
    // an accessor already may be by its worker.
    static zv::OperationQueue *queue = new zv::OperationQueue(1, QStringLiteral("SearchResults"));
    auto held = std::make_shared<std::pair<QVariantList, std::shared_ptr<ZVSearchAccessor>>>(
        std::move(results), std::move(accessor));
    queue->addOperation([held] {
        held->first.clear();
        held->second.reset();
    });
}

std::shared_ptr<ZVSearchAccessor> ZVSearchController::sendSearch(int type, const QString &query)
{
    // The search in progress is heard no more.
    if (_searchAccessor)
        _searchAccessor->cancel();
    auto accessor = std::make_shared<ZVSearchAccessor>(this, true, true);
    accessor->setUseCache(false);
    accessor->setResultLimit(kResultLimit);
    // The pages come one after the other while the list takes the last: the worker need not
    // wait for it. Each page is heard with its own counts.
    accessor->setHandsOverWithoutWaiting(true);
    switch (type) {
    case 0:
        accessor->searchFor(query);
        break;
    case 1:
        accessor->searchForReleasesMatching(query);
        break;
    case 2:
        accessor->searchForTracksMatching(query);
        break;
    case 3:
        accessor->searchForChartsMatching(query);
        break;
    case 4:
        accessor->searchForArtistsMatching(query);
        break;
    case 5:
        accessor->searchForLabelsMatching(query);
        break;
    default:
        // No such kind: nothing is asked.
        return nullptr;
    }
    return accessor;
}

void ZVSearchController::startSearch(int type, const QString &query,
                                     std::shared_ptr<ZVSearchAccessor> sent)
{
    _lastSearch = Search{type, query};
    ++_searchesStarted;
    _searchAccessor = std::move(sent);
    // No such kind: the page is not busy.
    if (!_searchAccessor)
        return;
    _searchLimitReached = false;
    _searchFinished = false;
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidStartTask(this);
}

void ZVSearchController::holdEmptiedPage()
{
    if (!view()->updatesEnabled())
        return;
    view()->setUpdatesEnabled(false);
    _emptiedPageTimer->start();
}

void ZVSearchController::drawEmptiedPage()
{
    _emptiedPageTimer->stop();
    if (!view()->updatesEnabled())
        view()->setUpdatesEnabled(true);
}

void ZVSearchController::cancel()
{
    endSearch();
    drawEmptiedPage();
}

void ZVSearchController::endSearch()
{
    const bool wasSearching = !_searchFinished;
    if (_searchAccessor)
        _searchAccessor->cancel();
    _searchFinished = true;
    // What was held goes with the rest.
    _resultsPending = false;
    listHeldPages();
    // The next search's first page is listed as soon as it comes.
    _lastPageListed.invalidate();
    changeCurrentViewToView(nullptr);
    _selectedObject.reset();
    clearResults();
    if (wasSearching) {
        if (ZVControllerDelegate *target = delegate())
            target->controllerDidFinishTask(this);
    }
}

void ZVSearchController::clearResults()
{
    _resultsArray.clear();
    _resultsController->setContent(_resultsArray);
    updateSections();
    _pageReceived = false;
    setSearchSummary(QString());
}

void ZVSearchController::updateSummary()
{
    // Nothing to tell before the first page.
    if (!_pageReceived)
        return;
    const int count = int(_resultsArray.size());
    const int shown = int(_resultsController->arrangedCount());
    if (shown != count) {
        // Narrowed by the section or the filter text: the rows shown among all received.
        setSearchSummary(_searchLimitReached
                             ? tr("%1 of %2 Results (Limit Reached)").arg(shown).arg(count)
                             : tr("%1 of %2 Results").arg(shown).arg(count));
    } else if (count == 1) {
        setSearchSummary(tr("1 Result"));
    } else if (_searchLimitReached) {
        setSearchSummary(tr("%1 Results (Limit Reached)").arg(count));
    } else {
        setSearchSummary(tr("%1 Results").arg(count));
    }
}

void ZVSearchController::clearDetails()
{
    changeCurrentViewToView(nullptr);
    _selectedObject.reset();
    bindBottomBarSummary(nullptr);
    setBottomBarAccessory(nullptr);
}

int ZVSearchController::selectedSectionTag() const
{
    return _selectionBar->selectedSectionTag();
}

void ZVSearchController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                          const QString &)
{
    // Only the current search is heard; a cancelled one delivers nothing anyway.
    if (!_searchAccessor || accessor != _searchAccessor.get())
        return;
    const bool held = holdPage(!accessor->moreResults() || accessor->resultLimitReached());
    if (!accessor->moreResults())
        _searchFinished = true;
    _resultsArray.append(result.toList());
    if (accessor->resultLimitReached()) {
        _searchFinished = true;
        _searchLimitReached = true;
    }
    if (held) {
        // Listed with the page that ends the frame.
        _resultsPending = true;
        return;
    }
    showReceivedResults([this] {
        if (_searchFinished) {
            if (ZVControllerDelegate *target = delegate())
                target->controllerDidFinishTask(this);
        }
    });
    listHeldPages();
}

void ZVSearchController::showReceivedResults(const std::function<void()> &beforeSummary)
{
    _resultsPending = false;
    drawEmptiedPage();
    const bool hadRows = _resultsController->arrangedCount() > 0;
    _resultsController->setContent(_resultsArray);
    updateSections();
    if (beforeSummary)
        beforeSummary();
    _pageReceived = true;
    updateSummary();

    if (_resultsController->selectionIndexes().isEmpty()
        && _resultsController->arrangedCount() > 0) {
        _resultsController->setSelectionIndex(0);
        // The first rows take the focus; later pages leave it where the user put it.
        if (!hadRows && !_filterField->hasFocus())
            _resultsTableView->setFocus(Qt::OtherFocusReason);
    }
}

bool ZVSearchController::holdPage(bool lastPage)
{
    if (lastPage)
        return false;
    if (_pagesHeld)
        return true;
    const qint64 since
        = _lastPageListed.isValid() ? _lastPageListed.elapsed() : kFrameMilliseconds;
    if (since >= kFrameMilliseconds) {
        _lastPageListed.start();
        return false;
    }
    // A held page changes nothing on screen: it is only added to the results received.
    _pagesHeld = true;
    _listingTimer->start(int(kFrameMilliseconds - since));
    return true;
}

void ZVSearchController::listHeldPages()
{
    _listingTimer->stop();
    if (_resultsPending)
        showReceivedResults();
    if (!_pagesHeld)
        return;
    _pagesHeld = false;
    _lastPageListed.start();
}

void ZVSearchController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                        const QString &)
{
    if (accessor == _searchAccessor.get()) {
        _searchFinished = true;
        listHeldPages();
        drawEmptiedPage();
    }
    presentError(error);
    if (_searchFinished) {
        if (ZVControllerDelegate *target = delegate())
            target->controllerDidFinishTask(this);
    }
}

void ZVSearchController::updateSections()
{
    struct Kind
    {
        const char *className;
        int tag;
    };
    static const Kind kinds[] = {{"ZVPerformer", ArtistSection}, {"ZVLabel", LabelSection},
                                 {"ZVChart", ChartSection},      {"ZVRelease", ReleaseSection},
                                 {"ZVTrack", TrackSection}};
    QStringList titles{tr("All")};
    QList<int> tags{AllSection};
    for (const QVariant &entry : std::as_const(_resultsArray)) {
        const ZVObjectPtr object = zvObjectFromVariant<ZVObject>(entry);
        if (!object)
            continue;
        for (const Kind &kind : kinds) {
            if (tags.contains(kind.tag))
                continue;
            const bool isKind
                = (kind.tag == ArtistSection && std::dynamic_pointer_cast<ZVPerformer>(object))
                  || (kind.tag == LabelSection && std::dynamic_pointer_cast<ZVLabel>(object))
                  || (kind.tag == ChartSection && std::dynamic_pointer_cast<ZVChart>(object))
                  || (kind.tag == ReleaseSection && std::dynamic_pointer_cast<ZVRelease>(object))
                  || (kind.tag == TrackSection && std::dynamic_pointer_cast<ZVTrack>(object));
            if (isKind) {
                // Kind sections are titled with the model's own type word.
                titles.append(object->type());
                tags.append(kind.tag);
                break;
            }
        }
    }
    // Sections as they stand are not set again: that would lay the bar out and redraw it for
    // every page of results.
    const zv::SegmentedControl *bar = _selectionBar->sectionControl();
    bool unchanged = bar->selectedSegment() >= 0 && bar->segmentCount() == titles.size();
    for (int i = 0; unchanged && i < bar->segmentCount(); ++i)
        unchanged = bar->label(i) == titles.at(i) && bar->tag(i) == tags.at(i);
    if (!unchanged)
        _selectionBar->setSectionTitles(titles, tags);
}

void ZVSearchController::doFilter(QObject *)
{
    applyFilter();
}

void ZVSearchController::sectionSelected(QObject *)
{
    showColumnsForSection(selectedSectionTag());
    applyFilter();
}

void ZVSearchController::applyFilter()
{
    const int tag = selectedSectionTag();
    const QString text = _filterField->text();
    // The details and the summary follow the rows shown: a selected row the filter hides
    // gives way to the first row shown, or, with none shown, to an empty detail area.
    const auto followRows = qScopeGuard([this] {
        if (_resultsController->selectionIndexes().isEmpty()) {
            if (_resultsController->arrangedCount() > 0)
                _resultsController->setSelectionIndex(0);
            else if (_selectedObject)
                clearDetails();
        }
        updateSummary();
    });
    if ((tag == AllSection || tag < 0) && text.isEmpty()) {
        _resultsController->setFilterPredicate(nullptr);
        return;
    }
    zv::ArrayController *rows = _resultsController;
    // The text is only ever compared as a value: nothing in it is read as syntax.
    _resultsController->setFilterPredicate([tag, text, rows](const QVariant &row) {
        const ZVObjectPtr object = zvObjectFromVariant<ZVObject>(row);
        if (!object)
            return false;
        switch (tag) {
        case ArtistSection:
            if (!std::dynamic_pointer_cast<ZVPerformer>(object))
                return false;
            break;
        case LabelSection:
            if (!std::dynamic_pointer_cast<ZVLabel>(object))
                return false;
            break;
        case ChartSection:
            if (!std::dynamic_pointer_cast<ZVChart>(object))
                return false;
            break;
        case ReleaseSection:
            if (!std::dynamic_pointer_cast<ZVRelease>(object))
                return false;
            break;
        case TrackSection:
            if (!std::dynamic_pointer_cast<ZVTrack>(object))
                return false;
            break;
        default:
            break;
        }
        if (text.isEmpty())
            return true;
        for (const char *keyPath : {"name", "mixName", "label.name", "genre.name"}) {
            if (containsText(rows->valueForKeyPath(row, QString::fromLatin1(keyPath)), text))
                return true;
        }
        const QVariant performers = rows->valueForKeyPath(row, QStringLiteral("performers"));
        for (const QVariant &performer : performers.toList()) {
            if (containsText(rows->valueForKeyPath(performer, QStringLiteral("name")), text))
                return true;
        }
        return false;
    });
}

void ZVSearchController::tableViewSelectionDidChange()
{
    const QVariantList selected = _resultsController->selectedObjects();
    const ZVObjectPtr object
        = selected.isEmpty() ? nullptr : zvObjectFromVariant<ZVObject>(selected.first());
    if (!object || object == _selectedObject)
        return;
    _selectedObject = object;
    ZVController *page = nullptr;
    if (auto release = std::dynamic_pointer_cast<ZVRelease>(object)) {
        _releaseController->setReleaseInfo(release);
        page = _releaseController;
    } else if (auto track = std::dynamic_pointer_cast<ZVTrack>(object)) {
        _releaseController->setReleaseInfo(track->releaseInfo());
        _releaseController->selectTrack(track, false);
        page = _releaseController;
    } else if (auto chart = std::dynamic_pointer_cast<ZVChart>(object)) {
        _chartController->setChart(chart);
        page = _chartController;
    } else if (auto performer = std::dynamic_pointer_cast<ZVPerformer>(object)) {
        // Made when first needed: it hosts a web view.
        if (!_artistController) {
            _artistController = new ZVArtistController(this);
            _artistController->setAutomaticallyMakeViewActive(false);
            _artistController->view()->hide();
        }
        _artistController->setPerformer(performer);
        page = _artistController;
    } else if (auto label = std::dynamic_pointer_cast<ZVLabel>(object)) {
        _labelController->setLabel(label);
        page = _labelController;
    }
    if (!page)
        return;
    // The view first, since a view moved in binds the bottom bar to its own page.
    changeCurrentViewToView(page->view());
    showStatusInBottomBar();
    setBottomBarAccessory(page->accessoryView());
}

ZVController *ZVSearchController::detailPageWithStatus() const
{
    if (std::dynamic_pointer_cast<ZVPerformer>(_selectedObject) && _artistController)
        return _artistController;
    if (std::dynamic_pointer_cast<ZVLabel>(_selectedObject))
        return _labelController;
    return nullptr;
}

void ZVSearchController::showStatusInBottomBar()
{
    // An artist's or a label's page says what it lists; the other details say nothing.
    bindBottomBarSummary(detailPageWithStatus());
}

void ZVSearchController::changeCurrentViewToView(QWidget *newView)
{
    if (newView == _currentView)
        return;
    if (_currentView) {
        _contentView->layout()->removeWidget(_currentView);
        _currentView->hide();
        _currentView->setParent(nullptr);
    }
    _currentView = newView;
    if (!newView)
        return;
    newView->setParent(_contentView);
    _contentView->layout()->addWidget(newView);
    newView->setGeometry(_contentView->rect());
    newView->show();
}

QWidget *ZVSearchController::accessoryView() const
{
    ZVController *page = detailPageWithStatus();
    return page ? page->accessoryView() : nullptr;
}

void ZVSearchController::openInSeperateTab(QObject *)
{
    for (const QVariant &row : _resultsController->selectedObjects()) {
        if (const ZVObjectPtr object = zvObjectFromVariant<ZVObject>(row))
            ZVBrowserController::sharedInstance().showObject(object, true);
    }
}

bool ZVSearchController::respondsToAction(const QString &action) const
{
    return searchActions().contains(action) || ZVController::respondsToAction(action);
}

bool ZVSearchController::performAction(const QString &action, QObject *sender)
{
    return searchActions().perform(*this, action, sender)
           || ZVController::performAction(action, sender);
}
