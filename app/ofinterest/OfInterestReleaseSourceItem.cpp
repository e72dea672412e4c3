#include "OfInterestReleaseSourceItem.h"

#include "ImageNamed.h"
#include "OfInterestResources.h"
#include "OfInterestSourceMenu.h"
#include "ZVOfInterestController.h"

#include <QMenu>

OfInterestReleaseSourceItem::OfInterestReleaseSourceItem()
{
    zvInitOfInterestResources();
    setName(QStringLiteral("Releases"));
    setIsLeaf(true);
    setShowsStatus(true);
    setIsEditable(false);
    setImage(zvImageNamed(QStringLiteral("releases_16")));
}

double OfInterestReleaseSourceItem::statusValue() const
{
    if (statusType() != kStatusCount)
        return SourceItem::statusValue();
    auto *controller = qobject_cast<ZVOfInterestController *>(this->controller());
    const qint64 count = controller ? controller->badgeCount(true) : -1;
    if (count >= 0)
        _count = double(count);
    return count >= 0 ? _count : 0.0;
}

QMenu *OfInterestReleaseSourceItem::contextMenu()
{
    QMenu *menu = newContextMenu();
    OfInterestSourceMenu::fill(menu, qobject_cast<ZVOfInterestController *>(controller()), true);
    return menu;
}
