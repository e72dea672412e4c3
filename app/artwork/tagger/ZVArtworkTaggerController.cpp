/*
 * Runs the artwork tagger, from adding files to writing an image into them. Loaded files enter
 * _fileList, and a change of its current row starts a ZVArtworkSearcher, whose results fill the
 * outline and the grid while their images load on a queue. A click in the grid selects the
 * matching outline row, and that selection leads to chooseResult, which hands a loaded image to
 * the writer. The models exist from construction, the views only once built() has run. A cancel
 * flag and _searchGeneration keep late image loads out of a newer search.
 */
#include "ZVArtworkTaggerController.h"

#include "ArtworkDefaults.h"
#include "ArtworkLogging.h"
#include "ArtworkTaggerResources.h"
#include "ZVArtworkFileListModel.h"
#include "ZVArtworkImageCell.h"
#include "ZVArtworkResultView.h"
#include "ZVArtworkResultsModel.h"
#include "ZVArtworkSource.h"
#include "ZVArtworkSourceOutlineDelegate.h"
#include "ZVArtworkSourceOutlineView.h"
#include "ZVArtworkSourcesModel.h"
#include "ZVArtworkTaggerSourceItem.h"
#include "ZVMetadataDetailsView.h"

#include "AppControllerInterface.h"
#include "ImageNamed.h"
#include "ZVTheme.h"
#include "ZVView.h"
#include "foundation/HttpClient.h"
#include "foundation/Logging.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/CoverFlowView.h"
#include "ui/SegmentedControl.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace {

constexpr QLatin1StringView kClassName{"ZVArtworkTaggerController"};
// What a candidate image may be: its bytes (its pixels: ZVArtworkSearcher::decodeResultImage).
constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;
// Serves as both the idle timeout and the deadline of a request, so a server that keeps sending
// slowly is bounded too, not just one that falls silent.
constexpr std::chrono::seconds kImageTimeout{30};

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

} // namespace

namespace {
ZVArtworkTaggerController *s_sharedTagger = nullptr;
}

ZVArtworkTaggerController &ZVArtworkTaggerController::sharedInstance()
{
    // Lives for the rest of the process; its view is never destroyed after the application.
    if (!s_sharedTagger)
        s_sharedTagger = new ZVArtworkTaggerController;
    return *s_sharedTagger;
}

ZVArtworkTaggerController *ZVArtworkTaggerController::existingInstance()
{
    return s_sharedTagger;
}

ZVArtworkTaggerController::ZVArtworkTaggerController()
    : _adder(std::make_unique<ZVArtworkFileAdder>(*this))
    , _writer(std::make_unique<ZVArtworkTaggerWriter>(*this))
    , _imageLoadingQueue(std::make_unique<zv::OperationQueue>(2, QStringLiteral("artwork-images")))
    , _imageLoadsCancelled(std::make_shared<std::atomic<bool>>(false))
{
    zvInitArtworkTaggerResources();
    // Registered before setUpModels, which reads the retailer's name from the defaults and gives
    // the grid an ordering that reads them too.
    defaults().registerDefaults(ZVArtworkDefaults::factoryDefaults());
    _albumIndex.reserve(10);
    // The files, candidates and sources exist from the start; the screen is built when first
    // shown or asked for, and takes them as they are then.
    setUpModels();
    _taggerSourceItem = std::make_shared<ZVArtworkTaggerSourceItem>();
    setSourceItem(_taggerSourceItem);
}

// Builds the screen on first use and returns the controller, so that callers can chain from it. It
// is const so that const accessors can trigger the building too, hence the cast.
const ZVArtworkTaggerController &ZVArtworkTaggerController::built() const
{
    if (!_viewBuilt) {
        auto *self = const_cast<ZVArtworkTaggerController *>(this);
        // Set before the building starts, so that a call that comes back here from buildView or
        // awakeFromNib returns at once instead of building a second screen.
        self->_viewBuilt = true;
        self->buildView();
        self->awakeFromNib();
    }
    return *this;
}

