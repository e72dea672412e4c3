#pragma once

#include "ZVErrors.h"

#include <QString>

// Posted after each result an accessor delivers, after the delegate has been messaged (object:
// the ZVAccessor *, so observers filter with accessor.get()).
inline const QString accessorDidFinishNotification
    = QStringLiteral("accessorDidFinishNotification");
// Posted after each failure an accessor delivers (object: the ZVAccessor *).
inline const QString accessorErrorNotification = QStringLiteral("accessorErrorNotification");

// Keys of an accessor's request context. The request operation writes the first four, the
// send loop the rest.
inline const QString kContextRequestKey = QStringLiteral("request");         // zv::HttpRequest
inline const QString kContextSelectorKey = QStringLiteral("selector");       // handler name
inline const QString kContextOperationKey = QStringLiteral("operation");     // operation name
inline const QString kContextErrorCodeKey = QStringLiteral("errorCode");     // int
inline const QString kContextResponseKey = QStringLiteral("response");       // zv::HttpResponse
inline const QString kContextDataKey = QStringLiteral("data");               // QByteArray
inline const QString kContextResultKey = QStringLiteral("result");           // XML element or JSON
inline const QString kContextResultCountKey = QStringLiteral("resultCount"); // int
inline const QString kContextResultsLeftKey = QStringLiteral("resultsLeft"); // int
inline const QString kContextCurrentPageKey = QStringLiteral("currentPage"); // int
inline const QString kContextErrorKey = QStringLiteral("error");             // zv::Error

// Time-out of every store request in seconds: a transfer ends when no byte has moved for this
// long.
inline constexpr double kRequestTimeout = 30.0;
// The product's web-site address, sent as the Referer of store requests.
inline const QString kRefererHeader = QStringLiteral("http://www.quillfen.com/zarvel/");
