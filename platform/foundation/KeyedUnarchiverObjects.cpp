// Decoding the objects of a keyed archive: following a reference to its record, finding the
// record's class and building registered objects and the built-in collections, dates, data,
// strings and decimal numbers.

#include "KeyedUnarchiver.h"

#include "ErrorDomains.h"
#include "KeyedUnarchiverValues.h"
#include "PropertyList.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace zv {

using unarchiver::isPlainNumber;
using unarchiver::isUid;
using unarchiver::typeName;

namespace {

// Milliseconds from 1970-01-01 to 2001-01-01 UTC, that is 11323 days of 86400 seconds: archived
// dates count from 2001, Qt's epoch is 1970.
constexpr qint64 kUnarchiverReferenceDateOffsetMSecs = 978307200000LL;

// The enum is private to this file, so ClassInfo and decodeBuiltin carry it as an int and cast it
// back. Null is not None: Null decodes successfully to an invalid QVariant, None means there is no
// built-in for the class.
enum class Builtin { None, Array, Dictionary, Date, Data, String, DecimalNumber, Null };

// Sets and ordered sets share Array, so they come back as plain lists in archive order, with no
// removal of duplicates.
Builtin builtinForClass(const QString &name)
{
    static const QHash<QString, Builtin> builtins = {
        {QStringLiteral("NSArray"), Builtin::Array},
        {QStringLiteral("NSMutableArray"), Builtin::Array},
        {QStringLiteral("NSSet"), Builtin::Array},
        {QStringLiteral("NSMutableSet"), Builtin::Array},
        {QStringLiteral("NSOrderedSet"), Builtin::Array},
        {QStringLiteral("NSMutableOrderedSet"), Builtin::Array},
        {QStringLiteral("NSDictionary"), Builtin::Dictionary},
        {QStringLiteral("NSMutableDictionary"), Builtin::Dictionary},
        {QStringLiteral("NSDate"), Builtin::Date},
        {QStringLiteral("NSData"), Builtin::Data},
        {QStringLiteral("NSMutableData"), Builtin::Data},
        {QStringLiteral("NSString"), Builtin::String},
        {QStringLiteral("NSMutableString"), Builtin::String},
        {QStringLiteral("NSDecimalNumber"), Builtin::DecimalNumber},
        {QStringLiteral("NSDecimalNumberPlaceholder"), Builtin::DecimalNumber},
        {QStringLiteral("NSNull"), Builtin::Null},
    };
    return builtins.value(name, Builtin::None);
}

// mantissa * 10^exponent as qint64 when integral and in range, else as double.
QVariant decimalValue(unsigned __int128 mantissa, int exponent, bool negative)
{
    constexpr unsigned __int128 kMax = std::numeric_limits<qint64>::max();
    unsigned __int128 value = mantissa;
    int e = exponent;
    // Folds a positive exponent into the integer: 12 with exponent 3 becomes 12000. Stopping once
    // value exceeds kMax keeps the product below 2^67, far from overflowing 128 bits.
    while (e > 0 && value <= kMax) {
        value *= 10;
        --e;
    }
    // A negative exponent can only be absorbed by trailing zeros: 1500 with exponent -2 becomes
    // 15, while 1234 with -2 stops at once and ends up as the double 12.34.
    while (e < 0 && value != 0 && value % 10 == 0) {
        value /= 10;
        ++e;
    }
    if (value == 0)
        return qint64(0);
    // A leftover negative exponent means a fraction, a positive one a value past kMax. The
    // magnitude check also sends -2^63 to the double path, as its magnitude is one above kMax.
    if (e == 0 && value <= kMax)
        return negative ? -qint64(value) : qint64(value);
    // Starts again from the original mantissa and exponent, because value and e may already be
    // partly scaled.
    const double d = double(mantissa) * std::pow(10.0, exponent);
    return negative ? -d : d;
}

} // namespace

