#pragma once

#include "ZVModelTypes.h"

#include <functional>

class QMenu;

// What the playlist window and the player display ask of the subsystems above the player:
// the catalogue browser's show operations and the of-interest menus. The application
// installs the real ones when it starts; until then releases and labels open through the
// kit's browser service, similar tracks open nothing and the of-interest menu stays as it
// is, so the player works on its own in tests. Main thread only.
struct ZVPlayerServices
{
    // Opens the release, with the track selected when one is given.
    std::function<void(const ZVReleasePtr &release, const ZVTrackPtr &track, bool makeActive)>
        showRelease;
    std::function<void(const ZVLabelPtr &label, bool makeActive)> showLabel;
    // Opens the tracks similar to the track.
    std::function<void(const ZVTrackPtr &track, bool makeActive)> showEchofindForTrack;
    // Fills the of-interest context menu before it opens, for the selected items of the
    // table the menu belongs to.
    std::function<void(QMenu *menu)> ofInterestMenuNeedsUpdate;

    // The services in use.
    static ZVPlayerServices &shared();

    // The calls, each falling back to its default when its function is empty.
    static void openRelease(const ZVReleasePtr &release, const ZVTrackPtr &track, bool makeActive);
    static void openLabel(const ZVLabelPtr &label, bool makeActive);
    static void openEchofind(const ZVTrackPtr &track, bool makeActive);
    static void updateOfInterestMenu(QMenu *menu);
};
