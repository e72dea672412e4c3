#pragma once

#include <QString>

namespace zv {

// The application's own folder, $XDG_DATA_HOME/Zarvel, created (mode 0700) when missing.
// A null QString, after the log line "Failed to create dir <path> - <error>", when it
// cannot be created or what is at its path is not a folder of the user.
QString applicationSupportFolderPath();

} // namespace zv