void ZVArtworkTaggerController::loadView()
{
    built();
}

void ZVArtworkTaggerController::setUpModels()
{
    // The file list and its selection, which the cover flow shows and sets.
    _fileList = new ZVArtworkFileListModel(this);
    _fileSelection = new QItemSelectionModel(_fileList, this);
    // The one entry to a new search: the first loaded file, the navigation control and its menus
    // all just set the current index and leave the rest to this signal.
    connect(_fileSelection, &QItemSelectionModel::currentRowChanged, this,
            [this] { coverFlowSelectionDidChange(); });

    // "artworkArrangeBy" orders the grid, now and whenever it changes.
    _results = new ZVArtworkResultsModel(this);
    // The setting is read at each comparison rather than captured, so rearranging after a change
    // is enough and the ordering need not be installed again.
    _results->setOrdering([](const ZVArtworkSearchResult &a, const ZVArtworkSearchResult &b) {
        return arrangesBefore(defaults().integerForKey(ZVArtworkDefaults::kArrangeBy), a, b);
    });
    defaults().addObserver(
        ZVArtworkDefaults::kArrangeBy,
        [this](const QString &, const QVariant &) {
            // Handed to the main thread, because rearranging changes a model that the views show.
            zv::runOnMainThread([this] { applyArrangement(); }, false);
        },
        this);

    // The position in this list is the source number that the searcher's callbacks pass back and
    // that source() takes: 0 for the first name, 3 for the one read from the defaults.
    const QString names[]
        = {QStringLiteral("Trackmoor"), QStringLiteral("Discogs"), QStringLiteral("LastFM"),
           defaults().stringForKey(ZVArtworkDefaults::kRetailerName)};
    for (const QString &name : names)
        _sources.append(new ZVArtworkSource(name, this));
    _sourcesModel = new ZVArtworkSourcesModel(this);
    _sourcesModel->setSources(_sources);

    // Connected here rather than with the controls, so it can fire before there are any; the slot
    // then returns early.
    connect(undoStack(), &QUndoStack::canUndoChanged, this,
            [this] { updateContentControlEnabledState(); });
    updateStatus();
}

