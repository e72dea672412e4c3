// What reaches the application from outside: the arguments of later launches, URLs and files
// handed over, and clicks on its desktop notices.

#include "AppEntryPoints.h"

#include "AppControllerHost.h"
#include "AppControllerSupport.h"
#include "ApplicationLogging.h"
#include "ZVScriptCommands.h"
#include "ZVServicesProvider.h"
#include "ZVWebViews.h"

#include "SourceListView.h"
#include "ZVController.h"

#include "ImageNamed.h"
#include "ZVServices.h"

#include "ZVArtworkTaggerController.h"
#include "ZVBrowserController.h"
#include "ZVCrateController.h"
#include "ZVDownloadController.h"

#include "ZVStringAdditions.h"
#include "ZVTrack.h"

#include "ZVChart.h"
#include "ZVRelease.h"

#include "ZVPlayerNotifications.h"

#include "desktop/DesktopNotifier.h"
#include "desktop/SingleInstance.h"
#include "foundation/Logging.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

#include <QFileInfo>

namespace {

// Read again at each playback start, so a change of the setting applies from the next start on.
constexpr QLatin1StringView kFollowCurrentTrack{"playerMakeSelectionFollowCurrentTrack"};

} // namespace

// The host is kept by reference and not owned, so it must outlive this object.
AppEntryPoints::AppEntryPoints(AppControllerHost &host, QObject *parent)
    : QObject(parent)
    , _host(host)
{}

// The notice's number is ignored: the user info alone decides what a click does. With this object
// as context, the connection ends when either side is destroyed.
void AppEntryPoints::listenToNotifier(zv::DesktopNotifier *notifier)
{
    connect(notifier, &zv::DesktopNotifier::clicked, this,
            [this](quint32, const QVariantMap &userInfo) { notificationClicked(userInfo); });
}

// The notification's content is not used; playbackDidStart asks the host for the current track and
// the selected section itself.
void AppEntryPoints::observePlayback()
{
    zv::NotificationCenter::defaultCenter().addObserver(
        playbackDidStartNotification, nullptr, this,
        [this](const zv::Notification &) { playbackDidStart(); });
}

// Incoming work arrives in two ways: signals for URLs, files, activation and searches, and
// installed handlers for service checks and commands. Call it once for an instance, since repeated
// connections would deliver every signal twice.
void AppEntryPoints::serveInstance(zv::SingleInstance &instance)
{
    connect(&instance, &zv::SingleInstance::urlsReceived, this, &AppEntryPoints::openURLs);
    connect(&instance, &zv::SingleInstance::filesReceived, this, &AppEntryPoints::openFiles);
    connect(&instance, &zv::SingleInstance::activationRequested, this,
            [this] { _host.showMainWindow(nullptr); });
    instance.setServiceHandler(&ZVServicesProvider::check);
    // This object is only the context here: the provider's function needs no object of its own,
    // and the connection goes when this one does.
    connect(&instance, &zv::SingleInstance::searchRequested, this, &ZVServicesProvider::search);
    connect(&instance, &zv::SingleInstance::serviceURLRequested, this,
            &ZVServicesProvider::openURL);
    instance.setCommandHandler(&ZVScriptCommands::run);
}

// Logs and opens each URL in turn. The line is written before the URL is handled, so a failure
// while handling can be matched to its URL.
void AppEntryPoints::openURLs(const QStringList &urls)
{
    for (const QString &url : urls) {
        qCInfo(lcApplication).noquote()
            << zv::classLogLine(kClassName, QStringLiteral("openURLs"), zv::loggableUrl(url));
        openURL(url);
    }
}

// All URLs end up here and go to the script commands unchanged; nothing is checked or reported
// back at this point.
void AppEntryPoints::openURL(const QString &text)
{
    ZVScriptCommands::handleURL(text);
}

