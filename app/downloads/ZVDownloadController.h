#pragma once

#include "SourceItem.h"
#include "SourceListContentProvider.h"

#include <QObject>
#include <QPointer>

class ZVPlaceholderController;

// The one downloads controller: it contributes the DOWNLOADS group of the source list
// (Available, Re-Download, Downloaded), tells whether downloads are running and selects its
// rows on request. The download engine and the lists are not there yet: each row shows only
// its title, and whether downloads run is a plain flag. Main thread only.
class ZVDownloadController : public QObject, public SourceListContentProvider
{
    Q_OBJECT

public:
    // Made on first use (with its group and screens); lives for the rest of the process.
    static ZVDownloadController &sharedInstance();

    // Appends the "DOWNLOADS" group: Available, Re-Download, Downloaded.
    void addItems(QList<SourceItemPtr> &items) override;

    SourceItemPtr downloadSourceGroupItem() const { return _downloadSourceGroupItem; }
    SourceItemPtr availableItem() const { return _availableItem; }
    SourceItemPtr reDownloadItem() const { return _reDownloadItem; }
    SourceItemPtr downloadedItem() const { return _downloadedItem; }

    // Whether downloads are pending or running (asked before the application quits).
    bool isDownloading() const { return _isDownloading; }
    void setIsDownloading(bool isDownloading) { _isDownloading = isDownloading; }

    // Selects the "Downloaded" row (the download itself is not listed yet).
    void showDownloadedItemWithIdentifier(qint64 identifier);
    // Select the "Available" and the "Re-Download" row.
    void showAvailableView(QObject *sender);
    void showReDownloadView(QObject *sender);

private:
    ZVDownloadController();

    // Through the application controller; nothing happens before it exists.
    static void selectSourceItem(const SourceItemPtr &item);

    SourceItemPtr _downloadSourceGroupItem;
    SourceItemPtr _availableItem;
    SourceItemPtr _reDownloadItem;
    SourceItemPtr _downloadedItem;
    // Children of this controller.
    QPointer<ZVPlaceholderController> _availableController;
    QPointer<ZVPlaceholderController> _reDownloadController;
    QPointer<ZVPlaceholderController> _downloadedController;
    bool _isDownloading = false;
};
