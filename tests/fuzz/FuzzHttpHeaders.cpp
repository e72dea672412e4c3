// The head of an HTTP answer, line by line as the transfer library hands it over.
#include "FuzzSupport.h"

#include "foundation/HttpHeaderParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    const QByteArray input = zv::fuzz::bytes(data, size);
    zv::HttpHeaderParser parser;
    qsizetype start = 0;
    while (start < input.size()) {
        qsizetype end = input.indexOf('\n', start);
        end = end < 0 ? input.size() : end + 1;
        if (!parser.addLine(QByteArrayView(input).sliced(start, end - start)))
            break;
        start = end;
    }
    (void)parser.headers().values(QByteArrayLiteral("Set-Cookie"));
    (void)parser.headers().value(QByteArrayLiteral("Location"));
    return 0;
}
