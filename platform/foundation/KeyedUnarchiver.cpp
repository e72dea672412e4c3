#include "KeyedUnarchiver.h"

#include "ErrorDomains.h"
#include "PropertyList.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace zv {

namespace {

constexpr qint64 kUnarchiverReferenceDateOffsetMSecs = 978307200000LL;

bool isUid(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<PropertyListUID>();
}

bool isPlainNumber(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Double || id == QMetaType::Bool;
}

QString typeName(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("nothing");
    if (value.metaType() == QMetaType::fromType<ArchivablePtr>()) {
        const ArchivablePtr object = value.value<ArchivablePtr>();
        return object ? object->archiveClassName() : QStringLiteral("nothing");
    }
    if (value.metaType() == QMetaType::fromType<ArchiveDictionary>())
        return QStringLiteral("dictionary");
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return QStringLiteral("string");
    case QMetaType::LongLong:
    case QMetaType::Double:
        return QStringLiteral("number");
    case QMetaType::Bool:
        return QStringLiteral("boolean");
    case QMetaType::QByteArray:
        return QStringLiteral("data");
    case QMetaType::QDateTime:
        return QStringLiteral("date");
    case QMetaType::QVariantList:
        return QStringLiteral("array");
    case QMetaType::QVariantMap:
        return QStringLiteral("dictionary");
    default:
        return QString::fromLatin1(value.metaType().name());
    }
}

enum class Builtin { None, Array, Dictionary, Date, Data, String, DecimalNumber, Null };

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
    while (e > 0 && value <= kMax) {
        value *= 10;
        --e;
    }
    while (e < 0 && value != 0 && value % 10 == 0) {
        value /= 10;
        ++e;
    }
    if (value == 0)
        return qint64(0);
    if (e == 0 && value <= kMax)
        return negative ? -qint64(value) : qint64(value);
    const double d = double(mantissa) * std::pow(10.0, exponent);
    return negative ? -d : d;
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

KeyedUnarchiver::KeyedUnarchiver(const QByteArray &data, const Limits &limits, bool inPlace)
    : _limits(limits)
{
    if (data.size() > limits.maxBytes) {
        failWithError(corruptError(QStringLiteral("The archive is too large.")));
        return;
    }
    PropertyListLimits plistLimits;
    plistLimits.maxBytes = limits.maxBytes;
    // An archive expands to about one node per byte; a larger expansion means objects
    // referenced from many places in the plist itself, which archives never do.
    plistLimits.maxNodes = std::min<qint64>(std::max<qint64>(limits.maxObjects, 0) * 16 + 1024,
                                            qint64(data.size()) * 2 + 1024);
    plistLimits.maxDepth = 16; // archives are flat: top, $objects, record, array, UID
    Error plistError;
    const auto failNoPlist = [&] {
        failWithError(
            Error(kCocoaErrorDomain, CocoaError::CoderReadCorrupt,
                  {{kLocalizedDescriptionKey, QStringLiteral("The data is not a keyed archive: %1")
                                                  .arg(plistError.localizedDescription())},
                   {kUnderlyingErrorKey, QVariant::fromValue(plistError)}}));
    };
    if (inPlace && data.startsWith("bplist")) {
        // Read in place: records stay in the binary list, only the values asked for are
        // converted.
        _data = data;
        if (!PropertyListSerialization::openBinaryPropertyList(_data, _binary, &plistError,
                                                               plistLimits)) {
            failNoPlist();
            return;
        }
        _inPlace = true;
        const quint64 archive = _binary.topIndex();
        quint64 archiver = 0;
        quint64 top = 0;
        quint64 objects = 0;
        QString problem;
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
        if (qint64(_binary.lengthAt(objects)) > limits.maxObjects
            || _binary.lengthAt(objects) > quint64(std::numeric_limits<qsizetype>::max())) {
            failWithError(corruptError(QStringLiteral("The archive holds too many objects.")));
            return;
        }
        _top.dictionary = top;
        _objectsArray = objects;
        _objectCount = qsizetype(_binary.lengthAt(objects));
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
    if (!whole)
        return fail(corruptError(QStringLiteral("The archive's root object is no array.")));

    // One archive per element: the same objects with the element as the root.
    PropertyListLimits listLimits;
    listLimits.maxBytes = limits.maxBytes;
    PropertyListFormat format = PropertyListFormat::Binary;
    QVariantMap archive
        = PropertyListSerialization::propertyListFromData(data, nullptr, &format, listLimits)
              .toMap();
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    const QVariant top
        = archive.value(QStringLiteral("$top")).toMap().value(QStringLiteral("root"));
    if (top.metaType() != QMetaType::fromType<PropertyListUID>()
        || top.value<PropertyListUID>().value >= quint64(objects.size()))
        return fail(whole);
    const QVariantMap array = objects.at(qsizetype(top.value<PropertyListUID>().value)).toMap();
    const QVariant classUid = array.value(QStringLiteral("$class"));
    const qsizetype classIndex = classUid.metaType() == QMetaType::fromType<PropertyListUID>()
                                     ? qsizetype(classUid.value<PropertyListUID>().value)
                                     : -1;
    const QString arrayClass
        = classIndex >= 0 && classIndex < objects.size()
              ? objects.at(classIndex).toMap().value(QStringLiteral("$classname")).toString()
              : QString();
    if (arrayClass != QLatin1String("NSArray") && arrayClass != QLatin1String("NSMutableArray"))
        return fail(whole);

    QVariantList elements;
    for (const QVariant &element : array.value(QStringLiteral("NS.objects")).toList()) {
        archive.insert(QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), element}});
        Error reason;
        const QVariant value = unarchiveObjectWithData(
            PropertyListSerialization::dataFromPropertyList(archive, format), &reason, limits);
        if (reason) {
            if (skipped)
                skipped->append(reason);
            continue;
        }
        elements.append(value);
    }
    if (error)
        *error = {};
    return elements;
}

