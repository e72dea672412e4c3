#pragma once

#include "ZVModelTypes.h"

#include "foundation/Archivable.h"
#include "foundation/XmlNode.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace zv {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace zv

// Root of the catalogue model: the store identifier, whether nested objects go through the
// cache, and when the object was last touched.
//
// Model objects are shared across threads. Each guards its fields with its own lock (held
// only while fields are read or written, never while another object is called), getters
// answer copies, and a refresh from an answer writes its fields under that lock, so a
// reader never sees a half-written field. An object create() is reading is not shared yet:
// its reading takes no locks.
class ZVCacheable : public zv::Archivable
{
public:
    // Seconds since 1970-01-01; replaceable so tests can drive access times.
    using Clock = qint64 (*)();

    ZVCacheable();
    ~ZVCacheable() override;
    ZVCacheable(const ZVCacheable &) = delete;
    ZVCacheable &operator=(const ZVCacheable &) = delete;

    // A new object of class T read from a store element (initWithElement:useCache:). Its
    // access time is the one its construction has just set (the clock is read once).
    template<class T>
    static std::shared_ptr<T> create(const zv::XmlNode &element, bool useCache)
    {
        auto object = std::make_shared<T>();
        ZVCacheable &base = *object;
        base._accessTimeSet = true;
        base._beingCreated = true;
        object->initWithElement(element, useCache);
        base._beingCreated = false;
        return object;
    }

    // The same for an element whose "id" the caller has read already (the cache's path):
    // identifier is what identifierOfElement answers for it, and is not read again.
    template<class T>
    static std::shared_ptr<T> create(const zv::XmlNode &element, bool useCache, qint64 identifier)
    {
        auto object = std::make_shared<T>();
        ZVCacheable &base = *object;
        base._identifier = identifier; // not shared yet
        base._identifierRead = true;
        base._accessTimeSet = true;
        base._beingCreated = true;
        object->initWithElement(element, useCache);
        base._beingCreated = false;
        return object;
    }

    // Identifier from the attribute "id" (when present), the flag, access time now. Subclasses
    // go on with validateForElement.
    virtual void initWithElement(const zv::XmlNode &element, bool useCache);

    // The identifier an element's "id" attribute gives (its leading integer); none when the
    // element has no such attribute. Read in place where the text allows it.
    static std::optional<qint64> identifierOfElement(const zv::XmlNode &element);

    // The store identifier; 0 when the object has none (see hasIdentifier).
    qint64 identifier() const;
    bool hasIdentifier() const;
    std::optional<qint64> identifierValue() const;
    void setIdentifier(qint64 identifier);
    void setIdentifierValue(std::optional<qint64> identifier);

    bool useCache() const { return _useCache.load(std::memory_order_relaxed); }
    void setUseCache(bool useCache) { _useCache.store(useCache, std::memory_order_relaxed); }

    qint64 lastAccessedTime() const { return _lastAccessedTime.load(std::memory_order_relaxed); }
    void setLastAccessedTime(qint64 time)
    {
        _lastAccessedTime.store(time, std::memory_order_relaxed);
    }
    // Starts fetching the access time into the processor's cache, ahead of a read of many
    // objects' times (the cache's eviction).
    void prefetchLastAccessedTime() const { __builtin_prefetch(&_lastAccessedTime); }

    // Refreshes the fields from an element; nothing here.
    virtual void validateForElement(const zv::XmlNode &element);
    // Whether the details have been loaded; true here.
    virtual bool isComplete() const;

    // A new object of the same class with the fields its class copies (copyWithZone:).
    ZVCacheablePtr copyObject() const;

    // For the cache's search for groups of objects that only hold one another (ZVCache):
    // each model object this one holds strongly goes to the visitor, under fieldLock().
    void visitReferences(ZVReferenceVisitor &visitor) const;
    // Lets go of every model object this one holds (the object can no longer be reached).
    virtual void dropReferences();
    // How many caches hold the object (each counts once).
    int cacheHolds() const { return _cacheHolds.load(std::memory_order_acquire); }

    static void setClock(Clock clock);
    static qint64 now();

    QString archiveClassName() const override;
    // Each class's list is made once (archives ask for it once per class and archive).
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    // visitReferences' share of each class, with fieldLock() held: each override visits its
    // parent's references, then its own fields'.
    virtual void visitReferencesLocked(ZVReferenceVisitor &visitor) const;

    // Decoding: the object starts outside the cache, useCache NO, access time 0.
    explicit ZVCacheable(zv::KeyedUnarchiver &coder);

    // An empty object of the receiver's own class.
    virtual ZVCacheablePtr makeEmpty() const;
    // Copies this class's share of the fields into copy (each override calls its parent's).
    virtual void copyFieldsTo(ZVCacheable &copy) const;

    // The lock of the fields, for a QMutexLocker; null while create() reads the new object,
    // which no other thread can reach before create() returns, so its reading takes no locks.
    QMutex *fieldLock() const { return _beingCreated ? nullptr : &_lock; }

private:
    friend class ZVCache;

    mutable QMutex _lock;
    std::atomic<int> _cacheHolds{0};
    // The object's place in the cache's running search for unreachable groups; -1 outside
    // one (read and written under that search's lock only).
    mutable int _searchNode = -1;
    std::optional<qint64> _identifier;
    std::atomic<bool> _useCache{false};
    // Set by create for initWithElement: the identifier given, the access time just set.
    bool _identifierRead = false;
    bool _accessTimeSet = false;
    // Set by create while initWithElement runs (written before the object is shared only).
    bool _beingCreated = false;
    std::atomic<qint64> _lastAccessedTime{0};
};

// What visitReferences hands each strong reference to.
class ZVReferenceVisitor
{
public:
    virtual ~ZVReferenceVisitor() = default;
    // A reference to object (not null); shared is set when it sits in a list or table whose
    // data a copy elsewhere shares, so that the copy may be what keeps the object. Answers
    // whether the visitor wants the object itself, which it then gets through enter().
    virtual bool reference(const ZVCacheable *object, bool shared) = 0;
    virtual void enter(const ZVCacheablePtr &object) = 0;
    // A reference that does not keep object alive (not null); ignored unless the visitor
    // asks which objects are still in use.
    virtual void weakReference(const ZVCacheablePtr &object) { (void)object; }
};

template<class T>
void zvVisit(const std::shared_ptr<T> &object, ZVReferenceVisitor &visitor, bool shared = false)
{
    if (object && visitor.reference(object.get(), shared))
        visitor.enter(object);
}

// The objects of a QList or QHash field.
template<class Container>
void zvVisitEach(const Container &objects, ZVReferenceVisitor &visitor)
{
    const bool shared = !objects.isDetached();
    for (const auto &object : objects)
        zvVisit(object, visitor, shared);
}

// The copy of a model object, of its own static type.
template<class T>
std::shared_ptr<T> zvCopy(const std::shared_ptr<T> &object)
{
    if (!object)
        return nullptr;
    return std::static_pointer_cast<T>(object->copyObject());
}
