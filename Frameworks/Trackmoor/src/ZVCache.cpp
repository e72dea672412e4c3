#include "ZVCache.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

// The search for unreachable groups (see ZVCache), one at a time in the process: each object
// it meets keeps its node's place, and its storage stays allocated from one search to the next
// (drops come 50 at a time, often).
class ZVCache::UnreachableSearch final : public ZVReferenceVisitor
{
public:
    static UnreachableSearch &shared()
    {
        static UnreachableSearch *search = new UnreachableSearch;
        return *search;
    }
    static QMutex &lock()
    {
        static QMutex mutex;
        return mutex;
    }

    // roots are objects no cache holds any more. Answers the roots still held from outside;
    // the rest, and every object only they keep, have let go of their references and are
    // freed when the answer's caller lets go.
    std::vector<ZVCacheablePtr> run(std::vector<ZVCacheablePtr> roots)
    {
        // Held by nothing but this list: no group runs through it (it is freed with the list,
        // and what it alone holds with it).
        std::erase_if(roots, [](const ZVCacheablePtr &root) {
            return !root || root->cacheHolds() > 0 || root.use_count() == 1;
        });
        // Objects a cache holds are alive: they are not entered, and their references to the
        // group count as holders outside it.
        markHeld(std::move(roots));
        // A root still held is looked at again later only when it lies on a loop: without
        // one, its count falls to nothing once its outside holders let go.
        markLoops();
        std::vector<ZVCacheablePtr> stillHeld;
        for (Node &n : _nodes) {
            searchNodeOf(*n.object) = -1;
            if (!n.held)
                n.object->dropReferences();
            else if (n.root && n.onLoop)
                stillHeld.push_back(n.object);
        }
        // The unreachable objects are freed here, with their references already let go.
        clear();
        return stillHeld;
    }

    // Of a cache's objects (its tables' objects, each once, the caller holding its lock so that
    // no look-up hands one out meanwhile), those nothing outside the cache uses: no holder but
    // the cache and the model references among the objects they reach, and no reference,
    // strong or weak, from an object that has one.
    std::vector<const ZVCacheable *> unusedOf(std::vector<ZVCacheablePtr> cached)
    {
        _lookingForUse = true;
        markHeld(std::move(cached));
        std::vector<const ZVCacheable *> unused;
        for (Node &n : _nodes) {
            searchNodeOf(*n.object) = -1;
            if (n.root && !n.held)
                unused.push_back(n.object.get());
        }
        clear();
        _lookingForUse = false;
        return unused;
    }

    bool reference(const ZVCacheable *object, bool shared) override
    {
        if (!_lookingForUse && object->cacheHolds() > 0)
            return false;
        const auto [node, added] = nodeFor(object);
        Node &target = _nodes[node];
        ++target.internalHolds;
        target.held = target.held || shared;
        _references.push_back(node);
        return added;
    }

    void enter(const ZVCacheablePtr &object) override { _nodes.back().object = object; }

    void weakReference(const ZVCacheablePtr &object) override
    {
        if (!_lookingForUse)
            return;
        const auto [node, added] = nodeFor(object.get());
        if (added)
            _nodes[node].object = object;
        _weakReferences.push_back(node);
    }

private:
    struct Node
    {
        ZVCacheablePtr object;
        long internalHolds = 0; // references from objects of the group
        bool held = false;      // held from outside the group, directly or through the group
        bool root = false;
        size_t firstReference = 0, endReference = 0; // its references in _references
        size_t firstWeak = 0, endWeak = 0;           // and its weak ones in _weakReferences
        // The strongly connected components of the references (Tarjan's walk).
        int order = -1;
        int low = 0;
        bool onStack = false;
        bool onLoop = false; // in a component of several nodes, or referring to itself
    };

    void markLoops()
    {
        int counter = 0;
        const auto open = [&](size_t node) {
            Node &n = _nodes[node];
            n.order = n.low = counter++;
            n.onStack = true;
            _stack.push_back(node);
            _walk.push_back({node, n.firstReference});
        };
        for (size_t start = 0; start < _nodes.size(); ++start) {
            if (_nodes[start].order >= 0)
                continue;
            open(start);
            while (!_walk.empty()) {
                const size_t node = _walk.back().first;
                const size_t next = _walk.back().second;
                if (next < _nodes[node].endReference) {
                    ++_walk.back().second;
                    const size_t target = _references[next];
                    if (target == node)
                        _nodes[node].onLoop = true;
                    if (_nodes[target].order < 0)
                        open(target);
                    else if (_nodes[target].onStack)
                        _nodes[node].low = std::min(_nodes[node].low, _nodes[target].order);
                    continue;
                }
                _walk.pop_back();
                if (!_walk.empty()) {
                    Node &parent = _nodes[_walk.back().first];
                    parent.low = std::min(parent.low, _nodes[node].low);
                }
                if (_nodes[node].low != _nodes[node].order)
                    continue;
                // node is the first of its component: the stack holds it and the rest above.
                const auto first = std::find(_stack.rbegin(), _stack.rend(), node).base() - 1;
                const bool several = _stack.end() - first > 1;
                for (auto it = first; it != _stack.end(); ++it) {
                    _nodes[*it].onStack = false;
                    _nodes[*it].onLoop = _nodes[*it].onLoop || several;
                }
                _stack.erase(first, _stack.end());
            }
        }
    }

