#include "CurlLibrary.h"

#include "Logging.h"

#include <dlfcn.h>

#include <mutex>
#include <type_traits>

namespace zv {

namespace {

// libcurl's binary interface has kept this name since version 7.16.
constexpr char kCurlFileName[] = "libcurl.so.4";

#if defined(__SANITIZE_ADDRESS__)
#define ZV_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_SANITIZED_BUILD 1
#endif
#endif

// libcurl and the two dozen libraries it brings (two TLS stacks, LDAP, Kerberos) resolve
// thousands of references to their own symbols while they load. Searched for in the program's
// global scope first, each would be looked for in every library the program has loaded before
// it is found where it is defined: deep binding searches the new libraries themselves first,
// which takes a quarter off the load. The sanitizers' runtime refuses deep binding, as it would
// bypass its interceptors. Deep binding also gives these libraries the C library's allocator:
// where the program's scope has another one (linked in or preloaded), blocks would be freed by
// an allocator that did not make them, so then they bind as any library does.
int openFlags()
{
#if defined(ZV_SANITIZED_BUILD)
    return RTLD_NOW | RTLD_LOCAL;
#else
    return RTLD_NOW | RTLD_LOCAL | (allocatorIsTheCLibrarys() ? RTLD_DEEPBIND : 0);
#endif
}

} // namespace

bool allocatorIsTheCLibrarys()
{
    void *cLibrary = ::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!cLibrary)
        return false;
    const bool same = ::dlsym(cLibrary, "malloc") == ::dlsym(RTLD_DEFAULT, "malloc")
                      && ::dlsym(cLibrary, "free") == ::dlsym(RTLD_DEFAULT, "free");
    ::dlclose(cLibrary);
    return same;
}

std::optional<CurlLibrary> CurlLibrary::open(const char *fileName, QString *error)
{
    void *handle = ::dlopen(fileName, openFlags());
    if (!handle) {
        const char *reason = ::dlerror();
        *error = reason
                     ? QString::fromLocal8Bit(reason)
                     : QStringLiteral("%1 cannot be loaded").arg(QString::fromLocal8Bit(fileName));
        return std::nullopt;
    }
    auto resolve = [&](const char *name, auto *function) {
        void *address = ::dlsym(handle, name);
        if (!address) {
            *error = QStringLiteral("%1 has no %2")
                         .arg(QString::fromLocal8Bit(fileName), QString::fromLatin1(name));
            return false;
        }
        *function = reinterpret_cast<std::remove_pointer_t<decltype(function)>>(address);
        return true;
    };
    CurlLibrary curl;
    const bool resolved = resolve("curl_global_init", &curl.globalInit)
                          && resolve("curl_easy_init", &curl.easyInit)
                          && resolve("curl_easy_cleanup", &curl.easyCleanup)
                          && resolve("curl_easy_reset", &curl.easyReset)
                          && resolve("curl_easy_setopt", &curl.easySetopt)
                          && resolve("curl_easy_strerror", &curl.easyStrerror)
                          && resolve("curl_multi_init", &curl.multiInit)
                          && resolve("curl_multi_cleanup", &curl.multiCleanup)
                          && resolve("curl_multi_setopt", &curl.multiSetopt)
                          && resolve("curl_multi_add_handle", &curl.multiAddHandle)
                          && resolve("curl_multi_remove_handle", &curl.multiRemoveHandle)
                          && resolve("curl_multi_perform", &curl.multiPerform)
                          && resolve("curl_multi_poll", &curl.multiPoll)
                          && resolve("curl_multi_info_read", &curl.multiInfoRead)
                          && resolve("curl_slist_append", &curl.slistAppend)
                          && resolve("curl_slist_free_all", &curl.slistFreeAll);
    // A library that does not fit stays loaded: unloading what may have run constructors is
    // riskier than the mapping it keeps.
    if (!resolved)
        return std::nullopt;
    return curl;
}

const CurlLibrary *CurlLibrary::shared(QString *error)
{
    // Never destroyed: workers may still send while statics are torn down at exit.
    static const CurlLibrary *library = nullptr;
    static QString *reason = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        QString failure;
        if (std::optional<CurlLibrary> opened = open(kCurlFileName, &failure)) {
            const CURLcode code = opened->globalInit(CURL_GLOBAL_DEFAULT);
            if (code == CURLE_OK)
                library = new CurlLibrary(*opened);
            else
                failure = QStringLiteral("%1 could not be set up (%2)")
                              .arg(QString::fromLatin1(kCurlFileName))
                              .arg(int(code));
        }
        if (!library) {
            reason = new QString(failure);
            qCWarning(lcFoundation).noquote()
                << QStringLiteral("The HTTP library is unavailable: %1").arg(failure);
        }
    });
    if (!library && error)
        *error = *reason;
    return library;
}

} // namespace zv
