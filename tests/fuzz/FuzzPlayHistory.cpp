// The play history ("Player.data") as a start reads it: the input is the file. What it reads
// answers its questions and takes new plays, pruned as it grows.
#include "FuzzSupport.h"

#include "ZVPlayerHistory.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    const QString path = zv::fuzz::scratchFile(QStringLiteral("Player.data"), data, size);
    ZVPlayerHistory history(path);
    for (const QString &className :
         {QStringLiteral("ZVTrack"), QStringLiteral("ZVRelease"), QStringLiteral("ZVChart")}) {
        for (const QVariant &identifier : history.identifiersForClassName(className))
            (void)identifier.toLongLong();
    }
    auto release = std::make_shared<ZVRelease>();
    release->setIdentifier(3000001);
    auto track = std::make_shared<ZVTrack>();
    track->setIdentifier(4000001);
    track->setReleaseInfo(release);
    history.addTrackToHistory(track);
    if (!history.hasItemBeenPlayed(track) || !history.hasItemBeenPlayed(release))
        abort();
    // The newest play is the last of its class.
    const QVariantList tracks = history.identifiersForClassName(QStringLiteral("ZVTrack"));
    if (tracks.isEmpty() || tracks.constLast().toLongLong() != 4000001)
        abort();
    return 0;
}
