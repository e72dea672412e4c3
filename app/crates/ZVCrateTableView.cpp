#include "ZVCrateTableView.h"

ZVCrateTableView::~ZVCrateTableView() = default;

void ZVCrateTableView::startDrag(Qt::DropActions supportedActions)
{
    // The drag runs (and is dropped) inside this call.
    setDraggingRows(true);
    ZVTableView::startDrag(supportedActions);
    setDraggingRows(false);
}
