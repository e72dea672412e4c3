/*
 * Builds the group and its three rows. The group holds the same row objects twice: as typed
 * members for the accessors and as its children, in the order they are given here. The group and
 * each row get the controller before the rows are attached.
 */
#include "ZVDownloadSourceGroupItem.h"

#include "ZVAvailableDownloadsSourceItem.h"
#include "ZVDownloadController.h"
#include "ZVDownloadedSourceItem.h"
#include "ZVRedownloadSourceItem.h"

ZVDownloadSourceGroupItem::ZVDownloadSourceGroupItem(ZVDownloadController *controller)
    : _availableDownloadsItem(std::make_shared<ZVAvailableDownloadsSourceItem>())
    , _redownloadItem(std::make_shared<ZVRedownloadSourceItem>())
    , _downloadedItem(std::make_shared<ZVDownloadedSourceItem>())
{
    setName(QStringLiteral("DOWNLOADS"));
    setIsGroupItem(true);
    setIsLeaf(false);
    setIsExpandable(false);
    setController(controller);
    // The rows have three different types, so each is converted to the common pointer type to
    // share one loop.
    for (const SourceItemPtr &item :
         {SourceItemPtr(_availableDownloadsItem), SourceItemPtr(_redownloadItem),
          SourceItemPtr(_downloadedItem)})
        item->setController(controller);
    setChildren({_availableDownloadsItem, _redownloadItem, _downloadedItem});
}

ZVDownloadSourceGroupItem::~ZVDownloadSourceGroupItem() = default;
