/*
 * Runs the page's Info section: the information page above a collapsible strip of the artist's
 * pictures. setArtist starts three Last.fm requests, and each answer is stored and the page
 * rendered again, so it fills in piece by piece. Pictures are loaded on a background queue once
 * the view is on screen, and put into the strip's model on the main thread. Links clicked in the
 * page start store searches, whose start and end are reported to the delegate as tasks.
 */
#include "ZVArtistInfoController.h"

#include "ZVArtistHtml.h"
#include "ZVArtistHtmlView.h"

#include "ZVErrors.h"
#include "ZVSearchAccessor.h"
#include "ZVSplitView.h"
#include "FlushLayout.h"
#include "ZVView.h"

#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "ui/CoverFlowView.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

constexpr int kImagesPaneHeight = 170;

} // namespace

ZVArtistInfoController::ZVArtistInfoController(QObject *parent)
    : ZVArtistInfoSection(parent)
    , _queue(std::make_unique<zv::OperationQueue>(
          zv::OperationQueue::defaultMaxConcurrentOperationCount(),
          QStringLiteral("ZVArtistInfoController")))
{
    auto *view = new ZVView;
    auto *layout = zv::flushColumn(view);
    _splitView = new ZVSplitView(Qt::Vertical);
    _contentWebView = new ZVArtistHtmlView([this](const QUrl &url) { openLink(url); });
    _contentWebView->setAccessibleName(tr("Artist Information"));
    _imagesController = new QStandardItemModel(this);
    _imagesCoverFlow = new zv::CoverFlowView;
    _imagesCoverFlow->setModel(_imagesController, new QItemSelectionModel(_imagesController, this));
    // The role under which loadImageRepresentationsInBackground stores the loaded pictures; the
    // two must match.
    _imagesCoverFlow->setImageRole(Qt::DecorationRole);
    _imagesCoverFlow->setShowsScrollBar(true);
    _imagesCoverFlow->setItemSize(QSize(110, 110));
    _splitView->addWidget(_contentWebView);
    _splitView->addWidget(_imagesCoverFlow);
    _splitView->setCollapsibleSubviewIndex(1);
    _splitView->setAnimateCollapse(false);
    _splitView->setSizes({400, kImagesPaneHeight});
    // The strip starts collapsed and opens when an answer brings images.
    _splitView->collapseSubview();
    layout->addWidget(_splitView);
    setView(view);
    awakeFromNib();
}

ZVArtistInfoController::~ZVArtistInfoController()
{
    // Cancelled before the queue goes, so that loads still running see their flag and can stop
    // early.
    cancel();
    _queue.reset();
}

QString ZVArtistInfoController::renderedHtml() const
{
    return _html;
}

void ZVArtistInfoController::setArtist(const LFMArtistPtr &artist)
{
    // The same artist object again changes nothing, so the requests aren't repeated.
    if (artist == _artist)
        return;
    if (!artist) {
        clear();
        return;
    }
    // The old clients go before the new ones are made; answers are told apart by these three
    // pointers, so a late one for the previous artist matches none of them.
    cancelClients();
    _artist = artist;
    _events.clear();
    _images.clear();
    _similarArtists.clear();
    _imagesController->clear();
    _hasLoadedImageRepresentations = false;
    _imagesAccessor = new LFMAccessor(this, this);
    _imagesAccessor->imagesForArtist(_artist);
    _eventsAccessor = new LFMAccessor(this, this);
    _eventsAccessor->eventsForArtist(_artist);
    _similarAccessor = new LFMAccessor(this, this);
    _similarAccessor->similarArtistsToArtist(_artist);
    // Rendered at once with what the artist itself holds; events and similar artists follow with
    // their answers.
    processTemplate();
}

void ZVArtistInfoController::cancelClients()
{
    for (LFMAccessor *accessor :
         {_imagesAccessor.data(), _eventsAccessor.data(), _similarAccessor.data()}) {
        // The pointers are guarded, so a client already destroyed reads as null and is skipped.
        if (accessor) {
            accessor->cancel();
            accessor->deleteLater();
        }
    }
    _imagesAccessor = nullptr;
    _eventsAccessor = nullptr;
    _similarAccessor = nullptr;
    // Background loads share this flag and stop on it. It is dropped here, not set back to false,
    // so that cancelled loads stay cancelled.
    if (_loadsCancelled) {
        *_loadsCancelled = true;
        _loadsCancelled.reset();
    }
}

void ZVArtistInfoController::clear()
{
    // The clients go first, so no answer can fill the lists emptied below.
    cancelClients();
    _artist.reset();
    _html.clear();
    _contentWebView->showHtml(_html);
    _events.clear();
    _images.clear();
    _similarArtists.clear();
    _imagesController->clear();
    _hasLoadedImageRepresentations = false;
}

void ZVArtistInfoController::cancel()
{
    // Searches are stopped only here: changing the artist goes through cancelClients and leaves a
    // running search alone.
    cancelClients();
    _searches.cancelAll();
}

