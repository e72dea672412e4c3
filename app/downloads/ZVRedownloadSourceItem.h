#pragma once

#include "ZVDownloadListSourceItem.h"

// The Re-Download row of the DOWNLOADS group; its badge counts the controller's redownloadDownloads.
class ZVRedownloadSourceItem : public ZVDownloadListSourceItem
{
    Q_OBJECT

public:
    ZVRedownloadSourceItem();
    ~ZVRedownloadSourceItem() override;

protected:
    int listCount() const override;
};
