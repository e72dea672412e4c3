/*
 * Chooses the image that marks a row, reading the row's values by key so that releases and charts
 * share one path. The played mark is worked out first, and a match with the player's current track
 * then replaces it.
 */
#include "ZVOfInterestPlayedTransformer.h"

#include "ImageNamed.h"
#include "OfInterestResources.h"
#include "ZVChart.h"
#include "ZVListSupport.h"
#include "ZVPlayer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "objectstore/ManagedObject.h"

#include <QImage>

QVariant ZVOfInterestPlayedTransformer::transformedValue(const QVariant &value) const
{
    const auto row = value.value<zv::ManagedObjectPtr>();
    if (!row)
        return QVariant();
    zvInitOfInterestResources();
    QVariant mark;
    if (row->valueForKey("played").toBool())
        mark = zvImageNamed(QStringLiteral("played_16"));
    const ZVTrackPtr track = ZVListSupport::currentTrack();
    if (!track)
        return mark;
    const qint64 identifier = row->valueForKey("identifier").toLongLong();
    const QImage playing = zvImageNamed(ZVPlayer::sharedInstance().isPlaying()
                                            ? QStringLiteral("now_playing_16")
                                            : QStringLiteral("playing_16"));
    // Releases and charts number apart: each row is compared with its own kind.
    const bool isChart = row->entityName() == QLatin1String("ChartOfInterest");
    // A track without release info, or one of another release, leaves the played mark as it is.
    if (!isChart && track->releaseInfo() && track->releaseInfo()->identifier() == identifier)
        mark = playing;
    // Tested apart from the release, since a track may have a release and no chart.
    if (isChart && track->chart() && track->chart()->identifier() == identifier)
        return playing;
    return mark;
}
