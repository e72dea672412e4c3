#include "KeyedArchiver.h"

#include "BinaryPropertyListWriter.h"
#include "ErrorDomains.h"
#include "VariantTypes.h"

#include <QStringList>
#include <QVarLengthArray>
#include <QVariantHash>

#include <algorithm>
#include <bit>

namespace zv {

namespace {

constexpr int kMaxEncodeDepth = 512;
constexpr qint64 kArchiverReferenceDateMSecs = 978307200000LL;
// Buffers grown past this many objects are dropped after an archive rather than kept for
// the next one.
constexpr size_t kArchiverKeptObjects = 4096;

QVariant archiverUidValue(quint64 uid)
{
    return QVariant::fromValue(PropertyListUID{uid});
}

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

} // namespace

// The archive's tables live in its buffers, so they are not file-local types.
namespace archiving {

inline bool sameArchiverKey(const void *a, const void *b)
{
    return a == b;
}

inline bool sameArchiverKey(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// The UIDs of an archive's objects, strings or classes by key. An archive holds a few of
// each: they are searched in a list, which empties at no cost; past a few dozen, a hash
// takes over.
template<class Key>
class ArchiverUidTable
{
public:
    const quint64 *find(const Key &key) const
    {
        if (!_hash.isEmpty()) {
            const auto found = _hash.constFind(key);
            return found != _hash.cend() ? &found.value() : nullptr;
        }
        for (const auto &entry : _list)
            if (sameArchiverKey(entry.first, key))
                return &entry.second;
        return nullptr;
    }
    void insert(const Key &key, quint64 uid)
    {
        if (_hash.isEmpty() && _list.size() < kListed) {
            _list.emplace_back(key, uid);
            return;
        }
        if (_hash.isEmpty()) {
            _hash.reserve(qsizetype(_list.size()) * 2);
            for (const auto &entry : _list)
                _hash.insert(entry.first, entry.second);
            _list.clear();
        }
        _hash.insert(key, uid);
    }
    void clear()
    {
        _list.clear();
        _hash.clear();
    }

private:
    static constexpr size_t kListed = 24;
    std::vector<std::pair<Key, quint64>> _list;
    QHash<Key, quint64> _hash;
};

// The writer's string objects of the archive's keys and class texts by where their
// characters lie: a text written into many records (the same QString, or the same literal) is
// looked up once. The buffers hold these texts until the archive is written, so an address
// and a size name one text.
class ArchiverKeyRefs
{
public:
    void clear()
    {
        for (size_t slot : _used)
            _slots[slot] = {};
        _used.clear();
    }
    // The slot of the key with these characters; its ref is -1 when new.
    qint64 &refFor(const QString &key)
    {
        const auto address = reinterpret_cast<quintptr>(key.constData());
        if (_used.size() * 2 >= _slots.size()) {
            std::vector<Slot> old(std::max<size_t>(64, _slots.size() * 2));
            old.swap(_slots);
            std::vector<size_t> used;
            used.swap(_used);
            for (size_t slot : used) {
                Slot &moved = findSlot(old[slot].address, old[slot].size);
                moved = old[slot];
            }
        }
        Slot &slot = findSlot(address, key.size());
        if (slot.address == 0) {
            slot.address = address;
            slot.size = key.size();
        }
        return slot.ref;
    }

private:
    struct Slot
    {
        quintptr address = 0;
        qsizetype size = 0;
        qint64 ref = -1;
    };
    Slot &findSlot(quintptr address, qsizetype size)
    {
        const size_t mask = _slots.size() - 1;
        size_t at = size_t((address >> 3) * 0x9e3779b97f4a7c15ULL >> 20) & mask;
        for (;; at = (at + 1) & mask) {
            Slot &slot = _slots[at];
            if (slot.address == 0) {
                _used.push_back(at);
                return slot;
            }
            if (slot.address == address && slot.size == size)
                return slot;
        }
    }
    std::vector<Slot> _slots;
    std::vector<size_t> _used;
};

} // namespace archiving

// One key of a record and its value: a reference, a scalar written inline, a string, or a
// list of strings or references. Strings are kept in the archive's texts, references in its
// UID lists.
struct KeyedArchiver::Field
{
    enum class Kind : quint8 { Uid, Bool, Integer, Real, String, StringList, UidList };

