/*
 * Positions windows against a screen's available area: one function clamps a requested corner so
 * that the window fits, the other optionally centres the window and then brings it to the front.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void zvMoveWindowNear(QWidget *window, const QPoint &topLeft)
{
    if (!window)
        return;
    QScreen *screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // The frame around the client area, as far as it is known (none before a first show
    // without a window manager).
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize outer = window->size() + frame;
    QPoint place = topLeft;
    if (area.isValid()) {
        // QRect's right() is left + width - 1, hence the + 1. In an area from 0 to 1919, a window
        // 400 wide asked for at 1800 goes to min(1800, 1520) = 1520; one 2000 wide gets -80, which
        // the outer max brings back to 0.
        place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - outer.width())));
        place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - outer.height())));
    }
    window->move(place);
}

void zvShowWindow(QWidget *window, bool centre)
{
    if (centre) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
}
