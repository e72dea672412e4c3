// The records of downloaded tracks: kept in the store as downloads end, restored at start,
// checked against the files on disk, downloaded again; with each finished download added to
// the music library's playlist and told to the user.

#include "ZVDownloadController.h"
#include "ZVDownloadControllerParts.h"
#include "ZVDownloadFileNamer.h"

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
#include "ZVSaveFailures.h"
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

// Rows take the same archivable form here as in addObject and indexOfContentObject, so later
// look-ups compare like with like.
QVariantList variants(const QList<ZVDownloadPtr> &downloads)
{
    QVariantList list;
    for (const ZVDownloadPtr &download : downloads)
        list.append(zv::archivableVariant(download));
    return list;
}

} // namespace

// Brings the store's Downloaded records up to date with the given downloads, inserting or updating
// one for each. It serves both the pages read from the server and the single download that
// downloaderDidEnd passes. The result tells the page reader whether to go on: false only when the
// page was read before, true also for an empty list.
bool ZVDownloadController::processDownloadedDownloads(const QList<ZVDownloadPtr> &downloads)
{
    if (downloads.isEmpty())
        return true;
    // Only the first download is compared, so the page is expected to begin with its latest. With
    // a last check at 10:00, a page whose first download came at 09:00 stops the read, while one
    // starting at 11:00 is processed whole, older entries included. A list of one is exempt,
    // because a download that has just finished must be recorded however old its date is. Without
    // a valid last check every page is processed.
    const QDateTime lastCheck = _defaults.objectForKey(kDownloadedLastCheckTimeKey).toDateTime();
    if (downloads.size() >= 2 && lastCheck.isValid()
        && lastCheck > downloads.first()->receivedDate())
        return false; // everything from here on was read before
    // The store is opened only once records are read or written.
    loadDownloadedDownloads();
    ZVDataUtils *utils = dataUtils();
    const QString user = _defaults.stringForKey(ZVDownloader::kUsernameKey);
    for (const ZVDownloadPtr &download : downloads) {
        if (utils) {
            const zv::ManagedObjectPtr record
                = utils->fetchFirstFor(download->identifier(), kDownloadTemplate);
            if (record) {
                const ZVDownloadPtr recorded
                    = downloadFromVariant(record->valueForKey(QStringLiteral("object")));
                // A record is replaced when its date is earlier than or equal to the incoming one,
                // or when its object cannot be read. A record dated 5 March is left alone by a
                // download dated 4 March.
                if (!recorded || recorded->receivedDate() <= download->receivedDate()) {
                    // The store's record is the later one (a clock or a zone apart, say), but
                    // only this computer knows where the file is.
                    if (download->localFile().isEmpty() && recorded)
                        download->setLocalFile(recorded->localFile());
                    // The listed entry may be another object than the incoming download, so it is
                    // given the date and file directly and the list agrees with the record without
                    // a reload.
                    for (const ZVDownloadPtr &entry : std::as_const(_downloadedDownloads)) {
                        if (entry->identifier() == download->identifier()) {
                            entry->setReceivedDate(download->receivedDate());
                            entry->setLocalFile(download->localFile());
                            break;
                        }
                    }
                    // Written after the file path has been carried over, so the archived object
                    // and the separate localFile value name the same file.
                    record->setValue(zv::archivableVariant(download), QStringLiteral("object"));
                    record->setValue(download->localFile(), QStringLiteral("localFile"));
                    record->setValue(download->receivedDate(), QStringLiteral("receivedDate"));
                }
            } else if (const zv::ManagedObjectPtr inserted
                       = utils->managedObjectForEntity(kDownloadedEntity)) {
                // No row is added for a new record here: objectsDidChange does that when the store
                // reports the insertion.
                inserted->setValue(download->identifier(), QStringLiteral("identifier"));
                inserted->setValue(user, QStringLiteral("user"));
                inserted->setValue(zv::archivableVariant(download), QStringLiteral("object"));
                inserted->setValue(download->localFile(), QStringLiteral("localFile"));
                inserted->setValue(download->receivedDate(), QStringLiteral("receivedDate"));
            }
        }
        updatePurchased(download->track());
    }
    // One save covers the whole page, together with the Purchased records updatePurchased added in
    // the loop.
    if (utils)
        utils->save();
    // Dates were changed inside entries the controller already holds, so it is asked to arrange
    // its rows again.
    _downloadedController->rearrangeObjects();
    Q_EMIT listChanged(List::Downloaded);
    scheduleFileCheck();
    return true;
}

