// The artist page: its header with the follow and biography buttons, the store's lists of the

#include "ui/ActionTable.h"
// performer (through the shared store-page lists), its pictures and a search by name; the
// Last.fm side (information, similar artists, pictures, biography window) is
// ZVArtistControllerLastFm.cpp's.

#include "ZVArtistController.h"
#include "ZVStoreLinkSearches.h"
#include "ZVBrowserSpacerView.h"
#include "ZVActions.h"

#include "ArtistResources.h"
#include "ZVArtistBioWindow.h"
#include "ZVArtistInfoSection.h"
#include "ZVPlaceholderController.h"
#include "ZVReleasesController.h"
#include "ZVStorePageLists.h"
#include "ZVStorePageSupport.h"
#include "ZVTracksController.h"
#include "ZVUsersBoughtController.h"

#include "AppControllerInterface.h"
#include "ZVItemState.h"
#include "ZVServices.h"

#include "LFMImage.h"
#include "ZVArtistAccessor.h"
#include "ZVErrors.h"
#include "ZVImage.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVSearchAccessor.h"
#include "ZVTrack.h"
#include "ZVTrackAccessor.h"

#include "ZVSelectionBar.h"
#include "ZVStandardButton.h"
#include "ZVTableView.h"
#include "ZVView.h"

#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGuiApplication>
#include <QWindow>

#include <utility>

using namespace ZVStorePageSupport;

namespace {

constexpr int kHeaderHeight = 80;
constexpr int kSpacerHeight = 8;
// respondsToAction and performAction both read this table, so an action added here is offered and
// carried out alike.
const zv::ActionTable<ZVArtistController> &artistActions()
{
    static const zv::ActionTable<ZVArtistController> table{
        {zv::actions::toggleFollow, &ZVArtistController::toggleFollow},
        {zv::actions::showBio, &ZVArtistController::showBio},
    };
    return table;
}

// The application's shared queue; without an application a queue of the pages' own.
zv::OperationQueue &queueForPictures()
{
    if (AppControllerInterface *app = AppControllerInterface::shared())
        if (zv::OperationQueue *shared = app->backgroundQueue())
            return *shared;
    static zv::OperationQueue own(2, QStringLiteral("ZVArtistController pictures"));
    return own;
}

} // namespace

// The order matters: the section view comes first because the header goes into its layout, then
// the list controllers, then the shared lists and sections that are given them. awakeFromNib runs
// last, as it uses all of these.
ZVArtistController::ZVArtistController(QObject *parent)
    : ZVStorePage(parent)
{
    zvInitArtistResources();
    setUpSectionView(true);
    _containerView = view();

    _artistHeaderView = new ZVStorePageHeaderView;
    _artistHeaderView->setFixedHeight(kHeaderHeight);
    auto *row = new QHBoxLayout(_artistHeaderView);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(8);
    _detailView = new ZVArtistDetailView;
    row->addWidget(_detailView, 1);
    _bioButton = new ZVStandardButton(tr("Biography"));
    _followButton = new ZVStandardButton(tr("Follow"));
    _followButton->setCheckable(true);
    for (QAbstractButton *button : {_bioButton, _followButton})
        row->addWidget(button, 0, Qt::AlignVCenter);
    connect(_bioButton, &QAbstractButton::clicked, this, [this] { showBio(_bioButton); });
    connect(_followButton, &QAbstractButton::clicked, this,
            [this] { toggleFollow(_followButton); });
    // The cast relies on setUpSectionView having given the view a box layout; index 0 puts the
    // header above what is already in it.
    static_cast<QBoxLayout *>(view()->layout())->insertWidget(0, _artistHeaderView);

    _tracksController = new ZVTracksController(this);
    _topDownloadsController = new ZVTracksController(this);
    _featuredReleasesController = new ZVReleasesController(this);
    _releasesController = new ZVReleasesController(this);
    _infoController = ZVArtistInfoSection::create(this);
    setLists(std::make_unique<ZVStorePageLists>(this, this, _releasesController,
                                                  _tracksController, true));
    // Both closures read _performer when a request is made, not here, so this one setup serves
    // each performer shown later.
    lists().setRequests(
        [this](ZVReleaseAccessor &request) { request.releasesForPerformer(_performer); },
        [this](ZVTrackAccessor &request) { request.tracksForPerformer(_performer); });
    // The controller is chosen at each call: the notice while _lastFmNotSetUp is set, otherwise
    // the information component. That component may be null, and the condition below then holds
    // only for the notice.
    ZVStorePageLists::Section info{
        kInfoTag, tr("Info"),
        [this]() -> ZVController * {
            return _lastFmNotSetUp ? lastFmNotSetUpSection() : _infoController;
        },
        [this] { return (_infoController && _infoController->artist()) || _lastFmNotSetUp; },
        {}};
    lists().setSections(
        QList<ZVStorePageLists::Section>{
            ZVStorePageLists::tracksSection(kTopDownloadsTag, tr("Top Downloads"),
                                            _topDownloadsController),
            ZVStorePageLists::releasesSection(kFeaturedTag, tr("Featured"),
                                              _featuredReleasesController,
                                              " - %1 Featured Release",
                                              " - %1 Featured Releases")}
        + lists().pagedSections(tr("Releases"), tr("Tracks")) + QList{info});
    awakeFromNib();
}

