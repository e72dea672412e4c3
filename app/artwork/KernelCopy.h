#pragma once

#include <QtGlobal>

class QIODevice;

// Copies between two files in the kernel, with no pass through user memory (and, on a file
// system that shares extents, no copy of the data at all).
namespace KernelCopy {

enum class Result {
    Done,
    // A device that is no file, or a file system that cannot: nothing was written, so that
    // the caller copies by hand.
    Unsupported,
    Failed,
};

// Copies source from the offset from to its end onto destination at its position, which
// then follows what was written. errno holds the reason of a failure.
Result copyRest(QIODevice &source, QIODevice &destination, qint64 from);

} // namespace KernelCopy