    QString key; // as written ("$" keys escaped)
    // Uid, Bool, Integer: the value; Real: the double's bits; String: its place in the texts;
    // StringList, UidList: where its entries start
    qint64 integer = 0;
    qsizetype count = 0; // StringList, UidList: how many entries
    qsizetype order = 0; // when it was written, so the last of equal keys wins
    Kind kind = Kind::Uid;

    double real() const { return std::bit_cast<double>(integer); }
    void setReal(double value)
    {
        kind = Kind::Real;
        integer = std::bit_cast<qint64>(value);
    }
};

// The archive being written. An entry of "$objects" is a plain value or a record (a range
// of fields); the records' fields, in key order, and the references of their lists are
// kept in flat arrays.
struct KeyedArchiver::Buffers
{
    struct Entry
    {
        QVariant plain;
        qsizetype fieldStart = -1; // a record when not negative
        qsizetype fieldCount = 0;
    };

    std::vector<Entry> objects;
    std::vector<Field> fields;
    std::vector<quint64> uidLists;
    std::vector<QString> texts;
    std::vector<Field> top;
    // The fields of the objects being encoded, innermost last (levels stay allocated).
    std::vector<std::vector<Field>> levels;
    size_t levelsInUse = 0;
    qsizetype order = 0;
    archiving::ArchiverUidTable<const void *> objectUids;
    std::vector<ArchivablePtr> retained; // keeps written objects' addresses unique
    archiving::ArchiverUidTable<QString> stringUids;
    archiving::ArchiverUidTable<QString> classUids;
    archiving::ArchiverKeyRefs keyRefs;
    BinaryPropertyListWriter writer;

    void clear()
    {
        const bool large = objects.size() > kArchiverKeptObjects;
        objects.clear();
        fields.clear();
        uidLists.clear();
        texts.clear();
        top.clear();
        for (auto &level : levels)
            level.clear();
        levelsInUse = 0;
        order = 0;
        objectUids.clear();
        retained.clear();
        stringUids.clear();
        classUids.clear();
        keyRefs.clear();
        writer.reset();
        if (large) {
            std::vector<Entry>().swap(objects);
            std::vector<Field>().swap(fields);
            std::vector<quint64>().swap(uidLists);
            std::vector<QString>().swap(texts);
            writer = BinaryPropertyListWriter();
        }
    }
};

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

PropertyListUID KeyedArchiver::appendObject(const QVariant &plistValue)
{
    _buffers->objects.push_back({plistValue, -1, 0});
    return PropertyListUID{quint64(_buffers->objects.size() - 1)};
}

PropertyListUID KeyedArchiver::appendPlaceholder()
{
    _buffers->objects.emplace_back();
    return PropertyListUID{quint64(_buffers->objects.size() - 1)};
}

qsizetype KeyedArchiver::appendSortedFields(std::vector<Field> &fields)
{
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
        const int c = QString::compare(a.field->key, b.field->key);
        return c != 0 ? c < 0 : a.field->order < b.field->order;
    });
    auto &all = _buffers->fields;
    const qsizetype start = qsizetype(all.size());
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (i + 1 < sorted.size() && sorted[i + 1].prefix == sorted[i].prefix
            && sorted[i + 1].field->key == sorted[i].field->key)
            continue; // written again later: the later value replaces it
        all.push_back(std::move(*sorted[i].field));
    }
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
    QStringList classes = hierarchy;
    if (classes.isEmpty() || classes.first() != className)
        classes.prepend(className);
    const PropertyListUID uid = appendPlaceholder();
    auto &texts = _buffers->texts;
    std::vector<Field> record(2);
    record[0].key = QStringLiteral("$classname");
    record[0].kind = Field::Kind::String;
    record[0].integer = qint64(texts.size());
    texts.push_back(className);
    record[1].key = QStringLiteral("$classes");
    record[1].kind = Field::Kind::StringList;
    record[1].integer = qint64(texts.size());
    record[1].count = classes.size();
    record[1].order = 1;
    texts.insert(texts.end(), classes.cbegin(), classes.cend());
    closeRecord(uid, record);
    _buffers->classUids.insert(className, uid.value);
    return uid;
}