// Only creates and lays out the widgets; models, delegates and connections follow in awakeFromNib,
// which built() calls straight afterwards.
void ZVArtworkTaggerController::buildView()
{
    auto *view = new ZVView;
    view->setObjectName(QStringLiteral("artworkTagger"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(view);
    bar->setObjectName(QStringLiteral("artworkTaggerBar"));
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, QColor(38, 38, 38));
    bar->setPalette(barPalette);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    _navigationControls = new zv::SegmentedControl(bar);
    _navigationControls->setTrackingMode(zv::SegmentedControl::Momentary);
    // Segment numbers are the contract with navigationControlClicked and the context menus: 0 goes
    // back, 1 goes forward.
    _navigationControls->setSegmentCount(2);
    _navigationControls->setLabel(QStringLiteral("\u25C0"), 0);
    _navigationControls->setLabel(QStringLiteral("\u25B6"), 1);
    _navigationControls->setToolTip(tr("Previous or next file (right-click for a list)"));
    _contentControls = new zv::SegmentedControl(bar);
    _contentControls->setTrackingMode(zv::SegmentedControl::Momentary);
    // contentControlClicked and updateContentControlEnabledState address these segments by number,
    // so a new order here needs the same change there.
    _contentControls->setSegmentCount(3);
    _contentControls->setLabel(tr("Add Files"), 0);
    _contentControls->setLabel(tr("Clear"), 1);
    _contentControls->setLabel(tr("Undo"), 2);
    _settingsButton = new QPushButton(tr("Settings"), bar);
    _settingsButton->setFixedHeight(19);
    barLayout->addWidget(_navigationControls);
    barLayout->addSpacing(8);
    barLayout->addWidget(_contentControls);
    barLayout->addStretch(1);
    barLayout->addWidget(_settingsButton);
    layout->addWidget(bar);

    auto *mainSplit = new QSplitter(Qt::Vertical, view);
    mainSplit->setObjectName(QStringLiteral("artworkTaggerMainSplit"));
    mainSplit->setHandleWidth(1);
    mainSplit->setStyleSheet(QStringLiteral("QSplitter::handle { background: #111; }"));
    _coverFlow = new zv::CoverFlowView(mainSplit);
    _coverFlow->setMinimumHeight(160);
    auto *resultsSplit = new QSplitter(Qt::Horizontal, mainSplit);
    resultsSplit->setHandleWidth(1);
    _outline = new ZVArtworkSourceOutlineView(resultsSplit);
    _outline->setMinimumWidth(160);
    _collectionView = new PQCollectionView(resultsSplit);
    resultsSplit->addWidget(_outline);
    resultsSplit->addWidget(_collectionView);
    // With a stretch of 0 the outline keeps its width when the window grows, and the grid takes
    // the extra space.
    resultsSplit->setStretchFactor(0, 0);
    resultsSplit->setStretchFactor(1, 1);
    resultsSplit->setSizes({220, 600});
    mainSplit->addWidget(_coverFlow);
    mainSplit->addWidget(resultsSplit);
    mainSplit->setStretchFactor(0, 1);
    mainSplit->setStretchFactor(1, 1);
    layout->addWidget(mainSplit, 1);

    _backMenu = new QMenu(view);
    _forwardMenu = new QMenu(view);
    setView(view);
}

void ZVArtworkTaggerController::awakeFromNib()
{
    ZVController::awakeFromNib();

    // The outline: its cells, then its data.
    _outlineDelegate = new ZVArtworkSourceOutlineDelegate(_outline);
    _outline->setItemDelegate(_outlineDelegate);

    // The grid: its delegate, the noise background, the items.
    _collectionView->setModel(_results);
    _collectionView->setCollectionDelegate(this);
    _collectionView->setItemDelegate(new ZVArtworkResultView(_collectionView));
    _collectionView->setHitFrame(&ZVArtworkResultView::rectForImageFrame);
    _collectionView->setGridSize(ZVArtworkResultView::itemSize() + QSize(6, 6));
    QImage noise = zvImageNamed(QStringLiteral("noise_bg"));
    // At a ratio of 1 an image pixel covers one logical unit, so the tile's size does not depend
    // on a ratio the image was loaded with. If the image is missing, the brush is a plain dark
    // grey.
    noise.setDevicePixelRatio(1.0);
    _collectionView->setBackgroundBrush(noise.isNull() ? QBrush(QColor(35, 35, 35))
                                                       : QBrush(noise));

    _coverFlow->setModel(_fileList, _fileSelection);
    _coverFlow->setImageRole(Qt::DecorationRole);
    _coverFlow->setItemSize(QSize(192, 192));
    _coverFlow->setShowsScrollBar(true);
    _coverFlow->setPlaceholderImage(ZVTheme::theme().smallPlaceHolderImage());
    _detailsView = new ZVMetadataDetailsView;
    _coverFlow->setAccessoryView(_detailsView);

    // The model must be set before the connection below: a Qt item view gets a new selection model
    // with setModel, and a connection to the earlier one would not see these selections.
    _outline->setModel(_sourcesModel);
    connect(_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineViewSelectionDidChange(); });

    // The controls and their menus.
    connect(_navigationControls, &zv::SegmentedControl::triggered, this,
            [this] { navigationControlClicked(_navigationControls->selectedSegment()); });
    connect(_contentControls, &zv::SegmentedControl::triggered, this,
            [this] { contentControlClicked(_contentControls->selectedSegment()); });
    _navigationControls->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_navigationControls, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) {
                // A point outside both segments gives no menu. The menu is filled at the moment it
                // is asked for, and one left empty, such as the back menu on the first file, is
                // not shown.
                const int segment = _navigationControls->segmentAt(point);
                QMenu *menu = segment == 0 ? _backMenu : segment == 1 ? _forwardMenu : nullptr;
                if (!menu)
                    return;
                menuNeedsUpdate(menu);
                if (!menu->isEmpty())
                    menu->popup(_navigationControls->mapToGlobal(point));
            });
    connect(_settingsButton, &QPushButton::clicked, this, [this] { showSettings(); });
    _settingsButton->setToolTip(tr("Show tagging settings"));

    // What happened before the screen was built: the selected file's details, the sources
    // opened once their results came, the controls' states.
    if (const ZVAudioFileMetadataPtr selected = selectedFile())
        _detailsView->setMetadata(selected);
    if (_sourcesExpanded)
        expandSources();
    updateContentControlEnabledState();
    updateNavigationControlEnabledState();
    updateStatus();
}

