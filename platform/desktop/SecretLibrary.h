#pragma once

#include "foundation/Error.h"

#include <libsecret/secret.h>

#include <memory>

namespace zv {

// The functions of libsecret that the keychain calls, and those of GIO and GObject (which
// libsecret brings along) that it needs beside them. GLib's own functions are called directly:
// the program loads GLib anyway.
#define ZV_SECRET_LIBRARY_FUNCTIONS(F)                                                             \
    F(secret_error_get_quark)                                                                      \
    F(secret_service_get_sync)                                                                     \
    F(secret_service_disconnect)                                                                   \
    F(secret_service_search_sync)                                                                  \
    F(secret_service_store_sync)                                                                   \
    F(secret_item_get_locked)                                                                      \
    F(secret_item_get_secret)                                                                      \
    F(secret_item_load_secret_sync)                                                                \
    F(secret_item_set_secret_sync)                                                                 \
    F(secret_item_delete_sync)                                                                     \
    F(secret_value_new)                                                                            \
    F(secret_value_get)                                                                            \
    F(secret_value_unref)                                                                          \
    F(g_object_unref)                                                                              \
    F(g_dbus_error_quark)                                                                          \
    F(g_io_error_quark)

// libsecret opened at run time rather than linked, so that starting the program does not load
// it (nor GIO, GObject and what they bring). Each member points to the function of its name,
// with the type of that function's declaration, so every call is checked as a direct one.
struct SecretLibrary
{
#define ZV_SECRET_LIBRARY_MEMBER(function) decltype(&::function) function = nullptr;
    ZV_SECRET_LIBRARY_FUNCTIONS(ZV_SECRET_LIBRARY_MEMBER)
#undef ZV_SECRET_LIBRARY_MEMBER

    // The file name of the installed libsecret.
    static const char kFileName[];
    // Domain of load failures; the description is the dynamic loader's reason.
    static const QString kErrorDomain;
    enum ErrorCode : int {
        CannotOpen = 1,      // the library is missing or does not load
        MissingFunction = 2, // it lacks one of the functions above
    };

    // Opens the library fileName and finds every function above in it or in the libraries it
    // depends on. Null, with the reason in *error (if given), when that fails. The library is
    // never closed, not even then: what it brought along (GObject types, GIO's threads) cannot
    // be taken back safely.
    static std::unique_ptr<const SecretLibrary> load(const char *fileName, Error *error);
};

} // namespace zv
