#pragma once

#include "SourceItem.h"
#include "SourceListContentProvider.h"
#include "ZVAccessorDelegate.h"
#include "ZVController.h"
#include "ZVDownloadFileState.h"
#include "ZVDownloaderDelegate.h"
#include "ZVModelTypes.h"
#include "foundation/UserDefaults.h"
#include "ui/ArrayController.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class ZVAccessor;
class ZVDataUtils;
class ZVDownloader;
class ZVLoginDetailsController;
class ZVDownloadListScreen;
class ZVDownloadListSourceItem;
class ZVDownloadSourceGroupItem;
class ZVStoreStack;

namespace zv {
class DesktopNotifier;
} // namespace zv

// The one downloads controller: it contributes the DOWNLOADS group of the source list
// (Available, Re-Download, Downloaded), reads the account's three download lists from the
// store, queues downloads into its two engines, records finished and already downloaded
// items (Downloaded records) and every bought track (Purchased records), files each finished
// file into the day's playlist and tells the user. It asks for the password again when a
// list request fails to log in, and tells the shell whether downloads are running. Each list
// has a screen of its own (ZVDownloadListScreen). Main thread only.
class ZVDownloadController : public ZVController,
                             public SourceListContentProvider,
                             public ZVAccessorDelegate,
                             public ZVDownloaderDelegate
{
    Q_OBJECT

public:
    enum class List { Available, ReDownload, Downloaded };

    static const QString kDownloadedLastCheckTimeKey;
    static const QString kCreatePlaylistKey;
    static const QString kLaunchLibraryKey;
    static const QString kNotificationsKey;

    // Made on first use; lives for the rest of the process. Its records go into the store
    // that setStoreStack named (none before).
    static ZVDownloadController &sharedInstance();
    static void setStoreStack(ZVStoreStack *stack);

    // stack: the local store of the records (none: nothing is recorded).
    explicit ZVDownloadController(ZVStoreStack *stack,
                                  zv::UserDefaults &defaults = zv::UserDefaults::standard(),
                                  QObject *parent = nullptr);
    ~ZVDownloadController() override;

    // Appends the "DOWNLOADS" group: Available, Re-Download, Downloaded, and restores the
    // Downloaded list from the local store once it is open (off the main thread).
    void addItems(QList<SourceItemPtr> &items) override;
    // Reads the row's list again and answers its screen.
    QWidget *viewForItem(SourceItem *item) override;

    SourceItemPtr downloadSourceGroupItem() const;
    SourceItemPtr availableItem() const { return _availableItem; }
    SourceItemPtr reDownloadItem() const { return _reDownloadItem; }
    SourceItemPtr downloadedItem() const { return _downloadedItem; }

    QList<ZVDownloadPtr> availableDownloads() const { return _availableDownloads; }
    QList<ZVDownloadPtr> redownloadDownloads() const { return _redownloadDownloads; }
    QList<ZVDownloadPtr> downloadedDownloads() const { return _downloadedDownloads; }
    zv::ArrayController *availableDownloadsController() const { return _availableController; }
    zv::ArrayController *redownloadController() const { return _redownloadController; }
    zv::ArrayController *downloadedController() const { return _downloadedController; }
    ZVDownloader *availableDownloader() const { return _availableDownloader.get(); }
    ZVDownloader *redownloadDownloader() const { return _redownloadDownloader.get(); }

    // Whether either engine has work (asked before the application quits).
    bool isDownloading() const;

    // Reading the lists.
    void fetchAvailableDownloads();
    void fetchRedownloadDownloads();
    void fetchDownloadedDownloads();

    // Queue the selected / all shown downloads of a list that are Ready or in Error.
    void download(QObject *sender = nullptr);
    void downloadAll(QObject *sender = nullptr);
    void redownload(QObject *sender = nullptr);
    void redownloadAll(QObject *sender = nullptr);
    // Queues the Downloaded rows whose file is not here whole (never downloaded on this
    // computer, missing or incomplete) into the Re-Download engine.
    void downloadAgain(const QList<ZVDownloadPtr> &downloads);
    // Whether the row's file is known not to be here whole and no transfer of it is under way.
    bool canDownloadAgain(const ZVDownloadPtr &download) const;
    // What is known of a Downloaded row's file; checked off the main thread whenever the
    // Downloaded list or one of its files changes.
    ZVDownloadFileState fileState(qint64 identifier) const;
    // Reads the whole Downloaded list again, past the last check time.
    void resetLastCheckTime(QObject *sender = nullptr);
    // The settings buttons: the application's preferences at the downloads pane.
    void showSettings(QObject *sender = nullptr);

    // Whether at least one of them is Ready or in Error.
    static bool isActionValidForDownloads(const QList<ZVDownloadPtr> &downloads);

    // The screens of the three lists (children of this controller), each built on first use:
    // when first shown, or when asked for here.
    ZVDownloadListScreen *availableScreen() const;
    ZVDownloadListScreen *reDownloadScreen() const;
    ZVDownloadListScreen *downloadedScreen() const;
    // Whether the list's screen has been built yet.
    bool hasScreen(List list) const { return _screenBuilt[int(list)]; }

    // Filters the Downloaded list for the download, selects it, scrolls to it and selects
    // the "Downloaded" row; nothing when the download is not listed.
    void showDownloadedItemWithIdentifier(qint64 identifier);
    // Select the "Available" and the "Re-Download" row.
    void showAvailableView(QObject *sender);
    void showReDownloadView(QObject *sender);

    // The day's playlist name: "Trackmoor Downloads - <short date>", cleaned as a file name.
    static QString playlistNameForDate(const QDate &date);
    // The prompt used for the password (the shared one by default; not owned).
    void setLoginController(ZVLoginDetailsController *controller);
    // The application's notifier, which posts the finished-download notices and hears their
    // clicks (not owned); without one no notice is posted.
    void setNotifier(zv::DesktopNotifier *notifier);

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

    void downloaderDidStart(ZVDownloader *downloader, const ZVDownloadPtr &download) override;
    void downloaderDidReceiveData(ZVDownloader *downloader, const ZVDownloadPtr &download) override;
    void downloaderDidEnd(ZVDownloader *downloader, const ZVDownloadPtr &download) override;
    void downloaderDidFail(ZVDownloader *downloader, const ZVDownloadPtr &download,
                           const zv::Error &error) override;

Q_SIGNALS:
    // The list's rows or their states changed (the screens redraw).
    void listChanged(ZVDownloadController::List list);
    // One download's progress moved.
    void progressChanged(const ZVDownloadPtr &download);
    // The playlist work of a finished file is done (whether or not anything was added).
    void playlistUpdated(const ZVDownloadPtr &download);

private:
    struct ListState
    {
        List list;
        SourceItemPtr item;
        std::shared_ptr<ZVAccessor> accessor;
        bool awaitingPrompt = false;     // waiting for the log-in path
        bool retriedAfterLogIn = false; // read again after a log-in, no page yet
    };

    static void selectSourceItem(const SourceItemPtr &item);
    // The list's screen, built the first time.
    ZVDownloadListScreen *screen(List list) const;
    void forgetStore();
    ZVDataUtils *dataUtils();
    ListState *stateForAccessor(const ZVAccessor *accessor);
    ListState &state(List list);
    void fetch(ListState &state);
    void handleAvailablePage(ListState &state, const QVariantList &page, bool checkDownloaded);
    void handleDownloadedPage(ListState &state, const QVariantList &page);
    void finishRead(ListState &state);
    bool processDownloadedDownloads(const QList<ZVDownloadPtr> &downloads);
    void updatePurchased(const ZVTrackPtr &track);
    void loadDownloadedDownloads();
    void restoreDownloadedInBackground();
    void takeRestoredDownloads(const QList<ZVDownloadPtr> &restored);
    // Checks the Downloaded rows' files at the next turn of the event loop.
    void scheduleFileCheck();
    void checkDownloadedFiles();
    ZVDownloadListSourceItem *listItem(List list) const;
    void loginForList(ListState &state, const QString &message, const QString &info, bool failed);
    void objectsDidChange(const QVariantMap &userInfo);
    void queue(zv::ArrayController *controller, ZVDownloader *downloader, bool all);
    void addDownloadToPlaylist(const ZVDownloadPtr &download);
    void notifyUser(const ZVDownloadPtr &download);
    List listOfDownloader(const ZVDownloader *downloader) const;

    std::shared_ptr<ZVDownloadSourceGroupItem> _downloadSourceGroupItem;
    SourceItemPtr _availableItem;
    SourceItemPtr _reDownloadItem;
    SourceItemPtr _downloadedItem;
    // Children of this controller: the screens of the three rows.
    QPointer<ZVDownloadListScreen> _availableScreen;
    QPointer<ZVDownloadListScreen> _reDownloadScreen;
    QPointer<ZVDownloadListScreen> _downloadedScreen;
    bool _screenBuilt[3] = {false, false, false};

    QList<ZVDownloadPtr> _availableDownloads;
    QList<ZVDownloadPtr> _redownloadDownloads;
    QList<ZVDownloadPtr> _downloadedDownloads;
    QPointer<zv::ArrayController> _availableController;
    QPointer<zv::ArrayController> _redownloadController;
    QPointer<zv::ArrayController> _downloadedController;
    ListState _available;
    ListState _redownload;
    ListState _downloaded;

    ZVStoreStack *_stack;
    bool _usesSharedStack = false; // the store named by setStoreStack
    std::unique_ptr<ZVDataUtils> _dataUtils;
    bool _downloadedLoaded = false;
    int _storeGeneration = 0; // counts the stores forgotten, so a late restore is dropped
    QHash<qint64, ZVDownloadFileState> _fileStates;
    bool _fileCheckScheduled = false;
    zv::UserDefaults &_defaults;
    std::unique_ptr<ZVDownloader> _availableDownloader;
    std::unique_ptr<ZVDownloader> _redownloadDownloader;
    QPointer<ZVLoginDetailsController> _loginController;
    QPointer<zv::DesktopNotifier> _notifier;
    quint64 _contextObserver = 0;
};
