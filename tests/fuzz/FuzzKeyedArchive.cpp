// Keyed archives from outside (pasteboards, crate files, stored objects) with the catalogue
// model's classes registered, read with the bounds for untrusted archives and archived again.
#include "FuzzSupport.h"

#include "ZVModel.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    zv::Error error;
    const QVariant root = zv::KeyedUnarchiver::unarchiveObjectWithData(
        zv::fuzz::bytes(data, size), &error, zv::KeyedUnarchiver::untrustedLimits());
    // Binary archives are read in place; read through their whole value they must give the
    // same objects and the same errors.
    zv::Error treeError;
    const QVariant tree = zv::detail::unarchiveThroughValueTree(
        zv::fuzz::bytes(data, size), &treeError, zv::KeyedUnarchiver::untrustedLimits());
    if (error.localizedDescription() != treeError.localizedDescription()
        || root.isValid() != tree.isValid())
        abort();
    if (root.isValid() && !error
        && zv::KeyedArchiver::archivedDataWithRootObject(root)
               != zv::KeyedArchiver::archivedDataWithRootObject(tree))
        abort();
    (void)zv::KeyedUnarchiver::unarchiveObjectOfClass<ZVTrack>(
        zv::fuzz::bytes(data, size), &error, zv::KeyedUnarchiver::untrustedLimits());
    return 0;
}
