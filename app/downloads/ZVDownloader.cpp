/*
 * Takes queued downloads through a chain: release details when they are incomplete, then the file
 * URL, the destination folder and the transfer. The callback that ends one step starts the next,
 * and the download moves between the member lists as it goes. processPending weighs the sizes of
 * those lists against the user's limit before it takes another download, so a chain that finishes
 * or fails has to call it again, or the queue would stall. A request that needs a log-in is parked
 * until the shared prompt answers.
 */
#include "ZVDownloader.h"

#include "DownloadsLogging.h"
#include "ZVDownloadFolderLevel.h"
#include "ZVDownloadPath.h"
#include "ZVPartialFiles.h"
#include "ZVURLDownload.h"

#include "ZVAccountAccessor.h"
#include "ZVDownload.h"
#include "ZVErrors.h"
#include "ZVLabel.h"
#include "ZVLoginDetailsController.h"
#include "ZVMessage.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVTrack.h"
#include "foundation/MainThread.h"
#include "foundation/OperationQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimer>

#include <filesystem>
#include <system_error>

const QString ZVDownloader::kMaxConcurrentDownloadsKey = QStringLiteral("maxConcurrentDownloads");
const QString ZVDownloader::kDownloadLocationKey = QStringLiteral("downloadLocation");
const QString ZVDownloader::kUseAdvancedNamingKey = QStringLiteral("downloadUseAdvancedNaming");
const QString ZVDownloader::kFolderStructureKey = QStringLiteral("downloadFolderStructure");
const QString ZVDownloader::kUsernameKey = QStringLiteral("trackmoorUsername");

namespace {

// Progress steps smaller than this neither redraw nor notify.
constexpr double kProgressStep = 4024.0;

const char *const kDownloaderAccountRequiredMessage = "Trackmoor account details required";
const char *const kDownloaderAccountRequiredInfo
    = "Zarvel requires you to enter your Trackmoor account "
      "details so that it can access your download library.";
const char *const kDownloaderLoginFailedMessage = "Failed to log in to Trackmoor";
const char *const kDownloaderLoginFailedInfo = "Check that your account details are correct.";

// The request methods store the download in the accessor's user info, which is how a reply finds
// its download again. An unset value reads as null, and the callbacks then return early.
ZVDownloadPtr downloadOf(const ZVAccessor *accessor)
{
    return accessor->userInfo().value<ZVDownloadPtr>();
}

bool isInvalidLogin(const ZVAccessor *accessor, const zv::Error &error)
{
    // The Login code alone is not enough: the message header must also read exactly "Invalid
    // Login". Other Login errors count as ordinary failures and bring up no prompt.
    return error.domain() == ZVErrorDomain && error.code() == ZVErrorCode::Login
           && accessor->message().displayHeader() == QLatin1String("Invalid Login");
}

QString shortDate(const QDateTime &date)
{
    // The calendar day is taken in local time, so 23:30 UTC gives the next day in a UTC+2 zone.
    // Some locales write short dates with slashes, so the caller passes the text through
    // makeFileNameStringSafe before joining it into a path.
    return QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat);
}

// Creates the folder with its missing parents; the system's reason when it cannot.
QString makeDownloadFolder(const QString &path)
{
    std::error_code code;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(QDir::cleanPath(path)).toStdString()), code);
    // The error code is tested rather than the return value, because create_directories also
    // returns false when the folder is already there, which counts as success here.
    return code ? QString::fromLocal8Bit(code.message()) : QString();
}

} // namespace

ZVDownloader::ZVDownloader(ZVDownloaderDelegate *delegate, zv::UserDefaults &defaults,
                           QObject *parent)
    : QObject(parent)
    , _delegate(delegate)
    , _defaults(defaults)
    , _fileNamer(defaults)
{
    setLoginController(&ZVLoginDetailsController::sharedInstance());
    // The temporary files a killed or crashed run left behind go, off the main thread (the
    // journal gives up its entries of earlier runs once, so a second engine finds none).
    downloadsQueue().addOperation([] {
        for (const QString &path : ZVPartialFiles::shared().removeLeftovers())
            qCInfo(lcDownloads).noquote()
                << QStringLiteral("Removed %1, left by an interrupted download").arg(path);
    });
}

ZVDownloader::~ZVDownloader()
{
    for (const auto &transfer : std::as_const(_runningDownloads))
        transfer->cancel();
    for (const auto &request : std::as_const(_outstandingRequests))
        request->cancel();
}

