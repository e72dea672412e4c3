// Reading a keyed archive: the entry points, the coder's frames of keyed values and the typed
// decoders a class's decoder calls; the objects the references lead to are decoded in
// KeyedUnarchiverObjects.cpp.

#include "KeyedUnarchiver.h"

#include "ErrorDomains.h"
#include "KeyedUnarchiverValues.h"
#include "PropertyList.h"

#include <limits>

namespace zv {

using unarchiver::isPlainNumber;
using unarchiver::isUid;
using unarchiver::typeName;

namespace {

// A caller's key as the archive stores it: one beginning with "$" gets another, so that it
// cannot meet the archive's own keys ("$class", "$classname", ...).
QString storedKey(const QString &key)
{
    // "$class" becomes "$$class" and "$$x" becomes "$$$x", so two different keys never end up the
    // same. A key without a leading "$" is unchanged.
    return key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + key : key;
}

} // namespace

Error KeyedUnarchiver::corruptError(const QString &description)
{
    return Error::withDescription(kCocoaErrorDomain, CocoaError::CoderReadCorrupt, description);
}

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data, const Limits &limits)
    : KeyedUnarchiver(data, limits, true)
{
}

// Checks the outer shape of the archive and prepares the per-object tables; no object is decoded
// yet. Each failure is recorded in _error and ends the constructor, after which the decode calls
// give their defaults. The size is tested first, so oversized data is not parsed at all.
KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data, const Limits &limits, bool inPlace)
    : _limits(limits)
{
    if (data.size() > limits.maxBytes) {
        failWithError(corruptError(QStringLiteral("The archive is too large.")));
        return;
    }
    // The node limit is the smaller of two bounds. For 1000 bytes and the default million objects,
    // these are 16001024 and 3024, so 3024 applies. A negative maxObjects counts as zero, which
    // leaves 1024.
    PropertyListLimits plistLimits;
    plistLimits.maxBytes = limits.maxBytes;
    // An archive expands to about one node per byte; a larger expansion means objects
    // referenced from many places in the plist itself, which archives never do.
    plistLimits.maxNodes = std::min<qint64>(std::max<qint64>(limits.maxObjects, 0) * 16 + 1024,
                                            qint64(data.size()) * 2 + 1024);
    plistLimits.maxDepth = 16; // archives are flat: top, $objects, record, array, UID
    Error plistError;
    // Captures plistError by reference, so it reports what the parser has stored by the time it is
    // called.
    const auto failNoPlist = [&] {
        failWithError(
            Error(kCocoaErrorDomain, CocoaError::CoderReadCorrupt,
                  {{kLocalizedDescriptionKey, QStringLiteral("The data is not a keyed archive: %1")
                                                  .arg(plistError.localizedDescription())},
                   {kUnderlyingErrorKey, QVariant::fromValue(plistError)}}));
    };
    // Data with any other beginning, or with inPlace false, is read as a whole value tree further
    // down.
    if (inPlace && data.startsWith("bplist")) {
        // Read in place: records stay in the binary list, only the values asked for are
        // converted.
        _data = data;
        if (!PropertyListSerialization::openBinaryPropertyList(_data, _binary, &plistError,
                                                               plistLimits)) {
            failNoPlist();
            return;
        }
        // From here on objectAt() takes objects from the binary list instead of _objects, which
        // stays empty on this path.
        _inPlace = true;
        const quint64 archive = _binary.topIndex();
        quint64 archiver = 0;
        quint64 top = 0;
        quint64 objects = 0;
        QString problem;
        // The order of the tests matters: each lookup fills an index that later tests use, and the
        // chain stops at the first failure. The type of "$archiver" is tested besides its text
        // because toString() would also convert other types, such as data holding the same
        // characters.
        if (!_binary.isDictionary(archive)
            || !_binary.dictionaryValue(archive, QStringLiteral("$archiver"), &archiver, &problem)
            || !_binary.dictionaryValue(archive, QStringLiteral("$top"), &top, &problem)
            || !_binary.dictionaryValue(archive, QStringLiteral("$objects"), &objects, &problem)
            || _binary.valueAt(archiver, &problem).metaType().id() != QMetaType::QString
            || _binary.valueAt(archiver, &problem).toString() != QLatin1String("NSKeyedArchiver")
            || !_binary.isDictionary(top) || !_binary.isArray(objects)) {
            failWithError(corruptError(QStringLiteral("The data is not a keyed archive.")));
            return;
        }
        // The second test also covers lengths that do not fit a signed number: 2^63 turns negative
        // in the first cast and would pass the first comparison.
        if (qint64(_binary.lengthAt(objects)) > limits.maxObjects
            || _binary.lengthAt(objects) > quint64(std::numeric_limits<qsizetype>::max())) {
            failWithError(corruptError(QStringLiteral("The archive holds too many objects.")));
            return;
        }
        _top.dictionary = top;
        _objectsArray = objects;
        _objectCount = qsizetype(_binary.lengthAt(objects));
        // Both tables are indexed by an object's UID and must keep the length _objectCount.
        _states.assign(size_t(_objectCount), State::Unvisited);
        _decoded.resize(size_t(_objectCount));
        return;
    }
    const QVariant plist
        = PropertyListSerialization::propertyListFromData(data, &plistError, nullptr, plistLimits);
    if (plistError) {
        failNoPlist();
        return;
    }
    if (plist.metaType().id() != QMetaType::QVariantMap) {
        failWithError(corruptError(QStringLiteral("The data is not a keyed archive.")));
        return;
    }
    const QVariantMap archive = plist.toMap();
    const QVariant archiver = archive.value(QStringLiteral("$archiver"));
    const QVariant top = archive.value(QStringLiteral("$top"));
    const QVariant objects = archive.value(QStringLiteral("$objects"));
    // The same conditions as for the binary form, tested on the converted values.
    if (archiver.toString() != QLatin1String("NSKeyedArchiver")
        || archiver.metaType().id() != QMetaType::QString
        || top.metaType().id() != QMetaType::QVariantMap
        || objects.metaType().id() != QMetaType::QVariantList) {
        failWithError(corruptError(QStringLiteral("The data is not a keyed archive.")));
        return;
    }
    _top.record = top.toMap();
    _objects = objects.toList();
    if (_objects.size() > limits.maxObjects) {
        failWithError(corruptError(QStringLiteral("The archive holds too many objects.")));
        _objects.clear();
        _top.record.clear();
        return;
    }
    _objectCount = _objects.size();
    _states.assign(size_t(_objectCount), State::Unvisited);
    _decoded.resize(size_t(_objectCount));
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

QVariant KeyedUnarchiver::unarchiveObjectWithData(const QByteArray &data, Error *error,
                                                  const Limits &limits)
{
    KeyedUnarchiver coder(data, limits);
    return unarchiveRoot(coder, error);
}

// Tries the archive as a whole first and goes element by element only when that fails. With three
// elements of which the second is unreadable, the result has two values and skipped gets one
// error. Each element is read by an unarchiver of its own, so an object shared by two elements
// comes back as two separate objects. The slow path writes and reads the full archive once per
// element.
QVariantList KeyedUnarchiver::unarchiveArrayElementsWithData(const QByteArray &data, Error *error,
                                                             QList<Error> *skipped,
                                                             const Limits &limits)
{
    Error whole;
    const QVariant root = unarchiveObjectWithData(data, &whole, limits);
    if (!whole && root.metaType() == QMetaType::fromType<QVariantList>()) {
        if (error)
            *error = {};
        return root.toList();
    }
    const auto fail = [error](const Error &reason) {
        if (error)
            *error = reason;
        return QVariantList();
    };
    // Without an error the root was read, but it is something other than an array, and splitting
    // cannot help.
    if (!whole)
        return fail(corruptError(QStringLiteral("The archive's root object is no array.")));

    // One archive per element: the same objects with the element as the root.
    PropertyListLimits listLimits;
    listLimits.maxBytes = limits.maxBytes;
    // Receives the format of the data, so that the archives for the single elements are written in
    // the same one.
    PropertyListFormat format = PropertyListFormat::Binary;
    QVariantMap archive
        = PropertyListSerialization::propertyListFromData(data, nullptr, &format, listLimits)
              .toMap();
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    const QVariant top
        = archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root"));
    // The index is checked before at(), which requires one in range. Whenever the array cannot be
    // found by hand, the error of the first attempt is what the caller gets.
    if (top.metaType() != QMetaType::fromType<PropertyListUID>()
        || top.value<PropertyListUID>().value >= quint64(objects.size()))
        return fail(whole);
    const QVariantMap array = objects.at(qsizetype(top.value<PropertyListUID>().value)).toMap();
    const QVariant classUid = array.value(QStringLiteral("$class"));
    // A "$class" that is no UID gives -1, which the range test below turns into an empty class
    // name.
    const qsizetype classIndex = classUid.metaType() == QMetaType::fromType<PropertyListUID>()
                                     ? qsizetype(classUid.value<PropertyListUID>().value)
                                     : -1;
    const QString arrayClass
        = classIndex >= 0 && classIndex < objects.size()
              ? objects.at(classIndex).toMap().value(QStringLiteral("$classname")).toString()
              : QString();
    // Only these two classes are split. A set also decodes to a QVariantList, but when reading it
    // fails as a whole, it is not taken apart.
    if (arrayClass != QLatin1String("NSArray") && arrayClass != QLatin1String("NSMutableArray"))
        return fail(whole);

    QVariantList elements;
    for (const QVariant &element : array.value(QStringLiteral("NS.objects")).toList()) {
        // Only "$top" is replaced. "$objects" keeps its entries and their order, so the UIDs
        // inside the records still lead to the same objects.
        archive.insert(QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), element}});
        Error reason;
        const QVariant value = unarchiveObjectWithData(
            PropertyListSerialization::dataFromPropertyList(archive, format), &reason, limits);
        if (reason) {
            if (skipped)
                skipped->append(reason);
            continue;
        }
        // An element that reads as null without an error is kept, so nulls can occur in the
        // result.
        elements.append(value);
    }
    // Skipped elements do not count as a failure of the call; they show only in the skipped list.
    if (error)
        *error = {};
    return elements;
}

