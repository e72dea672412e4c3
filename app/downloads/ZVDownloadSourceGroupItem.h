#pragma once

#include "SourceItem.h"

#include <memory>

class ZVAvailableDownloadsSourceItem;
class ZVDownloadController;
class ZVDownloadedSourceItem;
class ZVRedownloadSourceItem;

// The DOWNLOADS group of the source list: a header that is always expanded, with the rows
// Available, Re-Download and Downloaded, each shown through the downloads controller.
class ZVDownloadSourceGroupItem : public SourceItem
{
    Q_OBJECT

public:
    explicit ZVDownloadSourceGroupItem(ZVDownloadController *controller);
    ~ZVDownloadSourceGroupItem() override;

    std::shared_ptr<ZVAvailableDownloadsSourceItem> availableDownloadsItem() const
    {
        return _availableDownloadsItem;
    }
    std::shared_ptr<ZVRedownloadSourceItem> redownloadItem() const { return _redownloadItem; }
    std::shared_ptr<ZVDownloadedSourceItem> downloadedItem() const { return _downloadedItem; }

private:
    std::shared_ptr<ZVAvailableDownloadsSourceItem> _availableDownloadsItem;
    std::shared_ptr<ZVRedownloadSourceItem> _redownloadItem;
    std::shared_ptr<ZVDownloadedSourceItem> _downloadedItem;
};
