/*
 * Hands the base class two fixed strings and counts the controller's list afresh at each call,
 * giving 0 while there is no controller.
 */
#include "ZVRedownloadSourceItem.h"

#include "ZVDownloadController.h"


ZVRedownloadSourceItem::ZVRedownloadSourceItem()
    : ZVDownloadListSourceItem(QStringLiteral("Re-Download"), QStringLiteral("redownload_16"))
{}

ZVRedownloadSourceItem::~ZVRedownloadSourceItem() = default;

int ZVRedownloadSourceItem::listCount() const
{
    const ZVDownloadController *owner = downloadController();
    return owner ? int(owner->redownloadDownloads().size()) : 0;
}

