#pragma once

#include "ZVActions.h"

#include <QtGlobal>

// The global hot keys: the settings key each is kept under, the action it sends and its
// title in the Hot Keys pane (translated in the preferences' context). Four identifiers carry
// the product prefix and four do not: settings are kept under exactly these keys.
struct ZVGlobalHotKey
{
    const char *identifier;
    zv::ActionName action;
    const char *title;
};

inline constexpr ZVGlobalHotKey kZVGlobalHotKeys[] = {
    {"kGlobalHotKeyPlay", zv::actions::play,
     QT_TRANSLATE_NOOP("ZVPreferencesController", "Play/Stop")},
    {"kGlobalHotKeyPlayNext", zv::actions::next,
     QT_TRANSLATE_NOOP("ZVPreferencesController", "Next")},
    {"kGlobalHotKeyPlayPrevious", zv::actions::playPrevious,
     QT_TRANSLATE_NOOP("ZVPreferencesController", "Play Previous Track")},
    {"kZVGlobalHotKeyPlayNextRelease", zv::actions::playNextRelease,
     QT_TRANSLATE_NOOP("ZVPreferencesController", "Play Next Release")},
    {"kZVGlobalHotKeyScanForward", zv::actions::scanForward,
     QT_TRANSLATE_NOOP("ZVPreferencesController", "Scan Forward")},
    {"kZVGlobalHotKeyScanBackward", zv::actions::scanBackward,
     QT_TRANSLATE_NOOP("ZVPreferencesController", "Scan Backward")},
    {"kGlobalHotKeyAddToDefaultCrate", zv::actions::addCurrentPlayingTrackToDefaultCrate,
     QT_TRANSLATE_NOOP("ZVPreferencesController", "Add Playing Track to Default Crate")},
    {"kZVGlobalHotKeyHideUnhide", zv::actions::toggleHideState,
     QT_TRANSLATE_NOOP("ZVPreferencesController", "Hide/Show Zarvel")},
};