// Passing false makes even binary data take the value-tree path of the constructor.
QVariant detail::unarchiveThroughValueTree(const QByteArray &data, Error *error,
                                           const ArchiveLimits &limits)
{
    KeyedUnarchiver coder(data, limits, false);
    return KeyedUnarchiver::unarchiveRoot(coder, error);
}

// Decoding gives a null value both for a missing root and for a root of "$null", so the key's
// presence is tested first and only the missing one is an error. If decoding failed partway,
// whatever root was built is dropped.
QVariant KeyedUnarchiver::unarchiveRoot(KeyedUnarchiver &coder, Error *error)
{
    QVariant root;
    if (!coder.error()) {
        if (!coder.containsValueForKey(QStringLiteral("root"))) {
            coder.failWithError(
                Error::withDescription(kCocoaErrorDomain, CocoaError::CoderValueNotFound,
                                       QStringLiteral("The archive has no root object.")));
        } else {
            root = coder.decodeObjectForKey(QStringLiteral("root"));
        }
    }
    if (error)
        *error = coder.error();
    return coder.error() ? QVariant() : root;
}

// Later errors are ignored because they are often just consequences of the first. An empty error
// does not count as a failure.
void KeyedUnarchiver::failWithError(const Error &error)
{
    if (!_error && error)
        _error = error;
}

