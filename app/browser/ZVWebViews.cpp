/*
 * Loads the web view module on demand and remembers the outcome for the life of the process.
 * shared() makes the one attempt, through modulePath() and load(), and records it in two
 * file-level variables. isKnownUnavailable() and releasePagesOfLoadedModule() read only those
 * variables, so neither of them triggers a load.
 */
#include "ZVWebViews.h"

#include "foundation/ModuleEntry.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWebViews, "zarvel.web")

namespace {

// The module's views once shared() has loaded them (main thread).
ZVWebViews *g_loadedWebViews = nullptr;
// Whether shared() has tried to load them.
bool g_loadTried = false;

} // namespace

ZVWebViews::~ZVWebViews() = default;

ZVWebViews *ZVWebViews::shared()
{
    static ZVWebViews *const views = [] {
        QString error;
        ZVWebViews *loaded = load(modulePath(), &error);
        if (!loaded)
            qCCritical(lcWebViews).noquote()
                << QStringLiteral("The web views are unavailable: %1").arg(error);
        g_loadedWebViews = loaded;
        g_loadTried = true;
        return loaded;
    }();
    return views;
}

bool ZVWebViews::isKnownUnavailable()
{
    // False before the first shared() call too: a null pointer counts as a failure only once a
    // load was tried.
    return g_loadTried && !g_loadedWebViews;
}

void ZVWebViews::releasePagesOfLoadedModule()
{
    if (g_loadedWebViews)
        g_loadedWebViews->releasePages();
}

QString ZVWebViews::modulePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libzvweb.so");
}

ZVWebViews *ZVWebViews::load(const QString &path, QString *error)
{
    auto entry = reinterpret_cast<ZVWebViewsEntry>(
        zv::resolveModuleEntry(path, kZVWebViewsEntryName, error));
    return entry ? entry() : nullptr;
}
