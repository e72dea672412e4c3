// What reaches the application from outside: the arguments of later launches, URLs and files
// handed over, and clicks on its desktop notices.

#include "AppController.h"
#include "AppControllerSupport.h"

#include "ApplicationLogging.h"
#include "ZVAboutWindowController.h"
#include "ZVMainMenu.h"
#include "ZVPreferencesController.h"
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

#include "desktop/GlobalHotKeys.h"
#include "desktop/SingleInstance.h"
#include "foundation/Logging.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <utility>

// --- what later launches hand over ----------------------------------------------------------

void AppController::serveInstance(zv::SingleInstance &instance)
{
    // Every connection made here has this controller as receiver or context, so Qt drops them all
    // when either it or the instance is destroyed. The connections are plain ones: calling this
    // twice for the same instance would open each URL or file twice.
    connect(&instance, &zv::SingleInstance::urlsReceived, this, &AppController::openURLs);
    connect(&instance, &zv::SingleInstance::filesReceived, this, &AppController::openFiles);
    // The false stands for no visible window, which makes the reopen handler take its branch that
    // shows the main window. Its return value is not used.
    connect(&instance, &zv::SingleInstance::activationRequested, this,
            [this] { applicationShouldHandleReopen(false); });
    instance.setServiceHandler(&ZVServicesProvider::check);
    connect(&instance, &zv::SingleInstance::searchRequested, this, &ZVServicesProvider::search);
    connect(&instance, &zv::SingleInstance::serviceURLRequested, this,
            &ZVServicesProvider::openURL);
    instance.setCommandHandler(&ZVScriptCommands::run);
}

// URLs are handled one by one in the order given. Each is logged before it is handled, so the log
// already names it if the handling goes wrong, and in the form loggableUrl gives rather than as
// raw text.
void AppController::openURLs(const QStringList &urls)
{
    for (const QString &url : urls) {
        qCInfo(lcApplication).noquote()
            << zv::classLogLine(kClassName, QStringLiteral("openURLs"), zv::loggableUrl(url));
        openURL(url);
    }
}

void AppController::openURL(const QString &text)
{
    ZVScriptCommands::handleURL(text);
}

// Sorts the paths by suffix first and by file type second. A path that matches nothing is passed
// over without a message, and the window comes forward even for an empty list.
void AppController::openFiles(const QStringList &paths)
{
    QStringList crates;
    for (const QString &path : paths) {
        const QString suffix = QFileInfo(path).suffix();
        // QFileInfo's suffix is the part after the last dot, so "set.old.crate" counts as "crate";
        // ignoring case lets "MAIL.EML" through as well.
        if (suffix.compare(QLatin1String("eml"), Qt::CaseInsensitive) == 0) {
            if (ZVWebViews *web = ZVWebViews::shared()) {
                // The callback captures nothing, so it does not depend on the loop's path or on
                // this controller, whenever the viewer is handed to it.
                web->openMailViewerController(path, [](ZVController *viewer, const QString &title) {
                    ZVBrowserController::sharedInstance().showViewFromController(
                        viewer, title, zvImageNamed(QStringLiteral("browser_mail")), true);
                });
            }
            continue;
        }
        if (suffix.compare(QLatin1String("crate"), Qt::CaseInsensitive) == 0) {
            // Only collected here and imported after the loop. For a.crate, b.mp3, c.crate the
            // tagger gets b.mp3 first, then both crates go to the importer in one call, in their
            // given order.
            crates.append(path);
            continue;
        }
        const QString type = UTIForRepresentedFile(path);
        if (type == QLatin1String("public.mp3") || type == QLatin1String("public.mpeg-4")) {
            ZVArtworkTaggerController &tagger = ZVArtworkTaggerController::sharedInstance();
            tagger.addFileWithPath(path);
            // The shared pointer keeps the item alive while its raw pointer is used for the
            // selection. With several audio files this runs once for each of them.
            if (const SourceItemPtr item = tagger.sourceItem())
                selectSourceListItem(item.get());
        }
    }
    // Crate files opened together are imported each in turn.
    if (!crates.isEmpty())
        ZVCrateController::sharedInstance().tasks().importCrateFromFiles(crates);
    showMainWindow();
}

// A notice without a "Type" does nothing at all, not even raise the window. One with an unknown
// type still raises it when the application is inactive, and then stops.
void AppController::notificationClicked(const QVariantMap &userInfo)
{
    if (!userInfo.contains(QStringLiteral("Type")))
        return;
    if (!isApplicationActive())
        showMainWindow();
    const QString type = userInfo.value(QStringLiteral("Type")).toString();
    if (type == QLatin1String("Currently playing track")) {
        showPlayingTrackInBrowser();
    } else if (type == QLatin1String("Download finished"))
        ZVDownloadController::sharedInstance().showDownloadedItemWithIdentifier(
            userInfo.value(QStringLiteral("Identifier")).toLongLong());
}

void AppController::playbackDidStart()
{
    // Only while the user is elsewhere, and only when asked for.
    if (isApplicationActive() || !defaults().boolForKey(kFollowCurrentTrack))
        return;
    SourceItem *item = selectedSourceListItem();
    ZVController *controller = item ? item->controller() : nullptr;
    const ZVTrackPtr track = currentTrack();
    if (!controller || !track)
        return;
    // The selected section is touched only if it holds the track itself, the track's release or
    // its chart. Release and chart may be missing, so each is tested before it is looked up.
    if (controller->containsItem(track)
        || (track->releaseInfo() && controller->containsItem(track->releaseInfo()))
        || (track->chart() && controller->containsItem(track->chart())))
        controller->showDetailsOfCurrentPlayingTrack(this);
}

bool AppController::isApplicationActive() const
{
    // Both conditions are needed: the platform may report the application as active while none of
    // its windows has the focus, and that counts as inactive here.
    return QGuiApplication::applicationState() == Qt::ApplicationActive
           && QApplication::activeWindow() != nullptr;
}
