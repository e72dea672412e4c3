#include "ZVWebViews.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QLoggingCategory>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcWebViews, "zarvel.web")

ZVWebViews::~ZVWebViews() = default;

ZVWebViews *ZVWebViews::shared()
{
    static ZVWebViews *const views = [] {
        QString error;
        ZVWebViews *loaded = load(modulePath(), &error);
        if (!loaded)
            qCCritical(lcWebViews).noquote()
                << QStringLiteral("The web views are unavailable: %1").arg(error);
        return loaded;
    }();
    return views;
}

QString ZVWebViews::modulePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libzvweb.so");
}

ZVWebViews *ZVWebViews::load(const QString &path, QString *error)
{
    // A program that links the module (the tests) has its entry already.
    if (auto entry = reinterpret_cast<ZVWebViewsEntry>(::dlsym(RTLD_DEFAULT, kZVWebViewsEntryName)))
        return entry();
    QLibrary library(path);
    // Every symbol is bound now: a module that does not fit fails here, not at a later call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    auto entry = reinterpret_cast<ZVWebViewsEntry>(library.resolve(kZVWebViewsEntryName));
    if (!entry) {
        if (error)
            *error = library.errorString();
        library.unload();
        return nullptr;
    }
    return entry();
}
