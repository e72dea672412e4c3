/*
 * Shows the playlist's rows in a table and turns keys, clicks and menu choices into calls on the
 * playlist or the services. The constructor makes the menus first, then the columns and hooks that
 * use them. Rows are not copied here: a row number is turned into a track when it is needed, and
 * the selection is read from the playlist's controller, which the table works on too. Artwork is
 * requested as its cells are about to be drawn and comes back through imageLoader. Notifications
 * about crates and of-interest rules end in redraw.
 */
#include "ZVPlaylistWindow.h"

#include "FlushLayout.h"
#include "ZVItemMenuEntries.h"
#include "ZVSharedNotifications.h"

#include "ZVArtistRemixerCell.h"
#include "ZVBuyButtonDelegate.h"
#include "AppControllerInterface.h"
#include "ZVItemState.h"
#include "ZVPlaylist.h"
#include "ZVPlaylistStateTransformer.h"
#include "ZVPlaylistTableView.h"
#include "ZVRelease.h"
#include "ZVServices.h"
#include "ZVStandardTextCell.h"
#include "ZVTrack.h"
#include "ZVTrackNameCell.h"

#include "objectstore/ManagedObjectContext.h"
#include "ui/ArrayController.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Two more than kArtworkSize, so that a 32-pixel image fits within the row.
constexpr int kRowHeight = 34;

// The delete characters: forward delete and delete-character function keys, DEL, backspace.
bool isDeleteKey(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return true;
    default:
        break;
    }
    // Falls back to the typed text when the key code is neither of these. The empty test must come
    // first, since at(0) needs a character.
    const QString text = event.text();
    return !text.isEmpty() && (text.at(0) == QChar(0x7F) || text.at(0) == QChar(0x08));
}

// Qt gives the keypad's Enter its own code, Qt::Key_Enter, so it counts here only when its text
// starts with a carriage return (0x0D).
bool isReturnKey(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Return
           || (!event.text().isEmpty() && event.text().at(0) == QChar(0x0D));
}

} // namespace