// Names the record's class when one is being decoded, so the message tells where in the archive
// the bad value lies.
void KeyedUnarchiver::failWrongType(const QString &key, const QVariant &value)
{
    const QString where = currentClassName().isEmpty()
                              ? QStringLiteral("the archive")
                              : QStringLiteral("a %1 record").arg(currentClassName());
    failWithError(
        corruptError(QStringLiteral("The value under “%1” in %2 is of the wrong type (%3).")
                         .arg(key, where, typeName(value))));
}

// The innermost record being decoded, or "$top" outside any record. The reference points into a
// vector, so it holds only until a frame is pushed or popped.
const KeyedUnarchiver::Frame &KeyedUnarchiver::currentFrame() const
{
    return _stack.empty() ? _top : _stack.back();
}

// Expects the key as it is stored, without adding a "$". The found flag is written on both paths,
// so callers need not rely on the value to tell whether the key was there.
QVariant KeyedUnarchiver::frameValue(const Frame &frame, const QString &key, bool *found) const
{
    if (frame.dictionary != kNoDictionary) {
        // The values were checked when the list was opened: none fails here.
        QString problem;
        quint64 value = 0;
        *found = _binary.dictionaryValue(frame.dictionary, key, &value, &problem);
        return *found ? _binary.valueAt(value, &problem) : QVariant();
    }
    const auto it = frame.record.constFind(key);
    *found = it != frame.record.cend();
    return *found ? it.value() : QVariant();
}

