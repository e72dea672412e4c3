/*
 * Gives the tagger's source list row its fixed name, icon and flags at construction, and looks up
 * its controller only when asked.
 */
#include "ZVArtworkTaggerSourceItem.h"

#include "ArtworkTaggerResources.h"
#include "ZVArtworkTaggerController.h"

#include "ImageNamed.h"

ZVArtworkTaggerSourceItem::ZVArtworkTaggerSourceItem()
{
    zvInitArtworkTaggerResources();
    setName(tr("Artwork Tagging"));
    setImage(zvImageNamed(QStringLiteral("artwork_tagging_16")));
    setIsGroupItem(false);
    setIsLeaf(false);
    setIsExpandable(false);
    setShowsStatus(false);
    setIsEditable(false);
}

ZVController *ZVArtworkTaggerSourceItem::controller() const
{
    // The tagger is never destroyed once made, so this pointer stays valid.
    return &ZVArtworkTaggerController::sharedInstance();
}