// Returns the object a reference points to, building it on first use. A uid moves from Unvisited
// through Decoding to Done or Failed, which gives a shared object one decode and exposes cycles.
// Uid 0 is the archive's null and yields an invalid QVariant without an error, so callers must
// tell null from failure by _error.
QVariant KeyedUnarchiver::decodeUid(quint64 uid)
{
    if (_error || uid == 0)
        return {};
    if (uid >= quint64(_objectCount)) {
        failWithError(corruptError(QStringLiteral("The archive refers to object %1 of %2.")
                                       .arg(uid)
                                       .arg(_objectCount)));
        return {};
    }
    const size_t index = size_t(uid);
    switch (_states[index]) {
    case State::Done:
        return _decoded[index];
    // Still being built further up the call chain: if object 5 holds 6 and 6 holds 5, the second
    // visit to 5 lands here instead of recursing forever.
    case State::Decoding:
        failWithError(corruptError(QStringLiteral("The archive contains a reference cycle.")));
        return {};
    // The error is raised again because an array may have cleared the one from the first attempt,
    // and an empty value alone would pass for null.
    case State::Failed:
        failWithError(
            corruptError(QStringLiteral("The archive refers to an object that cannot be read.")));
        return {};
    case State::Unvisited:
        break;
    }
    // Tested before the state changes, so an object refused here stays Unvisited and can still be
    // decoded through a shorter path.
    if (_depth >= _limits.maxDepth) {
        failWithError(corruptError(QStringLiteral("The archive is nested too deeply.")));
        return {};
    }
    _states[index] = State::Decoding;
    ++_depth;
    Frame record;
    QVariant raw;
    QVariant value;
    const bool isRecord = objectAt(uid, &record, &raw);
    const int id = raw.metaType().id();
    if (isRecord) {
        value = decodeRecord(uid, std::move(record));
    } else if (isPlainNumber(raw) || id == QMetaType::QString || id == QMetaType::QByteArray
               || id == QMetaType::QDateTime) {
        // Plain values sit in the object table without a class record. Anything else that is no
        // record, such as a bare list, is refused below.
        value = raw;
    } else {
        failWithError(corruptError(
            QStringLiteral("Object %1 of the archive is a bare %2.").arg(uid).arg(typeName(raw))));
    }
    // Nothing returns between the increment and this line, so _depth stays balanced on failure
    // too.
    --_depth;
    if (_error) {
        _states[index] = State::Failed;
        return {};
    }
    _states[index] = State::Done;
    _decoded[index] = value;
    return value;
}

// Resolves the record's class reference once per class uid and caches the result; failures are not
// cached. decodeRecord keeps the returned pointer across nested decodes that may add classes, so
// _classInfos must not move its entries when it grows.
const KeyedUnarchiver::ClassInfo *KeyedUnarchiver::classInfo(quint64 uid, const Frame &record)
{
    const QVariant classRef = frameValue(record, QStringLiteral("$class"));
    if (!isUid(classRef)) {
        failWithError(
            corruptError(QStringLiteral("Object %1 of the archive has no class.").arg(uid)));
        return nullptr;
    }
    const quint64 classUid = classRef.value<PropertyListUID>().value;
    const auto known = _classInfos.find(classUid);
    if (known != _classInfos.end())
        return &known->second;
    Frame classRecord;
    QVariant classRaw;
    // The range tests come first, so objectAt is not asked for a class uid outside the table.
    if (classUid == 0 || classUid >= quint64(_objectCount)
        || !objectAt(classUid, &classRecord, &classRaw)) {
        failWithError(
            corruptError(QStringLiteral("Object %1 of the archive has a broken class.").arg(uid)));
        return nullptr;
    }
    const QVariant nameValue = frameValue(classRecord, QStringLiteral("$classname"));
    if (nameValue.metaType().id() != QMetaType::QString) {
        failWithError(
            corruptError(QStringLiteral("Object %1 of the archive has a broken class.").arg(uid)));
        return nullptr;
    }
    ClassInfo info;
    info.className = nameValue.toString();
    info.classRecord = std::move(classRecord);
    // The class itself first, then its hierarchy: the first registered or built-in reads.
    const auto reads = [&info](const QString &name) {
        // A registered decoder wins over a built-in of the same name. If no name matches, decoder
        // stays null and builtin None, and decodeRecord reports the class as unreadable.
        if ((info.decoder = ArchiveRegistry::decoderForClass(name)))
            return true;
        const Builtin builtin = builtinForClass(name);
        info.builtin = int(builtin);
        return builtin != Builtin::None;
    };
    if (!reads(info.className)) {
        // For a class Foo with the hierarchy Foo, NSMutableArray, NSArray and no decoder for any
        // of them, the search stops at NSMutableArray and Foo is read as a list.
        for (const QString &name : classesOf(info)) {
            if (name != info.className && reads(name))
                break;
        }
    }
    return &_classInfos.emplace(classUid, std::move(info)).first->second;
}

