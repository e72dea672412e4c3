/*
 * Converts between JSON text and QVariant trees, using Qt's JSON classes for the grammar and
 * adding its own limits and top-level scalars. Reading checks the size, skips leading space, scans
 * for depth and stray commas, and only then parses; readJsonObject runs that same path and then
 * insists on a map. Writing first turns the whole QVariant tree into a QJsonValue by recursion, so
 * a value that cannot be written yields no partial text. Failures come back through an optional
 * Error pointer, which is reset on success.
 */
#include "Json.h"

#include "ErrorDomains.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace zv {

namespace {

Error parseError(qint64 offset, const QString &what)
{
    QVariantMap info;
    info.insert(kLocalizedDescriptionKey,
                QStringLiteral("Invalid JSON at offset %1: %2").arg(offset).arg(what));
    info.insert(kJsonErrorOffsetKey, offset);
    return Error(kCocoaErrorDomain, CocoaError::PropertyListReadCorrupt, info);
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One pass over the text outside its strings: checks the nesting against maxDepth and
// finds the first comma at the top level (garbage after a top-level scalar).
struct Scan
{
    qint64 tooDeepAt = -1;
    qint64 topLevelCommaAt = -1;
};

// Works on bytes, which is enough for UTF-8: the characters it looks for are ASCII and never occur
// inside a multi-byte sequence. It does not match bracket kinds or notice an unclosed string; the
// parser does that afterwards.
Scan scan(const QByteArray &data, int maxDepth)
{
    Scan result;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (inString) {
            // An escaped character never ends the string: in "a\"b" the backslash sets the flag,
            // and the quote after it only clears it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // With maxDepth 2, the text [[[ stops at offset 2, where depth becomes 3. Depth equal
            // to the limit is still accepted.
            if (++depth > maxDepth) {
                result.tooDeepAt = i;
                return result;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        case ',':
            if (depth == 0 && result.topLevelCommaAt < 0)
                result.topLevelCommaAt = i;
            break;
        default:
            break;
        }
    }
    return result;
}

} // namespace

QVariant readJson(const QByteArray &data, Error *error, const JsonLimits &limits)
{
    if (error)
        *error = Error();
    // Each failed check returns through here, so the result is an invalid QVariant even when the
    // caller passed no error pointer. JSON null differs from it: that gives a valid QVariant.
    const auto fail = [error](qint64 offset, const QString &what) {
        if (error)
            *error = parseError(offset, what);
        return QVariant();
    };
    // The reported offset is that of the first byte beyond the limit.
    if (qint64(data.size()) > limits.maxSize)
        return fail(limits.maxSize,
                    QStringLiteral("the text is larger than %1 bytes").arg(limits.maxSize));

    // Finds the byte that decides between container and scalar. Empty input fails at offset 0,
    // three spaces at offset 3.
    qsizetype first = 0;
    while (first < data.size() && isJsonSpace(data.at(first)))
        ++first;
    if (first == data.size())
        return fail(first, QStringLiteral("no value"));

    const Scan scanned = scan(data, limits.maxDepth);
    if (scanned.tooDeepAt >= 0)
        return fail(scanned.tooDeepAt,
                    QStringLiteral("nested deeper than %1 levels").arg(limits.maxDepth));

    const char head = data.at(first);
    const bool container = head == '{' || head == '[';
    // This must come before the wrapping below: 1,2 would become [1,2], a valid array. A comma
    // after a container is left to the parser, which sees that text unwrapped.
    if (!container && scanned.topLevelCommaAt >= 0)
        return fail(scanned.topLevelCommaAt, QStringLiteral("garbage at the end of the document"));

    // The document class reads only objects and arrays at the top level: a scalar is read
    // as the one element of an array around it (offsets then count one byte too many).
    QJsonParseError parse{};
    const QJsonDocument document = container ? QJsonDocument::fromJson(data, &parse)
                                             : QJsonDocument::fromJson('[' + data + ']', &parse);
    if (parse.error != QJsonParseError::NoError) {
        qint64 offset = parse.offset;
        // Takes off the added opening bracket: offset 3 in the wrapped text is offset 2 in the
        // input. The bounds keep an error at the added closing bracket or beyond from pointing
        // past the input.
        if (!container)
            offset = qBound<qint64>(0, offset - 1, data.size());
        return fail(offset, parse.errorString());
    }
    if (document.isObject())
        return document.object().toVariantMap();
    const QJsonArray array = document.array();
    if (container)
        return array.toVariantList();
    // Guards the at(0) below: exactly one element may come out of the wrapped text.
    if (array.size() != 1)
        return fail(first, QStringLiteral("garbage at the end of the document"));
    return array.at(0).toVariant();
}

QVariantMap readJsonObject(const QByteArray &data, Error *error, const JsonLimits &limits)
{
    // A local error lets the failure be detected even when the caller passed null. Since {} also
    // gives an empty map, only the error tells the two apart.
    Error readError;
    const QVariant value = readJson(data, &readError, limits);
    if (readError) {
        if (error)
            *error = readError;
        return {};
    }
    if (value.metaType().id() != QMetaType::QVariantMap) {
        // readJson has succeeded, so a non-space byte exists. For two spaces followed by [1] the
        // offset is 2.
        qsizetype first = 0;
        while (first < data.size() && isJsonSpace(data.at(first)))
            ++first;
        if (error)
            *error = parseError(first, QStringLiteral("the top-level value is not an object"));
        return {};
    }
    if (error)
        *error = Error();
    return value.toMap();
}

namespace {

// Recurses through maps and lists and stops at the first value that has no JSON form. On false,
// why holds the reason and out is left untouched; on true, why is not written.
bool toJsonValue(const QVariant &value, QJsonValue *out, QString *why)
{
    // Must precede the switch: a QVariant holding nullptr has a type of its own and would
    // otherwise end in the default case as an error.
    if (!value.isValid() || value.isNull()) {
        // isNull() also holds for a null QString; that one is written as "".
        if (value.metaType().id() == QMetaType::QString)
            *out = QJsonValue(QString());
        else
            *out = QJsonValue(QJsonValue::Null);
        return true;
    }
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject object;
        // Generic because QVariantMap and QVariantHash are different types with the same iterator
        // interface.
        const auto insertAll = [&](const auto &container) {
            for (auto it = container.cbegin(); it != container.cend(); ++it) {
                QJsonValue element;
                if (!toJsonValue(it.value(), &element, why))
                    return false;
                object.insert(it.key(), element);
            }
            return true;
        };
        const bool written = value.metaType().id() == QMetaType::QVariantMap
                                 ? insertAll(value.toMap())
                                 : insertAll(value.toHash());
        if (!written)
            return false;
        *out = object;
        return true;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        // toList() also converts a QStringList, so both types share this loop.
        for (const QVariant &item : value.toList()) {
            QJsonValue element;
            if (!toJsonValue(item, &element, why))
                return false;
            array.append(element);
        }
        *out = array;
        return true;
    }
    case QMetaType::QString:
        *out = QJsonValue(value.toString());
        return true;
    case QMetaType::Bool:
        *out = QJsonValue(value.toBool());
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        *out = QJsonValue(value.toLongLong());
        return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // 9223372036854775807 passes, while 9223372036854775808 is refused; the cast below would
        // turn it negative.
        if (u > qulonglong(std::numeric_limits<qint64>::max())) {
            *why = QStringLiteral("the integer %1 is too large").arg(u);
            return false;
        }
        *out = QJsonValue(qint64(u));
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // JSON has no notation for NaN or infinity.
        if (!std::isfinite(d)) {
            *why = QStringLiteral("a number that is not finite");
            return false;
        }
        *out = QJsonValue(d);
        return true;
    }
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
        *out = QJsonValue::fromVariant(value);
        return true;
    // A non-null QByteArray ends here, for example: it is refused, not guessed to be text.
    default:
        *why = QStringLiteral("a value of type %1 has no JSON form")
                   .arg(QString::fromLatin1(value.metaType().name()));
        return false;
    }
}

} // namespace

QByteArray writeJson(const QVariant &value, JsonFormat format, Error *error)
{
    if (error)
        *error = Error();
    QJsonValue json;
    QString why;
    if (!toJsonValue(value, &json, &why)) {
        if (error)
            *error = Error::withDescription(kCocoaErrorDomain, CocoaError::Validation,
                                            QStringLiteral("Cannot write JSON: %1").arg(why));
        // Distinct from any success, since even the shortest JSON value has one character.
        return QByteArray();
    }
    const QJsonDocument::JsonFormat jsonFormat
        = format == JsonFormat::Indented ? QJsonDocument::Indented : QJsonDocument::Compact;
    // QJsonDocument takes only an object or an array at its top, so each kind needs its own path.
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(jsonFormat);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(jsonFormat);
    // A scalar: written as the one element of an array, the brackets taken off.
    QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    // [5] has three bytes, so mid(1, 1) leaves 5. This relies on the compact form, which puts no
    // line breaks or padding around the element; format therefore has no effect on a scalar.
    return text.mid(1, text.size() - 2);
}

} // namespace zv
