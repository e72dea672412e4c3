#pragma once

#include <QString>

#include <curl/curl.h>

#include <optional>

namespace zv {

// Whether malloc and free as the program calls them are the C library's own (not another
// allocator linked into the program, preloaded or a sanitizer's).
bool allocatorIsTheCLibrarys();

// The entry points of libcurl that the HTTP client calls. The library is opened on the first
// transfer rather than linked: with its TLS, LDAP and Kerberos libraries it would be the larger
// part of what the dynamic loader does before main(), and the first transfer runs on a worker.
// Each pointer has the type of the declaration in libcurl's header.
struct CurlLibrary
{
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_reset) easyReset = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&::curl_multi_setopt) multiSetopt = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;

    // The system's libcurl, opened, resolved and globally initialised once for the process
    // (thread-safe). Null when it cannot be, with the loader's reason in *error if given; the
    // reason is logged once.
    static const CurlLibrary *shared(QString *error = nullptr);

    // Opens the library named fileName and resolves every entry point; nothing when the library
    // or one of them is missing, with the reason in *error. The library stays loaded.
    static std::optional<CurlLibrary> open(const char *fileName, QString *error);
};

} // namespace zv
