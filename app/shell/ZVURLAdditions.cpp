/*
 * Turns a URL into the store object it names, and answers small questions about URLs and search
 * words. representedItem takes either the application's own scheme or a web link to a store host,
 * reduces it to a kind word and a string of digits, and passes both to objectOfKind. That checks
 * the digits and looks in the shared cache, which gains a placeholder when it holds no such
 * object. Anything that fails a check yields null.
 */
#include "ZVURLAdditions.h"

#include "ZVCache.h"
#include "ZVChart.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVRequestBuilder.h"

#include "foundation/UserDefaults.h"

#include <QRegularExpression>

namespace {

QString withoutWWW(const QString &host)
{
    const QString lower = host.toLower();
    return lower.startsWith(QLatin1String("www.")) ? lower.mid(4) : lower;
}

bool isStoreWebHost(const QString &host)
{
    if (host.isEmpty())
        return false;
    const QString wanted = withoutWWW(host);
    for (const QString &address :
         {ZVRequestBuilder::storeWebSiteAddress(),
          zv::UserDefaults::standard().stringForKey(QStringLiteral("defaultUrl"))}) {
        // An address that is empty or has no scheme parses without a host; it is skipped rather
        // than compared.
        const QString storeHost = QUrl(address).host();
        if (!storeHost.isEmpty() && withoutWWW(storeHost) == wanted)
            return true;
    }
    return false;
}

template<class T>
ZVObjectPtr cachedOrPlaceholder(qint64 identifier)
{
    ZVCache &cache = ZVCache::sharedInstance();
    if (auto held = cache.objectForIdentifier<T>(identifier))
        return held;
    auto placeholder = std::make_shared<T>();
    // The identifier must be set before addObject, since the lookup that follows searches by it.
    placeholder->setIdentifier(identifier);
    placeholder->setName(QStringLiteral("..."));
    cache.addObject(placeholder);
    // Another thread may have stored one meanwhile: the held one is the answer.
    if (auto held = cache.objectForIdentifier<T>(identifier))
        return held;
    return placeholder;
}

// The first segment of the path after the host: "123" of ...://release/123/more.
QString firstPathSegment(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')) || path.size() < 2)
        return {};
    // For "/123/more" end is 4 and three characters are taken; for "/123" there is no second
    // slash, and -1 takes the rest.
    const int end = path.indexOf(QLatin1Char('/'), 1);
    return path.mid(1, end < 0 ? -1 : end - 1);
}

ZVObjectPtr objectOfKind(const QString &kind, const QString &digits)
{
    // Eighteen digits at most keep the value below the qint64 limit of 9223372036854775807, so
    // toLongLong cannot overflow.
    static const QRegularExpression number(QStringLiteral("^\\d{1,18}$"));
    if (!number.match(digits).hasMatch())
        return nullptr;
    const qint64 identifier = digits.toLongLong();
    if (identifier == 0)
        return nullptr; // the model's "none", however many zeros spell it
    if (kind == QLatin1String("release"))
        return cachedOrPlaceholder<ZVRelease>(identifier);
    if (kind == QLatin1String("chart"))
        return cachedOrPlaceholder<ZVChart>(identifier);
    if (kind == QLatin1String("artist"))
        return cachedOrPlaceholder<ZVPerformer>(identifier);
    if (kind == QLatin1String("label"))
        return cachedOrPlaceholder<ZVLabel>(identifier);
    return nullptr;
}

} // namespace

QString representedComponent(const QUrl &url)
{
    return url.host().toLower();
}

QString representedCompontentIdentifier(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')))
        return {};
    return path.mid(1);
}

ZVObjectPtr representedItem(const QUrl &url)
{
    if (!url.isValid())
        return nullptr;
    const QString scheme = url.scheme().toLower();
    if (scheme == kZVZarvelURLScheme)
        return objectOfKind(representedComponent(url), firstPathSegment(url));
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return nullptr;
    if (!isStoreWebHost(url.host()))
        return nullptr;
    // The digits must be followed by a separator or the end: ".../release/detail/123/name" gives
    // "release" and "123", while ".../detail/123abc" does not match. The kind keeps its case here,
    // so "Release" ends as null in objectOfKind.
    static const QRegularExpression link(
        QStringLiteral("^/en-US/html/content/(\\w+)/detail/(\\d+)(?:[/?#]|$)"));
    const QRegularExpressionMatch match = link.match(url.path(QUrl::FullyDecoded));
    if (!match.hasMatch())
        return nullptr;
    return objectOfKind(match.captured(1), match.captured(2));
}

int searchTypeForKindWord(const QString &word)
{
    static const char *const kinds[] = {"release", "track", "chart", "artist", "label"};
    // The position in the array fixes the number: "chart" at index 2 gives 3. Reordering the words
    // would change the search kinds.
    for (int i = 0; i < 5; ++i) {
        if (word == QLatin1String(kinds[i]))
            return i + 1;
    }
    return 0;
}

bool isOpenableWebURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
