#pragma once

#include "ZVDownloadListSourceItem.h"

class QMenu;

// The Downloaded row of the DOWNLOADS group; its badge counts the controller's
// downloadedDownloads, and its menu resets the list's last check time.
class ZVDownloadedSourceItem : public ZVDownloadListSourceItem
{
    Q_OBJECT

public:
    ZVDownloadedSourceItem();

    // One entry, "Reset Last Check Time", which has the controller read the whole list again.
    QMenu *contextMenu() override;

protected:
    int listCount() const override;
};
