#include "ZVCache.h"

#include <algorithm>
#include <utility>
#include <vector>

ZVCache &ZVCache::sharedInstance()
{
    // Made once (thread-safe static initialisation) and kept for the whole process.
    static ZVCache *instance = new ZVCache();
    return *instance;
}

ZVCache::ZVCache()
{
    _objectCache.reserve(20);
}

ZVCache::~ZVCache() = default;

ZVCache::Table *ZVCache::tableForType(const std::type_info &cls, bool create)
{
    for (const auto &[type, table] : _tablesByType)
        if (type == &cls)
            return table;
    auto it = _objectCache.find(std::type_index(cls));
    if (it == _objectCache.end()) {
        if (!create)
            return nullptr;
        it = _objectCache.emplace(cls, Table()).first;
        it->second.reserve(50);
    }
    _tablesByType.emplace_back(&cls, &it->second);
    return &it->second;
}

ZVCacheablePtr ZVCache::lookUpIn(Table *table, qint64 key, bool touch)
{
    if (!table)
        return nullptr;
    const auto it = table->constFind(key);
    if (it == table->constEnd())
        return nullptr;
    if (touch)
        it->object->setLastAccessedTime(ZVCacheable::now());
    return it->object;
}

ZVCacheablePtr ZVCache::lookUp(const std::type_info &cls, qint64 key, bool touch)
{
    QMutexLocker locker(&_mutex);
    return lookUpIn(tableForType(cls, false), key, touch);
}

ZVCacheablePtr ZVCache::objectForIdentifier(qint64 identifier, std::type_index cls)
{
    QMutexLocker locker(&_mutex);
    const auto it = _objectCache.find(cls);
    return lookUpIn(it == _objectCache.end() ? nullptr : &it->second, identifier, true);
}

ZVCacheablePtr ZVCache::storeUnlessHeld(const std::type_info &cls, qint64 key,
                                        const ZVCacheablePtr &object, bool touchHeld, bool *stored)
{
    QMutexLocker locker(&_mutex);
    Table &table = *tableForType(cls, true);
    const auto it = table.constFind(key);
    if (it != table.constEnd()) {
        if (touchHeld)
            it->object->setLastAccessedTime(ZVCacheable::now());
        *stored = false;
        return it->object;
    }
    if (table.size() > kPurgeThreshold)
        purgeObjectsFromCache(table);
    table.insert(key, Entry{object, ++_sequence});
    *stored = true;
    return object;
}

void ZVCache::addObject(const ZVCacheablePtr &object)
{
    if (!object || !object->hasIdentifier())
        return;
    bool stored = false;
    storeUnlessHeld(typeid(*object), object->identifier(), object, true, &stored);
}

void ZVCache::refresh(ZVCacheable &object, const zv::XmlNode &element)
{
    object.validateForElement(element);
    object.setLastAccessedTime(ZVCacheable::now());
}

void ZVCache::purgeObjectsFromCache(Table &table)
{
    struct Candidate
    {
        qint64 time;
        quint64 sequence;
        qint64 key;
        const ZVCacheable *object;
    };
    // One buffer per thread, kept between purges (no allocation each time). The objects lie
    // apart on the heap: their access times are fetched ahead in one pass and read in a
    // second, so that the memory waits overlap.
    thread_local std::vector<Candidate> buffer;
    std::vector<Candidate> &candidates = buffer; // the thread's slot looked up once
    candidates.clear();
    candidates.reserve(size_t(table.size()));
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        it->object->prefetchLastAccessedTime();
        candidates.push_back({0, it->sequence, it.key(), it->object.get()});
    }
    for (Candidate &candidate : candidates)
        candidate.time = candidate.object->lastAccessedTime();
    const size_t count = std::min<size_t>(kPurgeCount, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + qsizetype(count), candidates.end(),
                      [](const Candidate &a, const Candidate &b) {
                          return a.time != b.time ? a.time < b.time : a.sequence < b.sequence;
                      });
    for (size_t i = 0; i < count; ++i)
        table.remove(candidates[i].key);
}

void ZVCache::removeAllObjects()
{
    std::vector<Table> dropped; // released after the lock
    {
        QMutexLocker locker(&_mutex);
        dropped.reserve(_objectCache.size());
        for (auto &entry : _objectCache)
            dropped.push_back(std::exchange(entry.second, Table()));
    }
}

qsizetype ZVCache::countForClass(std::type_index cls) const
{
    QMutexLocker locker(&_mutex);
    const auto it = _objectCache.find(cls);
    return it == _objectCache.end() ? 0 : it->second.size();
}

QList<ZVCacheablePtr> ZVCache::objectsForClass(std::type_index cls) const
{
    QMutexLocker locker(&_mutex);
    QList<ZVCacheablePtr> objects;
    const auto it = _objectCache.find(cls);
    if (it == _objectCache.end())
        return objects;
    objects.reserve(it->second.size());
    for (const Entry &entry : it->second)
        objects.append(entry.object);
    return objects;
}
