#pragma once

#include "Error.h"

#include <QString>

namespace zv {

// $XDG_DATA_HOME/Zarvel (~/.local/share/Zarvel), created with mode 0700 when missing.
// Refuses (empty result and an error) a path that exists but is not a directory owned
// by the user, or that cannot be created.
QString applicationSupportFolder(Error *error = nullptr);

// $XDG_CACHE_HOME/Zarvel, created with mode 0700 when missing.
QString applicationCacheFolder(Error *error = nullptr);

// $XDG_CONFIG_HOME/Zarvel, created with mode 0700 when missing.
QString applicationConfigFolder(Error *error = nullptr);

// Creates path (and missing parents) as a private folder of the user, or checks the
// existing one: a directory, owned by the user.
bool ensurePrivateFolder(const QString &path, Error *error = nullptr);

// Copies a file that could not be read beside itself as "<path>.corrupt" (replacing an
// earlier copy), so that its bytes survive the file being written anew. The copy's path;
// empty when it could not be made.
QString keepUnreadableFileAside(const QString &path);

} // namespace zv
