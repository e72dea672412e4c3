#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

namespace zv {

class KeyedArchiver;
class KeyedUnarchiver;

// Base of every object that can be written into a keyed archive.
//
// A subclass names its class, lists its class hierarchy (most derived first, ending
// with "NSObject", written as "$classes"), writes its keys in encodeWithCoder(), and
// registers a decoder under its class name with ArchiveRegistry. Only registered
// classes (and the archive's plain values) can be read back.
class Archivable
{
public:
    virtual ~Archivable();

    virtual QString archiveClassName() const = 0;
    // Default: { archiveClassName(), "NSObject" }.
    virtual QStringList archiveClassHierarchy() const;
    virtual void encodeWithCoder(KeyedArchiver &coder) const = 0;
};

using ArchivablePtr = std::shared_ptr<Archivable>;

} // namespace zv

Q_DECLARE_METATYPE(std::shared_ptr<zv::Archivable>)

namespace zv {

// An archivable object carried in a QVariant: always as std::shared_ptr<Archivable>,
// whatever the static type, so that the archiver and every reader find it.
template<class T>
    requires std::derived_from<T, Archivable>
QVariant archivableVariant(const std::shared_ptr<T> &object)
{
    if (!object)
        return QVariant();
    return QVariant::fromValue(std::static_pointer_cast<Archivable>(object));
}

// The archivable object in a QVariant, or null.
inline ArchivablePtr archivableFromVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<ArchivablePtr>())
        return value.value<ArchivablePtr>();
    return nullptr;
}

// The object in a QVariant as T, or null when it is none or of another class.
template<class T>
    requires std::derived_from<T, Archivable>
std::shared_ptr<T> archivableCast(const QVariant &value)
{
    return std::dynamic_pointer_cast<T>(archivableFromVariant(value));
}

// A dictionary whose keys need not be strings (numbers, for instance), in the order
// its entries were added or read. Archived as an NSDictionary ("NS.keys", "NS.objects").
// A dictionary read from an archive comes back as a QVariantMap when all its keys are
// strings, else as an ArchiveDictionary; KeyedUnarchiver::decodeArchiveDictionaryForKey
// answers either as an ArchiveDictionary.
class ArchiveDictionary
{
public:
    using Entry = std::pair<QVariant, QVariant>;

    ArchiveDictionary() = default;
    static ArchiveDictionary fromVariantMap(const QVariantMap &map);

    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    const QList<Entry> &entries() const { return _entries; }

    // Keys compare as QVariant does (numbers by value across integer types).
    bool contains(const QVariant &key) const;
    QVariant value(const QVariant &key, const QVariant &defaultValue = {}) const;
    // Replaces the value of an equal key in place, else appends.
    void insert(const QVariant &key, const QVariant &value);
    // Appends without looking for an equal key (readers that trust their input).
    void append(const QVariant &key, const QVariant &value) { _entries.append({key, value}); }
    bool remove(const QVariant &key);
    void reserve(qsizetype size) { _entries.reserve(size); }

    QVariantList keys() const;
    QVariantList values() const;

    // The entries as a QVariantMap when every key is a string (ok=false otherwise).
    QVariantMap toVariantMap(bool *ok = nullptr) const;

    bool operator==(const ArchiveDictionary &other) const { return _entries == other._entries; }

private:
    QList<Entry> _entries;
};

// Makes an object from its keyed record. It reads its keys from the unarchiver and
// returns the object (it may return an existing, shared one). To refuse a record it calls
// coder.failWithError(...) and returns null; null without an error is reported as a
// corrupt archive.
using ArchiveDecoder = std::function<ArchivablePtr(KeyedUnarchiver &coder)>;

// Process-wide registry of class names that may be read from archives. Thread-safe.
class ArchiveRegistry
{
public:
    // Registers (or replaces) the decoder of a class name.
    static void registerClass(const QString &className, ArchiveDecoder decoder);

    // Registers T, made by a constructor T(KeyedUnarchiver &).
    template<class T>
        requires std::derived_from<T, Archivable> && std::constructible_from<T, KeyedUnarchiver &>
    static void registerClass(const QString &className)
    {
        registerClass(className, [](KeyedUnarchiver &coder) -> ArchivablePtr {
            return std::make_shared<T>(coder);
        });
    }

    static bool isRegistered(const QString &className);
    // The decoder, or an empty function when the name is not registered.
    static ArchiveDecoder decoderForClass(const QString &className);
};

// Registers a class when a library loads: `static zv::ArchiveRegistration reg("ZVTrack", fn);`
// at namespace scope in the class's source file (in a shared library; a static library
// may drop an object file nothing refers to, so call ArchiveRegistry directly there).
struct ArchiveRegistration
{
    ArchiveRegistration(const QString &className, ArchiveDecoder decoder)
    {
        ArchiveRegistry::registerClass(className, std::move(decoder));
    }
};

} // namespace zv

Q_DECLARE_METATYPE(zv::ArchiveDictionary)
