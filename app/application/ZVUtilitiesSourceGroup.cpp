/*
 * Sets up a fixed header row whose one child is the source item of the shared tagger controller.
 */
#include "ZVUtilitiesSourceGroup.h"

#include "ZVArtworkTaggerController.h"

ZVUtilitiesSourceGroup::ZVUtilitiesSourceGroup()
{
    setName(QStringLiteral("UTILITIES"));
    setIsGroupItem(true);
    setIsLeaf(false);
    setIsExpandable(false);
    setIsEditable(false);
    setChildren({ZVArtworkTaggerController::sharedInstance().sourceItem()});
}
