#pragma once

// The buffers a keyed archive is written into: its objects, the records' fields, their lists
// and the lookup tables of the objects, strings and classes already written. Shared by the
// encoder (KeyedArchiver.cpp) and the writer of the finished archive
// (KeyedArchiverOutput.cpp).

#include "BinaryPropertyListWriter.h"
#include "KeyedArchiver.h"

#include <QHash>

#include <bit>
#include <vector>

namespace zv {

// The archive's tables live in its buffers, so they are not file-local types.
namespace archiving {

// Buffers grown past this many objects are dropped after an archive rather than kept for
// the next one.
inline constexpr size_t kArchiverKeptObjects = 4096;

inline bool sameArchiverKey(const void *a, const void *b)
{
    return a == b;
}

inline bool sameArchiverKey(const QString &a, const QString &b)
{
    // Texts of one length in one archive (numbered names, say) mostly differ at their end.
    return a.size() == b.size()
           && (a.constData() == b.constData() || a.isEmpty()
               || (a.back() == b.back() && a == b));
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
    quint64 nullUid = 0; // the archive's one NSNull record, once written
    BinaryPropertyListWriter writer;
    // How records of a few layouts seen before were put in key order: the keys in the order
    // they were encoded and which of the fields to take, in order (the last of equal keys).
    // A class's records are encoded with the same keys every time; kept from archive to
    // archive.
    struct SortPlan
    {
        std::vector<QString> keys;
        std::vector<qsizetype> take;
    };
    std::vector<SortPlan> sortPlans;

    void clear()
    {
        const bool large = objects.size() > archiving::kArchiverKeptObjects;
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
        nullUid = 0;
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

} // namespace zv
