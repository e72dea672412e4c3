#pragma once

// What the application controller's files and its parts' (AppLaunch.cpp, AppQuitting.cpp,
// ...) share: the class name of their log lines, the user defaults, the names of the
// controller's operations and actions, and its limits. Included by those files only; a part's
// own settings and limits stand in its own file.

#include "foundation/UserDefaults.h"
#include "ZVActions.h"

#include <QString>

namespace {

constexpr QLatin1StringView kClassName{"AppController"};

constexpr QLatin1StringView kConfigurationOperation{"configuration"};
constexpr QLatin1StringView kGenresOperation{"genres"};

constexpr int kAccessoryRightMargin = 23;
constexpr int kSearchFieldWidth = 200;

inline zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

} // namespace
