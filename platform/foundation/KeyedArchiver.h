#pragma once

#include "Archivable.h"
#include "Error.h"
#include "PropertyList.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <concepts>
#include <initializer_list>
#include <memory>
#include <vector>

namespace zv {

// Writes a graph of values and archivable objects as a keyed archive in the standard
// layout: a dictionary with "$archiver" = "NSKeyedArchiver", "$version" = 100000,
// "$top" (the top-level keys, "root" for archivedDataWithRootObject) and "$objects"
// (starting with "$null"), every object reference a UID.
//
// Values (see Archivable.h for objects):
//   QString -> plain string (equal strings are written once); numbers and bools ->
//   plain integers, reals and booleans; QDateTime -> NSDate record ("NS.time", seconds
//   since 2001-01-01 00:00 UTC); QByteArray -> plain data; QVariantList / QStringList ->
//   NSArray ("NS.objects"); QVariantMap / QVariantHash / ArchiveDictionary ->
//   NSDictionary ("NS.keys", "NS.objects"); a null QVariant -> "$null"; a QVariant holding
//   nullptr -> the null object (NSNull, one record per archive, read back as a null QVariant);
//   std::shared_ptr<Archivable> -> the object's record, with "$class" pointing to one
//   shared {"$classname", "$classes"} record per class. An object reached twice is
//   written once and referenced twice; reference cycles are written as such.
// Another type (a QVariant holding some other shared_ptr, say) fails the archive with
// an error.
//
// Keys beginning with "$" are written with one more "$" in front, as the standard
// layout does. One archiver is used by one thread at a time.
class KeyedArchiver
{
public:
    explicit KeyedArchiver(PropertyListFormat format = PropertyListFormat::Binary);
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver &) = delete;
    KeyedArchiver &operator=(const KeyedArchiver &) = delete;

    // The archive of one root value under "root"; empty data and an error on failure.
    static QByteArray archivedDataWithRootObject(const QVariant &root,
                                                 PropertyListFormat format
                                                 = PropertyListFormat::Binary,
                                                 Error *error = nullptr);
    template<class T>
    requires std::derived_from<T, Archivable>
    static QByteArray archivedDataWithRootObject(const std::shared_ptr<T> &root,
                                                 PropertyListFormat format
                                                 = PropertyListFormat::Binary,
                                                 Error *error = nullptr)
    {
        return archivedDataWithRootObject(archivableVariant(root), format, error);
    }

    // Each encode call writes a key of the object being encoded (inside its
    // encodeWithCoder) or, outside any object, a top-level key of the archive ("$top").

    // Any value above, as an object reference.
    void encodeObject(const QVariant &value, const QString &key);
    template<class T>
    requires std::derived_from<T, Archivable>
    void encodeObject(const std::shared_ptr<T> &object, const QString &key)
    {
        encodeObject(archivableVariant(object), key);
    }
    // An NSArray of objects (null entries become "$null").
    template<class T>
    requires std::derived_from<T, Archivable>
    void encodeArrayOfObjects(const QList<std::shared_ptr<T>> &objects, const QString &key)
    {
        QVariantList list;
        list.reserve(objects.size());
        for (const auto &object : objects)
            list.append(archivableVariant(object));
        encodeObject(list, key);
    }
    template<class T>
    requires std::derived_from<T, Archivable>
    void encodeArrayOfObjects(const std::vector<std::shared_ptr<T>> &objects, const QString &key)
    {
        encodeArrayOfObjects(QList<std::shared_ptr<T>>(objects.begin(), objects.end()), key);
    }

    // An NSDictionary from string keys to objects (null values become "$null").
    template<class T>
    requires std::derived_from<T, Archivable>
    void encodeDictionaryOfObjects(const QMap<QString, std::shared_ptr<T>> &objects,
                                   const QString &key)
    {
        QVariantMap map;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it)
            map.insert(it.key(), archivableVariant(it.value()));
        encodeObject(map, key);
    }

    // A string object; a null QString is written as "$null" (an empty one as "").
    void encodeString(const QString &value, const QString &key);
    // A date object (NSDate); an invalid date is written as "$null".
    void encodeDate(const QDateTime &value, const QString &key);
    // A number object (a plain integer or real in "$objects", referenced by UID).
    void encodeNumber(const QVariant &number, const QString &key);

    // Scalars written inline in the record (as encodeInt:forKey: and the like).
    void encodeBool(bool value, const QString &key);
    void encodeInt(int value, const QString &key) { encodeInt64(value, key); }
    void encodeInt64(qint64 value, const QString &key);
    void encodeDouble(double value, const QString &key);

    // Lists and maps written from now on are recorded as NSMutableArray and
    // NSMutableDictionary (with NSArray / NSDictionary next in "$classes"), as peers that
    // archive mutable collections write them.
    void setWritesMutableCollections(bool mutableCollections)
    {
        _mutableCollections = mutableCollections;
    }

    // Fails the archive (an encodeWithCoder that cannot write its object calls this).
    void failWithError(const Error &error);
    Error error() const { return _error; }

    // Ends the archive; encodedData() is then the archive (empty after a failure).
    void finishEncoding();
    QByteArray encodedData() const { return _data; }

private:
    struct Field;
    struct Buffers;
    KeyedArchiver(PropertyListFormat format, Buffers *buffers);

    // The record being written: the innermost object's, or the archive's top-level keys.
    std::vector<Field> &currentFields();
    // A field of the current record under a caller's key ("$" keys escaped), or under a key
    // of the layout itself.
    Field &newField(const QString &key);
    Field &newRawField(const QString &key);
    PropertyListUID uidForValue(const QVariant &value);
    PropertyListUID uidForClass(const QString &className, const QStringList &hierarchy);
    PropertyListUID appendObject(QVariant plistValue);
    PropertyListUID appendPlaceholder();
    // Moves a record's fields to the archive's flat array sorted by key (the last of equal
    // keys wins); answers where they start.
    qsizetype appendSortedFields(std::vector<Field> &fields);
    // The same, for the record of object uid.
    void closeRecord(PropertyListUID uid, std::vector<Field> &fields);
    void writeBinary();
    QVariant plistOfFields(qsizetype start, qsizetype count) const;
    QVariant plistOfFieldValue(const Field &field) const;

    PropertyListFormat _format;
    std::unique_ptr<Buffers> _ownBuffers;
    Buffers *_buffers; // the archive's objects and records (reused between archives)
    int _depth = 0;
    bool _mutableCollections = false;
    bool _finished = false;
    Error _error;
    QByteArray _data;
};

} // namespace zv
