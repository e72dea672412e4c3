#pragma once

#include <QString>

// The drag-and-drop format of store items (tracks, releases, charts) dragged out of lists.
inline constexpr QLatin1StringView ZVItemPboardType{"application/x-zarvel-store-items"};