QVariant detail::unarchiveThroughValueTree(const QByteArray &data, Error *error,
                                           const ArchiveLimits &limits)
{
    KeyedUnarchiver coder(data, limits, false);
    return KeyedUnarchiver::unarchiveRoot(coder, error);
}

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

void KeyedUnarchiver::failWithError(const Error &error)
{
    if (!_error && error)
        _error = error;
}

void KeyedUnarchiver::failWrongType(const QString &key, const QVariant &value)
{
    const QString where = currentClassName().isEmpty()
                              ? QStringLiteral("the archive")
                              : QStringLiteral("a %1 record").arg(currentClassName());
    failWithError(
        corruptError(QStringLiteral("The value under “%1” in %2 is of the wrong type (%3).")
                         .arg(key, where, typeName(value))));
}

const KeyedUnarchiver::Frame &KeyedUnarchiver::currentFrame() const
{
    return _stack.empty() ? _top : _stack.back();
}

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

QVariant KeyedUnarchiver::rawValueForKey(const QString &key, bool *found) const
{
    const QString escaped = key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + key : key;
    return frameValue(currentFrame(), escaped, found);
}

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
    return _stack.empty() ? QString() : _stack.back().info->className;
}

QStringList KeyedUnarchiver::currentClassHierarchy() const
{
    return _stack.empty() ? QStringList() : _stack.back().info->classes;
}

