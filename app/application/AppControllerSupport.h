#pragma once

// What the parts of the application controller (AppController*.cpp) share: the names of
// its user defaults and operations, and its limits. Included by those files only.

#include "foundation/UserDefaults.h"
#include "ZVActions.h"

#include <QString>

#include <chrono>

namespace {

constexpr QLatin1StringView kClassName{"AppController"};

constexpr QLatin1StringView kUserHasAgreedLicense{"userHasAgreedLicense"};
constexpr QLatin1StringView kShowBetaUpdates{"showBetaUpdates"};
constexpr QLatin1StringView kUpdateFeedURL{"updateFeedURL"};
constexpr QLatin1StringView kBetaUpdateFeedURL{"betaUpdateFeedURL"};
constexpr QLatin1StringView kHasSeenWelcome{"hasSeenWelcome"};
constexpr QLatin1StringView kHasRunBefore{"hasRunBefore"};
constexpr QLatin1StringView kStartupCount{"startupCount"};
constexpr QLatin1StringView kHasSeenMailingList{"hasSeenMailingList"};
constexpr QLatin1StringView kLastRunVersion{"lastRunVersion"};
constexpr QLatin1StringView kSourceListLastSelection{"sourceListLastSelection"};

constexpr QLatin1StringView kConfigurationOperation{"configuration"};
constexpr QLatin1StringView kGenresOperation{"genres"};

constexpr QLatin1StringView kFollowCurrentTrack{"playerMakeSelectionFollowCurrentTrack"};

// How long quitting waits for the tagger's cover writes (a stuck file system must not keep
// the application from ending).
constexpr std::chrono::seconds kTaggerWritesLimit{60};
constexpr int kAccessoryRightMargin = 23;
constexpr int kSearchFieldWidth = 200;

inline zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

} // namespace
