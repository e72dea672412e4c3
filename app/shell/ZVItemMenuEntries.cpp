/*
 * Places a block of entries ahead of whatever the menu already holds. prepend() turns each chosen
 * flag into an action that later calls performAction() on the table by name, while the crate
 * submenu is filled each time it opens. Both reach the table through a QPointer, so a menu that
 * outlives its table does nothing.
 */
#include "ZVItemMenuEntries.h"

#include "ZVItem.h"
#include "ZVServices.h"
#include "ZVTableView.h"
#include "ZVActions.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace ZVItemMenuEntries {

namespace {

QString entryTitle(const char *text)
{
    return QCoreApplication::translate("ZVItemMenuEntries", text);
}

// The store items of the table's selected rows that can go into a crate.
QList<ZVItemPtr> selectedSellableItems(const ZVTableView &table)
{
    QList<ZVItemPtr> items;
    for (const ZVObjectPtr &object : table.selectedItems()) {
        if (auto item = std::dynamic_pointer_cast<ZVItem>(object))
            items.append(item);
    }
    return items;
}

// Fills the "Add to Crate" menu for the selection as it opens.
void fillCrateMenu(QMenu *crates, const QPointer<ZVTableView> &table)
{
    crates->clear();
    const QList<ZVItemPtr> items = table ? selectedSellableItems(*table) : QList<ZVItemPtr>();
    // clear() has already run, so an empty selection or a vanished table leaves the submenu empty
    // instead of showing the crates of the last opening.
    if (items.isEmpty())
        return;
    crates->addActions(ZVServices::crateMenuItems(
        items.first(), crates, [table](const std::shared_ptr<zv::ManagedObject> &crate) {
            // The selection is read again at the moment of the choice; with three store items
            // selected, addToCrate() runs three times for the one crate.
            if (!table)
                return;
            for (const ZVItemPtr &item : selectedSellableItems(*table))
                ZVServices::addToCrate(crate, item);
        }));
}

} // namespace

void prepend(QMenu *menu, ZVTableView *table, Entries entries)
{
    if (!menu || !table)
        return;
    // Taken before anything is inserted, so each entry lands in front of it and the calls below
    // give the order on screen. It is null for an empty menu, where insertAction() appends and no
    // separator is added.
    QAction *before = menu->actions().value(0);
    const QPointer<ZVTableView> target(table);
    auto add = [&](Entry entry, const char *title, zv::ActionName action) {
        if (!entries.testFlag(entry))
            return;
        auto *item = new QAction(entryTitle(title), menu);
        const QString name(action);
        QObject::connect(item, &QAction::triggered, menu, [target, name, item] {
            if (target)
                target->performAction(name, item);
        });
        menu->insertAction(before, item);
    };
    add(Play, "Play", zv::actions::listen);
    add(AddToPlaylist, "Add to Playlist", zv::actions::addToPlaylist);
    add(ShowInfo, "Show Info", zv::actions::showInfo);
    add(Copy, "Copy", zv::actions::copy);
    add(CopyLink, "Copy Link", zv::actions::copyLink);
    if (entries.testFlag(AddToCrate)) {
        auto *crates = new QMenu(entryTitle("Add to Crate"), menu);
        QObject::connect(crates, &QMenu::aboutToShow, crates,
                         [crates, target] { fillCrateMenu(crates, target); });
        menu->insertMenu(before, crates);
    }
    add(Remove, "Delete", zv::actions::removeSelectedItems);
    if (before)
        menu->insertSeparator(before);
}

} // namespace ZVItemMenuEntries
