/*
 * Presents a crate as a row by reading title, icon, tooltip and badge from the crate object at the
 * moment they are asked for, so there is no copy to keep in step. A rename goes the other way:
 * into the crate, then to the store, then out as a change signal. The row can outlive its crate,
 * so the accessors check isCrateGone() before they touch the object.
 */
#include "ZVCrateSourceItem.h"

#include "ImageNamed.h"
#include "ZVCrateController.h"
#include "AppControllerInterface.h"
#include "ZVCrateEntities.h"
#include "ZVCrateUtils.h"

#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

ZVCrateSourceItem::ZVCrateSourceItem(const zv::ManagedObjectPtr &crate,
                                     ZVCrateController *controller)
    : _object(crate)
    , _crateController(controller)
{
    setIsGroupItem(false);
    setIsLeaf(true);
    setShowsStatus(true);
    setIsEditable(true);
    setController(controller);
}

ZVController *ZVCrateSourceItem::controller() const
{
    return _crateController;
}

// The null test must come first, as the other two use the object. The context test matters to
// setName(), which uses the context without checking it again.
bool ZVCrateSourceItem::isCrateGone() const
{
    return !_object || _object->isDeleted() || !_object->managedObjectContext();
}

QString ZVCrateSourceItem::name() const
{
    if (isCrateGone())
        return {};
    return ZVVirtualCrate::name(*_object);
}

void ZVCrateSourceItem::setName(const QString &name)
{
    if (isCrateGone())
        return;
    zv::ManagedObjectContext *context = _object->managedObjectContext();
    {
        // The inner block ends the undoable change before the save begins.
        zv::ManagedObjectContext::UndoableChanges undoable(context);
        ZVVirtualCrate::setName(*_object, name);
    }
    const zv::PersistentStoreCoordinatorPtr coordinator = context->persistentStoreCoordinator();
    coordinator->lock();
    context->save(); // a failure keeps the name for the next save
    coordinator->unlock();
    // Sent whether or not the save succeeded, because the crate carries the new name in either
    // case.
    Q_EMIT itemDidChange();
}

QImage ZVCrateSourceItem::image() const
{
    // A crate that is gone gets the ordinary icon.
    const bool isDefault = !isCrateGone() && ZVVirtualCrate::isDefault(*_object);
    return zvImageNamed(isDefault ? QStringLiteral("default_crate_16")
                                  : QStringLiteral("crate_16"));
}

QString ZVCrateSourceItem::tooltip() const
{
    if (!isCrateGone() && ZVVirtualCrate::isDefault(*_object))
        return tr("%1 (Default)").arg(name());
    return {};
}

double ZVCrateSourceItem::statusValue() const
{
    if (statusType() != kStatusCount || isExpanded() || isCrateGone())
        return 0.0;
    // Each release or chart counts as one entry, whatever it contains: 12 tracks, 2 charts and 3
    // releases give 17.
    return double(_object->countOfObjects(QStringLiteral("tracks"))
                  + _object->countOfObjects(QStringLiteral("charts"))
                  + _object->countOfObjects(QStringLiteral("releases")));
}

QMenu *ZVCrateSourceItem::contextMenu()
{
    QMenu *menu = newContextMenu();
    ZVCrateController &controller = ZVCrateController::sharedInstance();
    const bool allowed = controller.actionsAllowed();
    const QVariant crate = QVariant::fromValue(_object);
    using Command = void (ZVCrateController::*)(QObject *);
    // The action carries the command's argument as its data and is itself passed to the command,
    // which can read the argument back from it. The controller is the connection's context, so the
    // connection ends with it.
    auto add = [menu, &controller](const QString &title, Command command, const QVariant &data,
                                   bool enabled) {
        QAction *action = menu->addAction(title);
        action->setData(data);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, &controller,
                         [&controller, command, action] { (controller.*command)(action); });
    };
    const bool isDefault = !isCrateGone() && ZVVirtualCrate::isDefault(*_object);
    if (!isDefault) {
        add(tr("Set as Default Crate"), &ZVCrateController::setCrateAsDefault, crate, allowed);
        menu->addSeparator();
    }
    add(tr("Sync with Trackmoor"), &ZVCrateController::syncCrate, crate, allowed);
    add(tr("Export..."), &ZVCrateController::exportCrate, crate, allowed);
    menu->addSeparator();
    // The last remaining crate cannot be deleted from this menu: the command is disabled when the
    // count is 1.
    add(tr("Delete"), &ZVCrateController::deleteCrate, crate,
        allowed && ZVCrateUtils::countOfCrates() != 1);
    menu->addSeparator();
    // These two carry a sort order in place of the crate and stay enabled even while crate actions
    // are not allowed.
    add(tr("Sort by Date Added"), &ZVCrateController::changeCrateSortOrder, kSortByDate, true);
    add(tr("Sort by Name"), &ZVCrateController::changeCrateSortOrder, kSortByName, true);
    return menu;
}