void ZVArtistInfoController::makeActive()
{
    // Loads put off while the view was off screen start now; if they have already run for this
    // list, nothing happens.
    loadImageRepresentationsInBackground();
}

void ZVArtistInfoController::loadImageRepresentationsInBackground()
{
    // Off screen the flag stays false, so that makeActive can try again later; on screen each list
    // is loaded once.
    if (!isViewOnScreen() || _hasLoadedImageRepresentations)
        return;
    _hasLoadedImageRepresentations = true;
    // One flag for each run, shared with its operations, so it outlives this controller and
    // cancelling one list can't touch the loads of the next.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    _loadsCancelled = cancelled;
    QPointer<ZVArtistInfoController> self(this);
    // The row is the index in _images, as the model holds one item for every image, even null
    // ones.
    for (int row = 0; row < _images.size(); ++row) {
        const LFMImagePtr image = _images.at(row);
        const QUrl url = image ? image->imageURLForBestRepresentation() : QUrl();
        if (url.isEmpty())
            continue;
        _queue->addOperation([self, cancelled, image, url, row] {
            const QImage picture
                = LFMImage::loadPicture(url, [cancelled] { return cancelled->load(); });
            if (picture.isNull() || *cancelled)
                return;
            zv::runOnMainThread(
                [self, cancelled, image, picture, row] {
                    // Checked again on the main thread: between the load and this point the
                    // controller may have gone, or the artist changed and the row come to belong
                    // to another image.
                    if (!self || *cancelled)
                        return;
                    image->setRepresentation(picture);
                    if (QStandardItem *item = self->_imagesController->item(row))
                        item->setData(picture, Qt::DecorationRole);
                },
                false);
        });
    }
}

void ZVArtistInfoController::processTemplate()
{
    if (!_artist)
        return;
    // The whole page is built again from the present lists; those not yet answered are empty.
    _html = ZVArtistHtml::infoPage(_artist, _events, _similarArtists);
    _contentWebView->showHtml(_html);
}

void ZVArtistInfoController::lfmAccessorDidFinish(LFMAccessor *accessor, const QVariant &result)
{
    if (!_artist)
        return;
    if (accessor == _imagesAccessor) {
        _images = result.value<LFMImageList>();
        _imagesController->clear();
        for (qsizetype i = 0; i < _images.size(); ++i) {
            // An empty item for each image keeps the rows in step with _images; the picture is set
            // on it once loaded.
            auto *item = new QStandardItem;
            item->setEditable(false);
            _imagesController->appendRow(item);
        }
        // Needed even for a new artist: if makeActive ran while the list was still empty, the flag
        // is already true and these images would not be loaded.
        _hasLoadedImageRepresentations = false;
        loadImageRepresentationsInBackground();
        if (!_images.isEmpty() && _splitView->isCollapsibleSubviewCollapsed())
            _splitView->expandSubview();
        else if (_images.isEmpty() && !_splitView->isCollapsibleSubviewCollapsed())
            _splitView->collapseSubview();
    } else if (accessor == _eventsAccessor) {
        _events = result.value<LFMEventList>();
    } else if (accessor == _similarAccessor) {
        _similarArtists = result.value<LFMArtistList>();
    } else {
        // An answer from a client since replaced changes nothing and causes no rendering.
        return;
    }
    processTemplate();
}

void ZVArtistInfoController::lfmAccessorDidFail(LFMAccessor *accessor, const zv::Error &)
{
    // A failed request shows no error here; the page is rendered with whatever the others have
    // brought.
    if (accessor == _imagesAccessor || accessor == _eventsAccessor || accessor == _similarAccessor)
        processTemplate();
}

void ZVArtistInfoController::openLink(const QUrl &url)
{
    // The delegate hears of a task only if the link did start a search.
    if (_searches.openLink(url))
        searchDidStart();
}

void ZVArtistInfoController::searchForArtistWithName(const QString &name)
{
    // The second argument picks the kind of search: false for an artist, true for a label.
    if (_searches.start(name, false))
        searchDidStart();
}

void ZVArtistInfoController::searchForLabelWithName(const QString &name)
{
    if (_searches.start(name, true))
        searchDidStart();
}

void ZVArtistInfoController::searchDidStart()
{
    // Each start reported here is answered by one controllerDidFinishTask, from requestDidFinish
    // or requestDidFail.
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidStartTask(this);
}

void ZVArtistInfoController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                              const QString &)
{
    // Only an accessor belonging to a running search gets past this, so the delegate isn't told of
    // an end without a start.
    const std::shared_ptr<ZVSearchAccessor> search = _searches.take(accessor);
    if (!search)
        return;
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidFinishTask(this);
    // A non-empty text means there is something to tell the user, and it is presented as an error
    // after the task has ended.
    const QString missing = ZVStoreLinkSearches::showFound(*search, result);
    if (!missing.isEmpty())
        presentError(zv::Error::withDescription(ZVErrorDomain, 1, missing));
}

void ZVArtistInfoController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                            const QString &)
{
    if (!_searches.take(accessor))
        return;
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidFinishTask(this);
    presentError(error);
}
