#pragma once

class QPoint;
class QWidget;

// Moves the window so that its top-left corner is at the point (a window opened at the
// pointer), then as far left and up as it takes for the whole window, frame included, to lie
// on the screen that holds the point (within its available area, off the panels). A window
// larger than the screen keeps its top-left corner on it. Works where the application places
// its windows itself (X11); on Wayland the compositor places them.
void zvMoveWindowNear(QWidget *window, const QPoint &topLeft);

// Shows the window, raised and active; when centre is set, first centres it on the primary
// screen's available area (as a window opened from a menu comes up).
void zvShowWindow(QWidget *window, bool centre);
