#pragma once

#include <QString>
#include <QVariant>

namespace zv {

// The application's bundle information: its name and version, fixed at build time from the
// project's version.
class BundleInfo
{
public:
    // "Zarvel".
    static QString bundleName();
    // Major and minor version, as "1.6".
    static QString shortVersionString();
    // The full version, as "1.6.0".
    static QString bundleVersion();
    // The value of "CFBundleName", "CFBundleShortVersionString" or "CFBundleVersion";
    // a null QVariant for any other key.
    static QVariant objectForInfoDictionaryKey(const QString &key);
    // "Zarvel/1.6": name and short version joined by "/".
    static QString userAgent();
};

} // namespace zv
