#pragma once

#include "foundation/NotificationCenter.h"

// The notifications that libraries below their poster observe, declared here, below them all.

// Posted on the main thread, with the application controller as object, once the store's
// configuration and genre list have been fetched after start (also when start-up goes on
// with the cached ones after a failure), so that crates, of interest and the browser begin.
inline constexpr zv::NotificationName ZVConfigurationLoadedNotification{
    "ZVConfigurationLoadedNotification"};

// Posted on the main thread, with the of-interest controller as object, when an artist,
// label or genre of interest is added, hidden or removed; the lists reset the relevance they
// show and redraw.
inline constexpr zv::NotificationName ZVOfInterestMatchCriteriaDidChange{
    "ZVOfInterestMatchCriteriaDidChange"};
