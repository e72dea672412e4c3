#pragma once

#include "ZVModelTypes.h"

#include <QMutex>

// A subscription of the store account to a performer (type 0) or a label (type 1).
class ZVSubscription
{
public:
    enum Type { PerformerSubscription = 0, LabelSubscription = 1 };

    ZVSubscription();
    ~ZVSubscription();
    ZVSubscription(const ZVSubscription &) = delete;
    ZVSubscription &operator=(const ZVSubscription &) = delete;

    // The subscription's own identifier.
    qint64 identifier() const;
    void setIdentifier(qint64 identifier);
    int type() const;
    void setType(int type);
    // The ZVPerformer or ZVLabel subscribed to.
    ZVObjectPtr object() const;
    void setObject(const ZVObjectPtr &object);

private:
    mutable QMutex _lock;
    qint64 _identifier = 0;
    int _type = PerformerSubscription;
    ZVObjectPtr _object;
};

Q_DECLARE_METATYPE(ZVSubscriptionPtr)
