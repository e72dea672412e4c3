#pragma once

#include "ui/Responder.h"

// The names of the actions that go through the responder chain (menu items, keys, toolbar
// buttons, context menus), each declared once, by subsystem. They are the names the chain
// matches at run time: write them only here and use them as zv::actions::name.
namespace zv::actions {

// --- The Edit menu and the item tables
// The Edit menu: the focused text field or list takes them first.
inline constexpr ActionName undo{"undo:"};
inline constexpr ActionName redo{"redo:"};
inline constexpr ActionName cut{"cut:"};
inline constexpr ActionName copy{"copy:"};
inline constexpr ActionName paste{"paste:"};
inline constexpr ActionName selectAll{"selectAll:"};
inline constexpr ActionName copyLink{"copyLink:"};
inline constexpr ActionName filter{"filter:"};
inline constexpr ActionName delete_{"delete:"};

// An item table's own actions (its menus, keys and double clicks).
inline constexpr ActionName listen{"listen:"};
inline constexpr ActionName addToPlaylist{"addToPlaylist:"};
inline constexpr ActionName handleDoubleClick{"handleDoubleClick:"};
inline constexpr ActionName removeSelectedItems{"removeSelectedItems:"};
inline constexpr ActionName showInfo{"showInfo:"};
inline constexpr ActionName searchForSimilar{"searchForSimilar:"};
inline constexpr ActionName showColumn{"showColumn:"};
inline constexpr ActionName hideColumn{"hideColumn:"};

// --- The Controls menu (also the global hot keys, the tray menu and the scripting commands)
inline constexpr ActionName play{"play:"};
inline constexpr ActionName next{"next:"};
inline constexpr ActionName previous{"previous:"};
inline constexpr ActionName playPrevious{"playPrevious:"};
inline constexpr ActionName playNextRelease{"playNextRelease:"};
inline constexpr ActionName scanForward{"scanForward:"};
inline constexpr ActionName scanBackward{"scanBackward:"};
inline constexpr ActionName volumeUp{"volumeUp:"};
inline constexpr ActionName volumeDown{"volumeDown:"};
inline constexpr ActionName showPlaylist{"showPlaylist:"};
inline constexpr ActionName showDetailsOfCurrentPlayingTrack{"showDetailsOfCurrentPlayingTrack:"};
inline constexpr ActionName addCurrentPlayingTrackToDefaultCrate{
    "addCurrentPlayingTrackToDefaultCrate:"};

// --- The application's menus (Zarvel, File, Of Interest, Window, Help), the screens' controllers
inline constexpr ActionName showAboutWindow{"showAboutWindow:"};
inline constexpr ActionName showPreferences{"showPreferences:"};
inline constexpr ActionName checkForUpdates{"checkForUpdates:"};
inline constexpr ActionName toggleHideState{"toggleHideState:"};
inline constexpr ActionName terminate{"terminate:"};
inline constexpr ActionName addCrate{"addCrate:"};
inline constexpr ActionName importCrate{"importCrate:"};
inline constexpr ActionName closeTab{"closeTab:"};
inline constexpr ActionName closeWindow{"closeWindow:"};
inline constexpr ActionName saveAction{"saveAction:"};
inline constexpr ActionName search{"search:"};
inline constexpr ActionName showOfInterestManager{"showOfInterestManager:"};
inline constexpr ActionName updateOfInterest{"updateOfInterest:"};
inline constexpr ActionName resetOfInterestLastUpdateTime{"resetOfInterestLastUpdateTime:"};
inline constexpr ActionName showMainWindow{"showMainWindow:"};
inline constexpr ActionName showWelcomeTab{"showWelcomeTab:"};
inline constexpr ActionName visitTrackmoor{"visitTrackmoor:"};

// A screen's controller.
inline constexpr ActionName showPreviousSourceItem{"showPreviousSourceItem:"};

// --- The store pages
// The catalogue rows' context menus.
inline constexpr ActionName showHiddenGenres{"showHiddenGenres:"};
inline constexpr ActionName hideHiddenGenres{"hideHiddenGenres:"};
inline constexpr ActionName hideGenre{"hideGenre:"};
inline constexpr ActionName unhideGenre{"unhideGenre:"};

// The section pages and their selection bars.
inline constexpr ActionName sectionSelected{"sectionSelected:"};
inline constexpr ActionName itemsPerPageChanged{"itemsPerPageChanged:"};
inline constexpr ActionName navigationBack{"navigationBack:"};
inline constexpr ActionName navigationForward{"navigationForward:"};
inline constexpr ActionName openInSeperateTab{"openInSeperateTab:"};

// The artist page.
inline constexpr ActionName toggleFollow{"toggleFollow:"};
inline constexpr ActionName showBio{"showBio:"};

// Track lists (the downloads' lists too).
inline constexpr ActionName echofindThisTrack{"echofindThisTrack:"};

// --- The of-interest submenus
inline constexpr ActionName addPerformerToOfInterest{"addPerformerToOfInterest:"};
inline constexpr ActionName addLabelToOfInterest{"addLabelToOfInterest:"};
inline constexpr ActionName addGenreToOfInterest{"addGenreToOfInterest:"};
inline constexpr ActionName removePerformerFromOfInterest{"removePerformerFromOfInterest:"};
inline constexpr ActionName removeLabelFromOfInterest{"removeLabelFromOfInterest:"};
inline constexpr ActionName removeGenreFromOfInterest{"removeGenreFromOfInterest:"};

// --- The download lists
inline constexpr ActionName showInFinder{"showInFinder:"};

} // namespace zv::actions
