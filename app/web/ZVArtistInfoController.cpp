/*
 * Shows an artist's information page above a collapsible strip of the artist's pictures. Setting
 * an artist starts three lookups (images, events, similar artists), and the HTML is built again
 * after each answer from whatever has arrived so far. One web view moves between the sections
 * through g_webViewHolder: a section takes it on appearing, and HTML built without it waits in
 * _html. Pictures load on the operation queue and enter the model on the main thread. Links
 * clicked in the page become searches, whose start and end the delegate is told about.
 */
#include "ZVArtistInfoController.h"

#include "ZVArtistHtml.h"
#include "ZVArtistWebPage.h"

#include "ZVErrors.h"
#include "ZVSearchAccessor.h"
#include "ZVSplitView.h"
#include "FlushLayout.h"
#include "ZVView.h"

#include "desktop/WebEngineSetup.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "ui/CoverFlowView.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

constexpr int kImagesPaneHeight = 170;

// The section that holds the one web view of the information sections, if any.
QPointer<ZVArtistInfoController> g_webViewHolder;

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
    _webViewHost = new QWidget;
    zv::flushColumn(_webViewHost);
    _imagesController = new QStandardItemModel(this);
    _imagesCoverFlow = new zv::CoverFlowView;
    _imagesCoverFlow->setModel(_imagesController, new QItemSelectionModel(_imagesController, this));
    _imagesCoverFlow->setImageRole(Qt::DecorationRole);
    _imagesCoverFlow->setShowsScrollBar(true);
    _imagesCoverFlow->setItemSize(QSize(110, 110));
    _splitView->addWidget(_webViewHost);
    _splitView->addWidget(_imagesCoverFlow);
    _splitView->setCollapsibleSubviewIndex(1);
    _splitView->setAnimateCollapse(false);
    _splitView->setSizes({400, kImagesPaneHeight});
    // The strip stays closed until an image answer with at least one entry expands it in
    // lfmAccessorDidFinish.
    _splitView->collapseSubview();
    layout->addWidget(_splitView);
    setView(view);
    awakeFromNib();
}

ZVArtistInfoController::~ZVArtistInfoController()
{
    // Cancelling comes first, so that loads still on the queue find their flag set when the queue
    // is torn down.
    cancel();
    _queue.reset();
    // The web view goes with its holder, and its renderer process with it.
    delete _contentWebView.data();
}

QString ZVArtistInfoController::renderedHtml() const
{
    return _html;
}

void ZVArtistInfoController::viewDidAppear()
{
    ZVArtistInfoSection::viewDidAppear();
    takeWebView();
}

// Moves the web view here from the section that has it, or creates it when none has. The HTML kept
// in _html is then loaded, which covers changes made while this section had no page.
void ZVArtistInfoController::takeWebView()
{
    if (_contentWebView)
        return;
    QWebEngineView *view = nullptr;
    if (g_webViewHolder && g_webViewHolder != this) {
        // Read before giveUpWebView, which clears the holder's pointer.
        view = g_webViewHolder->_contentWebView;
        g_webViewHolder->giveUpWebView();
    }
    // A view taken over still shows the other section's page, so it is reloaded even if _html is
    // empty. A new view with nothing to show is left alone.
    const bool showedAnother = view != nullptr;
    if (!view) {
        // The web engine finds the OpenGL context it shares with the widgets when it starts.
        zv::prepareWebEngineForFirstView();
        view = new QWebEngineView;
        view->setPage(new ZVArtistWebPage({}, view));
    }
    g_webViewHolder = this;
    _contentWebView = view;
    // The cast holds because the view gets a ZVArtistWebPage where it is created, and only such a
    // view is passed on.
    _page = static_cast<ZVArtistWebPage *>(view->page());
    _page->setLinkHandler([this](const QUrl &url) { openLink(url); });
    _webViewHost->layout()->addWidget(view);
    view->show();
    // The page shows this section's artist, never the one it showed before.
    if (!_html.isEmpty() || showedAnother)
        _page->showHtml(_html);
}

// Detaches the view without deleting it. It has no parent afterwards, so the caller must already
// hold the pointer and take it over.
void ZVArtistInfoController::giveUpWebView()
{
    if (!_contentWebView)
        return;
    _webViewHost->layout()->removeWidget(_contentWebView);
    _contentWebView->hide();
    _contentWebView->setParent(nullptr);
    // The handler captures this section by raw pointer, so it must not stay on a page that moves
    // elsewhere.
    _page->setLinkHandler({});
    _contentWebView = nullptr;
    _page = nullptr;
    if (g_webViewHolder == this)
        g_webViewHolder = nullptr;
}

void ZVArtistInfoController::setArtist(const LFMArtistPtr &artist)
{
    if (artist == _artist)
        return;
    if (!artist) {
        clear();
        return;
    }
    // The old lookups go before the new artist is set, so that a late answer cannot be taken for
    // the new artist's.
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
    // Shows the page at once with empty lists; the answers fill it in later.
    processTemplate();
}

