#pragma once

#include "Predicate.h"

#include <QList>
#include <QString>

namespace zv {

// What to fetch: the objects of one entity that match the predicate, sorted by the
// sort descriptors (in order), at most fetchLimit of them (0: all).
struct FetchRequest
{
    QString entityName;
    Predicate predicate;
    QList<FetchSortDescriptor> sortDescriptors;
    int fetchLimit = 0;
    // False: executeFetchRequest() answers the rows of the store as they are, without looking
    // at the context's unsaved inserts, changes and deletions (the objects it answers are the
    // context's own, with whatever changes they hold). For callers that keep track of their
    // own unsaved objects, to whom a scan of every unsaved object per fetch would be wasted.
    bool includesPendingChanges = true;

    static FetchRequest forEntity(const QString &entityName,
                                  const Predicate &predicate = Predicate())
    {
        FetchRequest request;
        request.entityName = entityName;
        request.predicate = predicate;
        return request;
    }
};

} // namespace zv
