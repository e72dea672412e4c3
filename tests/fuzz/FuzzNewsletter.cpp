// Saved newsletters (mail files) as the viewer reads them, within its bounds.
#include "FuzzSupport.h"

#include "MailMessageParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    const QByteArray input = zv::fuzz::bytes(data, size);
    const MailMessageParser::Parsed parsed = MailMessageParser::parseData(input);
    // A mail the bounds refuse is never parsed.
    if (parsed.ok && !MailMessageParser::isWithinLimits(input))
        abort();
    if (parsed.hasHTML && !parsed.ok)
        abort();
    return 0;
}
