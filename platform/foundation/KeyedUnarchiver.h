#pragma once

#include "Archivable.h"
#include "BinaryPropertyListReader.h"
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
#include <memory>
#include <unordered_map>
#include <vector>

namespace zv {

// Bounds for reading an archive.
struct ArchiveLimits
{
    qint64 maxBytes = 64 * 1024 * 1024; // size of the archive data
    qint64 maxObjects = 1000000;        // entries of "$objects"
    int maxDepth = 128;                 // nesting of objects and containers
};

// Reads keyed archives in the standard layout (see KeyedArchiver.h), binary or XML.
//
// Values come back as KeyedArchiver writes them: plain strings, numbers, bools and data;
// NSDate -> QDateTime (UTC); NSArray / NSMutableArray / NSSet -> QVariantList; NSDictionary
// / NSMutableDictionary -> QVariantMap (string keys) or ArchiveDictionary (other keys);
// "$null" and NSNull -> null QVariant; objects of registered classes (ArchiveRegistry)
// -> std::shared_ptr<Archivable> in the QVariant. Also accepted: NSDecimalNumber records
// ("NS.mantissa", "NS.exponent", "NS.negative", ...) as qint64 when integral, else double;
// "NS.data" and "NS.string" records (NSMutableData, NSMutableString).
// A class name that is not registered is looked up along the record's "$classes"; when
// none is known the archive fails.
//
// Shared references decode once: two references to one record give the same
// shared_ptr. Every failure — not an archive, a truncated or malformed plist, past the
// limits, an unknown class, a reference cycle, a value of the wrong type for a typed
// decode, a bad UID — fails the whole archive with a kCocoaErrorDomain error
// (CocoaError::CoderReadCorrupt, with the property-list error under kUnderlyingErrorKey
// when the data is no property list) and the results are null. Nothing from outside can
// crash or hang it.
//
// One unarchiver is used by one thread; any number may run at once on different threads.
class KeyedUnarchiver;

namespace detail {
// unarchiveObjectWithData() reading a binary archive through its whole property-list value,
// as XML archives are read; kept for the tests that compare it with the reading in place.
QVariant unarchiveThroughValueTree(const QByteArray &data, Error *error,
                                   const ArchiveLimits &limits = {});
} // namespace detail

class KeyedUnarchiver
{
public:
    using Limits = ArchiveLimits;
    // Bounds fit for archives from outside the application (pasteboards, crate files).
    static Limits untrustedLimits() { return Limits{16 * 1024 * 1024, 200000, 64}; }

    // Reads the archive; check error() before decoding.
    explicit KeyedUnarchiver(const QByteArray &data, const Limits &limits = {});
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver &) = delete;
    KeyedUnarchiver &operator=(const KeyedUnarchiver &) = delete;

    // The value under the top-level key "root"; a null QVariant and an error on failure
    // (CocoaError::CoderValueNotFound when the archive has no "root"; a root of "$null"
    // gives a null QVariant without an error).
    static QVariant unarchiveObjectWithData(const QByteArray &data, Error *error = nullptr,
                                            const Limits &limits = {});
    // The elements of an archive whose root object is an array, each read on its own: an
    // element that cannot be read (of an unknown class, say) is left out and its error
    // appended to skipped. An archive that cannot be read at all, or whose root is no array,
    // gives an empty list and the error.
    static QVariantList unarchiveArrayElementsWithData(const QByteArray &data, Error *error,
                                                       QList<Error> *skipped,
                                                       const Limits &limits = {});
    // The root object as T: null and an error when it is missing or of another class.
    template<class T>
        requires std::derived_from<T, Archivable>
    static std::shared_ptr<T> unarchiveObjectOfClass(const QByteArray &data,
                                                     Error *error = nullptr,
                                                     const Limits &limits = {})
    {
        KeyedUnarchiver coder(data, limits);
        auto object = coder.decodeObjectOfClass<T>(QStringLiteral("root"));
        if (!coder.error() && !object)
            coder.failWithError(corruptError(QStringLiteral("The archive has no root object.")));
        if (error)
            *error = coder.error();
        return coder.error() ? nullptr : object;
    }

