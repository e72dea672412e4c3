// URLs of the application's scheme and store web links, one per input line, as the get-URL
// command, the Services entry and saved newsletters read them.
#include "FuzzSupport.h"

#include "ZVObject.h"
#include "ZVStringAdditions.h"
#include "ZVURLAdditions.h"

#include "foundation/UserDefaults.h"

#include <QUrl>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    static const bool configured = [] {
        zv::UserDefaults::standard().setString(QStringLiteral("http://store.example"),
                                               QStringLiteral("defaultUrl"));
        return true;
    }();
    (void)configured;
    const QStringList lines
        = QString::fromUtf8(zv::fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QUrl url(line);
        if (const ZVObjectPtr item = representedItem(url)) {
            // Identifier 0 is the model's "none"; no link opens it.
            if (item->identifier() <= 0)
                abort();
        }
        (void)representedComponent(url);
        (void)representedCompontentIdentifier(url);
        (void)isOpenableWebURL(url);
        const QVariantMap query
            = queryDictionaryUsingEncoding(url.query(QUrl::FullyEncoded), QStringConverter::Utf8);
        (void)searchTypeForKindWord(query.value(QStringLiteral("type")).toString());
    }
    return 0;
}
