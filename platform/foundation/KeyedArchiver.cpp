// Encoding values into a keyed archive: each object once, by reference, with its class and
// its fields in key order; the finished archive is written by KeyedArchiverOutput.cpp.

#include "KeyedArchiver.h"

#include "ErrorDomains.h"
#include "KeyedArchiverBuffers.h"
#include "VariantTypes.h"

#include <QStringList>
#include <QVarLengthArray>
#include <QVariantHash>

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

constexpr int kMaxEncodeDepth = 512;
constexpr qint64 kArchiverReferenceDateMSecs = 978307200000LL;

Error archiveError(const QString &description)
{
    return Error::withDescription(kCocoaErrorDomain, CocoaError::FileWriteUnknown, description);
}

// The first four UTF-16 units of a key, most significant first: keys whose prefixes differ
// sort as their prefixes do.
quint64 archiverKeyPrefix(const QString &key)
{
    const QChar *chars = key.constData();
    const qsizetype size = std::min<qsizetype>(key.size(), 4);
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < size ? chars[i].unicode() : 0u);
    return prefix;
}

// QString::compare(a, b) < 0 for keys of equal prefixes: their UTF-16 units compared directly
// while neither is a surrogate (QString's own comparison then decides).
bool archiverKeyLess(const QString &a, const QString &b)
{
    const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
    const qsizetype size = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < size; ++i) {
        if (x[i] == y[i])
            continue;
        if ((x[i] & 0xf800) == 0xd800 || (y[i] & 0xf800) == 0xd800)
            return QString::compare(a, b) < 0;
        return x[i] < y[i];
    }
    return a.size() < b.size();
}

// A field of a record of the archive's own layout (a class, a date, a collection), whose keys
// are known: appended to the flat array in key order, never sorted. Answers its place.
template<class Buffers, class Kind>
qsizetype appendLayoutField(Buffers &buffers, const QString &key, Kind kind, qint64 integer,
                            qsizetype count = 0)
{
    auto &field = buffers.fields.emplace_back();
    field.key = key;
    field.kind = kind;
    field.integer = integer;
    field.count = count;
    return qsizetype(buffers.fields.size()) - 1;
}

// The record of an object whose fields were appended from start on, in key order.
template<class Buffers>
void closeLayoutRecord(Buffers &buffers, quint64 uid, qsizetype start)
{
    auto &entry = buffers.objects[size_t(uid)];
    entry.plain = QVariant();
    entry.fieldStart = start;
    entry.fieldCount = qsizetype(buffers.fields.size()) - start;
}

} // namespace

KeyedArchiver::KeyedArchiver(PropertyListFormat format)
    : KeyedArchiver(format, nullptr)
{}

KeyedArchiver::KeyedArchiver(PropertyListFormat format, Buffers *buffers)
    : _format(format)
    , _ownBuffers(buffers ? nullptr : std::make_unique<Buffers>())
    , _buffers(buffers ? buffers : _ownBuffers.get())
{
    _buffers->clear();
    appendObject(QStringLiteral("$null"));
}

KeyedArchiver::~KeyedArchiver()
{
    _buffers->clear();
}

QByteArray KeyedArchiver::archivedDataWithRootObject(const QVariant &root,
                                                     PropertyListFormat format, Error *error)
{
    // One set of buffers per thread serves archive after archive; an archive made while
    // another is being written (from an encodeWithCoder) gets its own.
    thread_local Buffers spare;
    thread_local bool spareInUse = false;
    const bool borrow = !spareInUse;
    struct Return
    {
        bool borrowed;
        ~Return()
        {
            if (borrowed)
                spareInUse = false;
        }
    } giveBack{borrow};
    if (borrow)
        spareInUse = true;
    KeyedArchiver archiver(format, borrow ? &spare : nullptr);
    archiver.encodeObject(root, QStringLiteral("root"));
    archiver.finishEncoding();
    if (error)
        *error = archiver.error();
    return archiver.encodedData();
}

std::vector<KeyedArchiver::Field> &KeyedArchiver::currentFields()
{
    return _buffers->levelsInUse == 0 ? _buffers->top : _buffers->levels[_buffers->levelsInUse - 1];
}

KeyedArchiver::Field &KeyedArchiver::newField(const QString &key)
{
    if (!key.isEmpty() && key.front() == QLatin1Char('$'))
        return newRawField(QLatin1Char('$') + key);
    return newRawField(key);
}

