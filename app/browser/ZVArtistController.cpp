#include "ZVArtistController.h"
#include "ZVBrowserSpacerView.h"

#include "ArtistResources.h"
#include "WindowPlacement.h"
#include "ZVArtistBioWindow.h"
#include "ZVArtistInfoSection.h"
#include "ZVPlaceholderController.h"
#include "ZVWebViews.h"
#include "ZVReleasesController.h"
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
#include "foundation/ErrorDomains.h"
#include "foundation/UserDefaults.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QWindow>

#include <utility>

using namespace ZVStorePageSupport;

namespace {

constexpr int kHeaderHeight = 80;
constexpr int kSpacerHeight = 8;
const QString kToggleFollow = QStringLiteral("toggleFollow:");
const QString kShowBio = QStringLiteral("showBio:");

// The application's shared queue; without an application a queue of the pages' own.
zv::OperationQueue &queueForPictures()
{
    if (AppControllerInterface *app = AppControllerInterface::shared())
        if (zv::OperationQueue *shared = app->backgroundQueue())
            return *shared;
    static zv::OperationQueue own(2, QStringLiteral("ZVArtistController pictures"));
    return own;
}

// The header strip: a dark gradient behind the picture, the name and the buttons.
class ArtistHeaderView : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(70, 70, 70));
        gradient.setColorAt(1, QColor(24, 24, 24));
        painter.fillRect(rect(), gradient);
        painter.setPen(Qt::black);
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
};

} // namespace

ZVArtistController::ZVArtistController(QObject *parent)
    : ZVSectionController(parent)
{
    zvInitArtistResources();
    setUpSectionView(true);
    _containerView = view();

    _artistHeaderView = new ArtistHeaderView;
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
    static_cast<QBoxLayout *>(view()->layout())->insertWidget(0, _artistHeaderView);

    _tracksController = new ZVTracksController(this);
    _topDownloadsController = new ZVTracksController(this);
    _featuredReleasesController = new ZVReleasesController(this);
    _releasesController = new ZVReleasesController(this);
    if (ZVWebViews *web = ZVWebViews::shared())
        _infoController = web->createArtistInfoController(this);
    awakeFromNib();
}

ZVArtistController::~ZVArtistController()
{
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

int ZVArtistController::selectedTag() const
{
    return selectionBar()->selectedSectionTag();
}

void ZVArtistController::setPerformer(const ZVPerformerPtr &performer)
{
    if (ZVObject::isEqual(performer, _performer) && (performer || !_performer))
        return;
    cancel();
    _performer = performer;
    setRepresentedObject(performer ? zvObjectVariant(performer) : QVariant());
    if (performer)
        fetchContent();
    const QString name = performer ? performer->name() : QString();
    _detailView->setName(name);
    setStatus(name);
    _followButton->setChecked(performer && performer->relevance() == 2);
}

void ZVArtistController::showBrowserSpacer()
{
    if (_spacerView)
        return;
    _spacerView = new ZVBrowserSpacerView(view());
    _spacerView->setFixedHeight(kSpacerHeight);
    static_cast<QBoxLayout *>(view()->layout())->insertWidget(0, _spacerView);
}

// Fetching

void ZVArtistController::fetchContent()
{
    ZVSectionController::fetchContent();
    if (!_performer)
        return;
    fetchTracks();
    fetchReleases();
    fetchArtistDetails();
    tellDelegateStarted();
}

void ZVArtistController::tellDelegateStarted()
{
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidStartTask(this);
}

void ZVArtistController::fetchTracks()
{
    if (_trackAccessor) {
        _trackAccessor->cancel();
        finishTask(taskFor(_trackAccessor.get()));
    }
    _tracksController->clear();
    _trackAccessor = std::make_shared<ZVTrackAccessor>(this, true, true);
    _trackAccessor->setResultsPerPage(itemsPerPage());
    _trackAccessor->tracksForPerformer(_performer);
    startTask(taskFor(_trackAccessor.get()));
}

void ZVArtistController::fetchReleases()
{
    if (_releaseAccessor) {
        _releaseAccessor->cancel();
        finishTask(taskFor(_releaseAccessor.get()));
    }
    _releasesController->clear();
    _releaseAccessor = std::make_shared<ZVReleaseAccessor>(this, true, true);
    _releaseAccessor->setResultsPerPage(itemsPerPage());
    _releaseAccessor->releasesForPerformer(_performer);
    startTask(taskFor(_releaseAccessor.get()));
}

void ZVArtistController::fetchArtistDetails()
{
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

LFMAccessor *ZVArtistController::newLfmAccessor()
{
    auto *accessor = new LFMAccessor(this, this);
    _lfmAccessors.append(accessor);
    startTask(taskFor(accessor));
    return accessor;
}

void ZVArtistController::endLfmAccessor(LFMAccessor *accessor)
{
    _lfmAccessors.removeAll(accessor);
    finishTask(taskFor(accessor));
    accessor->deleteLater();
}

QList<LFMAccessor *> ZVArtistController::lfmAccessors() const
{
    QList<LFMAccessor *> live;
    for (const QPointer<LFMAccessor> &accessor : _lfmAccessors) {
        if (accessor)
            live.append(accessor);
    }
    return live;
}

void ZVArtistController::fetchArtistBio()
{
    if (_performer)
        newLfmAccessor()->artistWithName(_performer->name());
}

void ZVArtistController::fetchSimilar()
{
    newLfmAccessor()->similarArtistsToArtist(_lfmArtist);
}

void ZVArtistController::fetchArtistImages()
{
    newLfmAccessor()->imagesForArtist(_lfmArtist);
}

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
        _imageLoader->startLoad();
    } else {
        _detailView->setImage(QImage());
        _trackmoorImageUnavailable = true;
    }
}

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
    if (_performer)
        _performer->setTopDownloads({});
    fetchContent();
}

