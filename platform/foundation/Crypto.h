#pragma once

#include "Error.h"

#include <QByteArray>
#include <QString>

namespace zv {

// HMAC-SHA-256 (RFC 2104 over FIPS 180-2 SHA-256): the 32-byte digest of message under key.
QByteArray hmacSha256(const QByteArray &key, const QByteArray &message);

// The 32-byte SHA-256 digest of data.
QByteArray sha256(const QByteArray &data);

// Base64 of data (RFC 4648, standard alphabet, with padding, no line breaks).
QByteArray base64Encode(const QByteArray &data);
// The same as text.
QString base64String(const QByteArray &data);

// Decodes Base64 (RFC 4648, standard alphabet, padding required). Anything else
// (characters outside the alphabet, white space, a length that is not a multiple of
// four, misplaced padding) answers a null QByteArray and an error of kCocoaErrorDomain,
// code CocoaError::FileReadCorruptFile. An empty input decodes to an empty (non-null)
// QByteArray.
QByteArray base64Decode(const QByteArray &text, Error *error = nullptr);
QByteArray base64Decode(const QString &text, Error *error = nullptr);

} // namespace zv
