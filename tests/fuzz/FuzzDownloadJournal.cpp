// The journal of the download engine's temporary files ("PartialDownloads.json") as a start
// reads it before it removes what earlier runs left: only entries with a path and an inode.
#include "FuzzSupport.h"

#include "ZVPartialFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    for (const ZVPartialFiles::Entry &entry : ZVPartialFiles::readJournal(zv::fuzz::bytes(data, size))) {
        if (entry.path.isEmpty() || entry.inode == 0)
            abort();
    }
    return 0;
}