// Keeps a reference to the playlist, not a copy, so the playlist must outlive the window.
// Qt::Window makes it a top-level window even when it has a parent.
ZVPlaylistWindow::ZVPlaylistWindow(ZVPlaylist &playlist, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , _playlist(playlist)
{
    setObjectName(QStringLiteral("playlistWindow"));
    setWindowTitle(tr("Playlist"));
    resize(620, 360);
    auto *layout = zv::flushColumn(this);
    _tableView = new ZVPlaylistTableView(*this, this);
    _tableView->setObjectName(QStringLiteral("playlistTableView"));
    // The table works on the playlist's own controller, the same one the actions here ask for the
    // selection.
    _tableView->setController(_playlist.controller());
    layout->addWidget(_tableView);

    _tableMenu = new QMenu(_tableView);
    connect(_tableMenu->addAction(tr("Show Release")), &QAction::triggered, this, [this] {
        // From the context menu the row is the selected one.
        if (const ZVTrackPtr track = firstSelectedTrack())
            ZVServices::showRelease(track->releaseInfo(), nullptr, true);
    });
    QAction *showLabel = _tableMenu->addAction(tr("Show Label"));
    connect(showLabel, &QAction::triggered, this, [this] {
        if (const ZVTrackPtr track = firstSelectedTrack())
            ZVServices::showLabel(track->label(), true);
    });
    // A track without a label has none to show.
    connect(_tableMenu, &QMenu::aboutToShow, showLabel, [this, showLabel] {
        // Looked up on each opening, since the selection may have changed since the last one. With
        // no selected track the entry is disabled too.
        const ZVTrackPtr track = firstSelectedTrack();
        showLabel->setEnabled(track && track->label());
    });
    connect(_tableMenu->addAction(tr("Echofind This Track")), &QAction::triggered, this,
            [this] { echofindThisTrack(); });
    // Left empty here; setupPlaylistTableView connects the hook that fills it on opening.
    _ofInterestContextMenu = _tableMenu->addMenu(tr("Of Interest"));
    _tableMenu->addSeparator();
    connect(_tableMenu->addAction(tr("Remove")), &QAction::triggered, this,
            [this] { _playlist.remove(this); });
    connect(_tableMenu->addAction(tr("Remove All")), &QAction::triggered, this,
            [this] { _playlist.removeAll(this); });
    // Play is the playlist's own (the row plays in place); its rows are in the playlist already.
    ZVItemMenuEntries::prepend(_tableMenu, _tableView,
                               ZVItemMenuEntries::allBut(ZVItemMenuEntries::AddToPlaylist));
    _tableView->setTableMenu(_tableMenu);

    // Must exist before the next call, which hands this menu to the buy cell.
    _buyMenu = new QMenu(_tableView);
    setupPlaylistTableView();
}

// Observers are removed first so that no notification reaches a window being destroyed. The loads
// were given this window as their delegate, so they are cancelled as well; entries stay in the
// hash after a load ends, so cancel is also called on finished ones.
ZVPlaylistWindow::~ZVPlaylistWindow()
{
    for (zv::ObserverToken token : std::as_const(_observers))
        zv::NotificationCenter::defaultCenter().removeObserver(token);
    for (const ZVImageLoaderPtr &loader : std::as_const(_artworkLoads))
        if (loader)
            loader->cancel();
}

// Called once, at the end of the constructor. The delegate methods below tell columns apart by the
// identifier constants, not by position, so columns can change places here without changes there.
void ZVPlaylistWindow::setupPlaylistTableView()
{
    ZVPlaylistTableView *table = _tableView;
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The key path "self" hands the whole playlist item to the transformer, because the played
    // state belongs to the item and not to its track.
    ZVTableColumn state(kStateColumn, {}, QStringLiteral("self"), ZVPlaylistStateTransformer::kName,
                        new ZVStandardTextCell, 22, 22);
    state.alignment = Qt::AlignCenter;
    table->addColumn(state);
    // The artwork speaks for itself: an empty title.
    ZVTableColumn artwork(kArtworkColumn, QLatin1String(""), QStringLiteral("track.displayImage"),
                          {}, new ZVStandardTextCell, 40, 40);
    artwork.alignment = Qt::AlignCenter;
    // The image read by this column stays null until a load started in tableWillDisplayCell has
    // delivered it.
    table->addColumn(artwork);
    auto *name = new ZVTrackNameCell;
    // showRelease takes the row from the table's clicked row; the argument is only a sender.
    name->setAction([this](ZVTableView *) { showRelease(_tableView); });
    table->addColumn(
        {kTrackColumn, tr("Track Name / Mix Name"), QStringLiteral("track"), {}, name, 220});
    table->addColumn({kArtistColumn,
                      tr("Artist / Remixer"),
                      QStringLiteral("track"),
                      {},
                      new ZVArtistRemixerCell,
                      180});
    auto *buy = new ZVBuyButtonDelegate;
    buy->setAction([this](QAbstractItemView *, const QModelIndex &index) {
        if (const ZVTrackPtr track = trackAtRow(index.row()))
            ZVServices::addItemToDefaultCrate(track, true); // the notice names the crate
    });
    // Its pull-down: the crates, for the row's track.
    buy->setMenu(_buyMenu, [this](QMenu *, const QModelIndex &index) {
        // Kept in a member because a crate is chosen later, after this call has returned, and the
        // entry's callback needs the row again.
        _buyMenuRow = index.row();
        buyMenuNeedsUpdate();
    });
    table->addColumn({kBuyColumn, tr("Buy"), QStringLiteral("track"),
                      QStringLiteral("ZVPriceTransformer"), buy, 56, 40});
    // The state column was given no title, so an image marks its header.
    table->setHeaderImageNamed(QStringLiteral("playlist_played_header_16"), kStateColumn);

    table->setPrefix(QStringLiteral("track"));
    table->setTableDelegate(this);
    table->setEventDelegate(this);
    table->setHighlightItemsOfInterest(true);
    table->setHighlightItemsInCrate(true);
    table->setHighlightItemsPurchased(true);
    table->setHighlightItemsRestricted(true);

    // The of-interest controller fills its menu, for the selected rows' tracks, as it opens.
    connect(_ofInterestContextMenu, &QMenu::aboutToShow, this,
            [this] { ZVServices::ofInterestMenuNeedsUpdate(_ofInterestContextMenu); });

    auto &center = zv::NotificationCenter::defaultCenter();
    _observers.append(center.addObserver(
        zv::kManagedObjectContextObjectsDidChangeNotification, nullptr, this,
        [this](const zv::Notification &notification) {
            // The observer is registered without a particular sender, so changes in other contexts
            // arrive here too and are dropped.
            if (ZVApplication::isMainContext(notification.object))
                managedObjectContextDidChange(notification);
        }));
    _observers.append(center.addObserver(
        ZVOfInterestMatchCriteriaDidChange, nullptr, this,
        [this](const zv::Notification &) { ofInterestMatchCriteriaDidChange(); }));
    // Repaints the viewport directly, without redraw, so changes of the rows do not add to
    // redrawCount. qOverload picks the update that takes no arguments.
    connect(&_playlist, &ZVPlaylist::rowsDidChange, _tableView->viewport(),
            qOverload<>(&QWidget::update));
}

// --- rows

ZVTrackPtr ZVPlaylistWindow::trackAtRow(int row) const
{
    // A negative or outdated row gives null, and callers then do nothing, which is also how an
    // empty selection is handled. Null can come from a row within range as well, when its item has
    // no track.
    const QList<ZVPlaylistItemPtr> items = _playlist.items();
    return row >= 0 && row < items.size() ? items.at(row)->track() : nullptr;
}

ZVTrackPtr ZVPlaylistWindow::firstSelectedTrack() const
{
    return trackAtRow(int(_playlist.controller()->selectionIndex()));
}

void ZVPlaylistWindow::scrollSelectionToVisible()
{
    // A negative index means that nothing is selected, and the table then stays where it is.
    const qsizetype row = _playlist.controller()->selectionIndex();
    if (row >= 0)
        _tableView->scrollTo(_tableView->model()->index(int(row), 0));
}

void ZVPlaylistWindow::redraw()
{
    // Counts requests, not paints: update only schedules a repaint, and Qt may merge several into
    // one.
    ++_redrawCount;
    _tableView->viewport()->update();
}

// --- actions

void ZVPlaylistWindow::listen(QObject *)
{
    // playItem needs the playlist item and not its track, so trackAtRow does not serve here and
    // its range test is repeated.
    const qsizetype row = _playlist.controller()->selectionIndex();
    const QList<ZVPlaylistItemPtr> items = _playlist.items();
    if (row >= 0 && row < items.size())
        _playlist.playItem(items.at(row));
}

void ZVPlaylistWindow::showRelease(QObject *)
{
    // Uses the clicked row, which need not be the selected one. The context menu's Show Release
    // therefore has its own code, based on the selection.
    if (const ZVTrackPtr track = trackAtRow(_tableView->clickedRow()))
        ZVServices::showRelease(track->releaseInfo(), nullptr, true);
}

void ZVPlaylistWindow::showLabel(QObject *)
{
    if (const ZVTrackPtr track = trackAtRow(_tableView->clickedRow()))
        ZVServices::showLabel(track->label(), true);
}

void ZVPlaylistWindow::showInfo(QObject *)
{
    // Unlike showRelease, this passes the track along with its release.
    if (const ZVTrackPtr track = firstSelectedTrack())
        ZVServices::showRelease(track->releaseInfo(), track, true);
}

void ZVPlaylistWindow::echofindThisTrack(QObject *)
{
    // One service call for each selected row that has a track; three such rows make three calls.
    for (qsizetype row : _playlist.controller()->selectionIndexes())
        if (const ZVTrackPtr track = trackAtRow(int(row)))
            ZVServices::showEchofindForTrack(track, true);
}

void ZVPlaylistWindow::buyTrack(QObject *sender)
{
    Q_UNUSED(sender)
    if (const ZVTrackPtr track = trackAtRow(_tableView->clickedRow()))
        ZVServices::addItemToDefaultCrate(track, true);
}

void ZVPlaylistWindow::buyMenuNeedsUpdate()
{
    // The row starts at -1, so a call before the pull-down has been used finds no track and leaves
    // the menu as it is.
    const ZVTrackPtr track = trackAtRow(_buyMenuRow);
    if (!track)
        return;
    _buyMenu->addActions(ZVServices::crateMenuItems(
        track, _buyMenu, [this](const std::shared_ptr<zv::ManagedObject> &crate) {
            // The track is looked up again when a crate is chosen; if the row no longer exists,
            // nothing is added.
            if (const ZVTrackPtr chosen = trackAtRow(_buyMenuRow))
                ZVServices::addToCrate(crate, chosen);
        }));
}


// --- table delegate

bool ZVPlaylistWindow::tableKeyDown(QKeyEvent *event, ZVTableView *)
{
    // Returning true reports the key as handled, even when the playlist had nothing to remove or
    // play.
    if (isDeleteKey(*event)) {
        _playlist.remove(this);
        return true;
    }
    if (isReturnKey(*event)) {
        listen(this);
        return true;
    }
    return false;
}

// Takes the same path as the delete keys, so both ways of removing behave alike.
bool ZVPlaylistWindow::tableRemoveSelectedItems(ZVTableView *)
{
    _playlist.remove(this);
    return true;
}

bool ZVPlaylistWindow::tableShowInfo(QObject *sender)
{
    showInfo(sender);
    return true;
}

QString ZVPlaylistWindow::tableToolTip(ZVTableView *, const QString &columnIdentifier, int row)
{
    const QList<ZVPlaylistItemPtr> items = _playlist.items();
    // Only the state column has texts here; other columns and rows out of range get a null string.
    if (columnIdentifier != kStateColumn || row < 0 || row >= items.size())
        return {};
    switch (items.at(row)->state()) {
    case ZVPlaylistItem::Played:
        return tr("Played");
    case ZVPlaylistItem::Playing:
        return tr("Playing");
    case ZVPlaylistItem::Pending:
        return tr("Pending");
    case ZVPlaylistItem::NotPlayed:
        return tr("Not Played");
    default:
        return {};
    }
}

bool ZVPlaylistWindow::tableCellIsEnabled(ZVTableView *, const QString &columnIdentifier, int row)
{
    // Only buy cells can be disabled. A row without a track counts as not purchasable.
    if (columnIdentifier != kBuyColumn)
        return true;
    const ZVTrackPtr track = trackAtRow(row);
    return track && ZVItemState::canPurchase(*track);
}

void ZVPlaylistWindow::tableWillDisplayCell(ZVTableView *, const QString &columnIdentifier, int row)
{
    if (columnIdentifier != kArtworkColumn)
        return;
    const ZVTrackPtr track = trackAtRow(row);
    // Runs again whenever the cell is about to be drawn, so it has to stop early. The contains
    // test keeps a repaint from starting a second load, also for a track whose load ended without
    // an image.
    if (!track || !track->displayImage().isNull() || _artworkLoads.contains(track.get()))
        return;
    auto loader = ZVImageLoader::imageLoaderWithItem(track, QSizeF(kArtworkSize, kArtworkSize),
                                                     QStringLiteral("release"), this);
    // Stored before the start because imageLoader ignores items that are not in the hash; a result
    // delivered from within startLoad would otherwise be lost.
    _artworkLoads.insert(track.get(), loader);
    loader->startLoad();
}

void ZVPlaylistWindow::imageLoader(ZVImageLoader *, const QImage &image, const ZVObjectPtr &item)
{
    // Takes results only for tracks this window has requested, matched by address.
    if (!item || !_artworkLoads.contains(item.get()))
        return;
    // A null image is not set on the track. Its hash entry remains, so the repaint below does not
    // request it again.
    if (!image.isNull())
        item->setDisplayImage(image);
    _tableView->viewport()->update();
}

// --- observed changes

void ZVPlaylistWindow::managedObjectContextDidChange(const zv::Notification &notification)
{
    const QList<ZVPlaylistItemPtr> items = _playlist.items();
    // Only inserted and deleted entries are searched; objects that were merely updated cause no
    // redraw.
    for (const QLatin1StringView key : {zv::kInsertedObjectsKey, zv::kDeletedObjectsKey}) {
        for (const QVariant &value : notification.userInfo.value(key).toList()) {
            const auto entry = value.value<zv::ManagedObjectPtr>();
            if (!entry || entry->entityName() != QLatin1String("TrackInCrate"))
                continue;
            const ZVObjectPtr object
                = zvObjectFromVariant<ZVObject>(entry->valueForKey(QStringLiteral("object")));
            if (!object)
                continue;
            for (const ZVPlaylistItemPtr &item : items) {
                // Compared with isEqual and not by pointer, as the crate entry may hold a
                // different object for the same track.
                if (item->track() && item->track()->isEqual(object.get())) {
                    redraw();
                    // One match is enough, because redraw covers the whole table. A notification
                    // that touches three of the rows' tracks still raises redrawCount by one.
                    return;
                }
            }
        }
    }
}

void ZVPlaylistWindow::ofInterestMatchCriteriaDidChange()
{
    // Values found under the old rules no longer hold, so each track's relevance goes back to 0
    // before the repaint is requested.
    for (const ZVPlaylistItemPtr &item : _playlist.items())
        if (item->track())
            ZVItemState::setRelevance(*item->track(), 0);
    redraw();
}
