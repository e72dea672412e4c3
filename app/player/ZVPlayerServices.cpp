/*
 * Passes the player's requests on to the functions held in one shared instance. Each call tests
 * its function anew, so one installed later takes effect from the next call on. A null release,
 * label, echofind track or menu ends its call with nothing done; the track given to openRelease()
 * may be null.
 */
#include "ZVPlayerServices.h"

#include "ZVServices.h"
#include "ZVLabel.h"
#include "ZVRelease.h"

ZVPlayerServices &ZVPlayerServices::shared()
{
    // Built on the first call, with its functions empty.
    static ZVPlayerServices services;
    return services;
}

void ZVPlayerServices::openRelease(const ZVReleasePtr &release, const ZVTrackPtr &track,
                                   bool makeActive)
{
    if (!release)
        return;
    if (shared().showRelease)
        shared().showRelease(release, track, makeActive);
    else
        ZVServices::showObject(release, makeActive);
}

void ZVPlayerServices::openLabel(const ZVLabelPtr &label, bool makeActive)
{
    if (!label)
        return;
    if (shared().showLabel)
        shared().showLabel(label, makeActive);
    else
        ZVServices::showObject(label, makeActive);
}

void ZVPlayerServices::openEchofind(const ZVTrackPtr &track, bool makeActive)
{
    if (track && shared().showEchofindForTrack)
        shared().showEchofindForTrack(track, makeActive);
}

void ZVPlayerServices::updateOfInterestMenu(QMenu *menu)
{
    if (menu && shared().ofInterestMenuNeedsUpdate)
        shared().ofInterestMenuNeedsUpdate(menu);
}
