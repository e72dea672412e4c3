/*
 * Hands the Columns menu to the item table, recognised by a cast, which writes its own items into
 * it.
 */
#include "ZVColumnsMenu.h"

#include "ZVTableView.h"

#include <QMenu>

namespace ZVColumnsMenu {

bool isItemTable(const QWidget *widget)
{
    return qobject_cast<const ZVTableView *>(widget) != nullptr;
}

bool fill(QWidget *widget, QMenu *menu)
{
    auto *table = qobject_cast<ZVTableView *>(widget);
    if (!table || !menu)
        return false;
    // Emptied only after both checks have passed, so a refusal keeps the old items.
    menu->clear();
    table->updateEnableColumnsMenu(menu);
    return true;
}

} // namespace ZVColumnsMenu