// Row numbers in _sources and in the model agree because setUpModels gave the model this same
// list. Needed again after each model reset, which collapses the tree.
void ZVArtworkTaggerController::expandSources()
{
    for (int row = 0; row < _sources.size(); ++row)
        _outline->expand(_sourcesModel->indexForSource(row));
}

// --- adding files ---------------------------------------------------------------------------

void ZVArtworkTaggerController::addFileWithPath(const QString &path)
{
    addFilesFromArray({path});
}

QStringList ZVArtworkTaggerController::files() const
{
    QStringList paths;
    for (const ZVAudioFileMetadataPtr &record : _fileList->records())
        paths.append(record->filename());
    return paths;
}

// Takes one loaded file into the list and the album index. Nothing is added when the metadata is
// null or _adder does not admit the loader.
void ZVArtworkTaggerController::metadataLoaderDidLoad(ZVAudioFileMetadataLoader *loader,
                                                      const ZVAudioFileMetadataPtr &metadata)
{
    if (!metadata || !_adder->admit(loader))
        return;
    _fileList->append(metadata);
    addMetadataToAlbumIndex(metadata);
    // The first file loaded into an empty selection is selected (and searched for).
    if (!_fileSelection->currentIndex().isValid())
        _fileSelection->setCurrentIndex(_fileList->index(_fileList->rowCount() - 1),
                                        QItemSelectionModel::ClearAndSelect);
    updateNavigationControlEnabledState();
    updateContentControlEnabledState();
    updateStatus();
}

void ZVArtworkTaggerController::metadataLoaderDidFailWithError(ZVAudioFileMetadataLoader *,
                                                               const zv::Error &error)
{
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(error.localizedDescription());
    alert.addButton(tr("OK"));
    alert.runModal(view() ? view()->window() : nullptr);
}

// Files without an album title stay out of the index; otherwise all of them would count as one
// album when chooseResult tags whole albums. The title alone is the key.
void ZVArtworkTaggerController::addMetadataToAlbumIndex(const ZVAudioFileMetadataPtr &record)
{
    if (record->albumTitle().isEmpty())
        return;
    _albumIndex[record->albumTitle()].append(record);
}

QList<ZVAudioFileMetadataPtr>
ZVArtworkTaggerController::albumRecords(const QString &albumTitle) const
{
    return _albumIndex.value(albumTitle);
}

// Returns the tagger to its empty state. Work in progress is cancelled first and the models are
// emptied after that, so that what is still under way finds its searcher gone or its generation
// outdated.
void ZVArtworkTaggerController::clear()
{
    _adder->cancelLoaders();
    if (_searcher)
        _searcher->cancel();
    _searcher.reset();
    cancelImageLoads();
    _currentFile.reset();
    // Cleared while the list still has its rows. The signal this sends reaches
    // coverFlowSelectionDidChange with no current index, so no search is started.
    _fileSelection->clear();
    _fileList->clear();
    _results->setResults({});
    for (ZVArtworkSource *source : _sources) {
        source->setResults({});
        source->setIsWorking(false);
    }
    _albumIndex.clear();
    _sourcesModel->reload();
    _sourcesExpanded = false; // the reload closed them
    if (_detailsView)
        _detailsView->setMetadata(nullptr);
    updateContentControlEnabledState();
    updateNavigationControlEnabledState();
    updateStatus();
}

