/*
 * Shows one of a download controller's three lists (available, re-download, downloaded) as a table
 * with its columns, context menu, status text and actions. The list given to the constructor
 * decides nearly everything: two lists get a bar with action buttons, the Downloaded one gets a
 * search bar and dragging of finished files. Rows, order and selection live in the owner's array
 * controller, so methods look them up there on each call and keep no copy. Signals from that
 * controller and from the owner drive the refreshing of buttons, status text and cells. User
 * actions go back to the owner, or to shared services for releases, labels and searches.
 */
#include "ZVDownloadListScreen.h"
#include "ZVServices.h"
#include "ZVActions.h"

#include "ListResources.h"
#include "ZVArtistRemixerCell.h"
#include "ZVDownloadStatusCell.h"
#include "ZVDownloader.h"
#include "ZVHyperlinkTextCell.h"
#include "ZVItemMenuEntries.h"
#include "ZVLabelCell.h"
#include "ZVLabelGenreCell.h"
#include "ZVListSupport.h"
#include "ZVPerformerCell.h"
#include "ZVSearchBarController.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "ZVTrackNameCell.h"
#include "ZVView.h"
#include "ZVWorkspace.h"

#include "ZVDownload.h"
#include "ZVLabel.h"
#include "ZVRelease.h"
#include "ZVTrack.h"
#include "desktop/FileManager.h"
#include "ui/ArrayController.h"
#include "ui/SegmentedControl.h"

#include <QAction>
#include <QDrag>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

// The Downloaded table: a drag carries the finished files themselves, and none starts when
// no dragged download has its file on disk.
class DownloadedTableView : public ZVTableView
{
public:
    using Writer = std::function<bool(const QList<int> &rows, QMimeData *data)>;
    // The writer fills the mime data from the given rows and returns false when they offer nothing
    // to drag.
    DownloadedTableView(Writer writer, QWidget *parent)
        : ZVTableView(parent)
        , _writer(std::move(writer))
    {}

protected:
    // Replaces the stock item-view drag, so the supported actions passed in are ignored and the
    // rows come from the table's whole selection, not just from the row under the pointer.
    void startDrag(Qt::DropActions) override
    {
        // Held by the smart pointer until the drag object takes it over, so the early return frees
        // it.
        auto data = std::make_unique<QMimeData>();
        if (!_writer(selectedRows(), data.get()))
            return;
        // Must live on the heap: Qt deletes the drag object itself once the drag is over. It also
        // owns the mime data from setMimeData on, hence the release().
        auto *drag = new QDrag(this);
        drag->setMimeData(data.release());
        // Copy is the default action, so a plain drop leaves the downloaded file where it is;
        // moving or linking has to be asked for by the user or the target.
        drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    }

private:
    Writer _writer;
};

// A folder at the path does not count as a file, while a symbolic link to a file does. The disk is
// asked on each call, so the answer may change between two calls.
bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