ZVArtistController::~ZVArtistController()
{
    // Ends the work while the members it touches still exist. The biography is held by a QPointer,
    // which is null if that object has already gone.
    cancel();
    if (_bioController)
        _bioController->close();
}

void ZVArtistController::awakeFromNib()
{
    _tracksController->showTrackNumberColumn(false);
    _tracksController->showReleaseImageColumn(true);
    _topDownloadsController->showTrackNumberColumn(true);
    _topDownloadsController->tracksTableView()->setAutosaveName(QStringLiteral("Top Downloads"));
    if (_infoController)
        _infoController->setDelegate(this);
    // A key set in the preferences while the page says it has none fetches the information.
    zv::UserDefaults::standard().addObserver(
        LFMAccessor::kApiKeyKey,
        [self = QPointer<ZVArtistController>(this)](const QString &, const QVariant &) {
            // Runs the change on the application object's thread. The QPointer is tested inside
            // that call, so a page deleted while the call waited is left alone.
            QMetaObject::invokeMethod(qApp, [self] {
                if (self)
                    self->lastFmApiKeyChanged();
            });
        },
        this);
    _detailView->setDelegate(this);
    _detailView->setImage(zvArtistImage("image_place_holder_large"));
    _bioButton->setEnabled(false);
    ZVSectionController::awakeFromNib();
    changeViewForSelectedSection();
}

ZVObjectPtr ZVArtistController::shownObject() const
{
    return _performer;
}

std::shared_ptr<ZVAccessor> ZVArtistController::detailsAccessor() const
{
    return _artistAccessor;
}

// Goes no further when takeShownObject returns false. A null performer fetches nothing and leaves
// an empty name and status and an unchecked follow button. The button is checked for a relevance
// of exactly 2, so 0 or 1 shows as not followed.
void ZVArtistController::setPerformer(const ZVPerformerPtr &performer)
{
    if (!takeShownObject(_performer, performer))
        return;
    if (performer)
        fetchContent();
    const QString name = performer ? performer->name() : QString();
    _detailView->setName(name);
    setStatus(name);
    _followButton->setChecked(performer && performer->relevance() == 2);
}

void ZVArtistController::showBrowserSpacer()
{
    if (!_spacerView)
        _spacerView = ZVBrowserSpacerView::insertAtTop(view(), kSpacerHeight);
}

// Fetching

void ZVArtistController::fetchDetails()
{
    // The task is looked up by its accessor, so the old one has to be finished before
    // _artistAccessor is replaced; afterwards taskFor would give the new request's task.
    if (_artistAccessor) {
        _artistAccessor->cancel();
        finishTask(taskFor(_artistAccessor.get()));
    }
    _featuredReleasesController->clear();
    _topDownloadsController->clear();
    _artistAccessor = std::make_shared<ZVArtistAccessor>(this, true, true);
    _artistAccessor->setUseCache(false);
    _artistAccessor->performerDetails(_performer);
    startTask(taskFor(_artistAccessor.get()));
}