QVariant KeyedUnarchiver::frameValue(const Frame &frame, const QString &key) const
{
    bool found = false;
    return frameValue(frame, key, &found);
}

// Does not check the range, so uid must be below _objectCount. Only one of the two outputs is
// written: record for a dictionary, raw for anything else. The record's info is left as it was.
bool KeyedUnarchiver::objectAt(quint64 uid, Frame *record, QVariant *raw) const
{
    if (_inPlace) {
        const quint64 object = _binary.elementAt(_objectsArray, uid);
        if (_binary.isDictionary(object)) {
            record->dictionary = object;
            return true;
        }
        QString problem;
        *raw = _binary.valueAt(object, &problem);
        return false;
    }
    const QVariant &value = _objects.at(qsizetype(uid));
    if (value.metaType().id() == QMetaType::QVariantMap) {
        record->record = value.toMap();
        return true;
    }
    *raw = value;
    return false;
}

// Lookup for keys that come from a class's decoder or another caller, which are escaped here. Code
// that needs the archive's own "$" keys calls frameValue() directly.
QVariant KeyedUnarchiver::rawValueForKey(const QString &key, bool *found) const
{
    return frameValue(currentFrame(), storedKey(key), found);
}

// Tests presence only, so a key that refers to "$null" counts as contained. After a failure it
// answers false even for keys that exist.
bool KeyedUnarchiver::containsValueForKey(const QString &key) const
{
    if (_error)
        return false;
    bool found = false;
    rawValueForKey(key, &found);
    return found;
}

QString KeyedUnarchiver::currentClassName() const
{
    // Reads info without a null test, so every frame on the stack must have its class info set;
    // only _top goes without.
    return _stack.empty() ? QString() : _stack.back().info->className;
}

QStringList KeyedUnarchiver::currentClassHierarchy() const
{
    return _stack.empty() ? QStringList() : classesOf(*_stack.back().info);
}

// Reads "$classes" on the first call and keeps the result in the class info, which is why those
// members are mutable. Entries that are not strings are left out, and a missing or malformed list
// gives an empty hierarchy.
const QStringList &KeyedUnarchiver::classesOf(const ClassInfo &info) const
{
    if (!info.classesRead) {
        // Set before the lookup, so that a class record without a usable list is not searched
        // again on each call.
        info.classesRead = true;
        const QVariant classesValue = frameValue(info.classRecord, QStringLiteral("$classes"));
        if (classesValue.metaType().id() == QMetaType::QVariantList) {
            const QVariantList list = classesValue.toList();
            info.classes.reserve(list.size());
            for (const QVariant &entry : list) {
                if (entry.metaType().id() == QMetaType::QString)
                    info.classes.append(entry.toString());
            }
        }
    }
    return info.classes;
}

