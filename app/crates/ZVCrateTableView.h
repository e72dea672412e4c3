#pragma once

#include "ZVTableView.h"

// The item table of the crate lists. It behaves as any item table; its class tells a drop
// onto a crate row that the drag came out of a crate list, which makes it a move.
class ZVCrateTableView : public ZVTableView
{
    Q_OBJECT

public:
    using ZVTableView::ZVTableView;
    ~ZVCrateTableView() override;
};