// Builds one record through its class's decoder or, failing that, the built-in. The frame is on
// top of _stack while either runs, which is where decodeBuiltin reads it, and it is popped before
// any return so that the enclosing record is on top again.
QVariant KeyedUnarchiver::decodeRecord(quint64 uid, Frame record)
{
    const ClassInfo *info = classInfo(uid, record);
    if (!info)
        return {};
    record.info = info;
    if (info->decoder) {
        _stack.push_back(std::move(record));
        ArchivablePtr object = info->decoder(*this);
        _stack.pop_back();
        if (_error)
            return {};
        // A decoder may return null without setting an error. That must still fail, or the object
        // would pass for an archived null.
        if (!object) {
            failWithError(
                corruptError(QStringLiteral("A %1 object of the archive could not be read.")
                                 .arg(info->className)));
            return {};
        }
        return QVariant::fromValue(object);
    }
    if (info->builtin != int(Builtin::None)) {
        _stack.push_back(std::move(record));
        QVariant value = decodeBuiltin(info->builtin);
        _stack.pop_back();
        // The string branch can return a value although reading its bytes failed, so the value is
        // dropped here whenever an error is set.
        return _error ? QVariant() : value;
    }
    failWithError(corruptError(
        QStringLiteral("The archive holds an object of class %1, which cannot be read.")
            .arg(info->className)));
    return {};
}

