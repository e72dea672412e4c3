#include "IdentityMap.h"

#include <bit>

namespace zv {

size_t IdentityMap::home(const EntityDescription *entity, qint64 primaryKey) const
{
    // Row keys are mostly consecutive: a multiplicative mix spreads them over the table.
    const uint64_t mixed
        = (uint64_t(primaryKey) ^ (uint64_t(uintptr_t(entity)) >> 4)) * 0x9E3779B97F4A7C15ull;
    return size_t(mixed >> _shift);
}

size_t IdentityMap::probe(const EntityDescription *entity, qint64 primaryKey) const
{
    const size_t mask = _slots.size() - 1;
    for (size_t i = home(entity, primaryKey);; i = (i + 1) & mask) {
        const Slot &s = _slots[i];
        if (!s.entity || (s.entity == entity && s.primaryKey == primaryKey))
            return i;
    }
}

void IdentityMap::rehash(size_t capacity)
{
    std::vector<Slot> old = std::move(_slots);
    _slots = std::vector<Slot>(capacity);
    _shift = 64 - std::countr_zero(capacity);
    for (Slot &s : old)
        if (s.entity)
            _slots[probe(s.entity, s.primaryKey)] = std::move(s);
}

void IdentityMap::reserve(qsizetype count)
{
    const size_t wanted = std::bit_ceil((size_t(count) + 1) * 4 / 3 + 1);
    if (wanted > _slots.size())
        rehash(std::max<size_t>(wanted, 16));
}

const ManagedObjectPtr *IdentityMap::find(const EntityDescription *entity, qint64 primaryKey) const
{
    if (_count == 0)
        return nullptr;
    const Slot &s = _slots[probe(entity, primaryKey)];
    return s.entity ? &s.object : nullptr;
}

ManagedObjectPtr &IdentityMap::slot(const EntityDescription *entity, qint64 primaryKey)
{
    if (size_t(_count + 1) * 4 > _slots.size() * 3)
        rehash(std::max<size_t>(_slots.size() * 2, 16));
    Slot &s = _slots[probe(entity, primaryKey)];
    if (!s.entity) {
        s.entity = entity;
        s.primaryKey = primaryKey;
        ++_count;
    }
    return s.object;
}

void IdentityMap::remove(const EntityDescription *entity, qint64 primaryKey)
{
    if (_count == 0)
        return;
    const size_t mask = _slots.size() - 1;
    size_t hole = probe(entity, primaryKey);
    if (!_slots[hole].entity)
        return;
    _slots[hole] = Slot();
    --_count;
    // Moves back every later entry of the run whose home lies at or before the hole, so that
    // probes never stop early at the freed slot.
    for (size_t i = (hole + 1) & mask; _slots[i].entity; i = (i + 1) & mask) {
        const size_t want = home(_slots[i].entity, _slots[i].primaryKey);
        const bool movable = hole <= i ? (want <= hole || want > i) : (want <= hole && want > i);
        if (movable) {
            _slots[hole] = std::move(_slots[i]);
            _slots[i] = Slot();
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
