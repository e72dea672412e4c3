#pragma once

#include "Error.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantMap>

namespace zv {

// Limits on what readJson accepts from outside.
struct JsonLimits
{
    qint64 maxSize = 64 * 1024 * 1024; // bytes of input
    int maxDepth = 256;                // nesting of arrays and objects
};

// Error user-information key holding the byte offset of a parse failure (qint64).
inline constexpr QLatin1StringView kJsonErrorOffsetKey{"JSONErrorOffset"};

// Parses UTF-8 JSON text (RFC 8259; any value at the top level) into a QVariant: objects
// become QVariantMap, arrays QVariantList, strings QString, integral numbers qint64 when
// they fit (other numbers double), true/false bool, null a QVariant holding nullptr.
// On bad input, input over the limits or trailing garbage: an invalid QVariant and an
// error of kCocoaErrorDomain, code CocoaError::PropertyListReadCorrupt, whose description
// says what is wrong and at which offset, the offset also under kJsonErrorOffsetKey.
QVariant readJson(const QByteArray &data, Error *error = nullptr, const JsonLimits &limits = {});

// Like readJson, for input that must be a JSON object: any other top-level value fails
// (same domain and code) and answers an empty map.
QVariantMap readJsonObject(const QByteArray &data, Error *error = nullptr,
                           const JsonLimits &limits = {});

enum class JsonFormat { Compact, Indented };

// UTF-8 JSON text of value: QVariantMap/QVariantHash become objects, QVariantList and
// QStringList arrays; strings, integers, finite doubles, bools and the QJson value types
// stand for themselves; a null or invalid QVariant is null. Any other type or a non-finite
// number answers a null QByteArray and an error of kCocoaErrorDomain, code
// CocoaError::Validation.
QByteArray writeJson(const QVariant &value, JsonFormat format = JsonFormat::Compact,
                     Error *error = nullptr);

} // namespace zv
