#include "ZVCrateTableView.h"

#include <QPointer>

namespace {

QPointer<ZVCrateTableView> &dragging()
{
    static QPointer<ZVCrateTableView> table;
    return table;
}

} // namespace

ZVCrateTableView::~ZVCrateTableView() = default;

ZVCrateTableView *ZVCrateTableView::draggingTable()
{
    return dragging();
}

void ZVCrateTableView::setDraggingTable(ZVCrateTableView *table)
{
    dragging() = table;
}

void ZVCrateTableView::startDrag(Qt::DropActions supportedActions)
{
    // The drag runs (and is dropped) inside this call.
    setDraggingTable(this);
    ZVTableView::startDrag(supportedActions);
    setDraggingTable(nullptr);
}