void ZVArtworkTaggerController::showSettings()
{
    if (AppControllerInterface::shared())
        ZVApplication::showPreferences(QStringLiteral("Tagging"));
    else
        ZV_LOG_CLASS(lcArtwork, kClassName, QStringLiteral("showSettings"),
                     QStringLiteral("no preferences window"));
}

// --- selection and search -------------------------------------------------------------------

ZVAudioFileMetadataPtr ZVArtworkTaggerController::selectedFile() const
{
    return _fileList->recordAt(_fileSelection->currentIndex().row());
}

// Each queued load holds its own reference to the flag it was started with. Setting that flag
// stops those loads, and the fresh one leaves later loads unaffected. The generation catches a
// load that is already past its last check: started under 4 and arriving when the count is 5, it
// is dropped by setImageForResult.
void ZVArtworkTaggerController::cancelImageLoads()
{
    _imageLoadsCancelled->store(true);
    _imageLoadsCancelled = std::make_shared<std::atomic<bool>>(false);
    ++_searchGeneration;
}

// Shows the selected file's details and, if the file differs from the one last searched for,
// replaces the running search with a new one. Coming back to the same file keeps the results
// already there.
void ZVArtworkTaggerController::coverFlowSelectionDidChange()
{
    const ZVAudioFileMetadataPtr selected = selectedFile();
    if (_detailsView)
        _detailsView->setMetadata(selected);
    updateNavigationControlEnabledState();
    if (!selected || selected == _currentFile)
        return;
    cancelImageLoads();
    _results->setResults({});
    _currentFile = selected;
    if (_searcher)
        _searcher->cancel();
    // The outline keeps the previous file's candidates until each source delivers, but marking the
    // sources as working makes those rows unselectable, so none can be chosen for the new file.
    for (ZVArtworkSource *source : _sources)
        source->setIsWorking(true);
    if (_outline) {
        // This reaches outlineViewSelectionDidChange with no rows, which returns without choosing
        // anything.
        _outline->clearSelection();
        _outline->viewport()->update();
    }
    _searcher = std::make_unique<ZVArtworkSearcher>(selected, this);
    // Started only after _searcher holds it, since the callbacks compare the calling searcher with
    // that member and would drop results delivered during start().
    _searcher->start();
    updateStatus();
}

// Takes in the results of one source. The outline shows them under that source, replacing its
// earlier ones, while the grid adds them to what other sources have delivered, and an image load
// is queued for each.
void ZVArtworkTaggerController::artworkSearcherDidFinishWithResults(
    ZVArtworkSearcher *searcher, const QList<ZVArtworkSearchResultPtr> &results, int source)
{
    // Only the current search's results are merged.
    if (searcher != _searcher.get())
        return;
    // A number outside the list leaves the outline alone, yet its results still reach the grid.
    // Removing the number from _sourcesNotSetUp tells whether it was there and uses the mark up,
    // so the next delivery clears the note unless the source is marked again.
    if (source >= 0 && source < _sources.size()) {
        // Said once, quietly, in the row: no error for a service nobody has set up.
        _sources.at(source)->setNote(_sourcesNotSetUp.remove(source) ? tr("no key set")
                                                                     : QString());
        _sources.at(source)->setResults(results);
        // The model serves a copy, so it has to be reloaded after setResults. The reload resets
        // the tree, which is why the sources are expanded again below.
        _sourcesModel->reload();
        _sources.at(source)->setIsWorking(false);
        _sourcesExpanded = true;
        if (_outline) {
            expandSources();
            _outline->viewport()->update();
        }
    }
    QList<ZVArtworkSearchResultPtr> merged = _results->results();
    merged.append(results);
    _results->setResults(merged);
    for (const ZVArtworkSearchResultPtr &result : results)
        loadImageForResult(result);
    updateStatus();
}

