/*
 * Keeps objects in a flat hash table keyed by entity and row key. Lookup, insertion and removal
 * all start from probe(), which walks from the key's home slot to its entry or to the first free
 * slot. That walk ends only because the table is kept at most half full, and it finds entries only
 * while no free slot separates them from their home.
 */
#include "IdentityMap.h"

#include <bit>
#include <cstdlib>

namespace zv {

IdentityMap::~IdentityMap()
{
    clear();
}

void IdentityMap::clear()
{
    // drain() has released the slots itself and sets _count to 0 first, so they are not walked
    // again.
    for (size_t i = 0; _count > 0 && i < _capacity; ++i)
        if (_slots[i].entity)
            _slots[i].release();
    std::free(_slots);
    _slots = nullptr;
    _capacity = 0;
    _count = 0;
    _shift = 64;
}

// Needs a table: callers return early on an empty map or grow it first.
size_t IdentityMap::probe(const EntityDescription *entity, qint64 primaryKey) const
{
    const size_t mask = _capacity - 1;
    for (size_t i = home(entity, primaryKey);; i = (i + 1) & mask) {
        const Slot &s = _slots[i];
        if (!s.entity || (s.entity == entity && s.primaryKey == primaryKey))
            return i;
    }
}

void IdentityMap::rehash(size_t capacity)
{
    auto *table = static_cast<Slot *>(std::calloc(capacity, sizeof(Slot)));
    // Thrown before any member changes, so the map stays intact.
    if (!table)
        throw std::bad_alloc();
    Slot *old = _slots;
    const size_t oldCapacity = _capacity;
    _slots = table;
    _capacity = capacity;
    // A capacity of 16 gives a shift of 60, leaving four bits: homes 0 to 15.
    _shift = 64 - std::countr_zero(capacity);
    for (size_t i = 0; i < oldCapacity; ++i) {
        Slot &from = old[i];
        if (!from.entity)
            continue;
        Slot &to = _slots[probe(from.entity, from.primaryKey)];
        to.occupy(from.entity, from.primaryKey);
        to.object() = std::move(from.object());
        from.release();
    }
    std::free(old);
}

void IdentityMap::reserve(qsizetype count)
{
    const size_t wanted = std::bit_ceil(size_t(count) * 2 + 2);
    if (wanted > _capacity)
        rehash(std::max<size_t>(wanted, 16));
}

const ManagedObjectPtr *IdentityMap::find(const EntityDescription *entity, qint64 primaryKey) const
{
    if (_count == 0)
        return nullptr;
    const Slot &s = _slots[probe(entity, primaryKey)];
    return s.entity ? &s.object() : nullptr;
}

ManagedObjectPtr &IdentityMap::slot(const EntityDescription *entity, qint64 primaryKey)
{
    // With 16 slots, a call made while 8 are taken doubles the table, since 9 * 2 > 16.
    if (size_t(_count + 1) * 2 > _capacity)
        rehash(std::max<size_t>(_capacity * 2, 16));
    Slot &s = _slots[probe(entity, primaryKey)];
    if (!s.entity) {
        s.occupy(entity, primaryKey);
        ++_count;
    }
    return s.object();
}

void IdentityMap::remove(const EntityDescription *entity, qint64 primaryKey)
{
    if (_count == 0)
        return;
    const size_t mask = _capacity - 1;
    size_t hole = probe(entity, primaryKey);
    if (!_slots[hole].entity)
        return;
    _slots[hole].release();
    --_count;
    // Moves back every later entry of the run whose home lies at or before the hole, so that
    // probes never stop early at the freed slot.
    for (size_t i = (hole + 1) & mask; _slots[i].entity; i = (i + 1) & mask) {
        const size_t want = home(_slots[i].entity, _slots[i].primaryKey);
        // The second case is a run that wrapped past the end. With the hole at 3 and i at 5, home
        // 3 moves but home 4 stays; with the hole at 15 and i at 1, home 14 moves but home 0
        // stays.
        const bool movable = hole <= i ? (want <= hole || want > i) : (want <= hole && want > i);
        if (movable) {
            _slots[hole].occupy(_slots[i].entity, _slots[i].primaryKey);
            _slots[hole].object() = std::move(_slots[i].object());
            _slots[i].release();
            hole = i;
        }
    }
}

QList<ManagedObjectPtr> IdentityMap::values() const
{
    QList<ManagedObjectPtr> objects;
    objects.reserve(_count);
    forEach([&objects](const ManagedObjectPtr &object) { objects.append(object); });
    return objects;
}

} // namespace zv
