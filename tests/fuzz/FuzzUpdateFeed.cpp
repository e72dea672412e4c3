// The software-update feed as the update check reads it.
#include "FuzzSupport.h"

#include "ZVSoftwareUpdater.h"
#include "ZVURLAdditions.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    zv::Error error;
    const std::optional<ZVSoftwareUpdater::Release> newest
        = ZVSoftwareUpdater::newestRelease(zv::fuzz::bytes(data, size), &error);
    // Only a web page is ever offered for opening, and only with a version to show.
    if (newest && (!isOpenableWebURL(newest->downloadPage) || newest->version.isEmpty()))
        abort();
    return 0;
}
