/*
 * Forwards the crate service's calls to the functions of ZVCrateUtils, and adapts the caller's
 * callback, which takes a crate, to the menu action those functions expect, which takes a QAction.
 */
#include "ZVCrateUtilsService.h"

#include "ZVCrateUtils.h"

#include <QAction>
#include <QMenu>

namespace {

ZVCrateUtils::MenuAction toMenuAction(ZVCrateService::CrateChosen chosen)
{
    return [chosen = std::move(chosen)](QAction *item) {
        // A menu item that yields no crate, or an empty callback, makes the action do nothing.
        if (const zv::ManagedObjectPtr crate = ZVCrateUtils::crateOfMenuItem(item); crate && chosen)
            chosen(crate);
    };
}

} // namespace

QList<QAction *> ZVCrateUtilsService::menuItemsForItem(const ZVItemPtr &item, QObject *parent,
                                                       CrateChosen chosen)
{
    // When the utilities return no list, the caller gets an empty one and cannot tell the two
    // apart.
    return ZVCrateUtils::menuItemsForItem(item, parent, toMenuAction(std::move(chosen)))
        .value_or(QList<QAction *>());
}

QMenu *ZVCrateUtilsService::menuForItem(const ZVItemPtr &item, QWidget *parent, CrateChosen chosen)
{
    return ZVCrateUtils::menuForItem(item, parent, toMenuAction(std::move(chosen)));
}

void ZVCrateUtilsService::addToCrate(const std::shared_ptr<zv::ManagedObject> &crate,
                                     const ZVItemPtr &item)
{
    ZVCrateUtils::addToCrate(crate, item);
}

void ZVCrateUtilsService::addItemToDefaultCrate(const ZVItemPtr &item, bool notify)
{
    ZVCrateUtils::addItemToDefaultCrate(item, notify);
}
