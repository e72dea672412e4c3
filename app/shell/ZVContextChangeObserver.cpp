/*
 * Holds at most one notification-centre registration as a token, 0 meaning none; watch() ends the
 * old one before adding another.
 */
#include "ZVContextChangeObserver.h"

#include "objectstore/ManagedObjectContext.h"

#include <utility>

ZVContextChangeObserver::~ZVContextChangeObserver()
{
    stop();
}

void ZVContextChangeObserver::watch(zv::ManagedObjectContext *context, QObject *receiver,
                                    zv::NotificationCenter::Handler handler)
{
    stop();
    if (context)
        _token = zv::NotificationCenter::defaultCenter().addObserver(
            zv::kManagedObjectContextObjectsDidChangeNotification, context, receiver,
            std::move(handler));
}

void ZVContextChangeObserver::stop()
{
    // Zeroing the token makes a repeated stop() harmless, such as the destructor's after an
    // explicit one.
    if (_token)
        zv::NotificationCenter::defaultCenter().removeObserver(std::exchange(_token, 0));
}