zv::OperationQueue &ZVDownloader::downloadsQueue()
{
    // Wide enough for both engines at any limit a user sets; each engine keeps its own.
    static zv::OperationQueue *queue = new zv::OperationQueue(64, QStringLiteral("downloads"));
    // Created on first use and not deleted, so the destruction of statics at exit cannot take the
    // queue away from operations still running on it.
    return *queue;
}

void ZVDownloader::setLoginController(ZVLoginDetailsController *controller)
{
    _loginController = controller;
}

QList<ZVDownloadPtr> ZVDownloader::runningDownloads() const
{
    QList<ZVDownloadPtr> downloads;
    for (const auto &transfer : _runningDownloads)
        downloads.append(transfer->download());
    return downloads;
}

// Broader than isRunning, which only tells whether a scheduling chain is under way: _isRunning
// drops to false once the queue is empty, even while transfers go on.
bool ZVDownloader::isDownloading() const
{
    return !_pendingDownloads.isEmpty() || !_runningDownloads.isEmpty()
           || !_outstandingRequests.isEmpty() || !_awaitingLogin.isEmpty()
           || !_makingFolders.isEmpty();
}

void ZVDownloader::download(const ZVDownloadPtr &download)
{
    if (!download)
        return;
    _pendingDownloads.append(download);
    download->setStatus(Pending);
    // With a chain under way the download only joins the queue, since that chain comes back to
    // processPending. Otherwise nothing would pick it up, so a pass is started here.
    if (!_isRunning)
        processPending();
}

// Takes one download per pass. The next pass comes from startDownload once the transfer is queued,
// or from whichever step ends the chain, so a free slot is filled as soon as the chain before it
// has got that far.
void ZVDownloader::processPending()
{
    if (_pendingDownloads.isEmpty()) {
        _isRunning = false;
        return;
    }
    _isRunning = true;
    // Requests and folders being made count as well as transfers, as each of them is about to
    // become one. With a limit of 3, one transfer and one request, 3 - 1 - 1 - 0 leaves 1 slot; a
    // second request would leave 0.
    const qint64 free = _defaults.integerForKey(kMaxConcurrentDownloadsKey)
                        - _runningDownloads.size() - _outstandingRequests.size()
                        - _makingFolders.size();
    // _isRunning stays true here: the queue still holds downloads, and the end of a transfer runs
    // the next pass. A limit of 0 or less starts nothing.
    if (free <= 0)
        return;
    const ZVDownloadPtr download = _pendingDownloads.takeFirst();
    const ZVTrackPtr track = download->track();
    const ZVReleasePtr release = track ? track->releaseInfo() : nullptr;
    // Release details are fetched only when missing, because the folder and file names are built
    // from them later.
    if (release && release->isComplete())
        requestURLForDownload(download);
    else
        requestReleaseInfoForDownload(download);
}

void ZVDownloader::clearPending()
{
    for (const ZVDownloadPtr &download : std::as_const(_pendingDownloads))
        download->setStatus(Ready);
    _pendingDownloads.clear();
}

void ZVDownloader::requestReleaseInfoForDownload(const ZVDownloadPtr &download)
{
    const ZVTrackPtr track = download->track();
    const ZVReleasePtr release = track ? track->releaseInfo() : nullptr;
    if (!release) {
        // Nothing to ask about: the folder levels of a release stay empty.
        requestURLForDownload(download);
        return;
    }
    auto accessor = std::make_shared<ZVReleaseAccessor>(this, true, true);
    accessor->setUserInfo(QVariant::fromValue(download));
    // Listed before the request is sent, because requestDidFinish and requestDidFail ignore an
    // accessor that is not in the list. The list also keeps the accessor alive until its reply.
    _outstandingRequests.append(accessor);
    accessor->releaseDetails(release);
}

void ZVDownloader::requestURLForDownload(const ZVDownloadPtr &download)
{
    auto accessor = std::make_shared<ZVAccountAccessor>(this, true, true);
    accessor->setUserInfo(QVariant::fromValue(download));
    _outstandingRequests.append(accessor);
    accessor->URLForDownload(download);
}

// Matches by address and hands ownership to the caller. Null means the request is no longer ours,
// so a second reply from the same accessor has no effect.
std::shared_ptr<ZVAccessor> ZVDownloader::takeOutstanding(ZVAccessor *accessor)
{
    for (qsizetype i = 0; i < _outstandingRequests.size(); ++i) {
        if (_outstandingRequests.at(i).get() == accessor)
            return _outstandingRequests.takeAt(i);
    }
    return nullptr;
}

