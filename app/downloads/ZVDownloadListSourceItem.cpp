/*
 * Sets up a leaf row of the source list and works out its badge. statusValue asks the subclass for
 * a fresh count only while the status type is a count, and otherwise returns the one remembered
 * from the last such call.
 */
#include "ZVDownloadListSourceItem.h"

#include "DownloadsResources.h"
#include "ImageNamed.h"
#include "ZVDownloadController.h"

ZVDownloadListSourceItem::ZVDownloadListSourceItem(const QString &name, const QString &imageName)
{
    zvInitDownloadsResources();
    setName(name);
    setIsGroupItem(false);
    setShowsStatus(true);
    setIsLeaf(true);
    setImage(zvImageNamed(imageName));
}

ZVDownloadController *ZVDownloadListSourceItem::downloadController() const
{
    // Null when no controller is set or when it is of another class.
    return qobject_cast<ZVDownloadController *>(controller());
}

void ZVDownloadListSourceItem::countDidChange()
{
    Q_EMIT itemDidChange();
}

double ZVDownloadListSourceItem::statusValue() const
{
    if (statusType() == kStatusCount)
        _lastCount = double(listCount());
    return _lastCount;
}
