#include "ZVKeyboardNavigation.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

bool isControlTab(const QKeyEvent *key, bool *forward)
{
    const Qt::KeyboardModifiers modifiers
        = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (key->key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        *forward = true;
        return true;
    }
    if ((key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab)
        && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        *forward = false;
        return true;
    }
    return false;
}

// The next (or previous) widget of the window's focus chain that Tab reaches.
QWidget *nextTabStop(QWidget *window, QWidget *from, bool forward)
{
    QWidget *candidate = from ? from : window;
    for (;;) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == from)
            return nullptr;
        // The chain goes round through the window itself.
        if (candidate == window) {
            if (!from)
                return nullptr;
            continue;
        }
        if (candidate->window() == window && (candidate->focusPolicy() & Qt::TabFocus)
            && candidate->isVisibleTo(window) && candidate->isEnabled() && !candidate->focusProxy())
            return candidate;
    }
}

} // namespace

void ZVKeyboardNavigation::install(QWidget *mainWindow)
{
    static ZVKeyboardNavigation *filter = nullptr;
    if (!filter) {
        filter = new ZVKeyboardNavigation(qApp);
        qApp->installEventFilter(filter);
    }
    filter->_mainWindow = mainWindow;
}

bool ZVKeyboardNavigation::closesWindow(const QWidget *window, const QKeyEvent *key) const
{
    if (window == _mainWindow || window->isModal())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
        || type == Qt::Desktop)
        return false;
    const Qt::KeyboardModifiers modifiers
        = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    return (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
           || (key->key() == Qt::Key_W && modifiers == Qt::ControlModifier);
}

bool ZVKeyboardNavigation::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Only the focused widget and its window matter; other receivers (a web view's items)
    // are compared, never asked.
    QWidget *focus = QApplication::focusWidget();
    QWidget *active = QApplication::activeWindow();
    QWidget *widget = nullptr;
    if (focus && watched == focus)
        widget = focus;
    else if (focus && watched == focus->window())
        widget = focus->window();
    else if (active && watched == active)
        widget = active;
    if (!widget)
        return false;
    bool forward = true;
    // Lists and text editors take Tab and Ctrl+Tab themselves; Ctrl+Tab leaves them.
    if (type == QEvent::KeyPress && !widget->isWindow() && widget->hasFocus()
        && (qobject_cast<QAbstractItemView *>(widget) || qobject_cast<QTextEdit *>(widget)
            || qobject_cast<QPlainTextEdit *>(widget))
        && isControlTab(key, &forward)) {
        if (QWidget *next = nextTabStop(widget->window(), widget, forward)) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // A key reaches its window only when no widget on the way took it.
    QWidget *window = widget->isWindow() ? widget : nullptr;
    if (!window)
        return false;
    if (closesWindow(window, key)) {
        // Ctrl+W is the window's, not the application's Close Tab (the browser's tab in the
        // main window only); Escape is left to a window's own shortcut first.
        if (type == QEvent::ShortcutOverride) {
            if (key->key() != Qt::Key_W)
                return false;
            event->accept();
            return true;
        }
        window->close();
        return true;
    }
    if (type == QEvent::KeyPress && isControlTab(key, &forward)) {
        if (QWidget *next = nextTabStop(window, window->focusWidget(), forward)) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}