void ZVDownloader::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                    const QString &operation)
{
    const ZVDownloadPtr download = downloadOf(accessor);
    // Taking the accessor off the list frees its slot in the limit, and the local pointer keeps it
    // alive until this method returns.
    const auto held = takeOutstanding(accessor);
    if (!held || !download)
        return;
    if (operation == QLatin1String("releaseDetail")) {
        if (const auto release = zv::archivableCast<ZVRelease>(result);
            release && download->track())
            download->track()->setReleaseInfo(release);
        // Asked for even when the reply held no release: the track then keeps the release it had,
        // and the download still goes on.
        requestURLForDownload(download);
    } else if (operation == QLatin1String("URLForDownload")) {
        // The store accepted the session, so the mark of a retry goes. If the session runs out at
        // a later attempt, the user can be asked again.
        _retriedAfterLogIn.removeAll(download);
        // The reply may be the very object that was asked about, in which case the URL is already
        // in place.
        if (const auto answer = zv::archivableCast<ZVDownload>(result);
            answer && answer != download)
            download->setUrl(answer->url());
        // Capturing this is enough: the callback runs either at once or after a check that the
        // downloader still exists.
        createDestinationFolderForDownload(download, [this, download](bool created) {
            if (!created) {
                // The status and message were already set by failDestinationFolder, which does not
                // tell the delegate, so that is done here with a null error.
                if (_delegate)
                    _delegate->downloaderDidFail(this, download, zv::Error());
                processPending();
                return;
            }
            startDownload(download);
        });
    }
}

void ZVDownloader::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                  const QString &operation)
{
    const ZVDownloadPtr download = downloadOf(accessor);
    if (!takeOutstanding(accessor) || !download)
        return;
    // A download that finds no session again right after a log-in fails, rather than asking
    // round and round.
    const bool retried = _retriedAfterLogIn.removeAll(download) > 0;
    // Example: a first RegistrationAlert parks the download and brings up the prompt. After the
    // log-in it is marked as retried and asked for again; a second RegistrationAlert finds the
    // mark, skips both log-in branches and ends in fail.
    if (!retried && operation == QLatin1String("URLForDownload")
        && error.domain() == ZVErrorDomain && error.code() == ZVErrorCode::RegistrationAlert) {
        loginForDownload(download, tr(kDownloaderAccountRequiredMessage),
                         tr(kDownloaderAccountRequiredInfo), false);
        return;
    }
    if (!retried && isInvalidLogin(accessor, error)) {
        loginForDownload(download, tr(kDownloaderLoginFailedMessage),
                         tr(kDownloaderLoginFailedInfo), true);
        return;
    }
    fail(download, error, failureText(error));
    processPending();
}

QString ZVDownloader::failureText(const zv::Error &error)
{
    // The store's own message is preferred, as plain text; without one the error's localized
    // description is shown.
    const ZVMessage message = error.userInfoValue(ZVMessageErrorKey).value<ZVMessage>();
    return message.displayMessagePlainText().isEmpty() ? error.localizedDescription()
                                                       : message.displayMessagePlainText();
}

// The delegate is told last, when the message and the Failed status are already on the download.
// Starting the next download is left to the caller, so that loginFinished can fail a whole list
// and schedule once.
void ZVDownloader::fail(const ZVDownloadPtr &download, const zv::Error &error,
                        const QString &message)
{
    download->setMessage(message);
    download->setStatus(Failed);
    if (_delegate)
        _delegate->downloaderDidFail(this, download, error);
}

void ZVDownloader::loginForDownload(const ZVDownloadPtr &download, const QString &message,
                                    const QString &info, bool failed)
{
    // A download is listed once even if it comes here twice, as loginFinished sends one request
    // for each entry.
    if (!_awaitingLogin.contains(download))
        _awaitingLogin.append(download);
    // Asked already: this download waits for the same log-in.
    if (_askingForLogIn)
        return;
    // The controller is held by a QPointer and may have been destroyed. With nobody to ask, this
    // is treated like a cancelled prompt.
    if (!_loginController) {
        cancelAwaitingLogin();
        return;
    }
    // Asked of the one log-in path, never with a prompt of our own inside a store callback.
    _askingForLogIn = true;
    // The flag is set before this call, so the result is right even if the callback runs inside
    // it. The callback clears the flag before loginFinished, because the requests sent from there
    // may need to open a new prompt.
    _loginController->logIn(this, message, info, failed,
                            [this](const ZVLoginDetailsController::LogInResult &result) {
                                _askingForLogIn = false;
                                loginFinished(result);
                            });
}