QVariant KeyedUnarchiver::decodeObjectForKey(const QString &key)
{
    if (_error)
        return {};
    bool found = false;
    const QVariant raw = rawValueForKey(key, &found);
    if (!found)
        return {};
    return decodeValue(raw);
}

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
    case State::Decoding:
        failWithError(corruptError(QStringLiteral("The archive contains a reference cycle.")));
        return {};
    case State::Unvisited:
        break;
    }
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
        value = raw;
    } else {
        failWithError(corruptError(
            QStringLiteral("Object %1 of the archive is a bare %2.").arg(uid).arg(typeName(raw))));
    }
    --_depth;
    if (_error)
        return {};
    _states[index] = State::Done;
    _decoded[index] = value;
    return value;
}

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
    const QVariant classesValue = frameValue(classRecord, QStringLiteral("$classes"));
    if (classesValue.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = classesValue.toList();
        info.classes.reserve(list.size());
        for (const QVariant &entry : list) {
            if (entry.metaType().id() == QMetaType::QString)
                info.classes.append(entry.toString());
        }
    }
    // The class itself first, then its hierarchy: the first registered or built-in reads.
    const auto reads = [&info](const QString &name) {
        if ((info.decoder = ArchiveRegistry::decoderForClass(name)))
            return true;
        const Builtin builtin = builtinForClass(name);
        info.builtin = int(builtin);
        return builtin != Builtin::None;
    };
    if (!reads(info.className)) {
        for (const QString &name : std::as_const(info.classes)) {
            if (name != info.className && reads(name))
                break;
        }
    }
    return &_classInfos.emplace(classUid, std::move(info)).first->second;
}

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
        return _error ? QVariant() : value;
    }
    failWithError(corruptError(
        QStringLiteral("The archive holds an object of class %1, which cannot be read.")
            .arg(info->className)));
    return {};
}

QVariant KeyedUnarchiver::decodeBuiltin(int kind)
{
    const Frame &record = _stack.back();
    auto uidList = [&](const QString &key, QVariantList &out) -> bool {
        const QVariant value = frameValue(record, key);
        if (!value.isValid())
            return true;
        if (value.metaType().id() != QMetaType::QVariantList) {
            failWrongType(key, value);
            return false;
        }
        out = value.toList();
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
            list.append(decodeUid(ref.value<PropertyListUID>().value));
            if (_error)
                return {};
        }
        return list;
    }
    case Builtin::Dictionary: {
        QVariantList keyRefs;
        QVariantList objectRefs;
        if (!uidList(QStringLiteral("NS.keys"), keyRefs)
            || !uidList(QStringLiteral("NS.objects"), objectRefs))
            return {};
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
            if (_error)
                return {};
            if (key.metaType().id() != QMetaType::QString)
                allStrings = false;
            dictionary.append(key, object);
        }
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
        return data.isValid() ? data : QVariant(QByteArray());
    }
    case Builtin::String: {
        QVariant string = decodeValueForBuiltin(QStringLiteral("NS.string"));
        if (_error)
            return {};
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
        qint64 length
            = lengthValue.isValid() ? lengthValue.toLongLong() : (mantissaBytes.size() + 1) / 2;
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
    case Builtin::Null:
        return {};
    case Builtin::None:
        break;
    }
    return {};
}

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
    if (value.metaType() != type) {
        failWrongType(key, value);
        return {};
    }
    return value;
}

QString KeyedUnarchiver::decodeStringForKey(const QString &key, const QString &defaultValue)
{
    const QVariant value = decodeValueOfType(key, QMetaType::fromType<QString>());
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
    return value.toDouble() != 0.0;
}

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

QDateTime KeyedUnarchiver::decodeDateForKey(const QString &key)
{
    const QVariant value = decodeValueOfType(key, QMetaType::fromType<QDateTime>());
    return value.toDateTime();
}

QByteArray KeyedUnarchiver::decodeDataForKey(const QString &key)
{
    const QVariant value = decodeValueOfType(key, QMetaType::fromType<QByteArray>());
    return value.toByteArray();
}

QVariantList KeyedUnarchiver::decodeArrayForKey(const QString &key)
{
    const QVariant value = decodeValueOfType(key, QMetaType::fromType<QVariantList>());
    return value.toList();
}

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
    if (value.metaType().id() == QMetaType::QVariantMap)
        return ArchiveDictionary::fromVariantMap(value.toMap());
    if (value.metaType() == QMetaType::fromType<ArchiveDictionary>())
        return value.value<ArchiveDictionary>();
    failWrongType(key, value);
    return {};
}

} // namespace zv
