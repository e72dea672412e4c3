#pragma once

#include "foundation/NotificationCenter.h"

class QObject;

namespace zv {
class ManagedObjectContext;
}

// Observes the objects-did-change notices of one managed object context at a time: watch()
// moves the observation to another context (or ends it, for none), and it ends at the latest
// with this object or with the receiver.
class ZVContextChangeObserver
{
public:
    ZVContextChangeObserver() = default;
    ZVContextChangeObserver(const ZVContextChangeObserver &) = delete;
    ZVContextChangeObserver &operator=(const ZVContextChangeObserver &) = delete;
    ~ZVContextChangeObserver();

    void watch(zv::ManagedObjectContext *context, QObject *receiver,
               zv::NotificationCenter::Handler handler);
    void stop();
    bool isWatching() const { return _token != 0; }

private:
    zv::ObserverToken _token = 0;
};