KeyedArchiver::Field &KeyedArchiver::newRawField(const QString &key)
{
    Field &field = currentFields().emplace_back();
    field.key = key;
    field.order = _buffers->order++;
    return field;
}

PropertyListUID KeyedArchiver::appendObject(QVariant plistValue)
{
    _buffers->objects.push_back({std::move(plistValue), -1, 0});
    return PropertyListUID{quint64(_buffers->objects.size() - 1)};
}

PropertyListUID KeyedArchiver::appendPlaceholder()
{
    _buffers->objects.emplace_back();
    return PropertyListUID{quint64(_buffers->objects.size() - 1)};
}

qsizetype KeyedArchiver::appendSortedFields(std::vector<Field> &fields)
{
    // Records this large are put in order by a plan made once for their keys; smaller ones
    // are sorted, which costs as little. At most so many plans are kept.
    constexpr size_t kPlannedFields = 6;
    constexpr size_t kKeptPlans = 32;
    auto &all = _buffers->fields;
    const qsizetype start = qsizetype(all.size());
    auto &plans = _buffers->sortPlans;
    const bool planned = fields.size() >= kPlannedFields;
    if (planned) {
        const auto sameKeys = [&fields](const Buffers::SortPlan &plan) {
            if (plan.keys.size() != fields.size())
                return false;
            for (size_t i = 0; i < fields.size(); ++i) {
                const QString &a = plan.keys[i];
                const QString &b = fields[i].key;
                // A class encodes its keys from the same literals each time: equal addresses
                // mostly answer without reading the characters.
                if (a.size() != b.size())
                    return false;
                if (a.constData() != b.constData()
                    && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar))
                           != 0)
                    return false;
            }
            return true;
        };
        for (const Buffers::SortPlan &plan : plans) {
            if (!sameKeys(plan))
                continue;
            for (const qsizetype index : plan.take)
                all.push_back(std::move(fields[size_t(index)]));
            fields.clear();
            return start;
        }
    }
    struct Sorted
    {
        quint64 prefix;
        Field *field;
    };
    QVarLengthArray<Sorted, 64> sorted;
    sorted.reserve(qsizetype(fields.size()));
    for (Field &field : fields)
        sorted.append({archiverKeyPrefix(field.key), &field});
    std::sort(sorted.begin(), sorted.end(), [](const Sorted &a, const Sorted &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const QString &x = a.field->key;
        const QString &y = b.field->key;
        if (x.size() == y.size() && x == y)
            return a.field->order < b.field->order;
        return archiverKeyLess(x, y);
    });
    Buffers::SortPlan plan;
    const bool keepPlan = planned && plans.size() < kKeptPlans;
    if (keepPlan) {
        plan.keys.reserve(fields.size());
        for (const Field &field : fields)
            plan.keys.push_back(field.key);
    }
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (i + 1 < sorted.size() && sorted[i + 1].prefix == sorted[i].prefix
            && sorted[i + 1].field->key == sorted[i].field->key)
            continue; // written again later: the later value replaces it
        if (keepPlan)
            plan.take.push_back(sorted[i].field - fields.data());
        all.push_back(std::move(*sorted[i].field));
    }
    if (keepPlan)
        plans.push_back(std::move(plan));
    fields.clear();
    return start;
}

void KeyedArchiver::closeRecord(PropertyListUID uid, std::vector<Field> &fields)
{
    const qsizetype start = appendSortedFields(fields);
    auto &entry = _buffers->objects[size_t(uid.value)];
    entry.plain = QVariant();
    entry.fieldStart = start;
    entry.fieldCount = qsizetype(_buffers->fields.size()) - start;
}

PropertyListUID KeyedArchiver::uidForClass(const QString &className, const QStringList &hierarchy)
{
    if (const quint64 *found = _buffers->classUids.find(className))
        return PropertyListUID{*found};
    // Hierarchies mostly begin with the class name: they are then used as they are (a copy to
    // prepend to, or a non-const first(), would copy the list).
    const bool named = !hierarchy.isEmpty() && hierarchy.constFirst() == className;
    QStringList prepended;
    if (!named) {
        prepended = hierarchy;
        prepended.prepend(className);
    }
    const QStringList &classes = named ? hierarchy : prepended;
    const PropertyListUID uid = appendPlaceholder();
    auto &texts = _buffers->texts;
    // The fields in key order ("$classes" before "$classname"): no sorting.
    const qsizetype start
        = appendLayoutField(*_buffers, QStringLiteral("$classes"), Field::Kind::StringList,
                            qint64(texts.size()), classes.size());
    texts.insert(texts.end(), classes.cbegin(), classes.cend());
    appendLayoutField(*_buffers, QStringLiteral("$classname"), Field::Kind::String,
                      qint64(texts.size()));
    texts.push_back(className);
    closeLayoutRecord(*_buffers, uid.value, start);
    _buffers->classUids.insert(className, uid.value);
    return uid;
}