// Only marks the source; the note appears when its results arrive, even if they are empty, so this
// has to be called before the finish callback.
void ZVArtworkTaggerController::artworkSearcherSourceIsNotSetUp(ZVArtworkSearcher *searcher,
                                                                int source)
{
    if (searcher == _searcher.get())
        _sourcesNotSetUp.insert(source);
}

// Orders two results by the chosen arrangement and settles ties by image size. With 1 relevance
// comes first, with 2 the order stays 0 and size alone decides, and any other value goes by
// source. Equal results give false in both directions, as a sort predicate must.
bool ZVArtworkTaggerController::arrangesBefore(qint64 arrangeBy, const ZVArtworkSearchResult &a,
                                               const ZVArtworkSearchResult &b)
{
    int order = 0;
    switch (arrangeBy) {
    case 1:
        order = a.compareRelevance(b);
        break;
    case 2:
        break;
    default:
        order = a.compareSource(b);
        break;
    }
    if (order == 0)
        order = a.compareImageSize(b);
    return order < 0;
}

void ZVArtworkTaggerController::applyArrangement()
{
    _results->rearrange();
}

// Queues the download of one candidate's image. The URL, generation and flag are copied here
// because the operation runs on the queue while the main thread may replace those members; the
// controller itself is used again only back on the main thread.
void ZVArtworkTaggerController::loadImageForResult(const ZVArtworkSearchResultPtr &result)
{
    const QUrl url = result->imageURL();
    const quint64 generation = _searchGeneration;
    const std::shared_ptr<std::atomic<bool>> cancelled = _imageLoadsCancelled;
    _imageLoadingQueue->addOperation([this, result, url, generation, cancelled] {
        if (cancelled->load())
            return;
        QImage image;
        // An address that may not be fetched skips the request and leaves the image null, so the
        // candidate ends up with the missing-image picture, just as after a failed download.
        if (ZVArtworkSearcher::isFetchableUrl(url)) {
            zv::HttpRequest request(url);
            request.idleTimeout = kImageTimeout;
            request.deadline = kImageTimeout;
            request.maxBodyBytes = kMaxImageBytes;
            zv::HttpTransferOptions options;
            // Lets a transfer that has already begun stop when the search changes, rather than
            // only between the two checks outside it.
            options.isCancelled = [cancelled] { return cancelled->load(); };
            const zv::HttpResponse response = zv::HttpClient::send(request, options);
            // Only statuses 200 to 299 count: the body of a 404 page is never handed to the
            // decoder.
            if (!response.isFailure() && response.statusCode >= 200 && response.statusCode < 300)
                image = ZVArtworkSearcher::decodeResultImage(response.body);
        }
        // Checked again because the download may have taken long enough for another file to be
        // selected.
        if (cancelled->load())
            return;
        const bool loaded = !image.isNull();
        zv::runOnMainThread([this, result, image, loaded,
                             generation] { setImageForResult(result, image, loaded, generation); },
                            false);
    });
}

void ZVArtworkTaggerController::setImageForResult(const ZVArtworkSearchResultPtr &result,
                                                  const QImage &image, bool loaded,
                                                  quint64 generation)
{
    // A load of an earlier search (or of one before Clear) is dropped.
    if (generation != _searchGeneration)
        return;
    // The picture for a failed load is stored like any other image, so hasLoadedImage is what
    // tells them apart; chooseResult relies on it to avoid writing that picture into files.
    result->setImage(loaded ? image
                            : zvImageNamed(QStringLiteral("artwork_tagging_missing_image")));
    result->setHasLoadedImage(loaded);
    _results->resultDidChange(result.get());
    // Done after the image is set, because image size breaks ties in every arrangement and decides
    // alone in arrangement 2.
    _results->rearrange();
}

ZVArtworkSource *ZVArtworkTaggerController::source(int number) const
{
    return number >= 0 && number < _sources.size() ? _sources.at(number) : nullptr;
}

