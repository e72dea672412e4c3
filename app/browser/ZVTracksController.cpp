/*
 * Shows a list of tracks in a table and runs the actions on its rows: opening a release or label,
 * buying, adding to a crate and searching for similar entries through the Echofind action. Tracks
 * go from setTracks into an array controller that feeds the table, and the row actions read them
 * back by arranged row through trackAtRow. The constructor builds the menus and columns, then
 * makes this object the table's delegate and registers observers, which the destructor removes.
 * Changes that touch only marks or numbers repaint the table without touching its rows.
 */
#include "ZVTracksController.h"
#include "objectstore/ManagedObject.h"
#include "ZVServices.h"
#include "ZVActions.h"

#include "ZVItemMenuEntries.h"

#include "ListResources.h"
#include "ZVBuyButtonDelegate.h"
#include "ZVHyperlinkTextCell.h"
#include "ZVItemState.h"
#include "ZVLabel.h"
#include "ZVListSupport.h"
#include "ZVOfInterestFlagTransformer.h"
#include "ZVRelease.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "ZVTrack.h"
#include "ZVTrackNumberCell.h"
#include "FlushLayout.h"
#include "ZVView.h"
#include "ui/ArrayController.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {


} // namespace

ZVTracksController::ZVTracksController(QObject *parent)
    : ZVController(parent)
{
    zvInitListResources();
    ZVOfInterestFlagTransformer::registerOnce();
    auto *view = new ZVView;
    auto *layout = zv::flushColumn(view);
    _tracksController = new zv::ArrayController(this);
    _tracksTableView = new ZVTableView(view);
    _tracksTableView->setController(_tracksController);
    layout->addWidget(_tracksTableView);

    _tableMenu = new QMenu(_tracksTableView);
    QAction *echofind = _tableMenu->addAction(tr("Echofind This Track"));
    connect(echofind, &QAction::triggered, this, [this] { echofindThisTrack(nullptr); });
    _ofInterestContextMenu = _tableMenu->addMenu(tr("Of Interest"));
    // The entries common to all items go above the two added here.
    ZVItemMenuEntries::prepend(_tableMenu, _tracksTableView);
    _tracksTableView->setTableMenu(_tableMenu);

    // Created before addColumns, which hands it to the buy column. It stays empty until the
    // pull-down asks menuNeedsUpdate to fill it for a row.
    _buyMenu = new QMenu(_tracksTableView);
    setView(view);
    addColumns();
    // In a constructor this runs the version of this class, even when a derived class overrides
    // it.
    awakeFromNib();
}

// The observers call back into this object, so they must be gone before it is.
ZVTracksController::~ZVTracksController()
{
    ZVListSupport::removeObservers(_observers);
}

void ZVTracksController::addColumns()
{
    ZVTableView *table = _tracksTableView;
    table->verticalHeader()->setDefaultSectionSize(34);
    table->addColumn(ZVListSupport::playedColumn());
    // Kept in a field because setFirstTrackNumber changes its start number later.
    _trackNumberCell = new ZVTrackNumberCell(_tracksController);
    table->addColumn(
        {kTrackNumberColumn, tr("#"), QStringLiteral("self"), {}, _trackNumberCell, 28});

    auto *name = new ZVHyperlinkTextCell;
    // The track name opens the track's release, just as the release name column does.
    name->setAction([this](ZVTableView *) { showRelease(_tracksTableView); });
    table->addColumn(ZVTableColumn::sorted(kTrackNameColumn, tr("Track Name"),
                                           QStringLiteral("name"), name, 180));
    table->addColumn(ZVListSupport::artistRemixerColumn());
    table->addColumn(ZVListSupport::performerColumn(kArtistColumn));
    table->addColumn(ZVListSupport::performerColumn(kRemixerColumn));
    auto *release = new ZVHyperlinkTextCell;
    release->setAction([this](ZVTableView *) { showRelease(_tracksTableView); });
    table->addColumn(ZVTableColumn::sorted(kReleaseNameColumn, tr("Release Name"),
                                           QStringLiteral("releaseInfo.name"), release, 160));
    table->addColumn(
        ZVListSupport::labelColumn([this](ZVTableView *) { showLabel(_tracksTableView); }));
    table->addColumn(ZVListSupport::releasedPriceColumn());
    table->addColumn(ZVListSupport::flagsColumn());
    auto *buy = new ZVBuyButtonDelegate;
    // The button reports the index it was pressed on, so the row comes from there and not from the
    // table's clicked row.
    buy->setAction(
        [this](QAbstractItemView *, const QModelIndex &index) { buyTrack(index.row()); });
    // Its pull-down: the crates, for the row's track.
    buy->setMenu(_buyMenu, [this](QMenu *menu, const QModelIndex &index) {
        menuNeedsUpdate(menu, index.row());
    });
    table->addColumn({kBuyColumn, tr("Buy"), QStringLiteral("self"),
                      QStringLiteral("ZVPriceTransformer"), buy, 56, 40});
    table->addColumn({kAlbumArtworkColumn,
                      tr("Artwork"),
                      QStringLiteral("smallDisplayImage"),
                      {},
                      new ZVStandardTextCell,
                      40,
                      40});
}