// A missing key gives an invalid value and no error, which the typed decoders below turn into
// their defaults.
QVariant KeyedUnarchiver::decodeObjectForKey(const QString &key)
{
    if (_error)
        return {};
    // Decoding a nested record may push onto the stack and move the frames, so this reference must
    // not be used after decodeUid() or decodeValue() has been called.
    const Frame &frame = currentFrame();
    if (frame.dictionary != kNoDictionary) {
        // Read in place: a reference, what records mostly hold, is followed without being
        // converted to a value first.
        QString problem;
        quint64 value = 0;
        if (!_binary.dictionaryValue(frame.dictionary, storedKey(key), &value, &problem))
            return {};
        quint64 uid = 0;
        if (_binary.uidAt(value, &uid))
            return decodeUid(uid);
        // Only a value that is no reference is converted, and it then passes the same checks as on
        // the XML path.
        return decodeValue(_binary.valueAt(value, &problem));
    }
    bool found = false;
    const QVariant raw = rawValueForKey(key, &found);
    if (!found)
        return {};
    return decodeValue(raw);
}

// Follows a reference, passes a plain scalar through and refuses everything else. Arrays and
// dictionaries belong in "$objects" as records of their own, so one found inline makes the archive
// fail.
QVariant KeyedUnarchiver::decodeValue(const QVariant &raw)
{
    if (isUid(raw))
        return decodeUid(raw.value<PropertyListUID>().value);
    // Scalars written inline (encodeInt:forKey: and the like) read as themselves.
    const int id = raw.metaType().id();
    if (isPlainNumber(raw) || id == QMetaType::QString || id == QMetaType::QByteArray
        || id == QMetaType::QDateTime)
        return raw;
    failWithError(corruptError(QStringLiteral("The archive holds an inline %1 where an object "
                                              "reference belongs.")
                                   .arg(typeName(raw))));
    return {};
}

// Reads a field of the innermost record, with the key taken as stored, so names beginning with "$"
// reach the archive's own entries. It must be called only while a record is on the stack.
QVariant KeyedUnarchiver::decodeValueForBuiltin(const QString &key)
{
    bool found = false;
    const QVariant value = frameValue(_stack.back(), key, &found);
    if (!found)
        return {};
    return decodeValue(value);
}

// Typed decoders

QVariant KeyedUnarchiver::decodeValueOfType(const QString &key, QMetaType type)
{
    const QVariant value = decodeObjectForKey(key);
    if (_error || !value.isValid())
        return {};
    // The type must match exactly and nothing is converted: a number under a key read as a string
    // is an error, not its text.
    if (value.metaType() != type) {
        failWrongType(key, value);
        return {};
    }
    return value;
}

QString KeyedUnarchiver::decodeStringForKey(const QString &key, const QString &defaultValue)
{
    const QVariant value = decodeValueOfType(key, QMetaType::fromType<QString>());
    // Validity decides, not emptiness, so an empty string stored in the archive is returned
    // instead of the default.
    return value.isValid() ? value.toString() : defaultValue;
}

qint64 KeyedUnarchiver::decodeInt64ForKey(const QString &key, qint64 defaultValue)
{
    const QVariant value = decodeObjectForKey(key);
    if (_error || !value.isValid())
        return defaultValue;
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // A real is accepted only when it is a whole number: 3.0 gives 3, while 3.5, infinity and
        // NaN are reported as a wrong type. The bounds lie just inside the range of qint64, about
        // 9.223e18 either way, because converting a double outside that range is undefined in C++.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18)
            return qint64(d);
        break;
    }
    default:
        break;
    }
    failWrongType(key, value);
    return defaultValue;
}