// Keeps one Purchased record for a track: the count is taken first, and a track already counted is
// left alone. It does not save; processDownloadedDownloads does so after its loop.
void ZVDownloadController::updatePurchased(const ZVTrackPtr &track)
{
    ZVDataUtils *utils = dataUtils();
    const QString user = _defaults.stringForKey(ZVDownloader::kUsernameKey);
    // Without an account name the count cannot tell: nothing is recorded.
    if (!track || !utils || user.isEmpty())
        return;
    if (utils->countFor(track->identifier(), kPurchasedTemplate) != 0)
        return;
    if (const zv::ManagedObjectPtr record = utils->managedObjectForEntity(kPurchasedEntity)) {
        record->setValue(track->identifier(), QStringLiteral("identifier"));
        record->setValue(user, QStringLiteral("user"));
    }
}

// Reads the records at once, on the calling thread, and only the first time. When there is no
// store yet the loaded flag stays unset, so a later call tries again.
void ZVDownloadController::loadDownloadedDownloads()
{
    if (_downloadedLoaded)
        return;
    ZVDataUtils *utils = dataUtils();
    if (!utils)
        return;
    // A record whose object does not unarchive is left out, and the others are still restored.
    QList<ZVDownloadPtr> restored;
    for (const zv::ManagedObjectPtr &record : utils->fetchAllForEntity(kDownloadedEntity))
        if (const ZVDownloadPtr download
            = downloadFromVariant(record->valueForKey(QStringLiteral("object"))))
            restored.append(download);
    takeRestoredDownloads(restored);
}

// Does the work of loadDownloadedDownloads without holding up the main thread: it waits for the
// store to open, reads on the downloads queue, then hands the rows over on the main thread. Either
// method may finish first, and the loaded flag makes the other's result unnecessary.
void ZVDownloadController::restoreDownloadedInBackground()
{
    ZVStoreStack *stack = _usesSharedStack ? sharedStack() : _stack;
    if (!stack || _downloadedLoaded)
        return;
    QPointer<ZVDownloadController> self(this);
    // Remembered so that rows read from one store are not put in the list after the controller's
    // store generation has moved on.
    const int generation = _storeGeneration;
    stack->whenOpen(this, [self, stack, generation] {
        // Time has passed since the request, so the conditions are tested again: the controller
        // may be gone, the rows loaded directly, or the generation changed.
        if (!self || self->_downloadedLoaded || self->_storeGeneration != generation)
            return;
        const zv::PersistentStoreCoordinatorPtr coordinator = stack->persistentStoreCoordinator();
        if (!coordinator)
            return;
        // The records are read and unarchived in a context of the downloads queue's own.
        ZVDownloader::downloadsQueue().addOperation([self, coordinator, generation] {
            // The coordinator is shared with other contexts, so it is locked while this one is
            // attached to it.
            coordinator->lock();
            auto context = std::make_unique<zv::ManagedObjectContext>(coordinator);
            coordinator->unlock();
            QList<ZVDownloadPtr> restored;
            for (const zv::ManagedObjectPtr &record :
                 ZVExtensions::fetchAllForEntity(*context, kDownloadedEntity))
                if (const ZVDownloadPtr download
                    = downloadFromVariant(record->valueForKey(QStringLiteral("object"))))
                    restored.append(download);
            // The context ends on the queue that made it; only the unarchived downloads go on to
            // the main thread.
            context.reset();
            zv::runOnMainThread(
                [self, restored, generation] {
                    // loadDownloadedDownloads may have run on the main thread during the read. Its
                    // rows then stand and these are dropped.
                    if (self && !self->_downloadedLoaded && self->_storeGeneration == generation)
                        self->takeRestoredDownloads(restored);
                },
                false);
        });
    });
}

// Makes the restored downloads the list's content, followed by the rows that were added before
// they arrived. With A and B restored and B and C already listed, the result is A, B, C, and B is
// the restored object.
void ZVDownloadController::takeRestoredDownloads(const QList<ZVDownloadPtr> &restored)
{
    // Set before the signal below, so a slot that asks for the downloads does not load them a
    // second time.
    _downloadedLoaded = true;
    // Rows added meanwhile (a file finished) stay, once.
    QList<ZVDownloadPtr> rows = restored;
    for (const ZVDownloadPtr &download : std::as_const(_downloadedDownloads))
        if (!holds(rows, download))
            rows.append(download);
    _downloadedDownloads = rows;
    _downloadedController->setContent(variants(_downloadedDownloads));
    Q_EMIT listChanged(List::Downloaded);
    scheduleFileCheck();
}

// Unknown is the answer until a file check has reported on the identifier, and canDownloadAgain
// refuses such downloads.
ZVDownloadFileState ZVDownloadController::fileState(qint64 identifier) const
{
    return _fileStates.value(identifier, ZVDownloadFileState::Unknown);
}