// The order matters: the table must exist before addColumns() and buildMenu() fill it, and the
// bar's control before the first refresh at the end sets its segments. The array controller comes
// from _owner and _list, so both are set before anything asks for it.
ZVDownloadListScreen::ZVDownloadListScreen(ZVDownloadController *owner, List list)
    : ZVController(owner)
    , _owner(owner)
    , _list(list)
{
    zvInitListResources();
    auto *view = new ZVView;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The control and the settings button are made for the two fetching lists only; later methods
    // test _actionControl before using it.
    if (list != List::Downloaded) {
        auto *bar = new QWidget(view);
        auto *barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(8, 4, 8, 4);
        _actionControl = new zv::SegmentedControl(bar);
        _actionControl->setTrackingMode(zv::SegmentedControl::Momentary);
        _actionControl->setSegmentCount(2);
        const bool available = list == List::Available;
        _actionControl->setLabel(available ? tr("Download Selected") : tr("Re-Download Selected"),
                                 0);
        _actionControl->setLabel(available ? tr("Download All") : tr("Re-Download All"), 1);
        // Both segments start disabled; the two refresh calls at the end of the constructor enable
        // them if the rows or the selection allow it.
        _actionControl->setSegmentEnabled(false, 0);
        _actionControl->setSegmentEnabled(false, 1);
        connect(_actionControl, &zv::SegmentedControl::triggered, this,
                [this] { actionControlClicked(); });
        _settingsButton = new QPushButton(tr("Settings"), bar);
        _settingsButton->setFixedHeight(19);
        _settingsButton->setToolTip(tr("Show download settings"));
        connect(_settingsButton, &QPushButton::clicked, this, [this] {
            if (_owner)
                _owner->showSettings(_settingsButton);
        });
        barLayout->addWidget(_actionControl);
        barLayout->addStretch(1);
        barLayout->addWidget(_settingsButton);
        layout->addWidget(bar);
        _tableView = new ZVTableView(view);
    } else {
        _tableView = new DownloadedTableView(
            [this](const QList<int> &rows, QMimeData *data) { return writeRows(rows, data); },
            view);
        _tableView->setDragEnabled(true);
        // Makes the table a source of drags that accepts no drops.
        _tableView->setDragDropMode(QAbstractItemView::DragOnly);
    }
    _tableView->setController(arrayController());
    _tableView->setPrefix(QStringLiteral("track"));
    _tableView->setTableDelegate(this);
    layout->addWidget(_tableView, 1);

    if (list == List::Downloaded) {
        _searchBarController = new ZVSearchBarController(this);
        _searchBarController->setPrefix(QStringLiteral("track"));
        _searchBarController->setSearchType(0);
        _searchBarController->setRelativeView(_tableView);
        _searchBarController->setArrayController(arrayController());
    }

    setView(view);
    addColumns();
    buildMenu();
    awakeFromNib();

    if (zv::ArrayController *controller = arrayController()) {
        connect(controller, &zv::ArrayController::arrangedObjectsChanged, this,
                [this] { arrangedObjectsDidChange(); });
        connect(controller, &zv::ArrayController::selectionIndexesChanged, this,
                [this] { selectionDidChange(); });
    }
    // The owner announces changes of all its lists through this one signal, so those meant for
    // another list are dropped here. The repaint covers rows whose content changed while their
    // number stayed the same.
    connect(owner, &ZVDownloadController::listChanged, this, [this](List changed) {
        if (changed != _list)
            return;
        _tableView->viewport()->update();
        arrangedObjectsDidChange();
    });
    connect(owner, &ZVDownloadController::progressChanged, this,
            [this](const ZVDownloadPtr &download) { redrawStatus(download); });
    // Playback affects just the played-status column, so the other cells are left alone, and
    // nothing is done while the view is off screen. The returned observers are kept because the
    // destructor has to remove them.
    _observers += ZVListSupport::observePlayback(this, [this](const zv::Notification &) {
        if (isViewOnScreen())
            ZVListSupport::redrawColumn(_tableView, kPlayedStatusColumn);
    });
    // Built on first use: the list may already have rows and a selection.
    arrangedObjectsDidChange();
    // Sets the first segment for a selection made before this screen was connected, which sent it
    // no signal.
    selectionDidChange();
}

ZVDownloadListScreen::~ZVDownloadListScreen()
{
    // Goes first, because the playback closure uses this object and its table and must not run
    // once they are being torn down.
    ZVListSupport::removeObservers(_observers);
    // The bar deletes its view, which may sit in ours: it goes before our view does.
    delete _searchBarController;
    _searchBarController = nullptr;
}

// Returns null without an owner, which callers have to test for. The Downloaded case leaves the
// switch for the final return, so each path returns a value.
zv::ArrayController *ZVDownloadListScreen::arrayController() const
{
    if (!_owner)
        return nullptr;
    switch (_list) {
    case List::Available:
        return _owner->availableDownloadsController();
    case List::ReDownload:
        return _owner->redownloadController();
    case List::Downloaded:
        break;
    }
    return _owner->downloadedController();
}