int KeyedUnarchiver::decodeIntForKey(const QString &key, int defaultValue)
{
    const qint64 value = decodeInt64ForKey(key, defaultValue);
    if (_error)
        return defaultValue;
    // The value is tested in 64 bits before it is narrowed. A stored 3000000000 exceeds the int
    // maximum of 2147483647, so it fails the archive instead of wrapping to a negative number.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        failWithError(
            corruptError(QStringLiteral("The value under “%1” is out of range.").arg(key)));
        return defaultValue;
    }
    return int(value);
}

double KeyedUnarchiver::decodeDoubleForKey(const QString &key, double defaultValue)
{
    const QVariant value = decodeObjectForKey(key);
    if (_error || !value.isValid())
        return defaultValue;
    if (!isPlainNumber(value)) {
        failWrongType(key, value);
        return defaultValue;
    }
    // An integer beyond 2^53 may be rounded here, since a double cannot hold all of them exactly.
    // Use decodeInt64ForKey() where every digit counts.
    return value.toDouble();
}

bool KeyedUnarchiver::decodeBoolForKey(const QString &key, bool defaultValue)
{
    const QVariant value = decodeObjectForKey(key);
    if (_error || !value.isValid())
        return defaultValue;
    if (!isPlainNumber(value)) {
        failWrongType(key, value);
        return defaultValue;
    }
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    // Any number other than zero is true, so 0.5 and -1 are as well.
    return value.toDouble() != 0.0;
}

// Keeps the number's stored type, for callers that must tell an integer from a real or a boolean.
QVariant KeyedUnarchiver::decodeNumberForKey(const QString &key)
{
    const QVariant value = decodeObjectForKey(key);
    if (_error || !value.isValid())
        return {};
    if (!isPlainNumber(value)) {
        failWrongType(key, value);
        return {};
    }
    return value;
}

// A missing date and a failed decode both give an invalid QDateTime; only error() tells them
// apart.
QDateTime KeyedUnarchiver::decodeDateForKey(const QString &key)
{
    const QVariant value = decodeValueOfType(key, QMetaType::fromType<QDateTime>());
    return value.toDateTime();
}

// Missing data and data stored with no bytes both come back empty. Use containsValueForKey() where
// the difference matters.
QByteArray KeyedUnarchiver::decodeDataForKey(const QString &key)
{
    const QVariant value = decodeValueOfType(key, QMetaType::fromType<QByteArray>());
    return value.toByteArray();
}

// The entries are decoded values already, not references, and may be of mixed types.
// decodeArrayOfObjectsOfClass() also checks each entry's class.
QVariantList KeyedUnarchiver::decodeArrayForKey(const QString &key)
{
    const QVariant value = decodeValueOfType(key, QMetaType::fromType<QVariantList>());
    return value.toList();
}

// A dictionary with keys other than strings arrives as an ArchiveDictionary and is therefore a
// wrong type here; decodeArchiveDictionaryForKey() takes both forms.
QVariantMap KeyedUnarchiver::decodeDictionaryForKey(const QString &key)
{
    const QVariant value = decodeValueOfType(key, QMetaType::fromType<QVariantMap>());
    return value.toMap();
}

ArchiveDictionary KeyedUnarchiver::decodeArchiveDictionaryForKey(const QString &key)
{
    const QVariant value = decodeObjectForKey(key);
    if (_error || !value.isValid())
        return {};
    // Dictionaries with string keys arrive as a QVariantMap and are converted, so the caller deals
    // with a single type.
    if (value.metaType().id() == QMetaType::QVariantMap)
        return ArchiveDictionary::fromVariantMap(value.toMap());
    if (value.metaType() == QMetaType::fromType<ArchiveDictionary>())
        return value.value<ArchiveDictionary>();
    failWrongType(key, value);
    return {};
}

} // namespace zv
