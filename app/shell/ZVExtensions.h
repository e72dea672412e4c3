#pragma once

#include "foundation/Error.h"
#include "objectstore/ManagedObjectContext.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// The fetch, count, insert, delete and save helpers every part of the application uses
// on a managed-object context (the main one or a robot's own). Templates come from the
// context's own coordinator's model. Used on the context's thread.
namespace ZVExtensions {

using zv::Error;
using zv::ManagedObjectContext;
using zv::ManagedObjectPtr;

// The account the templates are asked for: "trackmoorUsername", or "*" (every
// account) when none is stored.
QString accountName();

// With an error argument: failures are only handed back.
QList<ManagedObjectPtr> fetchUsingTemplate(ManagedObjectContext &context,
                                           const QString &templateName,
                                           const QVariantMap &variables, const QString &sortKey,
                                           bool ascending, Error *error);
QList<ManagedObjectPtr> fetchUsingTemplate(ManagedObjectContext &context,
                                           const QString &templateName,
                                           const QVariantMap &variables, Error *error);
ManagedObjectPtr fetchFirstUsingTemplate(ManagedObjectContext &context, const QString &templateName,
                                         const QVariantMap &variables, Error *error);

// Without one: failures are logged "[class] (operation): ...".
ManagedObjectPtr fetchFirstFor(ManagedObjectContext &context, qint64 identifier,
                               const QString &templateName);
ManagedObjectPtr fetchFirstUsingTemplate(ManagedObjectContext &context,
                                         const QString &templateName);
// 0 on error.
qint64 countUsingTemplate(ManagedObjectContext &context, const QString &templateName);
// IDENTIFIER and USER = accountName(); -1 on error.
qint64 countFor(ManagedObjectContext &context, qint64 identifier, const QString &templateName);
QList<ManagedObjectPtr> fetchForEntity(ManagedObjectContext &context, const QString &entityName,
                                       const zv::Predicate &predicate);
QList<ManagedObjectPtr> fetchAllForEntity(ManagedObjectContext &context, const QString &entityName);
ManagedObjectPtr managedObjectForEntity(ManagedObjectContext &context, const QString &entityName);
void removeManagedObject(ManagedObjectContext &context, const ManagedObjectPtr &object);
void removeManagedObjects(ManagedObjectContext &context, const QList<ManagedObjectPtr> &objects);

// Deletes every result of the template for the item's identifier, then saves under the
// coordinator's lock. False when the fetch or the save failed (both logged); a failed
// fetch deletes nothing.
bool removeItemWithIdentifier(ManagedObjectContext &context, qint64 identifier,
                              const QString &itemDescription, const QString &templateName);
template<class T>
bool removeItem(ManagedObjectContext &context, const std::shared_ptr<T> &item,
                const QString &templateName)
{
    if (!item)
        return false;
    return removeItemWithIdentifier(context, item->identifier(),
                                    QString::number(item->identifier()), templateName);
}

// Saves under the coordinator's lock; a failure is logged and presented.
bool save(ManagedObjectContext &context);

// The application's standard presentation of an error, from any thread: handed to the
// registered application on the main thread without waiting
// (AppControllerInterface::presentErrorMessage).
void presentError(const Error &error);

} // namespace ZVExtensions
