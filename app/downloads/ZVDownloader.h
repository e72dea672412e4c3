#pragma once

#include "ZVAccessorDelegate.h"
#include "ZVDownloadFileNamer.h"
#include "ZVDownloaderDelegate.h"
#include "ZVLoginDetailsController.h"
#include "ZVModelTypes.h"
#include "foundation/UserDefaults.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class ZVAccessor;
class ZVURLDownload;

namespace zv {
class OperationQueue;
}

// One download queue with its own limit on parallel work: for each queued download it makes
// sure the track's release is known in detail, asks the store for the file URL, builds the
// destination folder from the naming settings, has the file transferred (on the downloads
// operation queue) and tells its delegate. A log-in failure on the way asks the user for the
// password again through the shared log-in prompt and goes on. The engine's state lives on
// the main thread; the transfers report to it there.
class ZVDownloader : public QObject, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    // Download status values.
    enum Status : int { Ready = 1, Pending = 2, Downloading = 3, Done = 4, Failed = 6 };

    static const QString kMaxConcurrentDownloadsKey;
    static const QString kDownloadLocationKey;
    static const QString kUseAdvancedNamingKey;
    static const QString kFolderStructureKey;
    static const QString kUsernameKey;

    // The delegate must outlive the downloader (it owns it).
    explicit ZVDownloader(ZVDownloaderDelegate *delegate,
                          zv::UserDefaults &defaults = zv::UserDefaults::standard(),
                          QObject *parent = nullptr);
    // Stops the transfers (their partial files go) and drops the requests.
    ~ZVDownloader() override;

    // The prompt to ask for the password (the shared one by default; not owned).
    void setLoginController(ZVLoginDetailsController *controller);

    // Queues the download (status 2) and runs a scheduling pass unless one already runs.
    void download(const ZVDownloadPtr &download);
    // One scheduling pass: starts at most one download's chain when the limit allows.
    void processPending();
    // Sends every queued download back to Ready and empties the queue.
    void clearPending();
    // Whether anything is queued, transferring, asked of the store, having its folder made or
    // waiting for the password.
    bool isDownloading() const;
    bool isRunning() const { return _isRunning; }

    QList<ZVDownloadPtr> pendingDownloads() const { return _pendingDownloads; }
    QList<ZVDownloadPtr> runningDownloads() const;
    int outstandingRequestCount() const { return int(_outstandingRequests.size()); }

    // The queue every downloader's transfers run on.
    static zv::OperationQueue &downloadsQueue();

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

private:
    void requestReleaseInfoForDownload(const ZVDownloadPtr &download);
    void requestURLForDownload(const ZVDownloadPtr &download);
    // Works the folder out from the settings and makes it with its missing parents on the
    // downloads queue; then(true) on the main thread once it is there (the download's
    // destination folder set), then(false) when it cannot be (the download failed with the
    // reason). Nothing is called when the downloader is gone by then.
    void createDestinationFolderForDownload(const ZVDownloadPtr &download,
                                            std::function<void(bool created)> then);
    void failDestinationFolder(const ZVDownloadPtr &download, const QString &folder,
                               const QString &failure);
    void startDownload(const ZVDownloadPtr &download);
    void loginForDownload(const ZVDownloadPtr &download, const QString &message,
                          const QString &info, bool failed);
    // The log-in was cancelled: the downloads that waited for one and the queued ones go back
    // to Ready.
    void cancelAwaitingLogin();
    void loginFinished(const ZVLoginDetailsController::LogInResult &result);
    static QString failureText(const zv::Error &error);

    // Transfer events.
    void downloadDidBegin(ZVURLDownload *transfer);
    void downloadDidCreateDestination(ZVURLDownload *transfer, const QString &path,
                                      qint64 expected);
    void downloadDidReceiveData(ZVURLDownload *transfer, qint64 received);
    void downloadDidFinish(ZVURLDownload *transfer, const QString &finalPath);
    void downloadDidFail(ZVURLDownload *transfer, const zv::Error &error, bool renameFailed);

    std::shared_ptr<ZVAccessor> takeOutstanding(ZVAccessor *accessor);
    void fail(const ZVDownloadPtr &download, const zv::Error &error, const QString &message);
    QString levelForValue(const ZVTrackPtr &track, qint64 value) const;

    ZVDownloaderDelegate *_delegate;
    zv::UserDefaults &_defaults;
    QPointer<ZVLoginDetailsController> _loginController;
    QList<ZVDownloadPtr> _pendingDownloads;
    QHash<ZVURLDownload *, std::shared_ptr<ZVURLDownload>> _runningDownloads;
    QList<std::shared_ptr<ZVAccessor>> _outstandingRequests;
    // Downloads whose destination folder is being made on the downloads queue.
    QList<ZVDownloadPtr> _makingFolders;
    bool _isRunning = false;
    ZVDownloadFileNamer _fileNamer;

    // Downloads whose requests need a log-in, waiting for the one log-in path (first: the one
    // that asked), and those retried after it.
    QList<ZVDownloadPtr> _awaitingLogin;
    QList<ZVDownloadPtr> _retriedAfterLogIn;
    bool _askingForLogIn = false;
};
