#include "ZVCache.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The search for unreachable groups (see ZVCache): roots are objects no cache holds any more.
// Answers the roots that are still held from outside; the rest, and every object only they
// keep, have let go of their references and are freed when the answer's caller lets go.
std::vector<ZVCacheablePtr> releaseUnreachable(std::vector<ZVCacheablePtr> roots)
{
    struct Node
    {
        ZVCacheablePtr object;
        long internalHolds = 0; // references from objects of the group
        bool held = false;      // held from outside the group, directly or through the group
        bool root = false;
        std::vector<Node *> references;
    };
    // Nodes of an unordered_map keep their addresses as it grows.
    std::unordered_map<const ZVCacheable *, Node> nodes;
    std::vector<Node *> pending;
    for (ZVCacheablePtr &root : roots) {
        if (!root || root->cacheHolds() > 0)
            continue;
        auto [it, inserted] = nodes.try_emplace(root.get());
        if (inserted) {
            it->second.object = std::move(root);
            pending.push_back(&it->second);
        }
        it->second.root = true;
    }
    roots.clear();
    // Objects a cache holds are alive: they are not entered, and their references to the
    // group count as holders outside it.
    while (!pending.empty()) {
        Node *node = pending.back();
        pending.pop_back();
        node->object->visitReferences([&](const ZVCacheablePtr &object, bool shared) {
            if (!object || object->cacheHolds() > 0)
                return;
            auto [it, inserted] = nodes.try_emplace(object.get());
            Node &target = it->second;
            if (inserted) {
                target.object = object;
                pending.push_back(&target);
            }
            ++target.internalHolds;
            if (shared)
                target.held = true;
            node->references.push_back(&target);
        });
    }
    // A holder outside the group: a use beyond the node's own pointer and the group's
    // references. Everything such an object reaches is alive too.
    for (auto &[address, node] : nodes) {
        if (node.object.use_count() - 1 > node.internalHolds)
            node.held = true;
        if (node.held)
            pending.push_back(&node);
    }
    while (!pending.empty()) {
        Node *node = pending.back();
        pending.pop_back();
        for (Node *target : node->references) {
            if (!target->held) {
                target->held = true;
                pending.push_back(target);
            }
        }
    }
    std::vector<ZVCacheablePtr> stillHeld;
    for (auto &[address, node] : nodes) {
        if (!node.held)
            node.object->dropReferences();
        else if (node.root)
            stillHeld.push_back(node.object);
    }
    return stillHeld;
}

} // namespace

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

ZVCache::~ZVCache()
{
    removeAllObjects();
}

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
    std::vector<ZVCacheablePtr> dropped;
    if (table.size() > kPurgeThreshold)
        purgeObjectsFromCache(table, &dropped);
    table.insert(key, Entry{object, ++_sequence});
    object->_cacheHolds.fetch_add(1, std::memory_order_acq_rel);
    *stored = true;
    if (!dropped.empty()) {
        locker.unlock();
        releaseDropped(std::move(dropped));
    }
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

void ZVCache::purgeObjectsFromCache(Table &table, std::vector<ZVCacheablePtr> *dropped)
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
    dropped->reserve(dropped->size() + count);
    for (size_t i = 0; i < count; ++i) {
        const auto it = table.find(candidates[i].key);
        it->object->_cacheHolds.fetch_sub(1, std::memory_order_acq_rel);
        dropped->push_back(std::move(it->object));
        table.erase(it);
    }
}

void ZVCache::releaseDropped(std::vector<ZVCacheablePtr> dropped)
{
    QMutexLocker locker(&_releaseMutex);
    for (const std::weak_ptr<ZVCacheable> &earlier : _stillHeld)
        if (ZVCacheablePtr object = earlier.lock())
            dropped.push_back(std::move(object));
    _stillHeld.clear();
    std::vector<ZVCacheablePtr> stillHeld = releaseUnreachable(std::move(dropped));
    _stillHeld.assign(stillHeld.begin(), stillHeld.end());
    // The unreachable objects are freed here, with their references already let go.
}

void ZVCache::removeAllObjects()
{
    std::vector<ZVCacheablePtr> dropped; // released after the lock
    {
        QMutexLocker locker(&_mutex);
        for (auto &entry : _objectCache) {
            for (Entry &held : entry.second) {
                held.object->_cacheHolds.fetch_sub(1, std::memory_order_acq_rel);
                dropped.push_back(std::move(held.object));
            }
            entry.second = Table();
        }
    }
    releaseDropped(std::move(dropped));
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
