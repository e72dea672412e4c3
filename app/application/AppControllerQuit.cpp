// Quitting: whether the application may end now (running downloads, unsaved changes, the
// tagger's writes), the saves before it ends, and the error presentation of fatal failures.

#include "AppController.h"
#include "AppControllerSupport.h"
#include "ApplicationLogging.h"

#include "ZVAboutWindowController.h"
#include "ZVColumnsMenu.h"
#include "ZVLicenseWindowController.h"
#include "ZVMailingListController.h"
#include "ZVMainMenu.h"
#include "ZVPlaylist.h"
#include "ZVPreferencesController.h"
#include "ZVWebViews.h"

#include "SourceListContentProvider.h"
#include "ZVController.h"

#include "ZVServices.h"

#include "ZVArtworkTaggerController.h"
#include "ZVBrowserController.h"
#include "ZVCrateUtils.h"
#include "ZVDownloadController.h"
#include "ZVOfInterestController.h"
#include "ZVPlayer.h"
#include "ZVPlayerController.h"
#include "ZVPlayerHistory.h"
#include "ZVSaveFailures.h"

#include "objectstore/ManagedObjectContext.h"
#include "ui/Alert.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <utility>

// --- quitting -------------------------------------------------------------------------------

AppController::TerminateReply AppController::applicationShouldTerminate()
{
    if (ZVDownloadController::sharedInstance().isDownloading()) {
        zv::Alert alert;
        alert.setStyle(zv::Alert::Informational);
        alert.setMessageText(tr("Downloads in progress. Quit anyway?"));
        alert.setInformativeText(
            tr("There are downloads still in progress which will be lost if you quit."));
        const int cancel = alert.addButton(tr("Cancel"));
        alert.addButton(tr("Quit anyway"));
        if (alert.runModal(_mainWindow) == cancel)
            return TerminateCancel;
    }

    // The covers the tagger already shows reach their files before the application ends.
    if (ZVArtworkTaggerController *tagger = ZVArtworkTaggerController::existingInstance())
        tagger->finishPendingWrites(_mainWindow, kTaggerWritesLimit);

    if (!_store->hasManagedObjectContext())
        return TerminateNow;
    zv::ManagedObjectContext *context = _store->managedObjectContext();
    if (!context)
        return TerminateNow;

    // An edit still open in a field is committed by taking the focus from it.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();

    zv::Error error;
    if (_store->saveMainContext(&error))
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
    return question.runModal(_mainWindow) == quit ? TerminateNow : TerminateCancel;
}

QStringList AppController::applicationWillTerminate()
{
    if (_willTerminateDone)
        return {};
    _willTerminateDone = true;
    QStringList failures;
    saveSourceListSelection();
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

bool AppController::terminate(QObject *)
{
    if (_terminating)
        return true;
    if (applicationShouldTerminate() == TerminateCancel)
        return false;
    _terminating = true;
    const QStringList failures = applicationWillTerminate();
    if (!failures.isEmpty())
        reportFailedSaves(failures);
    if (_mainWindow) {
        _mainWindow->setAllowsClose(true);
        _mainWindow->hide();
    }
    QCoreApplication::exit(0);
    return true;
}

void AppController::reportFailedSaves(const QStringList &failures)
{
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(tr("Some of your changes could not be saved."));
    alert.setInformativeText(failures.join(QLatin1Char('\n')));
    alert.addButton(tr("Quit"));
    alert.runModal(_mainWindow);
}

bool AppController::presentError(const zv::Error &error)
{
    zv::Alert alert;
    alert.setStyle(zv::Alert::Warning);
    alert.setMessageText(error.localizedDescription());
    alert.addButton(tr("OK"));
    alert.runModal(_mainWindow);
    return false;
}
