#pragma once

#include "ZVModelTypes.h"
#include "foundation/Error.h"

class ZVDownloader;

// What a download engine tells its owner, on the main thread. Every message is optional.
class ZVDownloaderDelegate
{
public:
    virtual ~ZVDownloaderDelegate() = default;
    // The transfer has begun.
    virtual void downloaderDidStart(ZVDownloader *downloader, const ZVDownloadPtr &download)
    {
        Q_UNUSED(downloader)
        Q_UNUSED(download)
    }
    // The progress moved by more than 4024 bytes since it was last shown.
    virtual void downloaderDidReceiveData(ZVDownloader *downloader, const ZVDownloadPtr &download)
    {
        Q_UNUSED(downloader)
        Q_UNUSED(download)
    }
    // The file has its final name and its origin attribute.
    virtual void downloaderDidEnd(ZVDownloader *downloader, const ZVDownloadPtr &download)
    {
        Q_UNUSED(downloader)
        Q_UNUSED(download)
    }
    // A store request, the destination folder (null error), the transfer or the final
    // rename failed; the download has status 6 and its message.
    virtual void downloaderDidFail(ZVDownloader *downloader, const ZVDownloadPtr &download,
                                   const zv::Error &error)
    {
        Q_UNUSED(downloader)
        Q_UNUSED(download)
        Q_UNUSED(error)
    }
};
