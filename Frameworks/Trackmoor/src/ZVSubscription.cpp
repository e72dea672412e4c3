/*
 * Keeps a number, a kind and a shared object behind one mutex that each getter and setter takes
 * for itself. Reading two values means two separate locks, so another thread's write can fall
 * between them.
 */
#include "ZVSubscription.h"

#include "ZVObject.h"

ZVSubscription::ZVSubscription() = default;
ZVSubscription::~ZVSubscription() = default;

qint64 ZVSubscription::identifier() const
{
    QMutexLocker locker(&_lock);
    return _identifier;
}

void ZVSubscription::setIdentifier(qint64 identifier)
{
    QMutexLocker locker(&_lock);
    _identifier = identifier;
}

int ZVSubscription::type() const
{
    QMutexLocker locker(&_lock);
    return _type;
}

void ZVSubscription::setType(int type)
{
    QMutexLocker locker(&_lock);
    _type = type;
}

ZVObjectPtr ZVSubscription::object() const
{
    QMutexLocker locker(&_lock);
    return _object;
}

void ZVSubscription::setObject(const ZVObjectPtr &object)
{
    QMutexLocker locker(&_lock);
    _object = object;
}
