#include "ZVDownloadController.h"

#include "AppControllerInterface.h"
#include "DownloadsResources.h"
#include "ImageNamed.h"
#include "ZVPlaceholderController.h"

namespace {

SourceItemPtr makeRow(const QString &name, const QString &imageName,
                      ZVPlaceholderController *controller)
{
    auto item = std::make_shared<SourceItem>();
    item->setName(name);
    item->setIsGroupItem(false);
    item->setShowsStatus(true);
    item->setIsLeaf(true);
    item->setImage(zvImageNamed(imageName));
    item->setController(controller);
    controller->setSourceItem(item);
    return item;
}

} // namespace

ZVDownloadController &ZVDownloadController::sharedInstance()
{
    static ZVDownloadController *shared = new ZVDownloadController; // whole process
    return *shared;
}

ZVDownloadController::ZVDownloadController()
{
    zvInitDownloadsResources();

    _availableController = new ZVPlaceholderController(tr("Available"), this);
    _reDownloadController = new ZVPlaceholderController(tr("Re-Download"), this);
    _downloadedController = new ZVPlaceholderController(tr("Downloaded"), this);
    _availableItem
        = makeRow(QStringLiteral("Available"), QStringLiteral("download_16"), _availableController);
    _reDownloadItem = makeRow(QStringLiteral("Re-Download"), QStringLiteral("redownload_16"),
                              _reDownloadController);
    _downloadedItem = makeRow(QStringLiteral("Downloaded"), QStringLiteral("downloaded_16"),
                              _downloadedController);

    _downloadSourceGroupItem = std::make_shared<SourceItem>();
    _downloadSourceGroupItem->setName(QStringLiteral("DOWNLOADS"));
    _downloadSourceGroupItem->setIsGroupItem(true);
    _downloadSourceGroupItem->setIsLeaf(false);
    _downloadSourceGroupItem->setIsExpandable(false);
    _downloadSourceGroupItem->setChildren({_availableItem, _reDownloadItem, _downloadedItem});
}

void ZVDownloadController::addItems(QList<SourceItemPtr> &items)
{
    items.append(_downloadSourceGroupItem);
}

void ZVDownloadController::showDownloadedItemWithIdentifier(qint64 identifier)
{
    Q_UNUSED(identifier)
    selectSourceItem(_downloadedItem);
}

void ZVDownloadController::showAvailableView(QObject *sender)
{
    Q_UNUSED(sender)
    selectSourceItem(_availableItem);
}

void ZVDownloadController::showReDownloadView(QObject *sender)
{
    Q_UNUSED(sender)
    selectSourceItem(_reDownloadItem);
}

void ZVDownloadController::selectSourceItem(const SourceItemPtr &item)
{
    if (AppControllerInterface *appController = AppControllerInterface::shared())
        appController->selectSourceListItem(item.get());
}