    // Each decode call reads a key of the record being decoded (inside a decoder of
    // ArchiveRegistry) or, outside any record, a top-level key of the archive ("$top").
    // A missing key gives the default without an error; after a failure every decode
    // gives its default.

    bool containsValueForKey(const QString &key) const;

    // Any value, as listed above.
    QVariant decodeObjectForKey(const QString &key);

    // The object as T: null when the key is missing or "$null"; null and an error when
    // the value is not an object of class T.
    template<class T>
        requires std::derived_from<T, Archivable>
    std::shared_ptr<T> decodeObjectOfClass(const QString &key)
    {
        const QVariant value = decodeObjectForKey(key);
        if (value.isNull() || error())
            return nullptr;
        auto object = archivableCast<T>(value);
        if (!object)
            failWrongType(key, value);
        return object;
    }
    // An array whose entries are all objects of class T (or "$null", left out); an
    // empty list and an error for anything else.
    template<class T>
        requires std::derived_from<T, Archivable>
    QList<std::shared_ptr<T>> decodeArrayOfObjectsOfClass(const QString &key)
    {
        QList<std::shared_ptr<T>> result;
        const QVariant value = decodeObjectForKey(key);
        if (value.isNull() || error())
            return result;
        if (value.metaType() != QMetaType::fromType<QVariantList>()) {
            failWrongType(key, value);
            return result;
        }
        const QVariantList list = value.toList();
        result.reserve(list.size());
        for (const QVariant &entry : list) {
            if (entry.isNull())
                continue;
            auto object = archivableCast<T>(entry);
            if (!object) {
                failWrongType(key, entry);
                return {};
            }
            result.append(object);
        }
        return result;
    }

    // A dictionary with string keys whose values are all objects of class T ("$null" values
    // left out); an empty map and an error for anything else.
    template<class T>
        requires std::derived_from<T, Archivable>
    QMap<QString, std::shared_ptr<T>> decodeDictionaryOfObjectsOfClass(const QString &key)
    {
        QMap<QString, std::shared_ptr<T>> result;
        const QVariant value = decodeObjectForKey(key);
        if (value.isNull() || error())
            return result;
        if (value.metaType() != QMetaType::fromType<QVariantMap>()) {
            failWrongType(key, value);
            return result;
        }
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.value().isNull())
                continue;
            auto object = archivableCast<T>(it.value());
            if (!object) {
                failWrongType(key, it.value());
                return {};
            }
            result.insert(it.key(), object);
        }
        return result;
    }

    // Typed values: the default when the key is missing or "$null", an error (and the
    // default) when the value has another type. Numbers read as integers, reals or bools
    // alike (an integral value is needed for the integer decoders).
    QString decodeStringForKey(const QString &key, const QString &defaultValue = {});
    qint64 decodeInt64ForKey(const QString &key, qint64 defaultValue = 0);
    int decodeIntForKey(const QString &key, int defaultValue = 0);
    double decodeDoubleForKey(const QString &key, double defaultValue = 0.0);
    bool decodeBoolForKey(const QString &key, bool defaultValue = false);
    // A number as a QVariant (qint64 or double; bool for a plain boolean).
    QVariant decodeNumberForKey(const QString &key);
    QDateTime decodeDateForKey(const QString &key);
    QByteArray decodeDataForKey(const QString &key);
    QVariantList decodeArrayForKey(const QString &key);
    // A dictionary with string keys.
    QVariantMap decodeDictionaryForKey(const QString &key);
    // A dictionary with any keys (string-keyed ones too), in archive order.
    ArchiveDictionary decodeArchiveDictionaryForKey(const QString &key);

    // The class name and "$classes" of the record being decoded (empty at the top level).
    QString currentClassName() const;
    QStringList currentClassHierarchy() const;

    // While set, an element of an array that cannot be read (an object of an unknown class,
    // a record a decoder refuses, a broken reference) is left out of its array and counted,
    // instead of failing the archive: for files whose other entries must not be lost with
    // one bad one. Other objects that refer to the element fail as well.
    void setSkipsUnreadableArrayElements(bool skips) { _skipsUnreadableArrayElements = skips; }
    // The elements left out so far.
    qsizetype skippedArrayElementCount() const { return _skippedArrayElements; }

    // Fails the archive (a decoder that refuses its record calls this). The first
    // error is kept.
    void failWithError(const Error &error);
    Error error() const { return _error; }

    // A CocoaError::CoderReadCorrupt error of kCocoaErrorDomain with that description.
    static Error corruptError(const QString &description);

