#pragma once

#include "ZVTableView.h"

// The item table of the crate lists. It behaves as any item table; a drop onto a crate row
// asks it whether the drag came out of it, which makes the drop a move.
class ZVCrateTableView : public ZVTableView
{
    Q_OBJECT

public:
    using ZVTableView::ZVTableView;
    ~ZVCrateTableView() override;

    // Whether this table's rows are being dragged. A drop also asks the event's source; this
    // holds where the platform's drag does not tell it. Set while the drag runs.
    bool isDraggingRows() const { return _draggingRows; }
    void setDraggingRows(bool dragging) { _draggingRows = dragging; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    bool _draggingRows = false;
};