// Several changes in one pass of the event loop lead to a single check, because the zero timer
// fires only after control returns to the loop.
void ZVDownloadController::scheduleFileCheck()
{
    if (_fileCheckScheduled)
        return;
    _fileCheckScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check runs, so a change that comes after the rows are copied can
        // schedule another.
        _fileCheckScheduled = false;
        checkDownloadedFiles();
    });
}

// Compares the listed downloads with the disk in three steps: copy what is needed from the rows,
// look at the files on the downloads queue, and store the states back on the main thread.
void ZVDownloadController::checkDownloadedFiles()
{
    // Plain values are copied out, so the queue does not touch download objects that the main
    // thread may be changing.
    struct Row
    {
        qint64 identifier;
        QString path;
        qint64 size;
    };
    QList<Row> rows;
    for (const ZVDownloadPtr &download : downloadsOf(_downloadedController->content()))
        rows.append({download->identifier(), download->localFile(), download->fileSize()});
    QPointer<ZVDownloadController> self(this);
    // The files are looked at off the main thread.
    ZVDownloader::downloadsQueue().addOperation([self, rows] {
        QHash<qint64, ZVDownloadFileState> states;
        for (const Row &row : rows) {
            const QFileInfo file(row.path);
            // The order of the tests matters, since an empty path must not be looked up as a file.
            // With an expected size of 1000 bytes, a file of 600 is Incomplete and one of 1000 or
            // more is Whole. An expected size of 0 tells nothing, so an existing file then counts
            // as Whole.
            states.insert(row.identifier, row.path.isEmpty() ? ZVDownloadFileState::NotHere
                                          : !file.isFile()   ? ZVDownloadFileState::Missing
                                          : row.size > 0 && file.size() < row.size
                                              ? ZVDownloadFileState::Incomplete
                                              : ZVDownloadFileState::Whole);
        }
        zv::runOnMainThread(
            [self, states] {
                // Unchanged states send no signal, which spares the list a needless refresh after
                // a check that found nothing new.
                if (!self || self->_fileStates == states)
                    return;
                // The table is replaced as a whole, so identifiers no longer listed fall back to
                // Unknown.
                self->_fileStates = states;
                Q_EMIT self->listChanged(List::Downloaded);
            },
            false);
    });
}

// True for a file that is NotHere, Missing or Incomplete, unless a transfer is already waiting or
// running. The download must not be null.
bool ZVDownloadController::canDownloadAgain(const ZVDownloadPtr &download) const
{
    const ZVDownloadFileState state = fileState(download->identifier());
    const int status = download->status();
    return state != ZVDownloadFileState::Whole && state != ZVDownloadFileState::Unknown
           && status != ZVDownloader::Pending && status != ZVDownloader::Downloading;
}

// Downloads that do not qualify are passed over silently, so a mixed selection may be given. The
// signal goes out even when none was started.
void ZVDownloadController::downloadAgain(const QList<ZVDownloadPtr> &downloads)
{
    for (const ZVDownloadPtr &download : downloads)
        if (canDownloadAgain(download))
            _redownloadDownloader->download(download);
    Q_EMIT listChanged(List::Downloaded);
}

// Adds rows for the Downloaded records the store reports as inserted. Other entities are skipped,
// as are changes other than insertions. However many records arrive, one signal and one file check
// follow.
void ZVDownloadController::objectsDidChange(const QVariantMap &userInfo)
{
    bool added = false;
    for (const QVariant &value : userInfo.value(zv::kInsertedObjectsKey).toList()) {
        const auto object = value.value<zv::ManagedObjectPtr>();
        if (!object || object->entityName() != kDownloadedEntity)
            continue;
        if (const ZVDownloadPtr download
            = downloadFromVariant(object->valueForKey(QStringLiteral("object")))) {
            _downloadedDownloads.append(download);
            _downloadedController->addObject(zv::archivableVariant(download));
            added = true;
        }
    }
    if (added) {
        Q_EMIT listChanged(List::Downloaded);
        scheduleFileCheck();
    }
}

void ZVDownloadController::downloaderDidStart(ZVDownloader *downloader,
                                              const ZVDownloadPtr &download)
{
    Q_EMIT listChanged(listOfDownloader(downloader));
    // A Downloaded row downloaded again shows its transfer too.
    if (_downloadedController->indexOfContentObject(zv::archivableVariant(download)) >= 0)
        Q_EMIT listChanged(List::Downloaded);
}

// Progress has a signal of its own, so received data does not announce a change of the whole list.
void ZVDownloadController::downloaderDidReceiveData(ZVDownloader *, const ZVDownloadPtr &download)
{
    Q_EMIT progressChanged(download);
}

