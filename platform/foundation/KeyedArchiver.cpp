#include "KeyedArchiver.h"

#include "ErrorDomains.h"
#include "VariantTypes.h"

#include <QStringList>
#include <QVariantHash>

namespace zv {

namespace {

constexpr int kMaxEncodeDepth = 512;
constexpr qint64 kReferenceDateOffsetMSecs = 978307200000LL;

QVariant uidValue(quint64 uid)
{
    return QVariant::fromValue(PropertyListUID{uid});
}


Error archiveError(const QString &description)
{
    return Error::withDescription(kCocoaErrorDomain, CocoaError::FileWriteUnknown, description);
}

} // namespace

KeyedArchiver::KeyedArchiver(PropertyListFormat format)
    : _format(format)
{
    _objects.append(QStringLiteral("$null"));
}

KeyedArchiver::~KeyedArchiver() = default;

QByteArray KeyedArchiver::archivedDataWithRootObject(const QVariant &root,
                                                     PropertyListFormat format, Error *error)
{
    KeyedArchiver archiver(format);
    archiver.encodeObject(root, QStringLiteral("root"));
    archiver.finishEncoding();
    if (error)
        *error = archiver.error();
    return archiver.encodedData();
}

void KeyedArchiver::setValue(const QString &key, const QVariant &plistValue)
{
    const QString escaped = key.startsWith(QLatin1Char('$')) ? QLatin1Char('$') + key : key;
    if (_stack.empty())
        _top.insert(escaped, plistValue);
    else
        _stack.back().insert(escaped, plistValue);
}

PropertyListUID KeyedArchiver::appendObject(const QVariant &plistValue)
{
    _objects.append(plistValue);
    return PropertyListUID{quint64(_objects.size() - 1)};
}

PropertyListUID KeyedArchiver::uidForClass(const QString &className, const QStringList &hierarchy)
{
    const auto found = _classUids.constFind(className);
    if (found != _classUids.cend())
        return PropertyListUID{found.value()};
    QStringList classes = hierarchy;
    if (classes.isEmpty() || classes.first() != className)
        classes.prepend(className);
    QVariantMap record;
    record.insert(QStringLiteral("$classname"), className);
    record.insert(QStringLiteral("$classes"), classes);
    const PropertyListUID uid = appendObject(record);
    _classUids.insert(className, uid.value);
    return uid;
}

PropertyListUID KeyedArchiver::uidForValue(const QVariant &value)
{
    if (_error || _finished || !value.isValid() || value.isNull())
        return PropertyListUID{0};
    const QMetaType type = value.metaType();
    const int id = type.id();

    if (type == QMetaType::fromType<ArchivablePtr>()) {
        const ArchivablePtr object = value.value<ArchivablePtr>();
        if (!object)
            return PropertyListUID{0};
        const auto found = _objectUids.constFind(object.get());
        if (found != _objectUids.cend())
            return PropertyListUID{found.value()};
        if (_depth >= kMaxEncodeDepth) {
            failWithError(archiveError(QStringLiteral("The object graph is nested too deeply.")));
            return PropertyListUID{0};
        }
        // The place is taken before the contents are written, so references back to
        // this object (cycles included) find it.
        const PropertyListUID uid = appendObject(QString());
        _objectUids.insert(object.get(), uid.value);
        _retained.push_back(object);
        ++_depth;
        _stack.emplace_back();
        object->encodeWithCoder(*this);
        QVariantMap record = std::move(_stack.back());
        _stack.pop_back();
        --_depth;
        record.insert(
            QStringLiteral("$class"),
            uidValue(
                uidForClass(object->archiveClassName(), object->archiveClassHierarchy()).value));
        _objects[qsizetype(uid.value)] = record;
        return uid;
    }

    if (id == QMetaType::QString) {
        const QString string = value.toString();
        const auto found = _stringUids.constFind(string);
        if (found != _stringUids.cend())
            return PropertyListUID{found.value()};
        const PropertyListUID uid = appendObject(string);
        _stringUids.insert(string, uid.value);
        return uid;
    }

    if (isNumberMetaType(id)) {
        bool ok = true;
        const QVariant number = PropertyListSerialization::normalized(value, &ok);
        if (!ok) {
            failWithError(archiveError(QStringLiteral("A number cannot be archived.")));
            return PropertyListUID{0};
        }
        return appendObject(number);
    }

    if (id == QMetaType::QByteArray)
        return appendObject(value.toByteArray());

    if (id == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return PropertyListUID{0};
        QVariantMap record;
        record.insert(QStringLiteral("NS.time"),
                      double(date.toMSecsSinceEpoch() - kReferenceDateOffsetMSecs) / 1000.0);
        record.insert(QStringLiteral("$class"),
                      uidValue(uidForClass(QStringLiteral("NSDate"),
                                           {QStringLiteral("NSDate"), QStringLiteral("NSObject")})
                                   .value));
        return appendObject(record);
    }

    const bool isList = id == QMetaType::QVariantList || id == QMetaType::QStringList;
    const bool isMap = id == QMetaType::QVariantMap || id == QMetaType::QVariantHash;
    const bool isDictionary = type == QMetaType::fromType<ArchiveDictionary>();
    if (isList || isMap || isDictionary) {
        if (_depth >= kMaxEncodeDepth) {
            failWithError(archiveError(QStringLiteral("The object graph is nested too deeply.")));
            return PropertyListUID{0};
        }
        ++_depth;
        const PropertyListUID uid = appendObject(QString());
        QVariantMap record;
        if (isList) {
            QVariantList uids;
            const QVariantList list = value.toList();
            uids.reserve(list.size());
            for (const QVariant &entry : list)
                uids.append(uidValue(uidForValue(entry).value));
            record.insert(QStringLiteral("NS.objects"), uids);
            record.insert(
                QStringLiteral("$class"),
                uidValue(
                    (_mutableCollections
                         ? uidForClass(QStringLiteral("NSMutableArray"),
                                       {QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"),
                                        QStringLiteral("NSObject")})
                         : uidForClass(QStringLiteral("NSArray"),
                                       {QStringLiteral("NSArray"), QStringLiteral("NSObject")}))
                        .value));
        } else {
            QVariantList keys;
            QVariantList objects;
            auto add = [&](const QVariant &key, const QVariant &object) {
                keys.append(uidValue(uidForValue(key).value));
                objects.append(uidValue(uidForValue(object).value));
            };
            if (id == QMetaType::QVariantMap) {
                const QVariantMap map = value.toMap();
                for (auto it = map.cbegin(); it != map.cend(); ++it)
                    add(it.key(), it.value());
            } else if (id == QMetaType::QVariantHash) {
                const QVariantHash hash = value.toHash();
                for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                    add(it.key(), it.value());
            } else {
                const ArchiveDictionary dictionary = value.value<ArchiveDictionary>();
                for (const auto &entry : dictionary.entries())
                    add(entry.first, entry.second);
            }
            record.insert(QStringLiteral("NS.keys"), keys);
            record.insert(QStringLiteral("NS.objects"), objects);
            record.insert(
                QStringLiteral("$class"),
                uidValue((_mutableCollections ? uidForClass(QStringLiteral("NSMutableDictionary"),
                                                            {QStringLiteral("NSMutableDictionary"),
                                                             QStringLiteral("NSDictionary"),
                                                             QStringLiteral("NSObject")})
                                              : uidForClass(QStringLiteral("NSDictionary"),
                                                            {QStringLiteral("NSDictionary"),
                                                             QStringLiteral("NSObject")}))
                             .value));
        }
        --_depth;
        _objects[qsizetype(uid.value)] = record;
        return uid;
    }

    failWithError(archiveError(QStringLiteral("A value of type %1 cannot be archived.")
                                   .arg(QString::fromLatin1(type.name()))));
    return PropertyListUID{0};
}

void KeyedArchiver::encodeObject(const QVariant &value, const QString &key)
{
    setValue(key, uidValue(uidForValue(value).value));
}

void KeyedArchiver::encodeString(const QString &value, const QString &key)
{
    encodeObject(value.isNull() ? QVariant() : QVariant(value), key);
}

void KeyedArchiver::encodeDate(const QDateTime &value, const QString &key)
{
    encodeObject(value.isValid() ? QVariant(value) : QVariant(), key);
}

void KeyedArchiver::encodeData(const QByteArray &value, const QString &key)
{
    encodeObject(value.isNull() ? QVariant() : QVariant(value), key);
}

void KeyedArchiver::encodeNumber(const QVariant &number, const QString &key)
{
    if (number.isValid() && !isNumberMetaType(number.metaType().id())) {
        failWithError(
            archiveError(QStringLiteral("The value under “%1” is not a number.").arg(key)));
        return;
    }
    encodeObject(number, key);
}

void KeyedArchiver::encodeBool(bool value, const QString &key)
{
    setValue(key, value);
}

void KeyedArchiver::encodeInt64(qint64 value, const QString &key)
{
    setValue(key, value);
}

void KeyedArchiver::encodeDouble(double value, const QString &key)
{
    setValue(key, value);
}

void KeyedArchiver::failWithError(const Error &error)
{
    if (!_error)
        _error = error;
}

void KeyedArchiver::finishEncoding()
{
    if (_finished)
        return;
    _finished = true;
    if (_error) {
        _data.clear();
        return;
    }
    QVariantMap archive;
    archive.insert(QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver"));
    archive.insert(QStringLiteral("$version"), qint64(100000));
    archive.insert(QStringLiteral("$top"), _top);
    archive.insert(QStringLiteral("$objects"), _objects);
    Error error;
    _data = PropertyListSerialization::dataFromPropertyList(archive, _format, &error);
    if (error) {
        _error = error;
        _data.clear();
    }
    _retained.clear();
}

} // namespace zv
