/*
 * Chooses the played column's image from the player's state and the play history.
 */
#include "ZVPlayedTransformer.h"

#include "ImageNamed.h"
#include "PlayerResources.h"
#include "ZVIndicatorImage.h"
#include "ZVItemPlayState.h"
#include "ZVObject.h"
#include "ZVPlayer.h"

#include <QImage>

QVariant ZVPlayedTransformer::transformedValue(const QVariant &value) const
{
    // The images must be registered before they are looked up by name.
    zvInitPlayerResources();
    const ZVObjectPtr item = zvObjectFromVariant<ZVObject>(value);
    // Being current is tested before the history, so a current track that is also in the history
    // gets a playing mark.
    if (ZVItemPlayState::isPlaying(item)) {
        return ZVPlayer::sharedInstance().isPlaying()
                   ? zvImageNamed(QStringLiteral("now_playing_16"))
                   : zvImageNamed(QStringLiteral("playing_16"));
    }
    if (ZVItemPlayState::played(item))
        return ZVIndicatorImage::purpleIndicator();
    return QImage();
}