// A column with the value path "track" or "self" hands its cell a whole object, from which the
// cell draws several things; "track.name" hands it a single value. Cell actions pass _tableView on
// as the sender, which showRelease() and showLabel() insist on.
void ZVDownloadListScreen::addColumns()
{
    ZVTableView *table = _tableView;
    table->verticalHeader()->setDefaultSectionSize(34);
    const ZVTableColumn played = ZVListSupport::playedColumn(QStringLiteral("track"));

    // The two fetching lists share one set of columns that pair two facts in a cell, such as track
    // and mix name. The Downloaded list returns to separate columns below.
    if (_list != List::Downloaded) {
        auto *name = new ZVTrackNameCell;
        name->setAction([this](ZVTableView *) { showRelease(_tableView); });
        table->addColumn({kTrackNameMixColumn, tr("Track Name / Mix Name"),
                          QStringLiteral("track"), {}, name, 200, 20, false,
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("track.name")});
        table->addColumn(played);
        auto *artists = new ZVArtistRemixerCell;
        artists->setHighlightOfInterestItems(false);
        table->addColumn({kArtistRemixerColumn, tr("Artist / Remixer"), QStringLiteral("track"),
                          {}, artists, 170, 20, false, Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("track.sortablePerformersString")});
        auto *label = new ZVLabelGenreCell;
        label->setTrackPrimaryText(false);
        label->setHighlightOfInterestItems(false);
        label->setAction([this](ZVTableView *) { showLabel(_tableView); });
        table->addColumn({kGenreLabelColumn, tr("Genre / Label"), QStringLiteral("track"), {},
                          label, 150, 20, false, Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("track.genre.name")});
        table->addColumn({kStatusColumn, tr("Status"), QStringLiteral("self"), {},
                          new ZVDownloadStatusCell, 230, 60});
        return;
    }
    auto *name = new ZVHyperlinkTextCell;
    name->setAction([this](ZVTableView *) { showRelease(_tableView); });
    table->addColumn({kTrackNameColumn, tr("Track Name"), QStringLiteral("track.name"), {}, name,
                      200, 20, false, Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("track.name")});
    table->addColumn(played);
    // The three performer columns read the same track and differ in the ref given to their cell,
    // their title and their visibility: the combined column starts shown, the separate artist and
    // remixer columns start hidden.
    struct Performers
    {
        const QString &identifier;
        QString title;
        const char *ref;
        bool hidden;
    };
    for (const Performers &p : {Performers{kArtistRemixerColumn, tr("Artist / Remixer"), "All",
                                           false},
                                Performers{kArtistColumn, tr("Artist"), "Artist", true},
                                Performers{kRemixerColumn, tr("Remixer"), "Remixer", true}}) {
        auto *cell = new ZVPerformerCell(QString::fromLatin1(p.ref));
        cell->setHighlightOfInterestItems(false);
        table->addColumn({p.identifier, p.title, QStringLiteral("track"), {}, cell, 170, 20,
                          p.hidden});
    }
    auto *label = new ZVLabelCell;
    label->setHighlightOfInterestItems(false);
    label->setAction([this](ZVTableView *) { showLabel(_tableView); });
    table->addColumn({kLabelColumn, tr("Label"), QStringLiteral("track.label"), {}, label, 140,
                      20, false, Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("track.label.name")});
    // Whether the file is here, and a transfer when it is downloaded again.
    auto *status = new ZVDownloadStatusCell;
    // The closure holds its own copy of the owner pointer instead of this, and reports Unknown
    // when that is null. The state is looked up by the download's identifier each time the cell
    // asks, so the cell stores none.
    status->setFileStateFor([owner = _owner](const ZVDownload &download) {
        return owner ? owner->fileState(download.identifier()) : ZVDownloadFileState::Unknown;
    });
    table->addColumn({kStatusColumn, tr("Status"), QStringLiteral("self"), {}, status, 170, 60});
}