    // Enters the roots and the objects they reach, and marks the nodes held from outside the
    // group: a use beyond the node's own pointer, a root's entry in the asking cache (when
    // looking for use) and the group's references. Everything such a node reaches, weakly too
    // when looking for use, is held as well.
    void markHeld(std::vector<ZVCacheablePtr> roots)
    {
        for (ZVCacheablePtr &root : roots) {
            const auto [node, added] = nodeFor(root.get());
            if (added)
                _nodes[node].object = std::move(root);
            _nodes[node].root = true;
        }
        roots.clear();
        for (size_t node = 0; node < _nodes.size(); ++node) {
            _nodes[node].firstReference = _references.size();
            _nodes[node].firstWeak = _weakReferences.size();
            const ZVCacheablePtr object = _nodes[node].object; // the nodes may move meanwhile
            object->visitReferences(*this);
            _nodes[node].endReference = _references.size();
            _nodes[node].endWeak = _weakReferences.size();
        }
        const long entry = _lookingForUse ? 1 : 0;
        for (size_t node = 0; node < _nodes.size(); ++node) {
            Node &n = _nodes[node];
            if (n.object.use_count() - 1 - (n.root ? entry : 0) > n.internalHolds)
                n.held = true;
            if (n.held)
                _alive.push_back(node);
        }
        const auto keep = [this](size_t target) {
            if (!_nodes[target].held) {
                _nodes[target].held = true;
                _alive.push_back(target);
            }
        };
        while (!_alive.empty()) {
            const Node &n = _nodes[_alive.back()];
            _alive.pop_back();
            for (size_t r = n.firstReference; r < n.endReference; ++r)
                keep(_references[r]);
            for (size_t r = n.firstWeak; r < n.endWeak; ++r)
                keep(_weakReferences[r]);
        }
    }

    // Empties the search. Its storage stays for the next one, unless this was a walk over a
    // whole cache (which comes rarely) or a large search grew it.
    void clear()
    {
        _nodes.clear();
        _references.clear();
        _weakReferences.clear();
        if (_lookingForUse || _nodes.capacity() > kKeptCapacity
            || _references.capacity() > kKeptCapacity * 8) {
            _nodes = {};
            _references = {};
            _weakReferences = {};
            _alive = {};
            _stack = {};
            _walk = {};
        }
    }

    std::pair<size_t, bool> nodeFor(const ZVCacheable *object)
    {
        int &place = searchNodeOf(*object);
        if (place >= 0)
            return {size_t(place), false};
        place = int(_nodes.size());
        _nodes.emplace_back();
        return {_nodes.size() - 1, true};
    }

    // The objects a search keeps room for between searches (a drop's 50 and what they hold).
    static constexpr size_t kKeptCapacity = 1024;

    std::vector<Node> _nodes;
    std::vector<size_t> _references; // node indexes, each node's references in a row
    std::vector<size_t> _weakReferences;
    // Set while unusedOf runs: objects a cache holds are entered too, weak references followed.
    bool _lookingForUse = false;
    std::vector<size_t> _alive;
    std::vector<size_t> _stack;
    std::vector<std::pair<size_t, size_t>> _walk; // node, its next reference to follow
};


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

void ZVCache::releaseDropped(std::vector<ZVCacheablePtr> dropped, bool lookAtAll)
{
    QMutexLocker locker(&_releaseMutex);
    _droppedSinceLook += dropped.size();
    // Those dropped earlier are looked at again once as many have been dropped since: a list
    // that holds thousands of dropped objects does not make every drop walk them all.
    const bool lookAtEarlier = lookAtAll || _droppedSinceLook >= _heldAtLastLook;
    if (lookAtEarlier) {
        for (const std::weak_ptr<ZVCacheable> &earlier : _stillHeld)
            if (ZVCacheablePtr object = earlier.lock())
                dropped.push_back(std::move(object));
        _stillHeld.clear();
        _droppedSinceLook = 0;
    }
    QMutexLocker searchLocker(&UnreachableSearch::lock());
    const std::vector<ZVCacheablePtr> stillHeld
        = UnreachableSearch::shared().run(std::move(dropped));
    searchLocker.unlock();
    _stillHeld.insert(_stillHeld.end(), stillHeld.begin(), stillHeld.end());
    if (lookAtEarlier)
        _heldAtLastLook = _stillHeld.size();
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
    releaseDropped(std::move(dropped), true);
}

void ZVCache::removeUnusedObjects()
{
    std::vector<ZVCacheablePtr> dropped; // released after the lock
    {
        QMutexLocker locker(&_mutex);
        std::vector<ZVCacheablePtr> held;
        for (const auto &entry : _objectCache)
            for (const Entry &object : entry.second)
                held.push_back(object.object);
        if (held.empty())
            return;
        QMutexLocker searchLocker(&UnreachableSearch::lock());
        const std::vector<const ZVCacheable *> unused
            = UnreachableSearch::shared().unusedOf(std::move(held));
        searchLocker.unlock();
        if (unused.empty())
            return;
        const QSet<const ZVCacheable *> drop(unused.cbegin(), unused.cend());
        for (auto &entry : _objectCache) {
            Table &table = entry.second;
            for (auto it = table.begin(); it != table.end();) {
                if (!drop.contains(it->object.get())) {
                    ++it;
                    continue;
                }
                it->object->_cacheHolds.fetch_sub(1, std::memory_order_acq_rel);
                dropped.push_back(std::move(it->object));
                it = table.erase(it);
            }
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
