// Set-Cookie fields of answers: the first line names the answering URL, every further line
// is one field; the store then answers the Cookie header for a few URLs of that host.
#include "FuzzSupport.h"

#include "cookies/NetworkCookies.h"
#include "foundation/HttpCookieStore.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    zv::fuzz::setUpOnce();
    const QList<QByteArray> lines = zv::fuzz::bytes(data, size).split('\n');
    const QUrl url = QUrl::fromEncoded(lines.first(), QUrl::TolerantMode);
    zv::HttpCookieStore store;
    store.setCookiesFromResponse(url, lines.mid(1));
    (void)store.cookieHeaderForUrl(url);
    (void)store.cookieHeaderForUrl(url.resolved(QUrl(QStringLiteral("/"))));
    for (const zv::HttpCookie &cookie : store.allCookies())
        (void)zv::toNetworkCookie(cookie).toRawForm();
    return 0;
}