// Builds a collection or simple value from the frame on top of _stack. Nested decodes push frames
// of their own, so the collection branches copy their reference lists out of record before the
// first decodeUid and do not touch record afterwards.
QVariant KeyedUnarchiver::decodeBuiltin(int kind)
{
    const Frame &record = _stack.back();
    auto uidList = [&](const QString &key, QVariantList &out) -> bool {
        const QVariant value = frameValue(record, key);
        // No value under the key counts as an empty list, so an array record without NS.objects
        // decodes to an empty array.
        if (!value.isValid())
            return true;
        if (value.metaType().id() != QMetaType::QVariantList) {
            failWrongType(key, value);
            return false;
        }
        out = value.toList();
        // Checking the entries here lets the collection branches convert them to PropertyListUID
        // without a test of their own.
        for (const QVariant &entry : std::as_const(out)) {
            if (!isUid(entry)) {
                failWithError(
                    corruptError(QStringLiteral("A %1 record holds a value that is no reference.")
                                     .arg(currentClassName())));
                return false;
            }
        }
        return true;
    };

    switch (Builtin(kind)) {
    case Builtin::Array: {
        QVariantList refs;
        if (!uidList(QStringLiteral("NS.objects"), refs))
            return {};
        QVariantList list;
        list.reserve(refs.size());
        for (const QVariant &ref : std::as_const(refs)) {
            QVariant element = decodeUid(ref.value<PropertyListUID>().value);
            // Only the failed element is dropped and counted: three references with a broken
            // second give two elements. The error has to be cleared, since decodeUid returns at
            // once while _error is set. A null element raises no error and stays in the list as an
            // invalid QVariant.
            if (_error && _skipsUnreadableArrayElements) {
                _error = Error();
                ++_skippedArrayElements;
                continue;
            }
            if (_error)
                return {};
            list.append(std::move(element));
        }
        return list;
    }
    case Builtin::Dictionary: {
        QVariantList keyRefs;
        QVariantList objectRefs;
        if (!uidList(QStringLiteral("NS.keys"), keyRefs)
            || !uidList(QStringLiteral("NS.objects"), objectRefs))
            return {};
        // Keys and values are paired by index, so lists of different length cannot be matched up.
        if (keyRefs.size() != objectRefs.size()) {
            failWithError(corruptError(
                QStringLiteral("A dictionary of the archive has %1 keys but %2 values.")
                    .arg(keyRefs.size())
                    .arg(objectRefs.size())));
            return {};
        }
        ArchiveDictionary dictionary;
        dictionary.reserve(keyRefs.size());
        bool allStrings = true;
        for (qsizetype i = 0; i < keyRefs.size(); ++i) {
            const QVariant key = decodeUid(keyRefs.at(i).value<PropertyListUID>().value);
            const QVariant object = decodeUid(objectRefs.at(i).value<PropertyListUID>().value);
            // One check serves both: if the key fails, the second decodeUid returns at once.
            // Nothing is skipped here, so one bad entry fails the whole dictionary, though an
            // enclosing array may then skip that dictionary.
            if (_error)
                return {};
            if (key.metaType().id() != QMetaType::QString)
                allStrings = false;
            dictionary.append(key, object);
        }
        // The result type depends on the content: a QVariantMap when every key is a string, which
        // includes the empty dictionary, otherwise an ArchiveDictionary. Callers must expect both.
        if (allStrings)
            return dictionary.toVariantMap();
        return QVariant::fromValue(dictionary);
    }
    case Builtin::Date: {
        const QVariant time = frameValue(record, QStringLiteral("NS.time"));
        const int id = time.metaType().id();
        if (id != QMetaType::Double && id != QMetaType::LongLong) {
            failWrongType(QStringLiteral("NS.time"), time);
            return {};
        }
        const double seconds = time.toDouble();
        // Dates far outside any calendar in use are refused rather than overflowed.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) {
            failWithError(corruptError(QStringLiteral("A date of the archive is out of range.")));
            return {};
        }
        // Within the limit the product is at most 1e15, well inside qint64. An NS.time of 0.5
        // gives 500 ms plus the offset, half a second into 2001 UTC.
        return QDateTime::fromMSecsSinceEpoch(
            qint64(std::llround(seconds * 1000.0)) + kUnarchiverReferenceDateOffsetMSecs, Qt::UTC);
    }
    case Builtin::Data: {
        const QVariant data = decodeValueForBuiltin(QStringLiteral("NS.data"));
        if (_error)
            return {};
        if (data.isValid() && data.metaType().id() != QMetaType::QByteArray) {
            failWrongType(QStringLiteral("NS.data"), data);
            return {};
        }
        // Missing data becomes an empty byte array, because an invalid value would read as null.
        return data.isValid() ? data : QVariant(QByteArray());
    }
    case Builtin::String: {
        QVariant string = decodeValueForBuiltin(QStringLiteral("NS.string"));
        if (_error)
            return {};
        // Without NS.string the text is taken from NS.bytes as UTF-8; with neither key the result
        // is an empty string, not null.
        if (!string.isValid()) {
            const QVariant bytes = decodeValueForBuiltin(QStringLiteral("NS.bytes"));
            if (bytes.metaType().id() == QMetaType::QByteArray)
                string = QString::fromUtf8(bytes.toByteArray());
        }
        if (string.isValid() && string.metaType().id() != QMetaType::QString) {
            failWrongType(QStringLiteral("NS.string"), string);
            return {};
        }
        return string.isValid() ? string : QVariant(QString());
    }
    case Builtin::DecimalNumber: {
        const QVariant mantissaValue = frameValue(record, QStringLiteral("NS.mantissa"));
        const QVariant exponentValue = frameValue(record, QStringLiteral("NS.exponent"));
        const QVariant lengthValue = frameValue(record, QStringLiteral("NS.length"));
        const bool negative = frameValue(record, QStringLiteral("NS.negative")).toBool();
        bool hasByteOrder = false;
        const QVariant byteOrder
            = frameValue(record, QStringLiteral("NS.mantissa.bo"), &hasByteOrder);
        const bool bigEndian = hasByteOrder && byteOrder.toLongLong() == 0;
        if ((mantissaValue.isValid() && mantissaValue.metaType().id() != QMetaType::QByteArray)
            || (exponentValue.isValid() && !isPlainNumber(exponentValue))) {
            failWithError(
                corruptError(QStringLiteral("A decimal number of the archive is corrupt.")));
            return {};
        }
        const QByteArray mantissaBytes = mantissaValue.toByteArray();
        const qint64 exponent = exponentValue.toLongLong();
        // The length counts two-byte units. When absent it is the byte count halved and rounded
        // up, so 3 bytes give 2 units.
        qint64 length
            = lengthValue.isValid() ? lengthValue.toLongLong() : (mantissaBytes.size() + 1) / 2;
        // The exponent is checked before it is narrowed to int. Eight units are 16 bytes, exactly
        // what the 128-bit mantissa holds, so the shifts below stay within 120 bits.
        if (exponent < -128 || exponent > 127 || length < 0 || length > 8) {
            failWithError(
                corruptError(QStringLiteral("A decimal number of the archive is corrupt.")));
            return {};
        }
        if (length == 0) {
            if (negative) // the "not a number" decimal
                return std::numeric_limits<double>::quiet_NaN();
            return qint64(0);
        }
        // Capped by the bytes really present, so a length larger than the mantissa data does not
        // read past its end.
        const qsizetype bytes = std::min<qsizetype>(mantissaBytes.size(), qsizetype(length) * 2);
        unsigned __int128 mantissa = 0;
        for (qsizetype i = 0; i < bytes; ++i) {
            const unsigned __int128 byte = quint8(mantissaBytes.at(i));
            if (bigEndian)
                mantissa = (mantissa << 8) | byte;
            else
                mantissa |= byte << (8 * i);
        }
        return decimalValue(mantissa, int(exponent), negative);
    }
    // Invalid but without an error: decodeUid stores it as Done, and an NSNull then looks the same
    // as uid 0.
    case Builtin::Null:
        return {};
    case Builtin::None:
        break;
    }
    return {};
}

} // namespace zv
