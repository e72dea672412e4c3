#pragma once

#include <QString>

// The drag-and-drop format of store items (tracks, releases, charts) dragged out of lists.
inline const QString ZVItemPboardType = QStringLiteral("application/x-zarvel-store-items");
