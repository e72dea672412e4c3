#pragma once

#include "ZVDownloadListSourceItem.h"

// The Available row of the DOWNLOADS group; its badge counts the controller's availableDownloads.
class ZVAvailableDownloadsSourceItem : public ZVDownloadListSourceItem
{
    Q_OBJECT

public:
    ZVAvailableDownloadsSourceItem();
    ~ZVAvailableDownloadsSourceItem() override;

protected:
    int listCount() const override;
};