// Turns a click in the grid into a selection in the outline, so both ways of choosing run through
// outlineViewSelectionDidChange and chooseResult. A candidate whose source is still working is not
// selectable, and the click is ignored. Clicking the candidate already selected changes no
// selection and so writes nothing again.
void ZVArtworkTaggerController::itemWasClicked(const QModelIndex &item, PQCollectionView *)
{
    const ZVArtworkSearchResultPtr result
        = item.data(ZVArtworkResultsModel::ResultRole).value<ZVArtworkSearchResultPtr>();
    const QModelIndex row = result ? _sourcesModel->indexForResult(result.get()) : QModelIndex();
    if (!row.isValid() || !(_sourcesModel->flags(row) & Qt::ItemIsSelectable))
        return;
    _outline->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
}

// --- status and controls --------------------------------------------------------------------

void ZVArtworkTaggerController::updateStatus()
{
    if (_fileList->rowCount() == 0) {
        setStatus(QString());
        return;
    }
    // Counts the grid's rows, which cover all sources: 1 gives "1 Result", while 0 and 2 both take
    // the plural.
    const int count = _results->rowCount();
    setStatus(QStringLiteral("%1 %2").arg(count).arg(count == 1 ? tr("Result") : tr("Results")));
}

void ZVArtworkTaggerController::updateContentControlEnabledState()
{
    if (!_contentControls)
        return; // set when the screen is built
    _contentControls->setSegmentEnabled(true, 0);
    _contentControls->setSegmentEnabled(_fileList && _fileList->rowCount() > 0, 1);
    _contentControls->setSegmentEnabled(undoStack()->canUndo(), 2);
}

void ZVArtworkTaggerController::updateNavigationControlEnabledState()
{
    if (!_navigationControls)
        return; // set when the screen is built
    // Without a current file the row is -1, which disables both directions. Of three files, row 0
    // allows only forward, row 1 both and row 2 only back.
    const int row = _fileSelection ? _fileSelection->currentIndex().row() : -1;
    const int count = _fileList ? _fileList->rowCount() : 0;
    _navigationControls->setSegmentEnabled(row > 0, 0);
    _navigationControls->setSegmentEnabled(row >= 0 && row < count - 1, 1);
}

void ZVArtworkTaggerController::contentControlClicked(int segment)
{
    switch (segment) {
    case 0:
        addFiles();
        break;
    case 1:
        clear();
        break;
    case 2:
        undoStack()->undo();
        updateContentControlEnabledState();
        break;
    default:
        break;
    }
}

void ZVArtworkTaggerController::navigationControlClicked(int segment)
{
    const int row = _fileSelection->currentIndex().row();
    const int target = segment == 0 ? row - 1 : row + 1;
    // The test for a negative row matters for the forward step: with nothing selected the target
    // would be 0 and pass the range check.
    if (row < 0 || target < 0 || target >= _fileList->rowCount())
        return;
    _fileSelection->setCurrentIndex(_fileList->index(target), QItemSelectionModel::ClearAndSelect);
}

void ZVArtworkTaggerController::navigationMenuItemClicked(const ZVAudioFileMetadataPtr &record)
{
    // The row is looked up at the time of the click, since the list may have changed after the
    // menu was filled; a record no longer in it is ignored.
    const int row = _fileList->rowOf(record.get());
    if (row >= 0)
        _fileSelection->setCurrentIndex(_fileList->index(row), QItemSelectionModel::ClearAndSelect);
}