void ZVDownloader::cancelAwaitingLogin()
{
    // The list is emptied before any status changes, so code that reacts to a status finds no
    // stale entries in it.
    const QList<ZVDownloadPtr> waiting = std::exchange(_awaitingLogin, {});
    for (const ZVDownloadPtr &download : waiting)
        download->setStatus(Ready);
    clearPending();
    // With transfers still going the flag is left alone: the last one to end calls processPending,
    // which finds the queue empty and clears it.
    if (_runningDownloads.isEmpty() && _pendingDownloads.isEmpty())
        _isRunning = false;
}

void ZVDownloader::loginFinished(const ZVLoginDetailsController::LogInResult &result)
{
    using Result = ZVLoginDetailsController::LogInResult;
    if (result.outcome == Result::Cancelled) {
        cancelAwaitingLogin();
        return;
    }
    const QList<ZVDownloadPtr> waiting = std::exchange(_awaitingLogin, {});
    if (result.outcome == Result::Failed) {
        // The log-in itself failed: every download that waited for it fails with it.
        for (const ZVDownloadPtr &download : waiting)
            fail(download, result.error, failureText(result.error));
        // One pass is enough after the loop, since the failed downloads hold no slot and a pass
        // starts a single chain.
        processPending();
        return;
    }
    for (const ZVDownloadPtr &download : waiting) {
        // Marked before the request goes out, so a refusal is recognised as the second one. No
        // scheduling pass is needed here: the requests carry the chain on.
        _retriedAfterLogIn.append(download);
        requestURLForDownload(download);
    }
}

QString ZVDownloader::levelForValue(const ZVTrackPtr &track, qint64 value) const
{
    // The number comes from the user's settings, so it is checked before the cast to the enum.
    // Values such as -1 or kDownloadFolderLevelCount itself give an empty level.
    if (value < 0 || value >= kDownloadFolderLevelCount)
        return QString();
    switch (ZVDownloadFolderLevel(value)) {
    case ZVDownloadFolderLevel::Label:
        return track->label() ? track->label()->name() : QString();
    case ZVDownloadFolderLevel::ReleaseName:
        return track->releaseInfo() ? track->releaseInfo()->name() : QString();
    case ZVDownloadFolderLevel::Artists: {
        const QString artists
            = ZVPerformer::formatPerformers(track->performers(), QStringLiteral("Artist"));
        // A track without performers in the Artist role is filed under its remixers; with neither,
        // the level is empty.
        return artists.isEmpty()
                   ? ZVPerformer::formatPerformers(track->performers(), QStringLiteral("Remixer"))
                   : artists;
    }
    case ZVDownloadFolderLevel::ReleaseDate:
        return track->dateReleased().isValid() ? shortDate(track->dateReleased()) : QString();
    case ZVDownloadFolderLevel::DownloadDate:
        return shortDate(QDateTime::currentDateTime());
    }
    return QString();
}

