// Keyed archives from outside (pasteboards, crate files, stored objects) with the catalogue
// model's classes registered, read with the bounds for untrusted archives and archived again.
#include "FuzzSupport.h"

#include "ZVModel.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    zv::Error error;
    const QVariant root = zv::KeyedUnarchiver::unarchiveObjectWithData(
        zv::fuzz::bytes(data, size), &error, zv::KeyedUnarchiver::untrustedLimits());
    if (root.isValid() && !error)
        (void)zv::KeyedArchiver::archivedDataWithRootObject(root);
    (void)zv::KeyedUnarchiver::unarchiveObjectOfClass<ZVTrack>(
        zv::fuzz::bytes(data, size), &error, zv::KeyedUnarchiver::untrustedLimits());
    return 0;
}
