#pragma once

#include "Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace zv {

// The reason alone, as the system gives it ("No space left on device").
inline constexpr QLatin1StringView kLocalizedFailureReasonKey{"NSLocalizedFailureReason"};

// The error's failure reason, else its description.
QString failureReason(const Error &error);

struct FileSaveOptions
{
    // The mode of the saved file; without one, a file that exists keeps its mode and a new
    // one gets 0644.
    std::optional<mode_t> permissions;
};

// Saves a file whole or not at all: the data goes into a temporary file beside it, which is
// written to the end, synced and closed with every error checked, then renamed over the
// file, and the folder is synced. On any failure the file keeps its old content, the
// temporary file is removed, and the error names the file and the system's reason
// (failureReason(), e.g. "No space left on device"). A path that is a symbolic
// link saves the file it points to; a file its user may not write is not replaced. Any thread.
bool saveFile(const QString &path, const QByteArray &data, Error *error = nullptr,
              const FileSaveOptions &options = {});

// The last steps of a save for a temporary file that was written some other way (a file
// rewritten in place by a library): syncs it, renames it over target and syncs the folder.
// On failure target is untouched; the temporary file is left to its owner.
bool replaceFileWithTemporary(const QString &temporary, const QString &target,
                              Error *error = nullptr);

// The error of a failed save of path: "The file “name” could not be saved: <reason>", with the
// path, the POSIX code as the underlying error and the reason as the failure reason.
Error fileSaveError(const QString &path, int posixCode);

// While one exists, every save of a file inside folder fails with the given POSIX code (as a
// write that failed), for tests where no small file system can be mounted. One at a time.
class FileSaveFailureForTesting
{
public:
    FileSaveFailureForTesting(const QString &folder, int posixCode);
    ~FileSaveFailureForTesting();
    FileSaveFailureForTesting(const FileSaveFailureForTesting &) = delete;
    FileSaveFailureForTesting &operator=(const FileSaveFailureForTesting &) = delete;
};

} // namespace zv
