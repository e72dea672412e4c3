#pragma once

#include "ZVCacheable.h"
#include "ZVStringAdditions.h"

#include "foundation/XmlNode.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

// The process-wide cache of model objects: one object per class and store identifier, so
// every list and page shows the same object and later answers refresh it in place.
//
// A class holds at most 301 objects: before the 302nd is stored, the 50 least recently
// accessed objects of that class are dropped (whoever holds one keeps it). When pages close,
// the objects nothing outside the cache uses any more are dropped as well.
//
// Model objects hold one another strongly both ways (a label its top downloads, each of
// them its label; a release the features that name it), so objects the cache drops can keep
// one another alive after the last outside holder has let go. Each drop therefore looks for
// such groups: from the dropped objects it follows the model references through objects no
// cache holds, and an object none of whose holders is outside the group (its use count is
// the references from within, and no shared copy of a list holds it) is unreachable; the
// group lets go of its references and is freed. Dropped objects still held from outside that
// lie on a loop of references are looked at again at a later drop: when as many objects have
// been dropped since they were last looked at as are still held, so that the work stays in
// proportion to the drops. Emptying the cache looks at all of them. Thread-safe:
// look-up and insertion happen under one hold of the cache's lock, so threads parsing
// answers that name the same identifier at once end up with the same object.
class ZVCache
{
public:
    static constexpr int kPurgeThreshold = 300;
    static constexpr int kPurgeCount = 50;

    // The one cache of the process (never destroyed; cleared as a whole only by fuzz targets).
    static ZVCache &sharedInstance();

    // A separate cache (tests).
    ZVCache();
    ~ZVCache();
    ZVCache(const ZVCache &) = delete;
    ZVCache &operator=(const ZVCache &) = delete;

    // The object of class T for a store element (objectForElement:ofClass:validate:). No
    // "id" attribute: null. A held object is answered as it is with validate false (its
    // access time unchanged), or refreshed from the element with validate true. Otherwise a
    // new object is read from the element (with useCache YES) and stored; look-up and
    // insertion are one step under the cache's lock.
    template<class T>
    std::shared_ptr<T> objectForElement(const zv::XmlNode &element, bool validate = false)
    {
        const std::optional<qint64> identifier = ZVCacheable::identifierOfElement(element);
        if (!identifier)
            return nullptr;
        const qint64 key = *identifier;
        const std::type_info &cls = typeid(T);
        if (ZVCacheablePtr held = lookUp(cls, key, false)) {
            if (validate)
                refresh(*held, element);
            return std::static_pointer_cast<T>(held);
        }
        // Read outside the lock (reading may ask this cache for nested objects). When an
        // object of that identifier was stored meanwhile (by another thread, or by this very
        // reading for a nested element naming the same identifier), that one stays and is
        // refreshed from this element, which is the fuller answer.
        std::shared_ptr<T> made = ZVCacheable::create<T>(element, true, key);
        bool stored = false;
        ZVCacheablePtr held = storeUnlessHeld(cls, key, made, false, &stored);
        if (!stored)
            refresh(*held, element);
        return std::static_pointer_cast<T>(held);
    }

    // The held object of class T with that identifier, or null; a hit renews its access time.
    template<class T>
    std::shared_ptr<T> objectForIdentifier(qint64 identifier)
    {
        return std::static_pointer_cast<T>(lookUp(typeid(T), identifier, true));
    }
    ZVCacheablePtr objectForIdentifier(qint64 identifier, std::type_index cls);

    // Registers an object made elsewhere unless its class already holds its identifier
    // (then the held one stays, its access time renewed). Objects without an identifier are
    // not registered.
    void addObject(const ZVCacheablePtr &object);

    // Drops every object (whoever holds one keeps it). For fuzz targets between inputs: an
    // object kept from one input would gather the relations of every later input naming its
    // identifier.
    void removeAllObjects();

    // Drops every object nothing outside the cache uses (whoever holds one, directly or
    // through other model objects, weakly included, keeps it in the cache), and frees those
    // that only hold one another. For when pages close: what they alone showed is let go, and
    // objects still shown elsewhere stay the very objects every answer gets.
    void removeUnusedObjects();

    // The number of objects a class holds, and a snapshot of them.
    qsizetype countForClass(std::type_index cls) const;
    template<class T>
    qsizetype countForClass() const
    {
        return countForClass(std::type_index(typeid(T)));
    }
    QList<ZVCacheablePtr> objectsForClass(std::type_index cls) const;

private:
    struct Entry
    {
        ZVCacheablePtr object;
        quint64 sequence = 0; // insertion order, to order objects of the same second
    };
    using Table = QHash<qint64, Entry>;

    ZVCacheablePtr lookUp(const std::type_info &cls, qint64 key, bool touch);
    ZVCacheablePtr storeUnlessHeld(const std::type_info &cls, qint64 key,
                                   const ZVCacheablePtr &object, bool touchHeld, bool *stored);
    static ZVCacheablePtr lookUpIn(Table *table, qint64 key, bool touch);
    static void refresh(ZVCacheable &object, const zv::XmlNode &element);
    // Caller holds _mutex. The table of a class (null when it has none and create is false),
    // found by the address of its type_info where that was seen before: a std::type_index
    // hashes and compares the class's name.
    Table *tableForType(const std::type_info &cls, bool create);
    // Moves the 50 objects to drop into dropped (released after the lock).
    void purgeObjectsFromCache(Table &table, std::vector<ZVCacheablePtr> *dropped);
    class UnreachableSearch;
    static int &searchNodeOf(const ZVCacheable &object) { return object._searchNode; }
    // Frees the groups of dropped objects (and, when due or lookAtAll is set, of those
    // dropped earlier) that only hold one another; called with _mutex not held.
    void releaseDropped(std::vector<ZVCacheablePtr> dropped, bool lookAtAll = false);

    mutable QMutex _mutex;
    // Guards the search for unreachable groups and _stillHeld; taken without _mutex held.
    QMutex _releaseMutex;
    // Objects dropped earlier that were still held from outside; how many were when they
    // were last looked at, and how many objects have been dropped since.
    std::vector<std::weak_ptr<ZVCacheable>> _stillHeld;
    size_t _heldAtLastLook = 0;
    size_t _droppedSinceLook = 0;
    std::unordered_map<std::type_index, Table> _objectCache;
    // The tables of _objectCache by type_info address (nodes of the map do not move).
    std::vector<std::pair<const std::type_info *, Table *>> _tablesByType;
    quint64 _sequence = 0;
};

// How answer readers get a nested object: through the shared cache (refreshed from the
// element when validate is set) when useCache is set, else a new object read with the flag.
template<class T>
std::shared_ptr<T> zvObjectForElement(const zv::XmlNode &element, bool useCache, bool validate)
{
    if (useCache)
        return ZVCache::sharedInstance().objectForElement<T>(element, validate);
    return ZVCacheable::create<T>(element, false);
}
