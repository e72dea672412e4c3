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
