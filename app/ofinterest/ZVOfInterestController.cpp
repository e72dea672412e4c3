#include "ZVOfInterestController.h"

#include "ImageNamed.h"
#include "OfInterestLogging.h"
#include "OfInterestResources.h"
#include "ZVPlaceholderController.h"

#include "foundation/UserDefaults.h"

#include <QMenu>

const QString ZVOfInterestMatchCriteriaDidChange
    = QStringLiteral("ZVOfInterestMatchCriteriaDidChange");

namespace {

SourceItemPtr makeRow(const QString &name, const QString &imageName,
                      ZVPlaceholderController *controller)
{
    auto item = std::make_shared<SourceItem>();
    item->setName(name);
    item->setIsLeaf(true);
    item->setShowsStatus(true);
    item->setIsEditable(false);
    item->setImage(zvImageNamed(imageName));
    item->setController(controller);
    return item;
}

} // namespace

ZVOfInterestController &ZVOfInterestController::sharedInstance()
{
    static ZVOfInterestController *shared = new ZVOfInterestController; // whole process
    return *shared;
}

ZVOfInterestController::ZVOfInterestController()
{
    zvInitOfInterestResources();

    _releasesController = new ZVPlaceholderController(tr("Releases"), this);
    _chartsController = new ZVPlaceholderController(tr("Charts"), this);
    _releaseSourceItem
        = makeRow(QStringLiteral("Releases"), QStringLiteral("releases_16"), _releasesController);
    _chartSourceItem
        = makeRow(QStringLiteral("Charts"), QStringLiteral("charts_16"), _chartsController);
    _releasesController->setSourceItem(_releaseSourceItem);
    _chartsController->setSourceItem(_chartSourceItem);

    _ofInterestSourceGroupItem = std::make_shared<SourceItem>();
    _ofInterestSourceGroupItem->setName(QStringLiteral("OF INTEREST"));
    _ofInterestSourceGroupItem->setIsGroupItem(true);
    _ofInterestSourceGroupItem->setIsLeaf(false);
    _ofInterestSourceGroupItem->setShowsStatus(true);
    _ofInterestSourceGroupItem->setIsExpanded(false);
    _ofInterestSourceGroupItem->setIsExpandable(false);
    _ofInterestSourceGroupItem->setChildren({_releaseSourceItem, _chartSourceItem});
}

void ZVOfInterestController::addItems(QList<SourceItemPtr> &items)
{
    items.append(_ofInterestSourceGroupItem);
}

void ZVOfInterestController::menuNeedsUpdate(QMenu *menu)
{
    Q_UNUSED(menu)
}

void ZVOfInterestController::showManager(QObject *sender)
{
    Q_UNUSED(sender)
    qCInfo(lcOfInterest) << "The of-interest manager is not available yet";
}

void ZVOfInterestController::resetLastUpdateTime(QObject *sender)
{
    Q_UNUSED(sender)
    zv::UserDefaults::standard().removeObjectForKey(kLastRunTimeKey);
}

void ZVOfInterestController::update(QObject *sender)
{
    Q_UNUSED(sender)
    auto &defaults = zv::UserDefaults::standard();
    if (!defaults.boolForKey(kHasSeenOfInterestKey))
        defaults.setBool(true, kHasSeenOfInterestKey);
}
