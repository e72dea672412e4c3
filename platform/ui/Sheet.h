#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QDialog;
class QWidget;

namespace zv {

// A window that places its sheets itself: the top edge a sheet meets, in the window's own
// coordinates (its title bar's lower edge, say).
class SheetHost
{
public:
    virtual ~SheetHost();
    virtual int sheetTop() const = 0;
};

// Sheets: dialogs modal to one window, without a frame of their own, centred across it with
// their top on the window's sheet edge (the top of the window unless it is a SheetHost).
// They follow the window while it moves or resizes.
class Sheet
{
public:
    // Makes dialog a sheet of window and shows it (it is not run: the caller connects to
    // finished()). The dialog's parent becomes window.
    static void begin(QDialog *dialog, QWidget *window);
    // The same, run until the dialog is done; answers its result code.
    static int run(QDialog *dialog, QWidget *window);

    // Where a sheet of that size goes, in global coordinates, over a window whose content
    // is at windowGeometry (global) and whose sheet edge is at top.
    static QPoint origin(const QSize &sheetSize, const QRect &windowGeometry, int top);
    // The sheet edge of a window, in its coordinates.
    static int topForWindow(const QWidget *window);
};

} // namespace zv
