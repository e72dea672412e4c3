#pragma once

#include "ui/Responder.h"

#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

class AppController;
class QAction;

class QMenuBar;

// The application's menus. Each item names an action ("play:", "closeTab:") that goes
// through the responder chain from the focused widget to the application controller; before
// a menu opens every item asks its target whether it is enabled (and the application
// controller retitles "Play"/"Stop"). The View menu and its Columns submenu are filled by
// the application controller as they open.
class ZVMainMenu : public QObject
{
    Q_OBJECT

public:
    ZVMainMenu(QMenuBar *menuBar, AppController *controller);

    // The action of a menu item, or "" for items without one.
    static QString actionOf(const QAction *item);
    // The item sending that action, or null.
    QAction *itemForAction(const QString &action) const;
    QMenu *viewMenu() const { return _viewMenu; }
    QMenu *columnsMenu() const { return _columnsMenu; }
    QMenu *ofInterestMenu() const { return _ofInterestMenu; }
    QMenu *addPlayingTrackToCrateMenu() const { return _addToCrateMenu; }

    // Validates every item of the menu, as before it opens.
    static void validate(QMenu *menu);
    // Gives every item of the menu without a mnemonic (Alt+letter) one: the first letter of
    // a word, else any letter, that no other item of the menu has.
    static void assignMnemonics(QMenu *menu);

private:
    // Adds a menu to the bar under the object name by which it is found (its title is
    // translated).
    QMenu *addMenu(const QString &title, const QString &name);
    QAction *addItem(QMenu *menu, const QString &title, zv::ActionName action,
                     const QKeySequence &shortcut = {});

    QPointer<QMenuBar> _menuBar;
    QPointer<AppController> _controller;
    QPointer<QMenu> _viewMenu;
    QPointer<QMenu> _columnsMenu;
    QPointer<QMenu> _ofInterestMenu;
    QPointer<QMenu> _addToCrateMenu;
};
