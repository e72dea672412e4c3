#include "KernelCopy.h"

#include <QFileDevice>
#include <QIODevice>

#include <cerrno>
#include <unistd.h>

namespace KernelCopy {

Result copyRest(QIODevice &source, QIODevice &destination, qint64 from)
{
    auto *in = qobject_cast<QFileDevice *>(&source);
    auto *out = qobject_cast<QFileDevice *>(&destination);
    if (!in || !out || in->handle() < 0 || out->handle() < 0)
        return Result::Unsupported;
    if (!out->flush())
        return Result::Failed;
    loff_t inOffset = from;
    loff_t outOffset = out->pos();
    const qint64 end = in->size();
    bool copiedAny = false;
    while (inOffset < end) {
        const ssize_t copied = ::copy_file_range(in->handle(), &inOffset, out->handle(), &outOffset,
                                                 size_t(end - inOffset), 0);
        if (copied > 0) {
            copiedAny = true;
            continue;
        }
        if (copied == 0)
            break; // the source ended early, as a read by hand would find
        if (errno == EINTR)
            continue;
        return copiedAny ? Result::Failed : Result::Unsupported;
    }
    // The destination's device position follows what was written past it.
    return out->seek(outOffset) ? Result::Done : Result::Failed;
}

} // namespace KernelCopy