void ZVTracksController::awakeFromNib()
{
    ZVController::awakeFromNib();
    ZVTableView *table = _tracksTableView;
    table->setEventDelegate(this);
    table->setTableDelegate(this);
    ZVListSupport::highlightItemStates(table);
    ZVServices::attachOfInterestMenu(_ofInterestContextMenu);

    _observers += ZVListSupport::observePlayedAndRelevance(this, _tracksTableView,
                                                           _tracksController, kPlayedStatusColumn);
    // Added to the same list as the observers above, so the destructor removes them all together.
    _observers.append(ZVListSupport::observeMainContextChanges(
        this, [this](const zv::Notification &n) { managedObjectContextDidChange(n); }));
}

// --- rows

void ZVTracksController::setFirstTrackNumber(int number)
{
    if (_trackNumberCell->firstNumber() == number)
        return;
    _trackNumberCell->setFirstNumber(number);
    // The numbers belong to the cell and not to the rows, so no row change would cause a repaint.
    _tracksTableView->viewport()->update();
}

void ZVTracksController::setTracks(const QList<ZVTrackPtr> &tracks)
{
    // The list itself is kept (no step per track): a long list shows as fast as a short one.
    _tracksController->setContentObjects(tracks);
    _tracksTableView->resetTracking();
    // Back to the top left, so that a new page of results starts at its first row instead of where
    // the old one was scrolled to.
    _tracksTableView->horizontalScrollBar()->setValue(0);
    _tracksTableView->verticalScrollBar()->setValue(0);
}

// These are the arranged objects, so their order is the table's and can differ from the one given
// to setTracks.
QList<ZVTrackPtr> ZVTracksController::tracks() const
{
    return ZVListSupport::arrangedObjectsOfClass<ZVTrack>(*_tracksController);
}

void ZVTracksController::clear()
{
    _tracksController->setContent({});
    _tracksTableView->resetTracking();
}

// Null when the row's entry is not a track; the show and buy actions then do nothing.
ZVTrackPtr ZVTracksController::trackAtRow(int row) const
{
    return zvObjectFromVariant<ZVTrack>(_tracksController->arrangedObjectAt(row));
}

// Compares with isEqual, so another object for the same track is found too. Of several equal rows
// the first wins; a null or unlisted track gives -1.
int ZVTracksController::arrangedRowOf(const ZVTrackPtr &track) const
{
    if (!track)
        return -1;
    const QVariantList &rows = _tracksController->arrangedObjects();
    for (int row = 0; row < rows.size(); ++row) {
        const ZVTrackPtr listed = zvObjectFromVariant<ZVTrack>(rows.at(row));
        if (listed && listed->isEqual(track.get()))
            return row;
    }
    return -1;
}

void ZVTracksController::scrollRowToVisible(int row)
{
    _tracksTableView->scrollTo(_tracksTableView->model()->index(row, 0));
}

bool ZVTracksController::selectTrack(const ZVTrackPtr &track, bool makeFirstResponder)
{
    const int row = arrangedRowOf(track);
    if (row < 0)
        return false;
    _tracksController->setSelectionIndex(row);
    // The selection is read back in case the controller did not take it. The answer is then false,
    // with neither focus nor scrolling changed.
    if (_tracksController->selectionIndex() != row)
        return false;
    if (makeFirstResponder)
        _tracksTableView->setFocus(Qt::OtherFocusReason);
    scrollRowToVisible(row);
    return true;
}

void ZVTracksController::makeActive()
{
    _tracksTableView->setFocus(Qt::OtherFocusReason);
}

void ZVTracksController::showReleaseImageColumn(bool show)
{
    _tracksTableView->setColumnHiddenByIdentifier(kAlbumArtworkColumn, !show);
}

void ZVTracksController::showTrackNumberColumn(bool show)
{
    _tracksTableView->setColumnHiddenByIdentifier(kTrackNumberColumn, !show);
}

bool ZVTracksController::containsItem(const ZVObjectPtr &item) const
{
    return ZVListSupport::arrangesItemOfClass<ZVTrack>(*_tracksController, item);
}

