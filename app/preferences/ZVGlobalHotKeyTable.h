#pragma once

#include <QtGlobal>

// The global hot keys: the settings key each is kept under, the action it sends and its
// title in the Hot Keys pane (translated in the preferences' context). Four identifiers carry
// the product prefix and four do not: settings are kept under exactly these keys.
struct ZVGlobalHotKey
{
    const char *identifier;
    const char *action;
    const char *title;
};

inline constexpr ZVGlobalHotKey kZVGlobalHotKeys[] = {
    {"kGlobalHotKeyPlay", "play:", QT_TRANSLATE_NOOP("ZVPreferencesController", "Play/Stop")},
    {"kGlobalHotKeyPlayNext", "next:", QT_TRANSLATE_NOOP("ZVPreferencesController", "Next")},
    {"kGlobalHotKeyPlayPrevious",
     "playPrevious:", QT_TRANSLATE_NOOP("ZVPreferencesController", "Play Previous Track")},
    {"kZVGlobalHotKeyPlayNextRelease",
     "playNextRelease:", QT_TRANSLATE_NOOP("ZVPreferencesController", "Play Next Release")},
    {"kZVGlobalHotKeyScanForward",
     "scanForward:", QT_TRANSLATE_NOOP("ZVPreferencesController", "Scan Forward")},
    {"kZVGlobalHotKeyScanBackward",
     "scanBackward:", QT_TRANSLATE_NOOP("ZVPreferencesController", "Scan Backward")},
    {"kGlobalHotKeyAddToDefaultCrate", "addCurrentPlayingTrackToDefaultCrate:",
     QT_TRANSLATE_NOOP("ZVPreferencesController", "Add Playing Track to Default Crate")},
    {"kZVGlobalHotKeyHideUnhide",
     "toggleHideState:", QT_TRANSLATE_NOOP("ZVPreferencesController", "Hide/Show Zarvel")},
};
