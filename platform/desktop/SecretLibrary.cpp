/*
 * Opens a shared library at run time and fills a table of function pointers from it, all or
 * nothing. load() opens the file, then looks up the listed functions one after another through
 * resolve(), and the first one missing ends the load with null.
 */
#include "SecretLibrary.h"

#include <dlfcn.h>

namespace zv {
namespace {

// The dynamic loader's reason for its last failure, or the fallback when it gave none.
Error loadError(SecretLibrary::ErrorCode code, const QString &fallback)
{
    // dlerror() hands out its message once and clears it, so the pointer is fetched a single time
    // and used for both the test and the text.
    const char *reason = ::dlerror();
    return Error::withDescription(SecretLibrary::kErrorDomain, code,
                                  reason ? QString::fromLocal8Bit(reason) : fallback);
}

// Clears any older loader error first, so that a message fetched after a failed dlsym() belongs to
// this lookup.
template<typename Function>
bool resolve(void *handle, const char *fileName, const char *name, Function &function, Error *error)
{
    ::dlerror();
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function && error)
        *error = loadError(SecretLibrary::MissingFunction,
                           QStringLiteral("%1: no function %2")
                               .arg(QString::fromLocal8Bit(fileName), QLatin1String(name)));
    return function != nullptr;
}

} // namespace

const char SecretLibrary::kFileName[] = "libsecret-1.so.0";
const QString SecretLibrary::kErrorDomain = QStringLiteral("com.quillfen.zarvel.SecretLibrary");

std::unique_ptr<const SecretLibrary> SecretLibrary::load(const char *fileName, Error *error)
{
    // RTLD_NOW binds the library's undefined functions here, so a broken installation fails in
    // load() instead of in a later call.
    void *handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = loadError(CannotOpen, QString::fromLocal8Bit(fileName));
        return nullptr;
    }
    auto library = std::make_unique<SecretLibrary>();
#define ZV_SECRET_LIBRARY_RESOLVE(function)                                                        \
    if (!resolve(handle, fileName, #function, library->function, error))                           \
        return nullptr;
    ZV_SECRET_LIBRARY_FUNCTIONS(ZV_SECRET_LIBRARY_RESOLVE)
#undef ZV_SECRET_LIBRARY_RESOLVE
    return library;
}

} // namespace zv
