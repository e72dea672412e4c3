/*
 * Picks a playlist row's image on each request from the row's state and, for the Playing row
 * alone, from whether the player is playing at that moment; nothing here signals a change, so a
 * pause shows only when the value is transformed again.
 */
#include "ZVPlaylistStateTransformer.h"

#include "ImageNamed.h"
#include "PlayerResources.h"
#include "ZVIndicatorImage.h"
#include "ZVPlayer.h"
#include "ZVPlaylistItem.h"

#include <QImage>

void ZVPlaylistStateTransformer::registerForPlayer(ZVPlayer *player)
{
    zv::ValueTransformer::setValueTransformer(std::make_shared<ZVPlaylistStateTransformer>(player),
                                              kName);
}

ZVPlaylistStateTransformer::ZVPlaylistStateTransformer(ZVPlayer *player)
    : _player(player)
{}

QVariant ZVPlaylistStateTransformer::transformedValue(const QVariant &value) const
{
    const auto item = zv::archivableCast<ZVPlaylistItem>(value);
    if (!item)
        return QImage();
    switch (item->state()) {
    case ZVPlaylistItem::Playing:
        zvInitPlayerResources();
        // _player is a QPointer, so a destroyed player reads as null and the row gets
        // "playing_16".
        return zvImageNamed(_player && _player->isPlaying() ? QStringLiteral("now_playing_16")
                                                            : QStringLiteral("playing_16"));
    case ZVPlaylistItem::Played:
        return ZVIndicatorImage::purpleIndicator();
    case ZVPlaylistItem::Pending:
        return ZVIndicatorImage::orangeIndicator();
    case ZVPlaylistItem::NotPlayed:
        return ZVIndicatorImage::redIndicator();
    default:
        return QImage();
    }
}