// The fetching lists get one queueing entry, whose title and handler both follow _list; the
// Downloaded list gets two entries that depend on the state of the selected files.
void ZVDownloadListScreen::buildMenu()
{
    _tableMenu = new QMenu(_tableView);
    if (_list != List::Downloaded) {
        QAction *queue = _tableMenu->addAction(
            _list == List::Available ? tr("Download") : tr("Re-Download"));
        connect(queue, &QAction::triggered, this, [this] {
            if (!_owner)
                return;
            if (_list == List::Available)
                _owner->download(this);
            else
                _owner->redownload(this);
        });
    }
    connect(_tableMenu->addAction(tr("Echofind This Track")), &QAction::triggered, this,
            [this] { echofindThisTrack(_tableView); });
    if (_list == List::Downloaded) {
        QAction *again = _tableMenu->addAction(tr("Download Again"));
        // The tag lets menuNeedsUpdate() find the entry whatever its position or translated title.
        again->setData(kDownloadAgainTag);
        connect(again, &QAction::triggered, this, [this] {
            if (_owner)
                _owner->downloadAgain(selectedDownloads());
        });
        QAction *show = _tableMenu->addAction(tr("Show in File Manager"));
        show->setData(kShowInFileManagerTag);
        connect(show, &QAction::triggered, this, [this] { showInFinder(_tableView); });
        // Checked each time the menu opens, since files can be deleted or moved while the list
        // itself stays the same.
        connect(_tableMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(_tableMenu); });
    }
    // The entries of every item list, for the rows' tracks.
    ZVItemMenuEntries::prepend(_tableMenu, _tableView);
    _tableView->setTableMenu(_tableMenu);
}

// The row counts the arranged rows, as sorted and filtered, not the controller's full content. The
// result is null without a controller or when the row holds no download.
ZVDownloadPtr ZVDownloadListScreen::downloadAtRow(int row) const
{
    zv::ArrayController *controller = arrayController();
    return controller ? zv::archivableCast<ZVDownload>(controller->arrangedObjectAt(row))
                      : nullptr;
}

// Rows that do not hold a download are skipped, so the result can be shorter than the selection,
// and it is empty without a controller.
QList<ZVDownloadPtr> ZVDownloadListScreen::selectedDownloads() const
{
    QList<ZVDownloadPtr> downloads;
    if (zv::ArrayController *controller = arrayController())
        for (const QVariant &row : controller->selectedObjects())
            if (auto download = zv::archivableCast<ZVDownload>(row))
                downloads.append(download);
    return downloads;
}

// A count of 0 gives an empty string rather than "0 …"; 1 gives "1 Available Download" and 2 gives
// "2 Available Downloads". Singular and plural are whole separate strings, so a translation can
// word each one freely.
QString ZVDownloadListScreen::statusText(List list, qsizetype count)
{
    if (count == 0)
        return QString();
    const bool one = count == 1;
    QString format;
    switch (list) {
    case List::Available:
        format = one ? tr("%1 Available Download") : tr("%1 Available Downloads");
        break;
    case List::ReDownload:
        format = one ? tr("%1 Available Re-Download") : tr("%1 Available Re-Downloads");
        break;
    case List::Downloaded:
        format = one ? tr("%1 Downloaded Track") : tr("%1 Downloaded Tracks");
        break;
    }
    return format.arg(count);
}

// Counts the rows shown, not all those held: a list of 40 filtered down to 3 reports 3.
void ZVDownloadListScreen::updateStatus()
{
    zv::ArrayController *controller = arrayController();
    setStatus(statusText(_list, controller ? controller->arrangedCount() : 0));
}

// The second segment, the one for all downloads, is judged by the rows shown at the moment. The
// Downloaded list has no control, so for it just the status text is renewed.
void ZVDownloadListScreen::arrangedObjectsDidChange()
{
    if (_actionControl) {
        QList<ZVDownloadPtr> shown;
        if (zv::ArrayController *controller = arrayController())
            for (const QVariant &row : controller->arrangedObjects())
                if (auto download = zv::archivableCast<ZVDownload>(row))
                    shown.append(download);
        _actionControl->setSegmentEnabled(ZVDownloadController::isActionValidForDownloads(shown),
                                          1);
    }
    updateStatus();
}

