// Property lists from outside (settings files, pasteboards, archives), XML or binary; what
// is read is written again in both forms. Built twice, once per corpus (the two forms share
// the reader, but their inputs have nothing in common).
#include "FuzzSupport.h"

#include "foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    zv::Error error;
    const QVariant value
        = zv::PropertyListSerialization::propertyListFromData(zv::fuzz::bytes(data, size), &error);
    if (!value.isValid())
        return 0;
    for (const auto format : {zv::PropertyListFormat::Xml, zv::PropertyListFormat::Binary}) {
        const QByteArray written
            = zv::PropertyListSerialization::dataFromPropertyList(value, format);
        if (!written.isEmpty())
            (void)zv::PropertyListSerialization::propertyListFromData(written);
    }
    return 0;
}
