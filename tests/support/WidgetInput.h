#pragma once

// Input as a person gives it to real widgets: clicks and keys that travel through the window
// system's path (so that a right click becomes a context-menu event, as on screen, and a key
// reaches the widget with the focus), entries of an open menu chosen by clicking them, and the
// buttons of a modal alert clicked once it shows.
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace zv::test {

// Clicks at a point of the widget through its top-level window, as the X server delivers it.
inline void clickThroughWindow(QWidget *widget, QPoint point, Qt::MouseButton button,
                               Qt::KeyboardModifiers modifiers = {})
{
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    if (!window)
        return;
    QTest::mouseClick(window, button, modifiers, widget->mapTo(top, point));
}

inline void rightClick(QWidget *widget, QPoint point)
{
    clickThroughWindow(widget, point, Qt::RightButton);
}

// Types the text as on the keyboard: each key goes to the widget's top-level window, which
// hands it to whichever widget has the focus there at that moment. Latin-1 text only.
inline void typeThroughWindow(QWidget *widget, const QString &text)
{
    QWindow *window = widget->window()->windowHandle();
    if (!window)
        return;
    for (const QChar character : text)
        QTest::keyClick(window, character.toLatin1());
}

// Presses at a point and holds the button for that long before letting go (the release
// lands where the press was, unless the press opened a popup that took the pointer).
inline void pressAndHold(QWidget *widget, QPoint point, std::chrono::milliseconds hold)
{
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    if (!window)
        return;
    const QPoint inWindow = widget->mapTo(top, point);
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow);
    spinEventLoop(hold);
    if (QWidget *popup = QApplication::activePopupWidget()) {
        // The popup grabs the pointer: the release goes to it, where the pointer stands.
        if (QWindow *popupWindow = popup->windowHandle())
            QTest::mouseRelease(popupWindow, Qt::LeftButton, {},
                                popup->mapFromGlobal(widget->mapToGlobal(point)));
        return;
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow);
}

// The open popup menu, if any.
inline QMenu *openMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// The entry of a menu whose title (mnemonic marks left out) is the text, or none.
inline QAction *menuEntry(const QMenu *menu, const QString &title)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        QString text = action->text();
        text.remove(QLatin1Char('&'));
        if (text == title)
            return action;
    }
    return nullptr;
}

// The titles of a menu's entries in order, separators left out.
// The menu bar's menu of that object name (titles are translated); null when there is none.
inline QMenu *menuBarMenu(const QMenuBar *bar, const QString &objectName)
{
    if (!bar)
        return nullptr;
    for (const QAction *item : bar->actions()) {
        if (item->menu() && item->menu()->objectName() == objectName)
            return item->menu();
    }
    return nullptr;
}

inline QStringList menuTitles(const QMenu *menu)
{
    QStringList titles;
    if (!menu)
        return titles;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            titles.append(action->text().remove(QLatin1Char('&')));
    }
    return titles;
}

// Clicks the entry of an open menu; false when the menu shows no such entry.
inline bool clickMenuEntry(QMenu *menu, const QString &title)
{
    QAction *action = menuEntry(menu, title);
    if (!menu || !action || !menu->isVisible())
        return false;
    const QRect place = menu->actionGeometry(action);
    if (place.isEmpty())
        return false;
    QTest::mouseMove(menu->windowHandle(), place.center());
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, place.center());
    return true;
}

// Clicks the button of the next modal alert once it shows (within the time-out), while the
// code under test waits in the alert. What it saw stays for the test to check.
class AlertButtonClick : public QObject
{
public:
    explicit AlertButtonClick(const QString &button,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10))
        : _button(button)
    {
        _timer.setInterval(20);
        connect(&_timer, &QTimer::timeout, this, [this, timeout] {
            _waited += 20;
            if (std::chrono::milliseconds(_waited) > timeout) {
                _timer.stop();
                return;
            }
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            for (QAbstractButton *candidate : box->buttons()) {
                if (candidate->text().remove(QLatin1Char('&')) != _button)
                    continue;
                _timer.stop();
                messageText = box->text();
                informativeText = box->informativeText();
                answered = true;
                QTest::mouseClick(candidate, Qt::LeftButton);
                return;
            }
        });
        _timer.start();
    }

    bool answered = false;
    QString messageText;
    QString informativeText;

private:
    QString _button;
    QTimer _timer;
    int _waited = 0;
};

} // namespace zv::test
