#pragma once

#include "SourceItem.h"

// The "Browser" row of the store group: a selectable leaf whose controller is the browser,
// which makes the one item and sets itself as its controller.
class ZVBrowserSourceItem : public SourceItem
{
    Q_OBJECT

public:
    ZVBrowserSourceItem();
};