void ZVDownloader::createDestinationFolderForDownload(const ZVDownloadPtr &download,
                                                     std::function<void(bool created)> then)
{
    // The folder below the base comes from one of two settings. Advanced naming uses the template;
    // otherwise the stored level numbers are turned into names and joined, so levels for label and
    // release give "Label/Release". Without a track, or when the template yields no folder, the
    // relative part stays empty.
    const QString base = QDir::cleanPath(
        ZVDownloadPath::expandTilde(_defaults.stringForKey(kDownloadLocationKey)));
    QString relative;
    const ZVTrackPtr track = download->track();
    if (track && _defaults.boolForKey(kUseAdvancedNamingKey)) {
        if (const std::optional<QString> folder = _fileNamer.folderPathForTrack(*track))
            relative = *folder;
    } else if (track) {
        const QVariantList levels = _defaults.arrayForKey(kFolderStructureKey);
        QStringList parts;
        for (const QVariant &level : levels)
            parts.append(ZVDownloadFileNamer::makeFileNameStringSafe(levelForValue(track, level.toLongLong())));
        relative = parts.join(QLatin1Char('/'));
    }
    // An empty or relative base is refused, as it would otherwise be resolved against the
    // process's working directory.
    const std::optional<QString> folder = base.isEmpty() || !QDir::isAbsolutePath(base)
                                              ? std::nullopt
                                              : ZVDownloadPath::folderInside(base, relative);
    if (!folder) {
        failDestinationFolder(download, base,
                              tr("The download folder is not set, or the path leaves it"));
        // On this path the callback runs before the method returns; on the other it runs later,
        // from the main thread. Callers must cope with both.
        then(false);
        return;
    }
    // The folders are made on the downloads queue, as the files are: a slow or hung disk never
    // holds the main thread. Meanwhile the download counts against the limit.
    _makingFolders.append(download);
    // The worker only carries this pointer along; it is read in the main-thread block, where the
    // downloader's state lives.
    QPointer<ZVDownloader> self(this);
    downloadsQueue().addOperation([self, download, base, path = *folder,
                                   then = std::move(then)]() mutable {
        const QString reason = makeDownloadFolder(path);
        zv::runOnMainThread(
            [self, download, base, path, reason, then = std::move(then)] {
                // A downloader gone meanwhile has dropped its downloads.
                if (!self || !self->_makingFolders.removeOne(download))
                    return;
                if (!reason.isEmpty()) {
                    self->failDestinationFolder(
                        download, path, ZVDownloadPath::unwritableFolderMessage(base, reason));
                    then(false);
                    return;
                }
                // Set before the callback, since startDownload reads the destination folder from
                // the download.
                download->setDestinationFolder(path);
                then(true);
            },
            false);
    });
}

void ZVDownloader::failDestinationFolder(const ZVDownloadPtr &download, const QString &folder,
                                         const QString &failure)
{
    download->setMessage(failure);
    download->setStatus(Failed);
    // The URL is logged through publicUrl rather than as it stands.
    qCWarning(lcDownloads).noquote()
        << QStringLiteral("%1 [Line %2] Failed to create folder %3 for download %4: %5")
               .arg(QLatin1String(Q_FUNC_INFO))
               .arg(__LINE__)
               .arg(folder, ZVURLDownload::publicUrl(QUrl(download->url(), QUrl::TolerantMode)),
                    failure);
}

void ZVDownloader::startDownload(const ZVDownloadPtr &download)
{
    // The cookies are taken per hop by the transfer, from the store client's jar.
    ZVAccessor plain;
    const zv::HttpRequest request = plain.createRequestForURL(download->url(), false);
    if (!request.url.isValid() || !zv::HttpClient::isSupportedUrl(request.url)) {
        download->setStatus(Failed);
        download->setMessage(tr("Failed to create URL request"));
        processPending();
        return;
    }
    std::optional<QString> baseName;
    if (download->track() && _defaults.boolForKey(kUseAdvancedNamingKey)) {
        baseName = _fileNamer.fileNameForTrack(*download->track());
        // An empty name from the template is turned into no name at all, so the transfer is not
        // handed an empty file name.
        if (baseName && baseName->isEmpty())
            baseName.reset();
    }
    // Only a path ending in .part is handed on as the earlier partial file: "a.mp3.part" is
    // passed, while "a.mp3" gives an empty string. downloadDidFail clears the path unless just the
    // rename failed, so such a path can outlast a failed attempt.
    const QString previous = download->localFile().endsWith(QLatin1String(".part"))
                                 ? download->localFile()
                                 : QString();
    download->setBytesReceived(0);

    // Built with empty events because the callbacks need the transfer's address, which exists only
    // after this call.
    auto transfer = std::make_shared<ZVURLDownload>(
        download, request, download->destinationFolder(), baseName, previous, download->fileSize(),
        this, ZVURLDownload::Events{});
    // The callbacks are stored inside the transfer, so capturing the shared pointer would make it
    // own itself and never be freed. The raw pointer also serves as the key in _runningDownloads.
    ZVURLDownload *raw = transfer.get();
    ZVURLDownload::Events bound;
    bound.didBegin = [this, raw] { downloadDidBegin(raw); };
    bound.didCreateDestination = [this, raw](const QString &path, qint64 expected) {
        downloadDidCreateDestination(raw, path, expected);
    };
    bound.didReceiveData = [this, raw](qint64 received) { downloadDidReceiveData(raw, received); };
    bound.didFinish = [this, raw](const QString &finalPath) { downloadDidFinish(raw, finalPath); };
    bound.didFail = [this, raw](const zv::Error &error, bool renameFailed) {
        downloadDidFail(raw, error, renameFailed);
    };
    transfer->setEvents(std::move(bound));
    transfer->setDeadline(ZVURLDownload::deadlineFor(download->fileSize()));
    // Inserted before the transfer is queued: the event handlers drop events from transfers that
    // are not in the hash, so an early start would otherwise go unnoticed.
    _runningDownloads.insert(raw, transfer);
    downloadsQueue().addOperation(transfer);
    // The new transfer is already counted at this point, so another download starts only if a slot
    // is still free.
    processPending();
}

