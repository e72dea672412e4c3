#pragma once

class QMenu;
class ZVOfInterestController;

// The context menu of the Releases and Charts rows: Update, Reset Last Update Time, the two
// Mark All commands (each disabled while no stored row is left to mark) and Manage.
namespace OfInterestSourceMenu {
// Fills an empty menu; releases picks the Releases row's commands.
void fill(QMenu *menu, ZVOfInterestController *controller, bool releases);
} // namespace OfInterestSourceMenu