// Mail goes to the viewer, crates to the importer, MP3 and MPEG-4 files to the tagger. The first
// two are told by suffix, the audio files by their type, and other files are ignored.
void AppEntryPoints::openFiles(const QStringList &paths)
{
    QStringList crates;
    for (const QString &path : paths) {
        const QString suffix = QFileInfo(path).suffix();
        if (suffix.compare(QLatin1String("eml"), Qt::CaseInsensitive) == 0) {
            // Without web views the mail file is dropped, but the continue still keeps it from
            // being tried as an audio file.
            if (ZVWebViews *web = ZVWebViews::shared()) {
                web->openMailViewerController(path, [](ZVController *viewer, const QString &title) {
                    ZVBrowserController::sharedInstance().showViewFromController(
                        viewer, title, zvImageNamed(QStringLiteral("browser_mail")), true);
                });
            }
            continue;
        }
        if (suffix.compare(QLatin1String("crate"), Qt::CaseInsensitive) == 0) {
            // Gathering the crates makes one import call out of many paths: two crates among five
            // files give a single call with a list of two.
            crates.append(path);
            continue;
        }
        const QString type = UTIForRepresentedFile(path);
        if (type == QLatin1String("public.mp3") || type == QLatin1String("public.mpeg-4")) {
            ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
            tagger.addFileWithPath(path);
            // The tagger may have no source item, in which case the selection stays as it is. The
            // host gets a raw pointer, kept valid during the call by the shared one.
            if (const SourceItemPtr item = tagger.sourceItem())
                _host.selectSourceListItem(item.get());
        }
    }
    // Crate files opened together are imported each in turn.
    if (!crates.isEmpty())
        ZVCrateController::sharedInstance().tasks().importCrateFromFiles(crates);
    // Comes last, so the section just selected is already in place when the window appears, and
    // runs even if no file was recognised.
    _host.showMainWindow(nullptr);
}

// The user info must carry "Type"; "Identifier" is read for a finished download only, and if it is
// missing the number passed on is 0.
void AppEntryPoints::notificationClicked(const QVariantMap &userInfo)
{
    if (!userInfo.contains(QStringLiteral("Type")))
        return;
    // The window comes forward before the type is looked at, so the tab or download opened below
    // appears in a window already shown. An active application is left as it is.
    if (!_host.isApplicationActive())
        _host.showMainWindow(nullptr);
    const QString type = userInfo.value(QStringLiteral("Type")).toString();
    if (type == QLatin1String("Currently playing track")) {
        showPlayingTrackInBrowser();
    } else if (type == QLatin1String("Download finished"))
        ZVDownloadController::sharedInstance().showDownloadedItemWithIdentifier(
            userInfo.value(QStringLiteral("Identifier")).toLongLong());
}

// Moves the selected section to the new track, but leaves it alone if nothing is selected, the
// selected item has no controller or there is no track.
void AppEntryPoints::playbackDidStart()
{
    // Only while the user is elsewhere, and only when asked for.
    if (_host.isApplicationActive()
        || !defaults().boolForKey(kFollowCurrentTrack))
        return;
    SourceItem *item = _host.selectedSourceListItem();
    ZVController *controller = item ? item->controller() : nullptr;
    const ZVTrackPtr track = _host.currentTrack();
    if (!controller || !track)
        return;
    // The tests run from the narrowest to the widest and stop at the first match: a section
    // listing only releases fails the first test but matches through the track's release.
    if (controller->containsItem(track)
        || (track->releaseInfo() && controller->containsItem(track->releaseInfo()))
        || (track->chart() && controller->containsItem(track->chart())))
        controller->showDetailsOfCurrentPlayingTrack(this);
}

void AppEntryPoints::showPlayingTrackInBrowser()
{
    // The release's tab, with the track's row selected once the release is there.
    const ZVTrackPtr track = _host.currentTrack();
    // A track without release information opens nothing, so a click on its notice can do no more
    // than bring the window forward.
    if (track && track->releaseInfo())
        ZVBrowserController::sharedInstance().showRelease(track->releaseInfo(), track, true);
}
