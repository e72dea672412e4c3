// Reading the download lists from the store (available, to download again, downloaded), page
// by page, and the log-in a list's request asks for.

#include "ZVDownloadController.h"
#include "ZVDownloadControllerParts.h"
#include <utility>

#include "AppControllerInterface.h"
#include "DownloadsLogging.h"
#include "DownloadsResources.h"
#include "ImageNamed.h"
#include "ZVAvailableDownloadsSourceItem.h"
#include "ZVDownloadListScreen.h"
#include "ZVDownloadFileNamer.h"
#include "ZVDownloadListSourceItem.h"
#include "ZVDownloadPath.h"
#include "ZVDownloadSourceGroupItem.h"
#include "ZVDownloadedSourceItem.h"
#include "ZVDownloader.h"
#include "ZVKeyValue.h"
#include "ZVRedownloadSourceItem.h"
#include "ZVView.h"

#include "ZVAccountAccessor.h"
#include "ZVDataUtils.h"
#include "ZVDownload.h"
#include "ZVErrors.h"
#include "ZVExtensions.h"
#include "ZVLoginDetailsController.h"
#include "ZVMessage.h"
#include "ZVStoreStack.h"
#include "ZVTrack.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/MusicLibraryPlaylists.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"
#include "ui/ArrayController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

using namespace downloadcontroller;

namespace {

const char *const kAccountRequiredMessage = "Trackmoor account details required";
const char *const kAccountRequiredInfo = "Zarvel requires you to enter your Trackmoor account "
                                         "details so that it can access your download library.";
const char *const kLoginFailedMessage = "Failed to log in to Trackmoor";
const char *const kLoginFailedInfo = "Check that your account details are correct.";

} // namespace

void ZVDownloadController::fetchAvailableDownloads()
{
    fetch(_available);
}

void ZVDownloadController::fetchRedownloadDownloads()
{
    fetch(_redownload);
}

// The local records are loaded before the request goes out, so the pages that come back are merged
// into rows already in place.
void ZVDownloadController::fetchDownloadedDownloads()
{
    loadDownloadedDownloads();
    fetch(_downloaded);
}

// Each read gets an accessor of its own, kept in the list's state. Status 2 stays on the list's
// item until the read ends or fails, or a log-in brings no session, when another method sets it
// back to 1.
void ZVDownloadController::fetch(ListState &s)
{
    s.item->setStatusType(2);
    if (s.accessor)
        s.accessor->setDelegate(nullptr); // its answers are superseded
    auto accessor = std::make_shared<ZVAccountAccessor>(this, true, true);
    // Stored before the request is made: requestDidFinish and requestDidFail find the list by its
    // accessor, and drop the page or treat the error as no list's own when they find none.
    s.accessor = accessor;
    switch (s.list) {
    case List::Available:
        accessor->setUseCache(false);
        accessor->availableDownloads();
        break;
    case List::ReDownload:
        accessor->setUseCache(false);
        accessor->redownloadDownloads();
        break;
    case List::Downloaded:
        accessor->downloadedDownloads();
        break;
    }
}

// Called for each page of a read. The operation must match the kind of list the accessor belongs
// to; a page that fits no pair is ignored.
void ZVDownloadController::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                            const QString &operation)
{
    ListState *s = stateForAccessor(accessor);
    if (!s)
        return; // superseded
    // A page arrived, so the session works, and a session lost later may ask for a log-in again.
    s->retriedAfterLogIn = false;
    const QVariantList page = result.toList();
    if (operation == QLatin1String("availableDownloads") && s->list == List::Available)
        handleAvailablePage(*s, page, true);
    else if (operation == QLatin1String("redownloadDownloads") && s->list == List::ReDownload)
        handleAvailablePage(*s, page, false);
    else if (operation == QLatin1String("downloadedDownloads") && s->list == List::Downloaded)
        handleDownloadedPage(*s, page);
}