// Chooses the header picture. An image already cached is shown at once; one the performer lists
// but has not cached is loaded and arrives in imageLoader; when none is listed, the picture is
// blanked and _trackmoorImageUnavailable is set. Without a performer, only the old loader is
// ended.
void ZVArtistController::loadImages()
{
    if (_imageLoader) {
        _imageLoader->cancel();
        _imageLoader.reset();
    }
    if (!_performer)
        return;
    if (_performer->images().contains(ZVImagePerformerRef)) {
        _trackmoorImageUnavailable = false;
        const QImage cached = _performer->cachedImageForRef(ZVImagePerformerRef);
        if (!cached.isNull()) {
            _detailView->setImage(cached);
            return;
        }
        _imageLoader = ZVImageLoader::imageLoaderWithItem(_performer, QSizeF(),
                                                          ZVImagePerformerRef, this);
        // The loader is stored before it starts, so even an answer given during startLoad matches
        // _imageLoader.
        _imageLoader->startLoad();
    } else {
        _detailView->setImage(QImage());
        _trackmoorImageUnavailable = true;
    }
}

// Each load has its own flag, shared by the page, the queued work and the main-thread step, so
// ending the old load cannot stop the new one. The flag is tested during the read, after it, and
// again on the main thread just before the picture is set, because a cancel can fall between these
// steps. The page pointer is tested and used only in that last step.
void ZVArtistController::loadLastFmPicture(const QUrl &url)
{
    if (_pictureCancelled)
        *_pictureCancelled = true;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    _pictureCancelled = cancelled;
    QPointer<ZVArtistController> self(this);
    queueForPictures().addOperation([self, cancelled, url] {
        const QImage image = LFMImage::loadPicture(url, [cancelled] { return cancelled->load(); });
        if (image.isNull() || *cancelled)
            return;
        zv::runOnMainThread(
            [self, cancelled, image] {
                if (self && !*cancelled)
                    self->_detailView->setImage(image);
            },
            false);
    });
}

// Page operations

void ZVArtistController::reload()
{
    cancel();
    // The performer object keeps its own top downloads, which clear() does not touch, so they are
    // emptied here before the new fetch.
    if (_performer)
        _performer->setTopDownloads({});
    fetchContent();
}

// Stops requests, Last.fm clients and picture loads first, then finishes the remaining tasks and
// empties the page. _performer is kept, which is what lets reload fetch the same performer again.
void ZVArtistController::cancel()
{
    lists().cancel();
    for (const std::shared_ptr<ZVAccessor> &accessor :
         {std::shared_ptr<ZVAccessor>(_artistAccessor),
          std::shared_ptr<ZVAccessor>(_searchAccessor)}) {
        if (accessor)
            accessor->cancel();
    }
    _searchAccessor.reset();
    for (LFMAccessor *accessor : lfmAccessors()) {
        accessor->cancel();
        // deleteLater puts the deletion off to the event loop, so a client whose own callback led
        // here still exists when that callback returns.
        accessor->deleteLater();
    }
    _lfmAccessors.clear();
    if (_imageLoader) {
        _imageLoader->cancel();
        _imageLoader.reset();
    }
    if (_pictureCancelled) {
        *_pictureCancelled = true;
        _pictureCancelled.reset();
    }
    // Cancelled work reports nothing more, so its tasks end here.
    for (const QVariant &task : tasks())
        finishTask(task);
    clear();
}

// Empties what is shown without stopping any request; cancel does that before calling it.
// updateSections comes last because the sections' conditions read the state reset above.
void ZVArtistController::clear()
{
    lists().clear();
    _topDownloadsController->clear();
    _featuredReleasesController->clear();
    if (_infoController)
        _infoController->clear();
    _lfmArtist.reset();
    _lastFmNotSetUp = false;
    _bioButton->setEnabled(false);
    _detailView->setName(QString());
    _detailView->setSimilarArtists({});
    _detailView->setImage(zvArtistImage("image_place_holder_large"));
    updateSections();
}

void ZVArtistController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    if (!ZVApplication::currentTrack())
        return;
    ZVController *list = controllerForSelectedSection();
    // The selected section may be the page itself; passing the call on would then recurse without
    // end.
    if (list && list != this)
        list->showDetailsOfCurrentPlayingTrack(sender);
}

// The shared lists are asked first, and true from them settles it. Top downloads and featured
// releases are both filled by the details request, so either tag leads to _artistAccessor; an
// accessor of another type leaves it null.
void ZVArtistController::setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor)
{
    if (lists().setAccessorForSelectedSection(accessor))
        return;
    const int tag = selectedTag();
    if (tag == kTopDownloadsTag || tag == kFeaturedTag)
        _artistAccessor = std::dynamic_pointer_cast<ZVArtistAccessor>(accessor);
}

// Buttons

