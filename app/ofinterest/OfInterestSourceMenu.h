#pragma once

class QMenu;
class ZVOfInterestController;

// The context menu of the Releases and Charts rows: Update, Reset Last Update Time, the two
// Mark All commands (each disabled while no stored row is left to mark) and Manage.
namespace OfInterestSourceMenu {
// A new menu (the caller owns it); releases picks the Releases row's commands.
QMenu *make(ZVOfInterestController *controller, bool releases);
} // namespace OfInterestSourceMenu
