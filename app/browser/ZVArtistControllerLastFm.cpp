// The artist page's Last.fm side: its clients (one task each), the performer's information
// with the Info section and the biography window, the similar artists and Last.fm's pictures
// when the store has none.

#include "ZVArtistController.h"

#include "ZVBrowserSpacerView.h"

#include "ArtistResources.h"
#include "WindowPlacement.h"
#include "ZVArtistBioController.h"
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

#include "foundation/ErrorDomains.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

#include <utility>

using namespace ZVStorePageSupport;

LFMAccessor *ZVArtistController::newLfmAccessor()
{
    // The client is put on the list before any request is made with it, because
    // lfmAccessorDidFinish and lfmAccessorDidFail drop answers from clients that are not listed.
    // Each task started here is matched by the finishTask in endLfmAccessor, which both of those
    // call as their last step.
    auto *accessor = new LFMAccessor(this, this);
    _lfmAccessors.append(accessor);
    startTask(taskFor(accessor));
    return accessor;
}

void ZVArtistController::endLfmAccessor(LFMAccessor *accessor)
{
    // Once off the list, a client that calls back again is ignored, so its task can't be finished
    // twice. deleteLater and not delete, since this runs inside the client's own callback.
    _lfmAccessors.removeAll(accessor);
    finishTask(taskFor(accessor));
    accessor->deleteLater();
}

QList<LFMAccessor *> ZVArtistController::lfmAccessors() const
{
    // The list holds guarded pointers that turn null when a client is destroyed elsewhere; those
    // entries are left out here.
    QList<LFMAccessor *> live;
    for (const QPointer<LFMAccessor> &accessor : _lfmAccessors) {
        if (accessor)
            live.append(accessor);
    }
    return live;
}

// The first link of a chain: a successful answer sets _lfmArtist, and lfmAccessorDidFinish then
// asks for the similar artists and, where the store has no picture, the images. Without a
// performer nothing is asked.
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

void ZVArtistController::showBio(QObject *)
{
    // One window at a time: while one is open, or before Last.fm has answered with an artist, the
    // call does nothing.
    if (!_lfmArtist || _bioController)
        return;
    _bioController = new ZVArtistBioController(_lfmArtist);
    connect(_bioController, &ZVArtistBioWindow::windowWillClose, this,
            &ZVArtistController::bioWindowWillClose);
    QWidget *window = _bioController->window();
    // The top-left corner at the pointer, kept on the screen.
    zvMoveWindowNear(window, QCursor::pos());
    window->show();
    window->raise();
    window->activateWindow();
    // Disabled while the window is open; bioWindowWillClose enables it again.
    _bioButton->setEnabled(false);
}

void ZVArtistController::bioWindowWillClose()
{
    // Worked out afresh, as the artist may have changed while the window was open: no artist or an
    // empty biography leaves the button disabled.
    _bioButton->setEnabled(bool(_lfmArtist) && !_lfmArtist->bio().isEmpty());
    if (_bioController) {
        // Disconnected first so that a second windowWillClose can't come back here before the
        // deferred deletion, which is needed because the signal's sender is the object being
        // deleted.
        disconnect(_bioController, nullptr, this, nullptr);
        _bioController->deleteLater();
    }
    _bioController = nullptr;
}

// Sorts the answers by the operation's name, since all the page's Last.fm clients report here, and
// ends the client whatever the answer held.
void ZVArtistController::lfmAccessorDidFinish(LFMAccessor *accessor, const QVariant &result)
{
    if (!_lfmAccessors.contains(accessor))
        return;
    const QString operation = accessor->operation();
    if (operation == QLatin1String("artistWithName:")) {
        _lfmArtist = result.value<LFMArtistPtr>();
        // With a window open the button stays disabled; bioWindowWillClose settles its state
        // later.
        if (_lfmArtist && !_lfmArtist->bio().isEmpty() && !_bioController)
            _bioButton->setEnabled(true);
        // The information section shows what Last.fm knows of the performer.
        if (_infoController)
            _infoController->setArtist(_lfmArtist);
        // The flag is cleared before updateSections runs, and its old value kept, so that the view
        // is changed only if the note was there to be replaced.
        const bool noteShown = std::exchange(_lastFmNotSetUp, false);
        updateSections();
        if (noteShown && selectedTag() == kInfoTag)
            changeViewForSelectedSection();
        // A null artist ends the chain, so fetchSimilar and fetchArtistImages have an artist to
        // ask about.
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
            // The first image with an address is loaded and the rest are left; null entries are
            // passed over.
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
    // Only the missing key is kept from presentError; every other failure is shown. Either way the
    // client is ended below.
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
    // Asks again only if the note is up, there is a performer and the key is more than blanks: a
    // key of three spaces trims to nothing and is ignored.
    if (!_lastFmNotSetUp || !_performer
        || zv::UserDefaults::standard().stringForKey(LFMAccessor::kApiKeyKey).trimmed().isEmpty())
        return;
    // The note stays until the information is there to take its place.
    fetchArtistBio();
}

ZVController *ZVArtistController::lastFmNotSetUpSection()
{
    // Made on first use and kept, so later calls return the same controller, owned by this one.
    if (!_lastFmNotSetUpSection)
        _lastFmNotSetUpSection = new ZVPlaceholderController(
            tr("Artist information comes from Last.fm: set a Last.fm API key in "
               "Preferences, General to see it here."),
            this);
    return _lastFmNotSetUpSection;
}

void ZVArtistController::artistDetailViewDidSelectSimilarArtist(ZVArtistDetailView *,
                                                                 const LFMArtistPtr &artist)
{
    // The header passes a null artist on when a menu item carries none, so it is checked here.
    if (artist)
        searchForArtistWithName(artist->name());
}

ZVArtistBioWindow *ZVArtistController::bioController() const
{
    return _bioController;
}
