#pragma once

class QMenu;
class QWidget;

// The Columns menu of the main window, filled by the item table that has the focus.
namespace ZVColumnsMenu {

// Whether the widget is an item table.
bool isItemTable(const QWidget *widget);
// Empties the menu and lets the table fill it; false (menu left alone) for anything else.
bool fill(QWidget *table, QMenu *menu);

} // namespace ZVColumnsMenu