private:
    friend QVariant detail::unarchiveThroughValueTree(const QByteArray &, Error *,
                                                      const ArchiveLimits &);
    KeyedUnarchiver(const QByteArray &data, const Limits &limits, bool inPlace);
    static QVariant unarchiveRoot(KeyedUnarchiver &coder, Error *error);

    enum class State : quint8 { Unvisited, Decoding, Done, Failed };
    struct ClassInfo;
    static constexpr quint64 kNoDictionary = ~quint64(0);
    // A record: a dictionary of the binary list read in place, or (XML) its read value.
    struct Frame
    {
        QVariantMap record;
        quint64 dictionary = kNoDictionary;
        const ClassInfo *info = nullptr;
    };
    // A class record of the archive, resolved once: its names and what reads its objects.
    // The hierarchy ("$classes") is read when asked for or when the class itself reads none.
    struct ClassInfo
    {
        QString className;
        Frame classRecord;
        mutable QStringList classes;
        mutable bool classesRead = false;
        ArchiveDecoder decoder; // a registered class of the hierarchy, or
        int builtin = 0;        // a built-in one (none when both are empty)
    };
    const QStringList &classesOf(const ClassInfo &info) const;

    const Frame &currentFrame() const;
    // The raw value under key in a record (invalid and found false when missing).
    QVariant frameValue(const Frame &frame, const QString &key, bool *found) const;
    QVariant frameValue(const Frame &frame, const QString &key) const;
    // Object uid (in range) of "$objects": true and record set when it is a dictionary,
    // else false and raw set to its value.
    bool objectAt(quint64 uid, Frame *record, QVariant *raw) const;
    QVariant rawValueForKey(const QString &key, bool *found) const;
    QVariant decodeValue(const QVariant &raw);
    QVariant decodeUid(quint64 uid);
    QVariant decodeRecord(quint64 uid, Frame record);
    const ClassInfo *classInfo(quint64 uid, const Frame &record);
    QVariant decodeBuiltin(int kind);
    QVariant decodeValueForBuiltin(const QString &key);
    void failWrongType(const QString &key, const QVariant &value);
    // The decoded value when it has the given type; an invalid one when absent, and a
    // wrong-type error when of another type.
    QVariant decodeValueOfType(const QString &key, QMetaType type);

    Limits _limits;
    QByteArray _data; // kept for the binary reader, which reads it in place
    // Binary archives are read in place; XML ones from their read value (_objects).
    mutable BinaryPropertyListReader _binary;
    bool _inPlace = false;
    quint64 _objectsArray = 0; // the binary list's "$objects"
    qsizetype _objectCount = 0;
    Frame _top;
    QVariantList _objects;
    std::vector<State> _states;
    std::vector<QVariant> _decoded;
    std::vector<Frame> _stack;
    std::unordered_map<quint64, ClassInfo> _classInfos; // by the class record's uid
    int _depth = 0;
    Error _error;
    bool _skipsUnreadableArrayElements = false;
    qsizetype _skippedArrayElements = 0;
};

} // namespace zv
