#pragma once

#include <QCoreApplication>
#include <QString>

class QMenu;
class QObject;
class ZVOfInterestController;

// The of-interest menus: the tagged entries that the main menu and the lists' context menus
// carry (add or remove the artists, labels or genres of the selected items, add or remove all
// of them), filled from the first responder's selection as a menu opens, and the commands of
// those entries. Owned by the of-interest controller, which is the entries' target. Main
// thread only.
class ZVOfInterestMenus
{
    Q_DECLARE_TR_FUNCTIONS(ZVOfInterestController)

public:
    explicit ZVOfInterestMenus(ZVOfInterestController &controller);

    // Appends the tagged entries of an of-interest menu: the add and remove submenus (tags
    // 0-5) and the add-all and remove-all entries (10, 11).
    static void addTaggedEntries(QMenu *menu);
    // A menu without tagged entries gets them first.
    void menuNeedsUpdate(QMenu *menu);
    void updateMainMenu(QMenu *menu);
    // The add-all and remove-all entries' commands (the sender carries the objects).
    void addItemsOfInterest(QObject *sender);
    void removeItemsOfInterest(QObject *sender);
    // The actions of a single submenu entry ("addPerformerToOfInterest:" and so on).
    static bool isEntryAction(const QString &action);
    void performEntryAction(const QString &action, QObject *sender);

private:
    void changeItemsOfInterest(QObject *sender, bool add);

    ZVOfInterestController &_controller;
};
