#pragma once

#include "ui/ValueTransformer.h"

#include <QPointer>

class ZVPlayer;

// The playlist window's state column: a playlist row (a ZVPlaylistItem in a QVariant) as its
// image: "now_playing_16" for the Playing row while the player plays and "playing_16" while it
// does not, the purple indicator for Played, orange for Pending, red for Not Played; a null
// image for anything else. One way only.
class ZVPlaylistStateTransformer : public zv::ValueTransformer
{
public:
    static inline const QString kName = QStringLiteral("ZVPlaylistStateTransformer");

    // Registers a transformer asking that player under kName (replacing the one before).
    static void registerForPlayer(ZVPlayer *player);

    explicit ZVPlaylistStateTransformer(ZVPlayer *player);

    QVariant transformedValue(const QVariant &value) const override;

private:
    QPointer<ZVPlayer> _player;
};
