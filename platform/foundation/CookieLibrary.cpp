#include "CookieLibrary.h"

#include "Logging.h"
#include "ModuleEntry.h"


#include <mutex>

namespace zv {

const CookieLibrary *CookieLibrary::open(const QString &path, QString *error)
{
    QString reason;
    auto entry = reinterpret_cast<ZVCookieLibraryEntry>(
        resolveModuleEntry(path, kZVCookieLibraryEntryName, &reason));
    const CookieLibrary *library = entry ? entry() : nullptr;
    // A library that loads without the entry leaves the loader with no useful reason.
    if (!library && (entry || !reason.contains(path)))
        reason = QStringLiteral("the module at %1 has no cookie functions").arg(path);
    if (!library) {
        qCWarning(lcFoundation).noquote()
            << QStringLiteral("The cookie library is unavailable: %1").arg(reason);
        if (error)
            *error = reason;
    }
    return library;
}

const CookieLibrary *CookieLibrary::shared(QString *error)
{
    // Never unloaded: the shared stores may still hold jars while statics are torn down.
    static const CookieLibrary *library = nullptr;
    static QString *reason = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        QString failure;
        library = open(modulePath(), &failure);
        if (!library)
            reason = new QString(failure);
    });
    if (!library && error)
        *error = *reason;
    return library;
}

QString CookieLibrary::modulePath()
{
    return moduleLibraryPath(QStringLiteral("libzvcookies.so"));
}

} // namespace zv
