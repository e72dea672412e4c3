/*
 * Gives the Releases and Charts rows their name, icon, badge and menu, with one flag choosing
 * between the two lists.
 */
#include "OfInterestListSourceItem.h"

#include "ImageNamed.h"
#include "OfInterestResources.h"
#include "OfInterestSourceMenu.h"
#include "ZVOfInterestController.h"

#include <QMenu>

OfInterestListSourceItem::OfInterestListSourceItem(bool releases)
    : _releases(releases)
{
    zvInitOfInterestResources();
    setName(releases ? QStringLiteral("Releases") : QStringLiteral("Charts"));
    setIsLeaf(true);
    setShowsStatus(true);
    setIsEditable(false);
    setImage(zvImageNamed(releases ? QStringLiteral("releases_16") : QStringLiteral("charts_16")));
}

double OfInterestListSourceItem::statusValue() const
{
    if (statusType() != kStatusCount)
        return SourceItem::statusValue();
    // The "this->" is needed: the new variable already hides the method of the same name in its
    // own initializer.
    auto *controller = qobject_cast<ZVOfInterestController *>(this->controller());
    // Without a controller of this type the count is -1, and any negative count shows as 0.0 while
    // _count keeps the last valid one.
    const qint64 count = controller ? controller->badgeCount(_releases) : -1;
    if (count >= 0)
        _count = double(count);
    return count >= 0 ? _count : 0.0;
}

QMenu *OfInterestListSourceItem::contextMenu()
{
    QMenu *menu = newContextMenu();
    OfInterestSourceMenu::fill(menu, qobject_cast<ZVOfInterestController *>(controller()),
                               _releases);
    return menu;
}