PropertyListUID KeyedArchiver::uidForValue(const QVariant &value)
{
    if (_error || _finished)
        return PropertyListUID{0};
    if (value.metaType() == QMetaType::fromType<std::nullptr_t>()) {
        if (_buffers->nullUid == 0) {
            static const QStringList classes{QStringLiteral("NSNull"), QStringLiteral("NSObject")};
            const PropertyListUID classUid = uidForClass(classes.first(), classes);
            const PropertyListUID uid = appendPlaceholder();
            closeLayoutRecord(*_buffers, uid.value,
                              appendLayoutField(*_buffers, QStringLiteral("$class"),
                                                Field::Kind::Uid, qint64(classUid.value)));
            _buffers->nullUid = uid.value;
        }
        return PropertyListUID{_buffers->nullUid};
    }
    if (!value.isValid() || value.isNull())
        return PropertyListUID{0};
    const QMetaType type = value.metaType();
    const int id = type.id();

    if (type == QMetaType::fromType<ArchivablePtr>()) {
        const ArchivablePtr object = value.value<ArchivablePtr>();
        if (!object)
            return PropertyListUID{0};
        if (const quint64 *found = _buffers->objectUids.find(object.get()))
            return PropertyListUID{*found};
        if (_depth >= kMaxEncodeDepth) {
            failWithError(archiveError(QStringLiteral("The object graph is nested too deeply.")));
            return PropertyListUID{0};
        }
        // The place is taken before the contents are written, so references back to
        // this object (cycles included) find it.
        const PropertyListUID uid = appendPlaceholder();
        _buffers->objectUids.insert(object.get(), uid.value);
        _buffers->retained.push_back(object);
        ++_depth;
        if (_buffers->levels.size() == _buffers->levelsInUse)
            _buffers->levels.emplace_back();
        ++_buffers->levelsInUse;
        object->encodeWithCoder(*this);
        // The class record is looked up by name first: its hierarchy is asked for (and
        // built) once per archive.
        const QString className = object->archiveClassName();
        const quint64 *known = _buffers->classUids.find(className);
        const PropertyListUID classUid
            = known ? PropertyListUID{*known}
                    : uidForClass(className, object->archiveClassHierarchy());
        Field &classField = newRawField(QStringLiteral("$class"));
        classField.integer = qint64(classUid.value);
        std::vector<Field> &fields = _buffers->levels[_buffers->levelsInUse - 1];
        --_buffers->levelsInUse;
        --_depth;
        closeRecord(uid, fields);
        return uid;
    }

    if (id == QMetaType::QString) {
        const QString &string = *static_cast<const QString *>(value.constData());
        if (const quint64 *found = _buffers->stringUids.find(string))
            return PropertyListUID{*found};
        const PropertyListUID uid = appendObject(string);
        _buffers->stringUids.insert(string, uid.value);
        return uid;
    }

    // The number types archives mostly hold are kept as they are (what normalizing gives).
    if (id == QMetaType::LongLong || id == QMetaType::Double)
        return appendObject(value);
    if (isNumberMetaType(id)) {
        bool ok = true;
        QVariant number = PropertyListSerialization::normalized(value, &ok);
        if (!ok) {
            failWithError(archiveError(QStringLiteral("A number cannot be archived.")));
            return PropertyListUID{0};
        }
        return appendObject(std::move(number));
    }

    if (id == QMetaType::QByteArray)
        return appendObject(value.toByteArray());

    if (id == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return PropertyListUID{0};
        // The class record comes first, as it is looked up before the date is added.
        static const QStringList classes{QStringLiteral("NSDate"), QStringLiteral("NSObject")};
        const PropertyListUID classUid = uidForClass(classes.first(), classes);
        const PropertyListUID uid = appendPlaceholder();
        // "$class" sorts before "NS.time".
        const qsizetype start = appendLayoutField(*_buffers, QStringLiteral("$class"),
                                                  Field::Kind::Uid, qint64(classUid.value));
        appendLayoutField(*_buffers, QStringLiteral("NS.time"), Field::Kind::Uid, 0);
        _buffers->fields.back().setReal(
            double(date.toMSecsSinceEpoch() - kArchiverReferenceDateMSecs) / 1000.0);
        closeLayoutRecord(*_buffers, uid.value, start);
        return uid;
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
        const PropertyListUID uid = appendPlaceholder();
        // References are gathered here, then moved to the flat array in one piece (members
        // may add lists of their own meanwhile).
        QVarLengthArray<quint64, 32> keys;
        QVarLengthArray<quint64, 32> objects;
        if (isList) {
            const auto addEntry
                = [&](const QVariant &entry) { objects.append(uidForValue(entry).value); };
            if (id == QMetaType::QVariantList) {
                for (const QVariant &entry : *static_cast<const QVariantList *>(value.constData()))
                    addEntry(entry);
            } else {
                for (const QString &entry : *static_cast<const QStringList *>(value.constData()))
                    addEntry(entry);
            }
        } else {
            auto add = [&](const QVariant &key, const QVariant &object) {
                keys.append(uidForValue(key).value);
                objects.append(uidForValue(object).value);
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
        }
        // The class lists are made once: the texts of an archive's class records are shared.
        static const QStringList arrayClasses{QStringLiteral("NSArray"), QStringLiteral("NSObject")};
        static const QStringList mutableArrayClasses{QStringLiteral("NSMutableArray"),
                                                     QStringLiteral("NSArray"),
                                                     QStringLiteral("NSObject")};
        static const QStringList dictionaryClasses{QStringLiteral("NSDictionary"),
                                                   QStringLiteral("NSObject")};
        static const QStringList mutableDictionaryClasses{QStringLiteral("NSMutableDictionary"),
                                                          QStringLiteral("NSDictionary"),
                                                          QStringLiteral("NSObject")};
        const QStringList &classes
            = isList ? (_mutableCollections ? mutableArrayClasses : arrayClasses)
                     : (_mutableCollections ? mutableDictionaryClasses : dictionaryClasses);
        const PropertyListUID classUid = uidForClass(classes.first(), classes);
        auto &lists = _buffers->uidLists;
        // In key order: "$class", "NS.keys", "NS.objects".
        const qsizetype start = appendLayoutField(*_buffers, QStringLiteral("$class"),
                                                  Field::Kind::Uid, qint64(classUid.value));
        if (!isList) {
            appendLayoutField(*_buffers, QStringLiteral("NS.keys"), Field::Kind::UidList,
                              qint64(lists.size()), keys.size());
            lists.insert(lists.end(), keys.begin(), keys.end());
        }
        appendLayoutField(*_buffers, QStringLiteral("NS.objects"), Field::Kind::UidList,
                          qint64(lists.size()), objects.size());
        lists.insert(lists.end(), objects.begin(), objects.end());
        --_depth;
        closeLayoutRecord(*_buffers, uid.value, start);
        return uid;
    }

    failWithError(archiveError(QStringLiteral("A value of type %1 cannot be archived.")
                                   .arg(QString::fromLatin1(type.name()))));
    return PropertyListUID{0};
}

void KeyedArchiver::encodeObject(const QVariant &value, const QString &key)
{
    // The reference is made first: the value's own records may use this level's buffers'
    // neighbours, never this field.
    const quint64 uid = uidForValue(value).value;
    Field &field = newField(key);
    field.integer = qint64(uid);
}

void KeyedArchiver::encodeString(const QString &value, const QString &key)
{
    encodeObject(value.isNull() ? QVariant() : QVariant(value), key);
}

void KeyedArchiver::encodeDate(const QDateTime &value, const QString &key)
{
    encodeObject(value.isValid() ? QVariant(value) : QVariant(), key);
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
    Field &field = newField(key);
    field.kind = Field::Kind::Bool;
    field.integer = value ? 1 : 0;
}

void KeyedArchiver::encodeInt64(qint64 value, const QString &key)
{
    Field &field = newField(key);
    field.kind = Field::Kind::Integer;
    field.integer = value;
}

void KeyedArchiver::encodeDouble(double value, const QString &key)
{
    newField(key).setReal(value);
}

void KeyedArchiver::failWithError(const Error &error)
{
    if (!_error)
        _error = error;
}

} // namespace zv
