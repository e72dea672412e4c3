#include "OfInterestChartSourceItem.h"

#include "ImageNamed.h"
#include "OfInterestResources.h"
#include "OfInterestSourceMenu.h"
#include "ZVOfInterestController.h"

#include <QMenu>

OfInterestChartSourceItem::OfInterestChartSourceItem()
{
    zvInitOfInterestResources();
    setName(QStringLiteral("Charts"));
    setIsLeaf(true);
    setShowsStatus(true);
    setIsEditable(false);
    setImage(zvImageNamed(QStringLiteral("charts_16")));
}

double OfInterestChartSourceItem::statusValue() const
{
    if (statusType() != kStatusCount)
        return SourceItem::statusValue();
    auto *controller = qobject_cast<ZVOfInterestController *>(this->controller());
    const qint64 count = controller ? controller->badgeCount(false) : -1;
    if (count >= 0)
        _count = double(count);
    return count >= 0 ? _count : 0.0;
}

QMenu *OfInterestChartSourceItem::contextMenu()
{
    QMenu *menu = newContextMenu();
    OfInterestSourceMenu::fill(menu, qobject_cast<ZVOfInterestController *>(controller()), false);
    return menu;
}
