/*
 * Finds a module's entry function, first among the symbols already loaded in the process and then
 * in a library file, and works out that file's path from the location of the executable.
 */
#include "ModuleEntry.h"

#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace zv {

QFunctionPointer resolveModuleEntry(const QString &path, const char *name, QString *error)
{
    if (void *own = ::dlsym(RTLD_DEFAULT, name))
        return reinterpret_cast<QFunctionPointer>(own);
    QLibrary library(path);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    QFunctionPointer entry = library.load() ? library.resolve(name) : nullptr;
    if (!entry) {
        if (error)
            *error = library.errorString();
        // On success the library stays loaded, because entry points into its code.
        if (library.isLoaded())
            library.unload();
    }
    return entry;
}

QString moduleLibraryPath(const QString &fileName)
{
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(executable).absolutePath() + QStringLiteral("/../lib/") + fileName;
}

} // namespace zv