// The counterpart for the first segment, judged by the selected downloads alone. An empty
// selection is passed on as an empty list, for the owner's check to decide.
void ZVDownloadListScreen::selectionDidChange()
{
    if (_actionControl)
        _actionControl->setSegmentEnabled(
            ZVDownloadController::isActionValidForDownloads(selectedDownloads()), 0);
}

// The segment number picks between selection (0) and all (1), and the list picks between download
// and re-download, giving four calls on the owner. The control itself is passed as the sender.
void ZVDownloadListScreen::actionControlClicked()
{
    if (!_owner || !_actionControl)
        return;
    const bool available = _list == List::Available;
    switch (_actionControl->selectedSegment()) {
    case 0:
        if (available)
            _owner->download(_actionControl);
        else
            _owner->redownload(_actionControl);
        // Off until the selection changes.
        _actionControl->setSegmentEnabled(false, 0);
        break;
    case 1:
        if (available)
            _owner->downloadAll(_actionControl);
        else
            _owner->redownloadAll(_actionControl);
        break;
    default:
        break;
    }
    // Repaints the visible rows, because queueing may have changed the status they show.
    _tableView->viewport()->update();
}

// Called on each progress signal, so it updates one cell instead of the table. The row is found by
// comparing pointers: it must hold the very object that was announced, not another one with the
// same identifier. A download of another list, or one hidden by the filter, matches no row and
// nothing is drawn.
void ZVDownloadListScreen::redrawStatus(const ZVDownloadPtr &download)
{
    if (!download)
        return;
    const int column = _tableView->columnWithIdentifier(kStatusColumn);
    zv::ArrayController *controller = arrayController();
    if (column < 0 || !controller)
        return;
    const QVariantList &rows = controller->arrangedObjects();
    for (int row = 0; row < rows.size(); ++row)
        if (zv::archivableCast<ZVDownload>(rows.at(row)) == download) {
            _tableView->updateCell(row, column);
            return;
        }
}

void ZVDownloadListScreen::makeActive()
{
    _tableView->setFocus(Qt::OtherFocusReason);
}

// The item has to be a track; any other kind gives false. Tracks are compared by identifier, so a
// different object for the same track still matches. Rows hidden by a filter are not searched.
bool ZVDownloadListScreen::containsItem(const ZVObjectPtr &item) const
{
    const auto track = std::dynamic_pointer_cast<ZVTrack>(item);
    zv::ArrayController *controller = arrayController();
    if (!track || !controller)
        return false;
    for (const QVariant &row : controller->arrangedObjects()) {
        const auto download = zv::archivableCast<ZVDownload>(row);
        if (download && download->track() && download->track()->identifier() == track->identifier())
            return true;
    }
    return false;
}

// The selection is set on the controller rather than on the table, because selectedDownloads() and
// with it the menu and the buttons read it from there.
void ZVDownloadListScreen::selectRow(int row)
{
    zv::ArrayController *controller = arrayController();
    if (!controller)
        return;
    controller->setSelectionIndex(row);
    _tableView->scrollTo(_tableView->model()->index(row, 0));
}

// Selects the first row with the playing track, compared by identifier. Only when no row has it
// does the base class take over; with nothing playing the call ends without doing anything.
void ZVDownloadListScreen::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    const ZVTrackPtr current = ZVListSupport::currentTrack();
    zv::ArrayController *controller = arrayController();
    if (!current || !controller)
        return;
    const QVariantList &rows = controller->arrangedObjects();
    for (int row = 0; row < rows.size(); ++row) {
        const auto download = zv::archivableCast<ZVDownload>(rows.at(row));
        if (download && download->track()
            && download->track()->identifier() == current->identifier()) {
            selectRow(row);
            return;
        }
    }
    ZVController::showDetailsOfCurrentPlayingTrack(sender);
}

// A view being taken out has no parent widget, so the status text is set when the view comes in
// and left alone when it goes.
void ZVDownloadListScreen::viewDidMoveToSuperview(ZVView *view)
{
    ZVController::viewDidMoveToSuperview(view);
    if (view && view->parentWidget())
        updateStatus();
}

