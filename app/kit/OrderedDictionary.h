#pragma once

#include "foundation/Archivable.h"

#include <QHash>
#include <QList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class OrderedDictionary;
using OrderedDictionaryPtr = std::shared_ptr<OrderedDictionary>;

// A dictionary that remembers the order in which its keys were first added (oldest
// first). Keys are identifiers (integers; equal numbers are one key whatever their integer
// type) or strings; values are any QVariant. Used from one thread at a time.
//
// Archived as class "OrderedDictionary" with the keys "dictionary" (the key-to-value
// dictionary) and "array" (the keys in order); reading restores both as written.
class OrderedDictionary : public zv::Archivable
{
public:
    static inline const QString kArchiveClassName = QStringLiteral("OrderedDictionary");

    explicit OrderedDictionary(qsizetype capacity = 0);
    // Reads the archived form.
    explicit OrderedDictionary(zv::KeyedUnarchiver &coder);

    static OrderedDictionaryPtr dictionaryWithCapacity(qsizetype capacity);
    // The entries of a plain dictionary, keys in its enumeration order.
    static OrderedDictionaryPtr dictionaryWithDictionary(const QVariantMap &dictionary);
    static OrderedDictionaryPtr dictionaryWithDictionary(const zv::ArchiveDictionary &dictionary);

    // A new key goes to the end; an existing key keeps its place and takes the value.
    void setObject(const QVariant &value, const QVariant &key);
    // The value, or null.
    QVariant objectForKey(const QVariant &key) const;
    bool containsKey(const QVariant &key) const;
    // An absent key changes nothing.
    void removeObjectForKey(const QVariant &key);
    // Removes the entry at that place (0 = oldest); an index past the end does nothing.
    void removeObjectAtIndex(qsizetype index);
    // The key at that place; null past the end.
    QVariant keyAtIndex(qsizetype index) const;
    qsizetype count() const { return _array.size(); }
    // The keys in order.
    QVariantList keys() const { return _array; }

    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

    // Registers "OrderedDictionary" with the archive registry (done once when the kit
    // loads; calling it again is harmless).
    static void registerArchiveClass();

private:
    // Keys hashed by value: integers of any type as qint64, integral reals likewise.
    struct Key
    {
        QVariant value;
        bool operator==(const Key &other) const;
    };
    friend size_t qHash(const Key &key, size_t seed);
    static Key makeKey(const QVariant &key);

    QHash<Key, QVariant> _dictionary;
    QVariantList _array;
};
