#pragma once

#include "Error.h"

#include <QByteArray>

namespace zv {

// Upper bound on what gunzipData inflates unless told otherwise (a guard against
// decompression bombs).
inline constexpr qint64 kDefaultMaxInflatedSize = 256 * 1024 * 1024;

// data compressed as a gzip stream (RFC 1952); level -1 is zlib's default, 0 to 9 otherwise.
// A null QByteArray and an error only when zlib fails (out of memory, bad level).
QByteArray gzipData(const QByteArray &data, Error *error = nullptr, int level = -1);

// data compressed as a zlib stream (RFC 1950).
QByteArray zlibData(const QByteArray &data, Error *error = nullptr, int level = -1);

// Inflates a gzip stream (several members in a row are joined) or a zlib stream, told
// apart by their headers. Fails (a null QByteArray and an error of kCocoaErrorDomain,
// code CocoaError::FileReadCorruptFile) on empty, truncated or corrupt input, on bytes
// after the end of the stream, and when the output would grow past maxInflatedSize bytes.
QByteArray gunzipData(const QByteArray &data, Error *error = nullptr,
                      qint64 maxInflatedSize = kDefaultMaxInflatedSize);

// Whether data starts like a gzip stream (the magic bytes 1f 8b).
bool isGzipData(const QByteArray &data);

} // namespace zv
