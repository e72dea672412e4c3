/*
 * Implements a default class hierarchy, a dictionary kept as a list of pairs, and the process-wide
 * table of decoders by class name. Dictionary lookups scan from the front, so their cost grows
 * with the number of entries and the first of equal keys answers. The decoder table sits behind a
 * read-write lock taken inside each registry call, so callers need no locking of their own.
 */
#include "Archivable.h"

#include <QHash>
#include <QReadWriteLock>

namespace zv {

Archivable::~Archivable() = default;

QStringList Archivable::archiveClassHierarchy() const
{
    return {archiveClassName(), QStringLiteral("NSObject")};
}

// ArchiveDictionary

ArchiveDictionary ArchiveDictionary::fromVariantMap(const QVariantMap &map)
{
    ArchiveDictionary result;
    result.reserve(map.size());
    // A map's keys are unique, so appending without a search cannot make duplicates here.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.append(it.key(), it.value());
    return result;
}

bool ArchiveDictionary::contains(const QVariant &key) const
{
    for (const Entry &entry : _entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

QVariant ArchiveDictionary::value(const QVariant &key, const QVariant &defaultValue) const
{
    for (const Entry &entry : _entries) {
        if (entry.first == key)
            return entry.second;
    }
    return defaultValue;
}

void ArchiveDictionary::insert(const QVariant &key, const QVariant &value)
{
    for (Entry &entry : _entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    _entries.append({key, value});
}

bool ArchiveDictionary::remove(const QVariant &key)
{
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries.at(i).first == key) {
            // Takes out the first match only. If append() made {a: 1, a: 2}, value(a) answers 2
            // afterwards.
            _entries.removeAt(i);
            return true;
        }
    }
    return false;
}

QVariantList ArchiveDictionary::keys() const
{
    QVariantList result;
    result.reserve(_entries.size());
    for (const Entry &entry : _entries)
        result.append(entry.first);
    return result;
}

QVariantList ArchiveDictionary::values() const
{
    QVariantList result;
    result.reserve(_entries.size());
    for (const Entry &entry : _entries)
        result.append(entry.second);
    return result;
}

QVariantMap ArchiveDictionary::toVariantMap(bool *ok) const
{
    QVariantMap result;
    for (const Entry &entry : _entries) {
        if (entry.first.metaType().id() != QMetaType::QString) {
            if (ok)
                *ok = false;
            return {};
        }
        // Of equal keys the last one wins here, while value() answers the first.
        result.insert(entry.first.toString(), entry.second);
    }
    if (ok)
        *ok = true;
    return result;
}

// ArchiveRegistry

namespace {

struct Registry
{
    QReadWriteLock lock;
    QHash<QString, ArchiveDecoder> decoders;
};

Registry &registry()
{
    // Built on first use, so registrations made by static objects in other source files work
    // whatever their initialisation order.
    static Registry instance;
    return instance;
}

} // namespace

void ArchiveRegistry::registerClass(const QString &className, ArchiveDecoder decoder)
{
    Registry &r = registry();
    QWriteLocker locker(&r.lock);
    // An empty decoder unregisters the name.
    if (decoder)
        r.decoders.insert(className, std::move(decoder));
    else
        r.decoders.remove(className);
}

bool ArchiveRegistry::isRegistered(const QString &className)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    return r.decoders.contains(className);
}

ArchiveDecoder ArchiveRegistry::decoderForClass(const QString &className)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    // Returns a copy, so the caller runs the decoder after the lock is released, and the decoder
    // may itself use the registry.
    return r.decoders.value(className);
}

} // namespace zv