void ZVArtistInfoController::cancelClients()
{
    for (LFMAccessor *accessor :
         {_imagesAccessor.data(), _eventsAccessor.data(), _similarAccessor.data()}) {
        if (accessor) {
            accessor->cancel();
            accessor->deleteLater();
        }
    }
    _imagesAccessor = nullptr;
    _eventsAccessor = nullptr;
    _similarAccessor = nullptr;
    // Each queued load holds its own reference to the flag, so it still sees the value after the
    // reset. The next batch gets a fresh flag.
    if (_loadsCancelled) {
        *_loadsCancelled = true;
        _loadsCancelled.reset();
    }
}

void ZVArtistInfoController::clear()
{
    cancelClients();
    _artist.reset();
    _html.clear();
    _events.clear();
    _images.clear();
    _similarArtists.clear();
    _imagesController->clear();
    _hasLoadedImageRepresentations = false;
}

// Stops the link searches too, which setArtist and clear leave running.
void ZVArtistInfoController::cancel()
{
    cancelClients();
    _searches.cancelAll();
}

void ZVArtistInfoController::makeActive()
{
    loadImageRepresentationsInBackground();
}

// Queues one load for each image that has an address, once per image list. Off screen it returns
// before marking the list as loaded, so a later makeActive can still start the loads.
void ZVArtistInfoController::loadImageRepresentationsInBackground()
{
    if (!isViewOnScreen() || _hasLoadedImageRepresentations)
        return;
    _hasLoadedImageRepresentations = true;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    _loadsCancelled = cancelled;
    QPointer<ZVArtistInfoController> self(this);
    for (int row = 0; row < _images.size(); ++row) {
        const LFMImagePtr image = _images.at(row);
        const QUrl url = image ? image->imageURLForBestRepresentation() : QUrl();
        if (url.isEmpty())
            continue;
        // The operation works on its own copies and passes self on without using it; the section
        // is touched only on the main thread.
        _queue->addOperation([self, cancelled, image, url, row] {
            const QImage picture
                = LFMImage::loadPicture(url, [cancelled] { return cancelled->load(); });
            if (picture.isNull() || *cancelled)
                return;
            zv::runOnMainThread(
                [self, cancelled, image, picture, row] {
                    // Checked again because the section may have gone or changed its artist while
                    // this call was waiting. The row would then belong to another list.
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

// Builds the HTML even without a web view; takeWebView loads it later.
void ZVArtistInfoController::processTemplate()
{
    if (!_artist)
        return;
    _html = ZVArtistHtml::infoPage(_artist, _events, _similarArtists);
    if (_page)
        _page->showHtml(_html);
}

// The accessor's address tells which lookup has answered; one that matches none of the current
// three changes nothing.
void ZVArtistInfoController::lfmAccessorDidFinish(LFMAccessor *accessor, const QVariant &result)
{
    if (!_artist)
        return;
    if (accessor == _imagesAccessor) {
        _images = result.value<LFMImageList>();
        _imagesController->clear();
        // One empty item per image keeps model rows equal to list indexes, so pictures may arrive
        // in any order: of three, the one for row 2 can be set while rows 0 and 1 are still blank.
        for (qsizetype i = 0; i < _images.size(); ++i) {
            auto *item = new QStandardItem;
            item->setEditable(false);
            _imagesController->appendRow(item);
        }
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
        return;
    }
    processTemplate();
}

// A failed lookup raises no alert; the page is built from what the others have brought.
void ZVArtistInfoController::lfmAccessorDidFail(LFMAccessor *accessor, const zv::Error &)
{
    if (accessor == _imagesAccessor || accessor == _eventsAccessor || accessor == _similarAccessor)
        processTemplate();
}

void ZVArtistInfoController::openLink(const QUrl &url)
{
    if (_searches.openLink(url))
        searchDidStart();
}

void ZVArtistInfoController::searchForArtistWithName(const QString &name)
{
    if (_searches.start(name, false))
        searchDidStart();
}

void ZVArtistInfoController::searchForLabelWithName(const QString &name)
{
    if (_searches.start(name, true))
        searchDidStart();
}

// Pairs with controllerDidFinishTask, which requestDidFinish and requestDidFail send for each
// search they take back.
void ZVArtistInfoController::searchDidStart()
{
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidStartTask(this);
}

void ZVArtistInfoController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                              const QString &)
{
    // An accessor that yields no search here is ignored, so the delegate hears of no end for it.
    const std::shared_ptr<ZVSearchAccessor> search = _searches.take(accessor);
    if (!search)
        return;
    if (ZVControllerDelegate *target = delegate())
        target->controllerDidFinishTask(this);
    // The returned text says what was missing; when it is empty there is nothing to report.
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
