#pragma once

#include "foundation/Error.h"

#include <QString>
#include <QVariant>

class ZVAccessor;

// The receiver of a store request's results and failures. Both messages are required: they
// are sent to any delegate that is set.
//
// A delegate must also be a QObject (the class derives from QObject, or a QObject subclass,
// and from ZVAccessorDelegate). The accessor keeps it as a QPointer: it never keeps the
// delegate alive and never messages it once it has been destroyed. With delivery on the main
// thread (the usual case) the delegate is checked and messaged there; with delivery on the
// worker the delegate must outlive the accessor's run (the robots that run accessors
// synchronously on their own threads are their own delegates).
class ZVAccessorDelegate
{
public:
    virtual ~ZVAccessorDelegate() = default;

    // Once per delivered result: one QVariantList of model objects per page for list
    // requests, one object per matching element for detail requests (a null QVariant when a
    // detail request found nothing), a bool for the confirmations.
    virtual void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                  const QString &operation)
        = 0;
    // Once per failure; the accessor delivers nothing after it.
    virtual void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                const QString &operation)
        = 0;
};
