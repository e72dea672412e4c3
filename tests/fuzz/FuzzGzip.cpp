// Inflating gzip and zlib streams under a bound, as answers and cached files are.
#include "FuzzSupport.h"

#include "foundation/Gzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    zv::Error error;
    const QByteArray inflated
        = zv::gunzipData(zv::fuzz::bytes(data, size), &error, 16 * 1024 * 1024);
    if (!error && inflated.size() > 16 * 1024 * 1024)
        __builtin_trap(); // the bound did not hold
    return 0;
}
