#pragma once

#include <QList>

#include <cstdint>
#include <memory>
#include <vector>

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

    template<class Visit>
    void forEach(Visit &&visit) const
    {
        for (const Slot &s : _slots)
            if (s.entity)
                visit(s.object);
    }
    QList<ManagedObjectPtr> values() const;
    // Hands each object to visit, then drops it, slot by slot; the map is empty afterwards.
    template<class Visit>
    void drain(Visit &&visit)
    {
        // The objects lie in the table's (hashed) order, not in memory order: each is fetched
        // into the cache a few slots ahead of its turn.
        constexpr size_t ahead = 8;
        for (size_t i = 0; i < _slots.size(); ++i) {
            if (i + ahead < _slots.size())
                __builtin_prefetch(_slots[i + ahead].object.get(), 1);
            Slot &s = _slots[i];
            if (!s.entity)
                continue;
            if (s.object)
                visit(s.object);
            s.object.reset();
        }
        _slots = {};
        _count = 0;
        _shift = 64;
    }

private:
    struct Slot
    {
        const EntityDescription *entity = nullptr; // null: a free slot
        qint64 primaryKey = 0;
        ManagedObjectPtr object;
    };
    size_t home(const EntityDescription *entity, qint64 primaryKey) const;
    // Index of the row's slot, or of the free slot where it would go.
    size_t probe(const EntityDescription *entity, qint64 primaryKey) const;
    void rehash(size_t capacity);

    std::vector<Slot> _slots; // a power of two in size, at most three quarters full (or empty)
    qsizetype _count = 0;
    int _shift = 64; // home() keeps the top log2(capacity) bits of the mixed key
};

} // namespace zv
