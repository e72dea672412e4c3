#pragma once

// What the parts of the application controller (AppController*.cpp) share: the names of
// its user defaults and operations, and its limits. Included by those files only.

#include "foundation/UserDefaults.h"

#include <QString>

#include <chrono>

namespace {

const QString kClassName = QStringLiteral("AppController");

const QString kUserHasAgreedLicense = QStringLiteral("userHasAgreedLicense");
const QString kShowBetaUpdates = QStringLiteral("showBetaUpdates");
const QString kUpdateFeedURL = QStringLiteral("updateFeedURL");
const QString kBetaUpdateFeedURL = QStringLiteral("betaUpdateFeedURL");
const QString kHasSeenWelcome = QStringLiteral("hasSeenWelcome");
const QString kHasRunBefore = QStringLiteral("hasRunBefore");
const QString kStartupCount = QStringLiteral("startupCount");
const QString kHasSeenMailingList = QStringLiteral("hasSeenMailingList");
const QString kLastRunVersion = QStringLiteral("lastRunVersion");
const QString kSourceListLastSelection = QStringLiteral("sourceListLastSelection");

const QString kConfigurationOperation = QStringLiteral("configuration");
const QString kGenresOperation = QStringLiteral("genres");

const QString kPlayAction = QStringLiteral("play:");
const QString kCloseTabAction = QStringLiteral("closeTab:");
const QString kCheckForUpdatesAction = QStringLiteral("checkForUpdates:");

constexpr int kAccessoryRightMargin = 23;
constexpr int kSearchFieldWidth = 200;

inline zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

} // namespace