void ZVArtistController::cancel()
{
    for (const std::shared_ptr<ZVAccessor> &accessor :
         {std::shared_ptr<ZVAccessor>(_releaseAccessor), std::shared_ptr<ZVAccessor>(_trackAccessor),
          std::shared_ptr<ZVAccessor>(_artistAccessor),
          std::shared_ptr<ZVAccessor>(_searchAccessor)}) {
        if (accessor)
            accessor->cancel();
    }
    _searchAccessor.reset();
    for (LFMAccessor *accessor : lfmAccessors()) {
        accessor->cancel();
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

void ZVArtistController::clear()
{
    _tracksController->clear();
    _topDownloadsController->clear();
    _releasesController->clear();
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

void ZVArtistController::makeActive()
{
    ZVController *list = controllerForSelectedSection();
    if (list && list != this && list->view() && list->view()->parentWidget())
        list->makeActive();
}

void ZVArtistController::showDetailsOfCurrentPlayingTrack(QObject *sender)
{
    ZVItemStateSources *sources = ZVItemState::sources();
    if (!sources || !sources->currentTrack())
        return;
    ZVController *list = controllerForSelectedSection();
    if (list && list != this)
        list->showDetailsOfCurrentPlayingTrack(sender);
}

bool ZVArtistController::hasFetchContentFinished() const
{
    return isDone(_trackAccessor) && isDone(_releaseAccessor) && isDone(_artistAccessor);
}

void ZVArtistController::updateItemsPerPageControlState()
{
    if (QComboBox *popup = itemsPerPageControl()) {
        const int tag = selectedTag();
        popup->setEnabled(tag == kReleasesTag || tag == kTracksTag);
    }
}

void ZVArtistController::pageDidChange()
{
    ZVController *list = controllerForSelectedSection();
    if (auto *tracks = qobject_cast<ZVTracksController *>(list))
        tracks->clear();
    else if (auto *releases = qobject_cast<ZVReleasesController *>(list))
        releases->clear();
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidStartTask(this);
    else if (list && list != this)
        list->startProgress(this);
}

void ZVArtistController::updateStatus()
{
    QString text = _performer ? _performer->name() : QString();
    switch (selectedTag()) {
    case kReleasesTag:
        text += pagedFragment(_releaseAccessor, " - %1 Release", " - %1 Releases");
        break;
    case kTracksTag:
        text += pagedFragment(_trackAccessor, " - %1 Track", " - %1 Tracks");
        break;
    case kFeaturedTag:
        text += countFragment(_featuredReleasesController->releases().size(),
                              " - %1 Featured Release", " - %1 Featured Releases");
        break;
    default:
        break;
    }
    setStatus(text);
}

void ZVArtistController::updateSections()
{
    QStringList titles;
    QList<int> tags;
    if (!_topDownloadsController->tracks().isEmpty()) {
        titles << tr("Top Downloads");
        tags << kTopDownloadsTag;
    }
    if (!_featuredReleasesController->releases().isEmpty()) {
        titles << tr("Featured");
        tags << kFeaturedTag;
    }
    titles << tr("Releases") << tr("Tracks");
    tags << kReleasesTag << kTracksTag;
    if ((_infoController && _infoController->artist()) || _lastFmNotSetUp) {
        titles << tr("Info");
        tags << kInfoTag;
    }
    const int before = selectionBar()->selectedSectionTag();
    selectionBar()->setSectionTitles(titles, tags);
    if (selectionBar()->selectedSectionTag() != before)
        changeViewForSelectedSection();
}

std::shared_ptr<ZVAccessor> ZVArtistController::accessorForSelectedSection() const
{
    switch (selectedTag()) {
    case kReleasesTag:
        return _releaseAccessor;
    case kTracksTag:
        return _trackAccessor;
    default:
        return nullptr;
    }
}

void ZVArtistController::setAccessorForSelectedSection(const std::shared_ptr<ZVAccessor> &accessor)
{
    switch (selectedTag()) {
    case kReleasesTag:
        _releaseAccessor = std::dynamic_pointer_cast<ZVReleaseAccessor>(accessor);
        break;
    case kTracksTag:
        _trackAccessor = std::dynamic_pointer_cast<ZVTrackAccessor>(accessor);
        break;
    case kTopDownloadsTag:
    case kFeaturedTag:
        _artistAccessor = std::dynamic_pointer_cast<ZVArtistAccessor>(accessor);
        break;
    default:
        break;
    }
}

ZVController *ZVArtistController::controllerForSelectedSection() const
{
    switch (selectedTag()) {
    case kReleasesTag:
        return _releasesController;
    case kTracksTag:
        return _tracksController;
    case kTopDownloadsTag:
        return _topDownloadsController;
    case kFeaturedTag:
        return _featuredReleasesController;
    case kInfoTag:
        if (_lastFmNotSetUp)
            return const_cast<ZVArtistController *>(this)->lastFmNotSetUpSection();
        return _infoController;
    default:
        return const_cast<ZVArtistController *>(this);
    }
}

void ZVArtistController::sectionSelected(QObject *)
{
    changeViewForSelectedSection();
    if (ZVController *list = controllerForSelectedSection(); list && list != this)
        list->makeActive();
    updateItemsPerPageControlState();
}

void ZVArtistController::itemsPerPageChanged(QObject *)
{
    setStatus(QString());
    zv::UserDefaults::standard().setInteger(itemsPerPage(), QStringLiteral("itemsPerPage"));
    if (!_performer)
        return;
    fetchTracks();
    fetchReleases();
    if (ZVControllerDelegate *target = delegate()) {
        target->controllerDidStartTask(this);
    } else {
        _tracksController->startProgress(this);
        _releasesController->startProgress(this);
    }
}

// Buttons

void ZVArtistController::toggleFollow(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    if (!button || !_performer)
        return;
    ZVServices::setPerformersOfInterest({_performer}, button->isChecked());
    // The relevance kept on the performer is counted again from the store.
    ZVItemState::setRelevance(*_performer, 0);
}

void ZVArtistController::showBio(QObject *)
{
    if (!_lfmArtist || _bioController)
        return;
    ZVWebViews *web = ZVWebViews::shared();
    if (!web)
        return;
    _bioController = web->createArtistBioController(_lfmArtist);
    connect(_bioController, &ZVArtistBioWindow::windowWillClose, this,
            &ZVArtistController::bioWindowWillClose);
    QWidget *window = _bioController->window();
    // The top-left corner at the pointer, kept on the screen.
    zvMoveWindowNear(window, QCursor::pos());
    window->show();
    window->raise();
    window->activateWindow();
    _bioButton->setEnabled(false);
}

void ZVArtistController::bioWindowWillClose()
{
    _bioButton->setEnabled(bool(_lfmArtist) && !_lfmArtist->bio().isEmpty());
    if (_bioController) {
        disconnect(_bioController, nullptr, this, nullptr);
        _bioController->deleteLater();
    }
    _bioController = nullptr;
}

void ZVArtistController::viewDidDisappear()
{
    ZVSectionController::viewDidDisappear();
    // The biography belongs to the page: it goes when the page leaves the screen.
    if (_bioController)
        _bioController->close();
}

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
    if (accessor == _releaseAccessor.get()) {
        _releasesController->stopProgress(this);
        _releasesController->setReleases(objectsOf<ZVRelease>(result));
    } else if (accessor == _trackAccessor.get()) {
        _tracksController->stopProgress(this);
        _tracksController->setTracks(objectsOf<ZVTrack>(result));
    } else if (accessor == _artistAccessor.get()) {
        if (ZVPerformerPtr details = zvObjectFromVariant<ZVPerformer>(result)) {
            _performer = details;
            // The tab, and the session saved at quit, are named after the details.
            setRepresentedObject(zvObjectVariant(details));
            _topDownloadsController->setTracks(details->topDownloads());
            _featuredReleasesController->addReleases(details->featuredReleases());
        }
        updateSections();
        loadImages();
        fetchArtistBio();
    } else if (accessor == _searchAccessor.get()) {
        const QVariantList found = result.toList();
        accessor->cancel();
        if (found.isEmpty()) {
            presentError(zv::Error::withDescription(
                ZVErrorDomain, 1,
                tr("%1 not found in Trackmoor").arg(accessor->userInfo().toString())));
        } else {
            for (const QVariant &entry : found)
                ZVServices::showObject(zvObjectFromVariant<ZVObject>(entry), true);
        }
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
    if (accessor == _trackAccessor.get())
        _tracksController->stopProgress(this);
    else if (accessor == _releaseAccessor.get())
        _releasesController->stopProgress(this);
    else if (accessor != _artistAccessor.get() && accessor != _searchAccessor.get())
        return;
    // A failed request is done.
    accessor->cancel();
    if (accessor == _searchAccessor.get())
        _searchAccessor.reset();
    presentError(error);
    finishTask(taskFor(accessor));
}

void ZVArtistController::lfmAccessorDidFinish(LFMAccessor *accessor, const QVariant &result)
{
    if (!_lfmAccessors.contains(accessor))
        return;
    const QString operation = accessor->operation();
    if (operation == QLatin1String("artistWithName:")) {
        _lfmArtist = result.value<LFMArtistPtr>();
        if (_lfmArtist && !_lfmArtist->bio().isEmpty() && !_bioController)
            _bioButton->setEnabled(true);
        // The information section shows what Last.fm knows of the performer.
        if (_infoController)
            _infoController->setArtist(_lfmArtist);
        const bool noteShown = std::exchange(_lastFmNotSetUp, false);
        updateSections();
        if (noteShown && selectedTag() == kInfoTag)
            changeViewForSelectedSection();
        if (_lfmArtist) {
            if (_trackmoorImageUnavailable)
                fetchArtistImages();
            fetchSimilar();
        }
    } else if (operation == QLatin1String("similarArtistsToArtist:")) {
        _detailView->setSimilarArtists(result.value<LFMArtistList>());
    } else if (operation == QLatin1String("imagesForArtist:")) {
        const LFMImageList images = result.value<LFMImageList>();
        if (images.isEmpty()) {
            _detailView->setImage(zvArtistImage("artist_default_image"));
        } else {
            for (const LFMImagePtr &image : images) {
                const QUrl url = image ? image->imageURLForBestRepresentation() : QUrl();
                if (!url.isEmpty()) {
                    loadLastFmPicture(url);
                    break;
                }
            }
        }
    }
    endLfmAccessor(accessor);
}

void ZVArtistController::lfmAccessorDidFail(LFMAccessor *accessor, const zv::Error &error)
{
    if (!_lfmAccessors.contains(accessor))
        return;
    if (error.domain() == zv::kLFMErrorDomain && error.code() == LFMAccessor::kMissingApiKeyError) {
        // Said once, quietly, in the Info section; the page asks again when a key is set.
        _lastFmNotSetUp = true;
        updateSections();
    } else {
        presentError(error);
    }
    endLfmAccessor(accessor);
}

void ZVArtistController::lastFmApiKeyChanged()
{
    if (!_lastFmNotSetUp || !_performer
        || zv::UserDefaults::standard().stringForKey(LFMAccessor::kApiKeyKey).trimmed().isEmpty())
        return;
    // The note stays until the information is there to take its place.
    fetchArtistBio();
}

ZVController *ZVArtistController::lastFmNotSetUpSection()
{
    if (!_lastFmNotSetUpSection)
        _lastFmNotSetUpSection = new ZVPlaceholderController(
            tr("Artist information comes from Last.fm: set a Last.fm API key in "
               "Preferences, General to see it here."),
            this);
    return _lastFmNotSetUpSection;
}

void ZVArtistController::imageLoader(ZVImageLoader *loader, const QImage &image,
                                     const ZVObjectPtr &)
{
    if (loader == _imageLoader.get())
        _detailView->setImage(image);
}

void ZVArtistController::artistDetailViewDidSelectSimilarArtist(ZVArtistDetailView *,
                                                                 const LFMArtistPtr &artist)
{
    if (artist)
        searchForArtistWithName(artist->name());
}

void ZVArtistController::controllerDidStartTask(ZVController *)
{
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidStartTask(this);
}

void ZVArtistController::controllerDidFinishTask(ZVController *)
{
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidFinishTask(this);
}

bool ZVArtistController::respondsToAction(const QString &action) const
{
    return action == kToggleFollow || action == kShowBio
           || ZVSectionController::respondsToAction(action);
}

bool ZVArtistController::performAction(const QString &action, QObject *sender)
{
    if (action == kToggleFollow)
        toggleFollow(sender);
    else if (action == kShowBio)
        showBio(sender);
    else
        return ZVSectionController::performAction(action, sender);
    return true;
}

ZVArtistBioWindow *ZVArtistController::bioController() const
{
    return _bioController;
}
