#pragma once

#include "ZVErrors.h"
#include "foundation/NotificationCenter.h"

#include <QString>

// Posted after each result an accessor delivers, after the delegate has been messaged (object:
// the ZVAccessor *, so observers filter with accessor.get()).
inline constexpr zv::NotificationName accessorDidFinishNotification{
    "accessorDidFinishNotification"};
// Posted after each failure an accessor delivers (object: the ZVAccessor *).
inline constexpr zv::NotificationName accessorErrorNotification{"accessorErrorNotification"};

// Keys of an accessor's request context. The request operation writes the first four, the
// send loop the rest.
inline constexpr QLatin1StringView kContextRequestKey{"request"};         // zv::HttpRequest
inline constexpr QLatin1StringView kContextSelectorKey{"selector"};       // handler name
inline constexpr QLatin1StringView kContextOperationKey{"operation"};     // operation name
inline constexpr QLatin1StringView kContextErrorCodeKey{"errorCode"};     // int
inline constexpr QLatin1StringView kContextResponseKey{"response"};       // zv::HttpResponse
inline constexpr QLatin1StringView kContextDataKey{"data"};               // QByteArray
inline constexpr QLatin1StringView kContextResultKey{"result"};           // XML element or JSON
inline constexpr QLatin1StringView kContextResultCountKey{"resultCount"}; // int
inline constexpr QLatin1StringView kContextResultsLeftKey{"resultsLeft"}; // int
inline constexpr QLatin1StringView kContextCurrentPageKey{"currentPage"}; // int
inline constexpr QLatin1StringView kContextErrorKey{"error"};             // zv::Error

// Time-out of every store request in seconds: a transfer ends when no byte has moved for this
// long.
inline constexpr double kRequestTimeout = 30.0;
// The product's web-site address, sent as the Referer of store requests.
inline constexpr QLatin1StringView kRefererHeader{"http://www.quillfen.com/zarvel/"};