void ZVTracksController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr current = ZVListSupport::currentTrack();
    if (!current)
        return;
    const QVariantList &rows = _tracksController->arrangedObjects();
    for (int row = 0; row < rows.size(); ++row) {
        const ZVTrackPtr listed = zvObjectFromVariant<ZVTrack>(rows.at(row));
        // Matched by identifier, as the playing track can be a different object from the listed
        // one. The first match is selected and scrolled to; without any, the base class takes
        // over.
        if (listed && listed->identifier() == current->identifier()) {
            _tracksController->setSelectionIndex(row);
            scrollRowToVisible(row);
            return;
        }
    }
    ZVController::showDetailsOfCurrentPlayingTrack(sender);
}

// --- actions

void ZVTracksController::showRelease(QObject *)
{
    if (const ZVTrackPtr track = trackAtRow(_tracksTableView->clickedRow()))
        ZVServices::showRelease(track->releaseInfo(), nullptr, true);
}

void ZVTracksController::showLabel(QObject *)
{
    if (const ZVTrackPtr track = trackAtRow(_tracksTableView->clickedRow()))
        ZVServices::showLabel(track->label(), true);
}

void ZVTracksController::buyTrack(int row, const QVariant &crate)
{
    if (const ZVTrackPtr track = trackAtRow(row))
        ZVListSupport::buyInto(crate, track);
}

void ZVTracksController::echofindThisTrack(QObject *)
{
    // Works on the selected rows, not the clicked one: with three tracks selected, three searches
    // are shown. Items that are not tracks are skipped.
    for (const ZVObjectPtr &item : _tracksTableView->selectedItems())
        if (const auto track = std::dynamic_pointer_cast<ZVTrack>(item))
            ZVServices::showEchofindForTrack(track, true);
}

void ZVTracksController::menuNeedsUpdate(QMenu *menu, int row)
{
    const ZVTrackPtr track = trackAtRow(row);
    // The track is captured by value, so a crate chosen later gets this track even if the rows
    // have changed since the menu was filled.
    ZVListSupport::fillCrateMenu(menu, track, this, [track](const zv::ManagedObjectPtr &crate) {
        ZVServices::addToCrate(crate, track);
    });
}

// --- table delegate

QString ZVTracksController::tableToolTip(ZVTableView *, const QString &columnIdentifier, int row)
{
    const ZVTrackPtr track = trackAtRow(row);
    if (!track)
        return {};
    // The buy column has a tip of its own; for the others the column identifier decides which mark
    // is explained.
    if (columnIdentifier == kBuyColumn)
        return ZVListSupport::buyToolTip(*track);
    return ZVListSupport::markToolTip(*track, columnIdentifier);
}

// Only the buy column depends on the track. A row without a track has its buy cell disabled.
bool ZVTracksController::tableCellIsEnabled(ZVTableView *, const QString &columnIdentifier, int row)
{
    if (columnIdentifier != kBuyColumn)
        return true;
    const ZVTrackPtr track = trackAtRow(row);
    return track && ZVItemState::canPurchase(*track);
}

void ZVTracksController::tableWillDisplayCell(ZVTableView *table, const QString &columnIdentifier,
                                              int row)
{
    tableViewWillDisplayCell(table, columnIdentifier, row);
}

// Has to name the same actions as performAction, which handles those and leaves the others to the
// base class.
bool ZVTracksController::respondsToAction(const QString &action) const
{
    return action == zv::actions::echofindThisTrack || ZVController::respondsToAction(action);
}

bool ZVTracksController::performAction(const QString &action, QObject *sender)
{
    if (action == zv::actions::echofindThisTrack) {
        echofindThisTrack(sender);
        return true;
    }
    return ZVController::performAction(action, sender);
}

// --- marks

void ZVTracksController::managedObjectContextDidChange(const zv::Notification &notification)
{
    const QVariantList &rows = _tracksController->arrangedObjects();
    // True when the change touches a track listed here, judged by isEqual because the changed
    // object need not be the listed one. Each item tested is compared with the rows until one
    // matches, so an unlisted item costs a pass over the whole list.
    const bool concernsRow = ZVListSupport::changeHasEntry(
        notification, {QStringLiteral("TrackInCrate")}, true, [&rows](const ZVObjectPtr &item) {
            for (const QVariant &row : rows) {
                const ZVObjectPtr listed = zvObjectFromVariant<ZVObject>(row);
                if (listed && listed->isEqual(item.get()))
                    return true;
            }
            return false;
        });
    // A repaint is enough, since the change alters how rows are marked and not which rows there
    // are.
    if (concernsRow)
        _tracksTableView->viewport()->update();
}
