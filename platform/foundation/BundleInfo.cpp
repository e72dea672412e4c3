/*
 * Answers the name and version questions from string literals without reading any file at run
 * time, and routes the key lookup and the user agent through the same getters so that they agree.
 */
#include "BundleInfo.h"

#ifndef ZV_BUNDLE_VERSION
#error "ZV_BUNDLE_VERSION is set by the build from the project version"
#endif
#ifndef ZV_BUNDLE_SHORT_VERSION
#error "ZV_BUNDLE_SHORT_VERSION is set by the build from the project version"
#endif

namespace zv {

QString BundleInfo::bundleName()
{
    return QStringLiteral("Zarvel");
}

QString BundleInfo::shortVersionString()
{
    // The macro must expand to a quoted string literal, because QStringLiteral builds the string
    // at compile time.
    return QStringLiteral(ZV_BUNDLE_SHORT_VERSION);
}

QString BundleInfo::bundleVersion()
{
    return QStringLiteral(ZV_BUNDLE_VERSION);
}

QVariant BundleInfo::objectForInfoDictionaryKey(const QString &key)
{
    if (key == QLatin1String("CFBundleName"))
        return bundleName();
    if (key == QLatin1String("CFBundleShortVersionString"))
        return shortVersionString();
    if (key == QLatin1String("CFBundleVersion"))
        return bundleVersion();
    return {};
}

QString BundleInfo::userAgent()
{
    return bundleName() + QLatin1Char('/') + shortVersionString();
}

} // namespace zv
