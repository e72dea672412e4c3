/*
 * Supplies a source list row whose count is the size of the controller's available downloads, read
 * at each call, or 0 without a controller.
 */
#include "ZVAvailableDownloadsSourceItem.h"

#include "ZVDownloadController.h"


ZVAvailableDownloadsSourceItem::ZVAvailableDownloadsSourceItem()
    : ZVDownloadListSourceItem(QStringLiteral("Available"), QStringLiteral("download_16"))
{}

ZVAvailableDownloadsSourceItem::~ZVAvailableDownloadsSourceItem() = default;

int ZVAvailableDownloadsSourceItem::listCount() const
{
    const ZVDownloadController *owner = downloadController();
    return owner ? int(owner->availableDownloads().size()) : 0;
}