// Merges one page into the Available or ReDownload list. It only adds: rows already held stay
// where they are, and reading the same page twice adds nothing the second time.
void ZVDownloadController::handleAvailablePage(ListState &s, const QVariantList &page,
                                               bool checkDownloaded)
{
    QList<ZVDownloadPtr> &list
        = s.list == List::Available ? _availableDownloads : _redownloadDownloads;
    zv::ArrayController *controller
        = s.list == List::Available ? _availableController : _redownloadController;
    ZVDataUtils *utils = dataUtils();
    for (const QVariant &value : page) {
        const ZVDownloadPtr download = downloadFromVariant(value);
        if (!download)
            continue;
        // A download with a Downloaded record is not offered as available again. The ReDownload
        // list passes false and skips this test, and without a store nothing counts as recorded.
        const bool recorded = checkDownloaded && utils
                              && utils->countFor(download->identifier(), kDownloadTemplate) != 0;
        // The plain list and the array controller are extended together so that both show the same
        // downloads. Of a page of three with two already held, one is appended to each.
        if (!holds(list, download) && !recorded) {
            list.append(download);
            controller->addObject(zv::archivableVariant(download));
        }
        // Runs for skipped downloads too, since a track already listed or recorded may still lack
        // its Purchased record.
        updatePurchased(download->track());
    }
    Q_EMIT listChanged(s.list);
    // While more pages are due the item keeps status 2.
    if (!s.accessor->moreResults())
        s.item->setStatusType(1);
}

void ZVDownloadController::handleDownloadedPage(ListState &s, const QVariantList &page)
{
    QList<ZVDownloadPtr> downloads;
    for (const QVariant &value : page)
        if (const ZVDownloadPtr download = downloadFromVariant(value))
            downloads.append(download);
    // False means the page starts at downloads older than the last completed check, so the
    // remaining pages have nothing new and the request is cancelled.
    const bool goOn = processDownloadedDownloads(downloads);
    if (!goOn)
        s.accessor->cancel();
    if (!goOn || !s.accessor->moreResults())
        finishRead(s);
}

// Ends a read that got as far as it needed. A failed read does not come through here, so the old
// check time stays and the next read covers the same downloads again.
void ZVDownloadController::finishRead(ListState &s)
{
    s.item->setStatusType(1);
    if (s.list == List::Downloaded)
        _defaults.setObject(QDateTime::currentDateTimeUtc(), kDownloadedLastCheckTimeKey);
}

void ZVDownloadController::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                          const QString &operation)
{
    Q_UNUSED(operation)
    ListState *s = stateForAccessor(accessor);
    if (!s) {
        // No list's current request: the application shows it.
        if (AppControllerInterface *app = AppControllerInterface::shared())
            app->displayError(error);
        return;
    }
    // A list that finds no session again right after a log-in says so, rather than asking
    // round and round.
    const bool retried = std::exchange(s->retriedAfterLogIn, false);
    // For example, a first RegistrationAlert asks for a log-in and the list is read again with the
    // flag set. If that read fails the same way, the error is shown, and as the flag is now
    // cleared, a later failure may ask once more.
    if (!retried && error.domain() == ZVErrorDomain
        && error.code() == ZVErrorCode::RegistrationAlert) {
        loginForList(*s, tr(kAccountRequiredMessage), tr(kAccountRequiredInfo), false);
        return;
    }
    // The Login code alone is not enough: only the "Invalid Login" header is taken as wrong
    // account details. Other log-in errors are presented like the rest.
    if (!retried && error.domain() == ZVErrorDomain && error.code() == ZVErrorCode::Login
        && accessor->message().displayHeader() == QLatin1String("Invalid Login")) {
        loginForList(*s, tr(kLoginFailedMessage), tr(kLoginFailedInfo), true);
        return;
    }
    s->item->setStatusType(1);
    presentError(error);
}

void ZVDownloadController::loginForList(ListState &s, const QString &message, const QString &info,
                                        bool failed)
{
    // Asked already (the list was clicked again meanwhile): the same log-in answers it.
    if (std::exchange(s.awaitingPrompt, true))
        return;
    // Nothing can ask the user, so the flag is put back as well; left set, it would block later
    // prompts for this list.
    if (!_loginController) {
        s.awaitingPrompt = false;
        s.item->setStatusType(1);
        return;
    }
    // The one log-in path: the list is read again once it has brought a session, and goes
    // back to its badge without one (the path says why).
    ListState *state = &s;
    // The callback holds a plain pointer to the list's state, which must therefore outlive the
    // log-in.
    _loginController->logIn(this, message, info, failed,
                            [this, state](const ZVLoginDetailsController::LogInResult &result) {
                                // Clearing the flag lets a later failure ask again, and a second
                                // answer to the same prompt does nothing.
                                if (!std::exchange(state->awaitingPrompt, false))
                                    return;
                                if (result.loggedIn()) {
                                    fetch(*state);
                                    // Makes a failure of this new read show its error instead of
                                    // another prompt. fetch does not touch the flag.
                                    state->retriedAfterLogIn = true;
                                } else {
                                    state->item->setStatusType(1);
                                }
                            });
}
