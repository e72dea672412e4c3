#pragma once

#include "ZVAccessor.h"
#include "ZVObject.h"

#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <memory>

// Helpers the artist and label pages share.
namespace ZVStorePageSupport {

// A request counts as done once it has finished or was cancelled.
inline bool isDone(const std::shared_ptr<ZVAccessor> &accessor)
{
    return accessor && (accessor->isFinished() || accessor->isCancelled());
}

// The objects of class T in a list result.
template <class T>
QList<std::shared_ptr<T>> objectsOf(const QVariant &result)
{
    QList<std::shared_ptr<T>> objects;
    for (const QVariant &entry : result.toList()) {
        if (std::shared_ptr<T> object = zvObjectFromVariant<T>(entry))
            objects.append(object);
    }
    return objects;
}

// A task entry naming a request (its address).
inline QVariant taskFor(const void *request)
{
    return QVariant::fromValue(reinterpret_cast<quintptr>(request));
}

// " - 1 Release" or " - 3 Releases"; the texts through the string table.
inline QString countFragment(qint64 count, const char *singular, const char *plural)
{
    const char *format = count == 1 ? singular : plural;
    return QCoreApplication::translate("ZVSectionController", format).arg(count);
}

// The count of a paged request, then " (Page n of m)"; nothing while it reports no results.
inline QString pagedFragment(const std::shared_ptr<ZVAccessor> &accessor, const char *singular,
                             const char *plural)
{
    if (!accessor || accessor->resultCount() == 0)
        return {};
    return countFragment(accessor->resultCount(), singular, plural)
           + QCoreApplication::translate("ZVSectionController", " (Page %1 of %2)")
                 .arg(accessor->pageNumber())
                 .arg(accessor->totalPages());
}

} // namespace ZVStorePageSupport