// clickedRow() means something only for a click in this table, so any other sender is turned away.
// A click that hits no download, or one without a track, does nothing.
void ZVDownloadListScreen::showRelease(QObject *sender)
{
    if (sender != _tableView)
        return;
    const ZVDownloadPtr download = downloadAtRow(_tableView->clickedRow());
    if (download && download->track())
        ZVServices::showRelease(download->track()->releaseInfo(), nullptr, true);
}

// Works from the clicked row under the same sender check as showRelease(), whatever the selection
// is.
void ZVDownloadListScreen::showLabel(QObject *sender)
{
    if (sender != _tableView)
        return;
    const ZVDownloadPtr download = downloadAtRow(_tableView->clickedRow());
    if (download && download->track())
        ZVServices::showLabel(download->track()->label(), true);
}

// Acts on the whole selection, unlike the two cell actions above: three selected downloads with
// tracks make three calls. Downloads without a track are passed over.
void ZVDownloadListScreen::echofindThisTrack(QObject *)
{
    for (const ZVDownloadPtr &download : selectedDownloads())
        if (download->track())
            ZVServices::showEchofindForTrack(download->track(), true);
}

// Files that are gone are left out and the rest are still shown. The menu entry is enabled only
// when all are present, but the action can also arrive through performAction(), where no such
// check was made.
void ZVDownloadListScreen::showInFinder(QObject *)
{
    if (_list != List::Downloaded)
        return;
    QStringList files;
    for (const ZVDownloadPtr &download : selectedDownloads())
        if (fileExists(download->localFile()))
            files.append(QFileInfo(download->localFile()).absoluteFilePath());
    if (files.isEmpty())
        return;
    // The helper outlives this call and deletes itself when finished; as a child of the screen it
    // also goes if the screen is destroyed first.
    auto *fileManager = new zv::FileManager(this);
    connect(fileManager, &zv::FileManager::finished, fileManager, &QObject::deleteLater);
    connect(fileManager, &zv::FileManager::notShown, fileManager, [](const QStringList &paths) {
        QStringList shown;
        for (const QString &path : paths)
            shown.append(QDir::toNativeSeparators(path));
        ZVWorkspace::tellNotOpened(
            tr("The downloaded files could not be shown"),
            tr("No file manager on this computer shows them. They are here:"),
            shown.join(QStringLiteral("  ")));
    });
    fileManager->showItems(files);
}

void ZVDownloadListScreen::filter(QObject *sender)
{
    if (_searchBarController && isViewOnScreen())
        _searchBarController->showSearchBar(sender);
}

// Narrows the list to one download and selects it. The full content is searched first, so a
// download hidden by the current filter is still found, and an unknown identifier returns false
// with filter and selection untouched. On success the new filter stays in force.
bool ZVDownloadListScreen::showDownloadWithIdentifier(qint64 identifier)
{
    zv::ArrayController *controller = arrayController();
    if (!controller)
        return false;
    bool listed = false;
    for (const QVariant &row : controller->content()) {
        const auto download = zv::archivableCast<ZVDownload>(row);
        if (download && download->identifier() == identifier) {
            listed = true;
            break;
        }
    }
    if (!listed)
        return false;
    // The identifier is captured by value because the controller keeps the predicate after this
    // call has returned.
    controller->setFilterPredicate([identifier](const QVariant &row) {
        const auto download = zv::archivableCast<ZVDownload>(row);
        return download && download->identifier() == identifier;
    });
    // Indexes count arranged rows, so they are collected only after the filter is set. One match
    // gives the index 0; two rows with the same identifier give 0 and 1, and the table scrolls to
    // the first.
    QList<qsizetype> all;
    for (qsizetype i = 0; i < controller->arrangedCount(); ++i)
        all.append(i);
    controller->setSelectionIndexes(all);
    if (!all.isEmpty())
        _tableView->scrollTo(_tableView->model()->index(int(all.first()), 0));
    return true;
}

