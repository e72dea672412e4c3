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

    // The crate table whose rows are being dragged in this process, or none. A drop also
    // asks the event's source; this one holds where the platform's drag does not tell it.
    static ZVCrateTableView *draggingTable();
    static void setDraggingTable(ZVCrateTableView *table);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