void ZVDownloader::downloadDidBegin(ZVURLDownload *transfer)
{
    // An event that arrives after the transfer has been taken out, by its end or its failure, is
    // ignored, so it cannot change a finished download.
    if (!_runningDownloads.contains(transfer))
        return;
    const ZVDownloadPtr download = transfer->download();
    download->setStatus(Downloading);
    ZVDownload::Progress progress = download->progress().value_or(ZVDownload::Progress{});
    progress.value = 0.0;
    // The length is not known yet; downloadDidCreateDestination switches to a real scale if one is
    // announced.
    progress.indeterminate = true;
    download->setProgress(progress);
    if (_delegate)
        _delegate->downloaderDidStart(this, download);
}

void ZVDownloader::downloadDidCreateDestination(ZVURLDownload *transfer, const QString &path,
                                                qint64 expected)
{
    if (!_runningDownloads.contains(transfer))
        return;
    const ZVDownloadPtr download = transfer->download();
    download->setLocalFile(path);
    ZVDownload::Progress progress = download->progress().value_or(ZVDownload::Progress{});
    // With no announced length the bar stays indeterminate.
    if (expected >= 0) {
        // The maximum is in bytes, the same unit as the value set in downloadDidReceiveData.
        progress.indeterminate = false;
        progress.maximum = double(expected);
    }
    download->setProgress(progress);
}

void ZVDownloader::downloadDidReceiveData(ZVURLDownload *transfer, qint64 received)
{
    if (!_runningDownloads.contains(transfer))
        return;
    const ZVDownloadPtr download = transfer->download();
    download->setBytesReceived(quint64(received));
    ZVDownload::Progress progress = download->progress().value_or(ZVDownload::Progress{});
    // The byte count above is updated on each event, the progress only in steps. From a value of
    // 0, 4024 received bytes change nothing and 4025 do; the next step then needs more than 8049.
    // A shorter last stretch is not shown, but the end clears the progress anyway.
    if (double(received) - progress.value > kProgressStep) {
        progress.value = double(received);
        download->setProgress(progress);
        if (_delegate)
            _delegate->downloaderDidReceiveData(this, download);
    }
}

void ZVDownloader::downloadDidFinish(ZVURLDownload *transfer, const QString &finalPath)
{
    // Taking the transfer out frees its slot before the pass below and makes a second end event a
    // no-op. The local pointer keeps the transfer alive meanwhile.
    const auto held = _runningDownloads.take(transfer);
    if (!held)
        return;
    const ZVDownloadPtr download = held->download();
    download->setStatus(Done);
    download->setReceivedDate(QDateTime::currentDateTimeUtc());
    download->setProgress(std::nullopt);
    // Replaces the path of the partial file recorded when the destination was created.
    download->setLocalFile(finalPath);
    if (_delegate)
        _delegate->downloaderDidEnd(this, download);
    processPending();
}

void ZVDownloader::downloadDidFail(ZVURLDownload *transfer, const zv::Error &error,
                                   bool renameFailed)
{
    const auto held = _runningDownloads.take(transfer);
    if (!held)
        return;
    const ZVDownloadPtr download = held->download();
    // After a failed rename the data is still on disk, so the path is kept and a later
    // startDownload can hand it on.
    if (!renameFailed) {
        download->setLocalFile(QString()); // the partial file is gone
        qCWarning(lcDownloads).noquote()
            << QStringLiteral("%1 [Line %2] Download %3 did fail: %4")
                   .arg(QLatin1String(Q_FUNC_INFO))
                   .arg(__LINE__)
                   .arg(ZVURLDownload::publicUrl(QUrl(download->url(), QUrl::TolerantMode)),
                        error.localizedDescription());
    }
    // The bar is removed before fail tells the delegate, so the delegate sees a download without
    // progress.
    download->setProgress(std::nullopt);
    fail(download, error, error.localizedDescription());
    processPending();
}
