#pragma once

// What the client's entry points (HttpClient.cpp) take from the transfer engine
// (HttpTransfer.cpp).

#include "HttpClient.h"

namespace zv::httptransfer {

// A failure in the URL error domain: the code's text, or description in its place; detail
// is the transfer library's own words, kept for logs.
Error urlError(int code, const QUrl &url, const QString &detail = {},
               const QString &description = {});

// One request to its end: redirects followed, the body kept or handed to target.
HttpResponse perform(const HttpRequest &request, const HttpDownloadTarget *target,
                     const HttpTransferOptions &options);

} // namespace zv::httptransfer
