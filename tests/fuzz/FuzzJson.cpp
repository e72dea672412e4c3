// JSON answers of the web services, read and written again.
#include "FuzzSupport.h"

#include "foundation/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    zv::Error error;
    const QVariant value = zv::readJson(zv::fuzz::bytes(data, size), &error);
    if (!error) {
        const QByteArray written = zv::writeJson(value);
        if (!written.isEmpty())
            (void)zv::readJson(written);
    }
    return 0;
}