// Fills a menu with the files before or after the current one, nearest first: at row 3 the back
// menu lists rows 2, 1 and 0. With no current file it stays empty, and the caller does not open
// it.
void ZVArtworkTaggerController::menuNeedsUpdate(QMenu *menu)
{
    // Also deletes the menu's earlier actions, and their connections with them, so entries do not
    // pile up.
    menu->clear();
    const int row = _fileSelection->currentIndex().row();
    if (row < 0)
        return;
    QList<int> rows;
    if (menu == _backMenu) {
        for (int r = row - 1; r >= 0; --r)
            rows.append(r);
    } else if (menu == _forwardMenu) {
        for (int r = row + 1; r < _fileList->rowCount(); ++r)
            rows.append(r);
    }
    for (int r : rows) {
        const ZVAudioFileMetadataPtr record = _fileList->recordAt(r);
        QAction *action = menu->addAction(QFileInfo(record->filename()).fileName());
        if (!record->albumArtwork().isNull())
            action->setIcon(QIcon(QPixmap::fromImage(record->albumArtwork().scaled(
                16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        // The action carries the record rather than its row number, which could point to another
        // file by the time it is triggered.
        action->setData(QVariant::fromValue(record));
        connect(action, &QAction::triggered, this,
                [this, record] { navigationMenuItemClicked(record); });
    }
}

// --- the choice ----------------------------------------------------------------------------

void ZVArtworkTaggerController::outlineViewSelectionDidChange()
{
    const QModelIndexList rows = _outline->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    chooseResult(_sourcesModel->resultForIndex(rows.first()));
}

// Shows a candidate in the grid and the outline, then writes its image to the selected file or its
// whole album. A candidate without a loaded image is still shown as chosen, but nothing is
// written.
void ZVArtworkTaggerController::chooseResult(const ZVArtworkSearchResultPtr &result)
{
    if (!result)
        return;
    built(); // the grid and the outline show the choice
    const int row = _results->rowOf(result.get());
    // The grid and the outline are separate models, so each is asked for its own position of the
    // result and skipped if it has none.
    if (row >= 0) {
        _collectionView->selectionModel()->setCurrentIndex(_results->index(row),
                                                           QItemSelectionModel::ClearAndSelect);
        _collectionView->scrollToShowItem(_results->index(row));
    }
    const QModelIndex outlineRow = _sourcesModel->indexForResult(result.get());
    if (outlineRow.isValid())
        _outline->scrollTo(outlineRow);
    // Only an image that loaded from the candidate's URL is ever written.
    if (!result->hasLoadedImage() || result->image().isNull())
        return;
    const ZVAudioFileMetadataPtr selected = selectedFile();
    if (!selected)
        return;

    QList<ZVAudioFileMetadataPtr> records{selected};
    // Widens the write to every loaded file with the same album title, if the user's setting
    // allows it. With three files of one album loaded and one selected, all three are written; a
    // file without a title is written alone.
    if (!selected->albumTitle().isEmpty() && _albumIndex.contains(selected->albumTitle())
        && defaults().boolForKey(ZVArtworkDefaults::kTagAlbums))
        records = _albumIndex.value(selected->albumTitle());
    _writer->saveImageToRecords(ZVArtworkTaggerWriter::imageToWrite(result->image()), records);
    updateContentControlEnabledState();
}

// --- the source list ------------------------------------------------------------------------

void ZVArtworkTaggerController::addItems(QList<SourceItemPtr> &) {}

Qt::DropAction ZVArtworkTaggerController::sourceListViewValidateDrop(SourceListView *,
                                                                     QDropEvent *info,
                                                                     const QModelIndex &, int)
{
    // Only the tagger's row has this controller, so any proposal lands on that row.
    return localFilesOfDrop(info).isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
}

bool ZVArtworkTaggerController::sourceListViewAcceptDrop(SourceListView *, QDropEvent *info,
                                                         const QModelIndex &, int)
{
    const QStringList paths = localFilesOfDrop(info);
    if (paths.isEmpty())
        return false;
    addFilesFromArray(paths);
    // The files are added even without an application controller; only the jump to the tagger's
    // row depends on it.
    if (AppControllerInterface *app = AppControllerInterface::shared())
        app->selectSourceListItem(_taggerSourceItem.get());
    return true;
}

// Collects the paths of local files and passes over other URLs, so a drop that mixes a web link
// with two files gives two paths. A null event or one without URLs gives an empty list, which both
// callers take as a refusal.
QStringList ZVArtworkTaggerController::localFilesOfDrop(const QDropEvent *info)
{
    QStringList paths;
    const QMimeData *data = info ? info->mimeData() : nullptr;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}
