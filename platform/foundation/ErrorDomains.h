#pragma once

#include <QString>

namespace zv {

// Transport failures of the HTTP layer (codes below follow the platform's URL-loading codes).
inline constexpr QLatin1StringView kURLErrorDomain{"NSURLErrorDomain"};
// Failures reported by the C library, code = errno.
inline constexpr QLatin1StringView kPOSIXErrorDomain{"NSPOSIXErrorDomain"};
// Failures of platform services (files, archives, property lists).
inline constexpr QLatin1StringView kCocoaErrorDomain{"NSCocoaErrorDomain"};

// The application's and the store client's own domain (codes are listed where they are used).
inline constexpr QLatin1StringView kZarvelErrorDomain{"com.quillfen.zarvel.ErrorDomain"};
// The Last.fm client's domain.
inline constexpr QLatin1StringView kLFMErrorDomain{"com.quillfen.lfm.ErrorDomain"};

namespace URLError {
enum : int {
    Unknown = -1,
    Cancelled = -999,
    BadURL = -1000,
    TimedOut = -1001,
    UnsupportedURL = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    HTTPTooManyRedirects = -1007,
    ResourceUnavailable = -1008,
    BadServerResponse = -1011,
    ZeroByteResource = -1014,
    CannotDecodeContentData = -1016,
    DataLengthExceedsMaximum = -1103,
    SecureConnectionFailed = -1200,
    ServerCertificateUntrusted = -1202,
    CannotCreateFile = -3000,
    CannotWriteToFile = -3003,
};
} // namespace URLError

namespace CocoaError {
enum : int {
    FileNoSuchFile = 4,
    FileWriteUnknown = 512,
    FileReadCorruptFile = 259,
    PropertyListReadCorrupt = 3840,
    CoderReadCorrupt = 4864,
    CoderValueNotFound = 4865,
    Validation = 1550,
};
} // namespace CocoaError

} // namespace zv
