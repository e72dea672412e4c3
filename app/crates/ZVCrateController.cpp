#include "ZVCrateController.h"

#include "CratesLogging.h"
#include "ZVCrateUtils.h"

ZVCrateController &ZVCrateController::sharedInstance()
{
    static ZVCrateController *shared = new ZVCrateController; // whole process
    return *shared;
}

ZVCrateController::ZVCrateController()
    : _crateSourceGroupItem(std::make_shared<SourceItem>())
{
    _crateSourceGroupItem->setName(QStringLiteral("CRATES"));
    _crateSourceGroupItem->setIsGroupItem(true);
    _crateSourceGroupItem->setIsLeaf(false);
}

void ZVCrateController::addItems(QList<SourceItemPtr> &items)
{
    items.append(_crateSourceGroupItem);
}

// There are no crate rows yet, so no row takes a drop.
Qt::DropAction ZVCrateController::sourceListViewValidateDrop(SourceListView *sourceListView,
                                                             QDropEvent *info,
                                                             const QModelIndex &proposedItem,
                                                             int proposedChildIndex)
{
    Q_UNUSED(sourceListView)
    Q_UNUSED(info)
    Q_UNUSED(proposedItem)
    Q_UNUSED(proposedChildIndex)
    return Qt::IgnoreAction;
}

bool ZVCrateController::sourceListViewAcceptDrop(SourceListView *sourceListView, QDropEvent *info,
                                                 const QModelIndex &item, int childIndex)
{
    Q_UNUSED(sourceListView)
    Q_UNUSED(info)
    Q_UNUSED(item)
    Q_UNUSED(childIndex)
    return false;
}

void ZVCrateController::addCrate(QObject *sender)
{
    Q_UNUSED(sender)
    ZVCrateUtils::addCrate();
}

void ZVCrateController::importCrateFromFile(const QString &path)
{
    qCInfo(lcCrates).noquote()
        << QStringLiteral("Crate import comes later; not importing %1").arg(path);
}

void ZVCrateController::importSharedCrateWithIdentifier(const QString &identifier)
{
    const QString message = QStringLiteral("Crate import comes later; not importing shared "
                                           "crate %1");
    qCInfo(lcCrates).noquote() << message.arg(identifier);
}