// Unlike downloaderDidEnd, this leaves the row in its list and only announces the change, also for
// a Downloaded row that was being downloaded again.
void ZVDownloadController::downloaderDidFail(ZVDownloader *downloader,
                                             const ZVDownloadPtr &download, const zv::Error &)
{
    Q_EMIT listChanged(listOfDownloader(downloader));
    if (_downloadedController->indexOfContentObject(zv::archivableVariant(download)) >= 0)
        Q_EMIT listChanged(List::Downloaded);
}

// Moves a finished download out of the list it came from and into the records. The row goes first,
// then the playlist is queued if the setting asks for it, the record is written, and the user is
// told last.
void ZVDownloadController::downloaderDidEnd(ZVDownloader *downloader, const ZVDownloadPtr &download)
{
    const List list = listOfDownloader(downloader);
    QList<ZVDownloadPtr> &rows
        = list == List::Available ? _availableDownloads : _redownloadDownloads;
    zv::ArrayController *controller
        = list == List::Available ? _availableController : _redownloadController;
    rows.removeAll(download);
    const qsizetype index = controller->indexOfContentObject(zv::archivableVariant(download));
    // A Downloaded row downloaded again need not be in the ReDownload list, so finding no index is
    // normal.
    if (index >= 0) {
        QVariantList content = controller->content();
        content.removeAt(index);
        controller->setContent(content);
    }
    Q_EMIT listChanged(list);
    if (_defaults.boolForKey(kCreatePlaylistKey))
        addDownloadToPlaylist(download);
    // Passed as a list of one, which the last-check test in processDownloadedDownloads lets
    // through.
    processDownloadedDownloads({download});
    notifyUser(download);
}

// Downloads finished on the same day share a playlist, as the name depends only on the date and
// the locale. A short date of 3/5/24 becomes 3-5-24, giving "Trackmoor Downloads - 3-5-24". The
// result is held to 249 bytes.
QString ZVDownloadController::playlistNameForDate(const QDate &date)
{
    const QString day
        = ZVDownloadFileNamer::makeFileNameStringSafe(QLocale().toString(date, QLocale::ShortFormat));
    return ZVDownloadPath::fitToBytes(
        ZVDownloadPath::cleanComponent(QStringLiteral("Trackmoor Downloads - %1").arg(day)),
        255 - 6);
}

// The settings, the name and the path are read before the work is queued, so a download that
// finishes just before midnight keeps that day's playlist even if the queue gets to it later.
void ZVDownloadController::addDownloadToPlaylist(const ZVDownloadPtr &download)
{
    const bool launch = _defaults.boolForKey(kLaunchLibraryKey);
    const QString name = playlistNameForDate(QDate::currentDate());
    const QString file = download->localFile();
    QPointer<ZVDownloadController> self(this);
    // The library's files are written off the main thread; a playlist that could not be saved
    // is shown in the bottom bar.
    ZVDownloader::downloadsQueue().addOperation([self, download, launch, name, file] {
        zv::Error error;
        // The library is launched only if it is not running and the setting allows it. If it is
        // not running in the end, the playlist is skipped without a message; an error is displayed
        // only when adding the file fails.
        if ((zv::MusicLibraryPlaylists::isRunning()
             || (launch && zv::MusicLibraryPlaylists::launch()))
            && !zv::MusicLibraryPlaylists::addFileToPlaylist(file, name, &error))
            ZVSaveFailures::display(tr("the playlist \"%1\"").arg(name), error);
        // Posted to the application object because the controller may be gone by then; self is
        // tested once back on the main thread. The signal follows whether or not the file was
        // added.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, download] {
                if (self)
                    Q_EMIT self->playlistUpdated(download);
            },
            Qt::QueuedConnection);
    });
}

// A null notifier turns the notifications off, as notifyUser tests for it.
void ZVDownloadController::setNotifier(zv::DesktopNotifier *notifier)
{
    _notifier = notifier;
}

void ZVDownloadController::notifyUser(const ZVDownloadPtr &download)
{
    if (!_notifier || !_defaults.boolForKey(kNotificationsKey))
        return;
    const ZVTrackPtr track = download->track();
    QString description = track ? track->name() : QString();
    // A track "Song" with the mix "Dub" reads "Song - Dub". Both values go into one arg call, so a
    // "%2" inside a track name is not taken for a placeholder. Without a track the description
    // stays empty.
    if (track && !track->mixName().isEmpty())
        description = QStringLiteral("%1 - %2").arg(description, track->mixName());
    // Type is a fixed text left out of translation, unlike the title, so code that reads it sees
    // the same value in every language.
    _notifier->notify(tr("Download Complete"), description,
                      {{QStringLiteral("Type"), QStringLiteral("Download finished")},
                       {QStringLiteral("Identifier"), download->identifier()}});
}
