/*
 * Builds the group row and its two child rows, and gives all three the same controller.
 */
#include "OfInterestSourceGroupItem.h"

#include "OfInterestChartSourceItem.h"
#include "OfInterestReleaseSourceItem.h"
#include "ZVOfInterestController.h"

OfInterestSourceGroupItem::OfInterestSourceGroupItem(ZVOfInterestController *controller)
{
    setName(QStringLiteral("OF INTEREST"));
    setIsGroupItem(true);
    setIsLeaf(false);
    setShowsStatus(true);
    setIsExpanded(false);
    setIsExpandable(false);
    setController(controller);
    _releases = std::make_shared<OfInterestReleaseSourceItem>();
    _releases->setController(controller);
    _charts = std::make_shared<OfInterestChartSourceItem>();
    _charts->setController(controller);
    // The members point to these same objects, so ZVOfInterestController::viewForItem can tell the
    // rows apart by comparing pointers.
    setChildren({_releases, _charts});
}

OfInterestSourceGroupItem::~OfInterestSourceGroupItem() = default;
