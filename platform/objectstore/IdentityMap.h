#pragma once

#include <QList>

#include <cstdint>
#include <memory>
#include <new>

namespace zv {

class EntityDescription;
class ManagedObject;
using ManagedObjectPtr = std::shared_ptr<ManagedObject>;

// A context's registered objects by entity and row key: one flat table of slots (open
// addressing, linear probing), so registering an object allocates nothing past the table
// itself and the whole map is released in one pass. References to slots stay valid until the
// next insertion or removal.
class IdentityMap
{
public:
    IdentityMap() = default;
    ~IdentityMap();
    IdentityMap(const IdentityMap &) = delete;
    IdentityMap &operator=(const IdentityMap &) = delete;

    qsizetype size() const { return _count; }
    // Room for count entries without growing.
    void reserve(qsizetype count);

    // The registered object, or null.
    const ManagedObjectPtr *find(const EntityDescription *entity, qint64 primaryKey) const;
    ManagedObjectPtr value(const EntityDescription *entity, qint64 primaryKey) const
    {
        const ManagedObjectPtr *found = find(entity, primaryKey);
        return found ? *found : nullptr;
    }
    // The entry of that row, added (null) when missing.
    ManagedObjectPtr &slot(const EntityDescription *entity, qint64 primaryKey);
    void insert(const EntityDescription *entity, qint64 primaryKey, ManagedObjectPtr object)
    {
        slot(entity, primaryKey) = std::move(object);
    }
    void remove(const EntityDescription *entity, qint64 primaryKey);
    // Starts loading the row's home slot into the cache (for a run of slot() calls whose keys
    // are known ahead: the table is visited in hashed, not memory, order).
    void prefetch(const EntityDescription *entity, qint64 primaryKey) const
    {
        if (_capacity)
            __builtin_prefetch(&_slots[home(entity, primaryKey)], 1);
    }

    template<class Visit>
    void forEach(Visit &&visit) const
    {
        for (size_t i = 0; i < _capacity; ++i)
            if (_slots[i].entity)
                visit(_slots[i].object());
    }
    QList<ManagedObjectPtr> values() const;
    // Hands each object to visit, then drops it, slot by slot; the map is empty afterwards.
    template<class Visit>
    void drain(Visit &&visit)
    {
        // The objects lie in the table's (hashed) order, not in memory order: each is fetched
        // into the cache a few slots ahead of its turn.
        constexpr size_t ahead = 8;
        for (size_t i = 0; i < _capacity; ++i) {
            if (i + ahead < _capacity && _slots[i + ahead].entity)
                __builtin_prefetch(_slots[i + ahead].object().get(), 1);
            Slot &s = _slots[i];
            if (!s.entity)
                continue;
            if (s.object())
                visit(s.object());
            s.release();
        }
        _count = 0;
        clear();
    }

private:
    // Trivially constructible, so that a table of them is zeroed memory straight from calloc
    // (fresh pages need no writing): the object pointer exists only while entity is set.
    struct Slot
    {
        const EntityDescription *entity; // null: a free slot
        qint64 primaryKey;
        alignas(ManagedObjectPtr) unsigned char storage[sizeof(ManagedObjectPtr)];

        ManagedObjectPtr &object()
        {
            return *std::launder(reinterpret_cast<ManagedObjectPtr *>(storage));
        }
        const ManagedObjectPtr &object() const
        {
            return *std::launder(reinterpret_cast<const ManagedObjectPtr *>(storage));
        }
        // Takes the row and an empty pointer; release() frees the slot again.
        void occupy(const EntityDescription *e, qint64 key)
        {
            entity = e;
            primaryKey = key;
            new (storage) ManagedObjectPtr();
        }
        void release()
        {
            object().~ManagedObjectPtr();
            entity = nullptr;
        }
    };
    size_t home(const EntityDescription *entity, qint64 primaryKey) const
    {
        // Row keys are mostly consecutive: a multiplicative mix spreads them over the table.
        const uint64_t mixed = (uint64_t(primaryKey) ^ (uint64_t(uintptr_t(entity)) >> 4))
                               * 0x9E3779B97F4A7C15ull;
        return size_t(mixed >> _shift);
    }
    // Index of the row's slot, or of the free slot where it would go.
    size_t probe(const EntityDescription *entity, qint64 primaryKey) const;
    void rehash(size_t capacity);
    // Frees every slot and the table.
    void clear();

    Slot *_slots = nullptr; // _capacity of them, a power of two, at most half full
    size_t _capacity = 0;
    qsizetype _count = 0;
    int _shift = 64; // home() keeps the top log2(capacity) bits of the mixed key
};

} // namespace zv