// Rows without a file on disk are skipped: of three dragged rows with one file missing, two URLs
// are written. When none is left, data stays untouched and false tells startDrag() not to begin.
// Paths are made absolute because a file URL read by another program cannot depend on this one's
// working folder.
bool ZVDownloadListScreen::writeRows(const QList<int> &rows, QMimeData *data) const
{
    QList<QUrl> files;
    for (int row : rows)
        if (const ZVDownloadPtr download = downloadAtRow(row);
            download && fileExists(download->localFile()))
            files.append(QUrl::fromLocalFile(QFileInfo(download->localFile()).absoluteFilePath()));
    if (files.isEmpty())
        return false;
    data->setUrls(files);
    return true;
}

// Showing needs every selected file on disk, downloading again needs just one that can be fetched.
// With three selected and one file missing, the first entry is disabled, while the second is
// enabled if the owner accepts any of the three.
void ZVDownloadListScreen::menuNeedsUpdate(QMenu *menu)
{
    const QList<ZVDownloadPtr> selected = selectedDownloads();
    // The test for an empty selection is needed because all_of is true for an empty range; any_of
    // below is false for one and needs no such test.
    const bool allOnDisk
        = !selected.isEmpty()
          && std::all_of(selected.cbegin(), selected.cend(), [](const ZVDownloadPtr &download) {
                 return fileExists(download->localFile());
             });
    const bool anyToFetch
        = _owner && std::any_of(selected.cbegin(), selected.cend(), [this](const ZVDownloadPtr &d) {
              return _owner->canDownloadAgain(d);
          });
    // An entry without a tag reads as 0 here, so neither tag may be 0, or unrelated entries would
    // be switched along with it.
    for (QAction *action : menu->actions()) {
        if (action->data().toInt() == kShowInFileManagerTag)
            action->setEnabled(allOnDisk);
        else if (action->data().toInt() == kDownloadAgainTag)
            action->setEnabled(anyToFetch);
    }
}

QString ZVDownloadListScreen::tableToolTip(ZVTableView *, const QString &columnIdentifier,
                                           int row)
{
    if (columnIdentifier == kStatusColumn) {
        // The status column may cut an error short: its whole text.
        const ZVDownloadPtr download = downloadAtRow(row);
        if (!download)
            return {};
        // Stays unset for the two fetching lists, which keeps "no file state applies" apart from
        // Unknown, the state of a Downloaded row not checked yet or without an owner.
        std::optional<ZVDownloadFileState> file;
        if (_list == List::Downloaded)
            file = _owner ? _owner->fileState(download->identifier())
                          : ZVDownloadFileState::Unknown;
        return ZVDownloadStatusCell::toolTipFor(*download, file);
    }
    if (columnIdentifier != kPlayedStatusColumn)
        return {};
    const ZVDownloadPtr download = downloadAtRow(row);
    return download && download->track() ? ZVListSupport::playedStatusToolTip(*download->track())
                                         : QString();
}

// Has to stay in step with performAction(): an action added to one belongs in the other. For the
// two fetching lists, showing files and filtering are refused here without asking the base class.
bool ZVDownloadListScreen::respondsToAction(const QString &action) const
{
    if (action == zv::actions::echofindThisTrack)
        return true;
    if (action == zv::actions::showInFinder || action == zv::actions::filter)
        return _list == List::Downloaded;
    return ZVController::respondsToAction(action);
}

// Returns true once the action has been handed to its method, even if that found nothing to do,
// for instance with an empty selection. Whatever is not handled here goes to the base class.
bool ZVDownloadListScreen::performAction(const QString &action, QObject *sender)
{
    if (action == zv::actions::echofindThisTrack) {
        echofindThisTrack(sender);
        return true;
    }
    if (_list == List::Downloaded && action == zv::actions::showInFinder) {
        showInFinder(sender);
        return true;
    }
    if (_list == List::Downloaded && action == zv::actions::filter) {
        filter(sender);
        return true;
    }
    return ZVController::performAction(action, sender);
}