void ZVArtistController::toggleFollow(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    if (!button || !_performer)
        return;
    // A checkable button has already changed state when clicked is sent, so isChecked holds the
    // new wish: true to follow, false to stop.
    ZVServices::setPerformersOfInterest({_performer}, button->isChecked());
    // The relevance kept on the performer is counted again from the store.
    ZVItemState::setRelevance(*_performer, 0);
}

void ZVArtistController::viewDidDisappear()
{
    ZVSectionController::viewDidDisappear();
    // The biography belongs to the page: it goes when the page leaves the screen.
    if (_bioController)
        _bioController->close();
}

// One name search runs at a time: a new name cancels the one before and finishes its task. The
// user info travels with the accessor, which showFound receives together with the answer.
void ZVArtistController::searchForArtistWithName(const QString &name)
{
    if (_searchAccessor) {
        _searchAccessor->cancel();
        finishTask(taskFor(_searchAccessor.get()));
    }
    _searchAccessor = std::make_shared<ZVSearchAccessor>(this, true, true);
    _searchAccessor->setResultLimit(1);
    _searchAccessor->setUserInfo(tr("Artist"));
    _searchAccessor->searchForArtistsMatching(name);
    startTask(taskFor(_searchAccessor.get()));
}

// Answers

void ZVArtistController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                          const QString &)
{
    // Answers are told apart by their accessor, and one that matches nothing current is dropped.
    // List pages and details go on to the shared steps at the end; a name search returns early,
    // since it changes neither the lists nor the header.
    if (lists().takeAnswer(accessor, result)) {
        // A page of releases or tracks.
    } else if (accessor == _artistAccessor.get()) {
        if (ZVPerformerPtr details = zvObjectFromVariant<ZVPerformer>(result)) {
            _performer = details;
            // The tab, and the session saved at quit, are named after the details.
            setRepresentedObject(zvObjectVariant(details));
            _topDownloadsController->setTracks(details->topDownloads());
            _featuredReleasesController->addReleases(details->featuredReleases());
        }
        updateSections();
        // Comes after the details are stored, as it reads the images of the new _performer, and
        // before fetchArtistBio, so _trackmoorImageUnavailable is settled when the Last.fm
        // requests begin.
        loadImages();
        fetchArtistBio();
    } else if (accessor == _searchAccessor.get()) {
        accessor->cancel();
        const QString missing = ZVStoreLinkSearches::showFound(*accessor, result);
        if (!missing.isEmpty())
            presentError(zv::Error::withDescription(ZVErrorDomain, 1, missing));
        finishTask(taskFor(accessor));
        _searchAccessor.reset();
        return;
    } else {
        return;
    }
    accessor->cancel();
    updateNavigationControlEnabledState();
    updateStatus();
    _detailView->setName(_performer ? _performer->name() : QString());
    finishTask(taskFor(accessor));
}

void ZVArtistController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                        const QString &)
{
    // takeFailure runs first, so the lists can claim their own request; a failure of a replaced
    // request matches nothing and shows no error.
    if (!lists().takeFailure(accessor) && accessor != _artistAccessor.get()
        && accessor != _searchAccessor.get())
        return;
    // A failed request is done.
    accessor->cancel();
    if (accessor == _searchAccessor.get())
        _searchAccessor.reset();
    presentError(error);
    finishTask(taskFor(accessor));
}

void ZVArtistController::imageLoader(ZVImageLoader *loader, const QImage &image,
                                     const ZVObjectPtr &)
{
    // A loader that has since been replaced or dropped no longer matches, so its late picture is
    // ignored.
    if (loader == _imageLoader.get())
        _detailView->setImage(image);
}

void ZVArtistController::controllerDidStartTask(ZVController *)
{
    tellDelegateStarted();
}

void ZVArtistController::controllerDidFinishTask(ZVController *)
{
    // Reports the page, not the child controller that finished, so the delegate sees one
    // controller for the whole page.
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidFinishTask(this);
}

bool ZVArtistController::respondsToAction(const QString &action) const
{
    return artistActions().contains(action) || ZVSectionController::respondsToAction(action);
}

bool ZVArtistController::performAction(const QString &action, QObject *sender)
{
    // The base class is tried only when the page's own table returns false, so an action the table
    // carries out is not performed twice.
    return artistActions().perform(*this, action, sender)
           || ZVSectionController::performAction(action, sender);
}
