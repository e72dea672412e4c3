/*
 * Attaches a dialog to a window as a frameless, window-modal sheet and keeps it centred on the
 * window's sheet edge. begin() sets the dialog up and gives it a follower, an event filter on both
 * widgets that recomputes the position whenever either changes size or the window moves.
 */
#include "Sheet.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace zv {

SheetHost::~SheetHost() = default;

namespace {

// Keeps a sheet on its window's sheet edge while the window moves or resizes, and while
// the sheet itself changes size.
class SheetFollower : public QObject
{
public:
    SheetFollower(QDialog *sheet, QWidget *window)
        : QObject(sheet)
        , _sheet(sheet)
        , _window(window)
    {
        // The follower is the sheet's child, so the filtering ends when the dialog is destroyed.
        window->installEventFilter(this);
        sheet->installEventFilter(this);
    }

    void place()
    {
        if (!_sheet || !_window)
            return;
        const QRect frame(_window->mapToGlobal(QPoint(0, 0)), _window->size());
        _sheet->move(Sheet::origin(_sheet->size(), frame, Sheet::topForWindow(_window)));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) {
            // The sheet's own moves are left out, because place() causes them.
            if (watched == _window || (watched == _sheet && type != QEvent::Move))
                place();
        }
        return false;
    }

private:
    QPointer<QDialog> _sheet;
    QPointer<QWidget> _window;
};

} // namespace

QPoint Sheet::origin(const QSize &sheetSize, const QRect &windowGeometry, int top)
{
    // A sheet 300 wide over a window 800 wide at x = 100 goes to 100 + 250 = 350.
    return QPoint(windowGeometry.x() + (windowGeometry.width() - sheetSize.width()) / 2,
                  windowGeometry.y() + top);
}

int Sheet::topForWindow(const QWidget *window)
{
    if (const auto *host = dynamic_cast<const SheetHost *>(window))
        return host->sheetTop();
    return 0;
}

void Sheet::begin(QDialog *dialog, QWidget *window)
{
    if (!dialog)
        return;
    window = window ? window->window() : nullptr;
    if (!window) {
        dialog->show();
        return;
    }
    // Changing the parent hides the dialog, so show() has to come later.
    dialog->setParent(window, Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setWindowModality(Qt::WindowModal);
    auto *follower = new SheetFollower(dialog, window);
    dialog->adjustSize();
    follower->place();
    dialog->show();
    // Placed again in case showing changed the size.
    follower->place();
}

int Sheet::run(QDialog *dialog, QWidget *window)
{
    if (!dialog)
        return QDialog::Rejected;
    begin(dialog, window);
    return dialog->exec();
}

} // namespace zv