PropertyListUID KeyedArchiver::uidForClass(const QString &className,
                                           std::initializer_list<QLatin1StringView> hierarchy)
{
    if (const quint64 *found = _buffers->classUids.find(className))
        return PropertyListUID{*found};
    QStringList classes;
    for (const QLatin1StringView name : hierarchy)
        classes.append(name);
    return uidForClass(className, classes);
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
        // The class record comes first, as it is looked up before the date is added.
        const PropertyListUID classUid = uidForClass(
            QStringLiteral("NSDate"), {QLatin1StringView("NSDate"), QLatin1StringView("NSObject")});
        const PropertyListUID uid = appendPlaceholder();
        std::vector<Field> record(2);
        record[0].key = QStringLiteral("NS.time");
        record[0].setReal(double(date.toMSecsSinceEpoch() - kArchiverReferenceDateMSecs) / 1000.0);
        record[1].key = QStringLiteral("$class");
        record[1].integer = qint64(classUid.value);
        record[1].order = 1;
        closeRecord(uid, record);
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
        PropertyListUID classUid;
        if (isList)
            classUid
                = _mutableCollections
                      ? uidForClass(QStringLiteral("NSMutableArray"),
                                    {QLatin1StringView("NSMutableArray"),
                                     QLatin1StringView("NSArray"), QLatin1StringView("NSObject")})
                      : uidForClass(QStringLiteral("NSArray"),
                                    {QLatin1StringView("NSArray"), QLatin1StringView("NSObject")});
        else
            classUid = _mutableCollections ? uidForClass(QStringLiteral("NSMutableDictionary"),
                                                         {QLatin1StringView("NSMutableDictionary"),
                                                          QLatin1StringView("NSDictionary"),
                                                          QLatin1StringView("NSObject")})
                                           : uidForClass(QStringLiteral("NSDictionary"),
                                                         {QLatin1StringView("NSDictionary"),
                                                          QLatin1StringView("NSObject")});
        auto &lists = _buffers->uidLists;
        std::vector<Field> record(isList ? 2 : 3);
        qsizetype next = 0;
        if (!isList) {
            Field &keyField = record[size_t(next++)];
            keyField.key = QStringLiteral("NS.keys");
            keyField.kind = Field::Kind::UidList;
            keyField.integer = qint64(lists.size());
            keyField.count = keys.size();
            lists.insert(lists.end(), keys.begin(), keys.end());
        }
        Field &objectField = record[size_t(next++)];
        objectField.key = QStringLiteral("NS.objects");
        objectField.kind = Field::Kind::UidList;
        objectField.integer = qint64(lists.size());
        objectField.count = objects.size();
        objectField.order = next;
        lists.insert(lists.end(), objects.begin(), objects.end());
        Field &classField = record[size_t(next)];
        classField.key = QStringLiteral("$class");
        classField.integer = qint64(classUid.value);
        classField.order = next + 1;
        --_depth;
        closeRecord(uid, record);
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

// The archive's dictionary, added to the writer as PropertyListSerialization would add the
// same values given as a tree (keys in order, each key before its value), so the bytes are
// those of dataFromPropertyList.
void KeyedArchiver::writeBinary()
{
    BinaryPropertyListWriter &writer = _buffers->writer;
    writer.reset();
    QVarLengthArray<quint64, 64> refs;
    // Keys and the texts of class records recur (within a record's keys and between records):
    // each is looked up by where its characters lie, added to the writer once.
    const auto addText = [&](const QString &text) {
        qint64 &ref = _buffers->keyRefs.refFor(text);
        if (ref < 0)
            ref = writer.addString(text);
        return ref;
    };
    const auto addList = [&](const Field &field) {
        const qint64 index = writer.beginContainer();
        QVarLengthArray<quint64, 32> members;
        if (field.kind == Field::Kind::StringList) {
            const QString *texts = _buffers->texts.data() + field.integer;
            for (qsizetype i = 0; i < field.count; ++i)
                members.append(quint64(addText(texts[i])));
        } else {
            const quint64 *uids = _buffers->uidLists.data() + field.integer;
            for (qsizetype i = 0; i < field.count; ++i)
                members.append(quint64(writer.addUID(uids[i])));
        }
        writer.endArray(index, members.constData(), members.size());
        return index;
    };
    const auto addValue = [&](const Field &field) -> qint64 {
        switch (field.kind) {
        case Field::Kind::Uid:
            return writer.addUID(quint64(field.integer));
        case Field::Kind::Bool:
            return writer.addBool(field.integer != 0);
        case Field::Kind::Integer:
            return writer.addInteger(field.integer);
        case Field::Kind::Real:
            return writer.addReal(field.real());
        case Field::Kind::String:
            return addText(_buffers->texts[size_t(field.integer)]);
        case Field::Kind::StringList:
        case Field::Kind::UidList:
            return addList(field);
        }
        return -1;
    };
    const auto addRecord = [&](const Field *fields, qsizetype count) {
        const qint64 index = writer.beginContainer();
        QVarLengthArray<quint64, 64> record;
        record.resize(count * 2);
        for (qsizetype i = 0; i < count; ++i) {
            record[i] = quint64(addText(fields[i].key));
            record[count + i] = quint64(addValue(fields[i]));
        }
        writer.endDictionary(index, record.constData(), count);
        return index;
    };

    const qint64 root = writer.beginContainer();
    refs.resize(8);
    refs[0] = quint64(writer.addString(QStringLiteral("$archiver")));
    refs[4] = quint64(writer.addString(QStringLiteral("NSKeyedArchiver")));
    refs[1] = quint64(writer.addString(QStringLiteral("$objects")));
    {
        const qint64 list = writer.beginContainer();
        std::vector<quint64> members;
        members.reserve(_buffers->objects.size());
        for (const Buffers::Entry &entry : _buffers->objects) {
            const qint64 ref
                = entry.fieldStart >= 0
                      ? addRecord(_buffers->fields.data() + entry.fieldStart, entry.fieldCount)
                      : writer.add(entry.plain);
            members.push_back(quint64(ref));
        }
        writer.endArray(list, members.data(), qsizetype(members.size()));
        refs[5] = quint64(list);
    }
    refs[2] = quint64(writer.addString(QStringLiteral("$top")));
    {
        std::vector<Field> &top = _buffers->top;
        // The top-level keys go to the flat array last.
        const qsizetype start = appendSortedFields(top);
        const qsizetype count = qsizetype(_buffers->fields.size()) - start;
        refs[6] = quint64(addRecord(_buffers->fields.data() + start, count));
    }
    refs[3] = quint64(writer.addString(QStringLiteral("$version")));
    refs[7] = quint64(writer.addInteger(100000));
    writer.endDictionary(root, refs.constData(), 4);
    _data = writer.data();
}

QVariant KeyedArchiver::plistOfFieldValue(const Field &field) const
{
    switch (field.kind) {
    case Field::Kind::Uid:
        return archiverUidValue(quint64(field.integer));
    case Field::Kind::Bool:
        return field.integer != 0;
    case Field::Kind::Integer:
        return field.integer;
    case Field::Kind::Real:
        return field.real();
    case Field::Kind::String:
        return _buffers->texts[size_t(field.integer)];
    case Field::Kind::StringList: {
        const auto first = _buffers->texts.cbegin() + field.integer;
        return QStringList(first, first + field.count);
    }
    case Field::Kind::UidList: {
        QVariantList uids;
        uids.reserve(field.count);
        for (qsizetype i = 0; i < field.count; ++i)
            uids.append(archiverUidValue(_buffers->uidLists[size_t(field.integer + i)]));
        return uids;
    }
    }
    return {};
}

QVariant KeyedArchiver::plistOfFields(qsizetype start, qsizetype count) const
{
    QVariantMap record;
    for (qsizetype i = start; i < start + count; ++i)
        record.insert(_buffers->fields[size_t(i)].key,
                      plistOfFieldValue(_buffers->fields[size_t(i)]));
    return record;
}

void KeyedArchiver::finishEncoding()
{
    if (_finished)
        return;
    _finished = true;
    if (_error) {
        _data.clear();
        _buffers->clear();
        return;
    }
    if (_format == PropertyListFormat::Binary) {
        writeBinary();
    } else {
        QVariantList objects;
        objects.reserve(qsizetype(_buffers->objects.size()));
        for (const Buffers::Entry &entry : _buffers->objects)
            objects.append(entry.fieldStart >= 0 ? plistOfFields(entry.fieldStart, entry.fieldCount)
                                                 : entry.plain);
        const qsizetype start = appendSortedFields(_buffers->top);
        const QVariant top = plistOfFields(start, qsizetype(_buffers->fields.size()) - start);
        QVariantMap archive;
        archive.insert(QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver"));
        archive.insert(QStringLiteral("$version"), qint64(100000));
        archive.insert(QStringLiteral("$top"), top);
        archive.insert(QStringLiteral("$objects"), objects);
        Error error;
        _data = PropertyListSerialization::dataFromPropertyList(archive, _format, &error);
        if (error) {
            _error = error;
            _data.clear();
        }
    }
    _buffers->clear();
}

} // namespace zv
