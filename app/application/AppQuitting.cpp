// Quitting: whether the application may end now (running downloads, unsaved changes, the
// tagger's writes), the saves before it ends, and the error presentation of fatal failures.

#include "AppQuitting.h"

#include "AppControllerHost.h"
#include "AppControllerSupport.h"
#include "ApplicationLogging.h"
#include "ZVMainWindow.h"
#include "ZVPlaylist.h"
#include "ZVSaveFailures.h"
#include "ZVStoreStack.h"

#include "ZVArtworkTaggerController.h"
#include "ZVBrowserController.h"
#include "ZVDownloadController.h"
#include "ZVOfInterestController.h"
#include "ZVPlayerController.h"
#include "ZVPlayerHistory.h"

#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/Alert.h"

#include <QApplication>

#include <chrono>
#include <utility>

namespace {

// How long quitting waits for the tagger's cover writes (a stuck file system must not keep
// the application from ending).
constexpr std::chrono::seconds kTaggerWritesLimit{60};

} // namespace

AppQuitting::AppQuitting(AppControllerHost &host, ZVStoreStack &store)
    : _host(host)
    , _store(store)
{}

// --- quitting -------------------------------------------------------------------------------

AppQuitting::TerminateReply AppQuitting::applicationShouldTerminate()
{
    if (ZVDownloadController::sharedInstance().isDownloading()) {
        zv::Alert alert;
        alert.setStyle(zv::Alert::Informational);
        alert.setMessageText(tr("Downloads in progress. Quit anyway?"));
        alert.setInformativeText(
            tr("There are downloads still in progress which will be lost if you quit."));
        const int cancel = alert.addButton(tr("Cancel"));
        alert.addButton(tr("Quit anyway"));
        if (alert.runModal(_host.mainWindow()) == cancel)
            return TerminateCancel;
    }

    // The covers the tagger already shows reach their files before the application ends.
    if (ZVArtworkTaggerController *tagger = ZVArtworkTaggerController::existingInstance())
        tagger->finishPendingWrites(_host.mainWindow(), kTaggerWritesLimit);

    if (!_store.hasManagedObjectContext())
        return TerminateNow;
    zv::ManagedObjectContext *context = _store.managedObjectContext();
    if (!context)
        return TerminateNow;

    // An edit still open in a field is committed by taking the focus from it.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();

    zv::Error error;
    if (_store.saveMainContext(&error))
        return TerminateNow;

    // The questions are asked with the coordinator unlocked, so that background savers are
    // not held up behind a modal window.
    if (presentError(error))
        return TerminateCancel;
    zv::Alert question;
    question.setStyle(zv::Alert::Warning);
    question.setMessageText(tr("Could not save changes while quitting. Quit anyway?"));
    const int quit = question.addButton(tr("Quit anyway"));
    question.addButton(tr("Cancel"));
    return question.runModal(_host.mainWindow()) == quit ? TerminateNow : TerminateCancel;
}

QStringList AppQuitting::applicationWillTerminate()
{
    if (_willTerminateDone)
        return {};
    _willTerminateDone = true;
    QStringList failures;
    _host.saveSourceListSelection();
    ZVBrowserController::sharedInstance().saveSession();
    zv::Error error;
    if (!ZVPlayerHistory::sharedInstance().save(&error) && error)
        failures.append(ZVSaveFailures::message(tr("the play history"), error));
    error = {};
    if (!ZVPlayerController::sharedInstance().playlist().save(&error) && error)
        failures.append(ZVSaveFailures::message(tr("the playlist"), error));
    ZVOfInterestController::sharedInstance().applicationWillTerminate();
    // A quit that did not ask first (a signal, the session's end): the tagger's writes still
    // end before the queues are cancelled.
    if (ZVArtworkTaggerController *tagger = ZVArtworkTaggerController::existingInstance())
        tagger->savingQueue().waitUntilAllOperationsAreFinished(kTaggerWritesLimit);
    // Settings are written in the background: on disk now, before the session's end can cut
    // the process short.
    error = {};
    if (!defaults().synchronize(&error))
        failures.append(ZVSaveFailures::message(tr("the settings"), error));
    for (const QString &failure : std::as_const(failures))
        qCWarning(lcApplication).noquote() << failure;
    return failures;
}

bool AppQuitting::terminate()
{
    if (_terminating)
        return true;
    if (applicationShouldTerminate() == TerminateCancel)
        return false;
    _terminating = true;
    const QStringList failures = applicationWillTerminate();
    if (!failures.isEmpty())
        reportFailedSaves(failures);
    if (ZVMainWindow *window = _host.mainWindow()) {
        window->setAllowsClose(true);
        window->hide();
    }
    QCoreApplication::exit(0);
    return true;
}

void AppQuitting::reportFailedSaves(const QStringList &failures)
{
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(tr("Some of your changes could not be saved."));
    alert.setInformativeText(failures.join(QLatin1Char('\n')));
    alert.addButton(tr("Quit"));
    alert.runModal(_host.mainWindow());
}

bool AppQuitting::presentError(const zv::Error &error)
{
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(error.localizedDescription());
    alert.addButton(tr("OK"));
    alert.runModal(_host.mainWindow());
    return false;
}
