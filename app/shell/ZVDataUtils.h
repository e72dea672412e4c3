#pragma once

#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"

#include <QList>
#include <QString>

class ZVStoreStack;

// Fetch, count, insert, delete and save helpers bound to the main context of the
// application's store. Main thread only.
class ZVDataUtils
{
public:
    explicit ZVDataUtils(ZVStoreStack &stack,
                         zv::UserDefaults &defaults = zv::UserDefaults::standard());

    // First result of the template with IDENTIFIER only; null when none (or on error,
    // logged).
    zv::ManagedObjectPtr fetchFirstFor(qint64 identifier, const QString &templateName);
    // Count with IDENTIFIER and USER = "trackmoorUsername"; 0 without asking the store
    // when no account name is stored; -1 on error.
    qint64 countFor(qint64 identifier, const QString &templateName);
    QList<zv::ManagedObjectPtr> fetchForEntity(const QString &entityName,
                                               const zv::Predicate &predicate);
    QList<zv::ManagedObjectPtr> fetchAllForEntity(const QString &entityName);
    zv::ManagedObjectPtr managedObjectForEntity(const QString &entityName);
    void removeManagedObject(const zv::ManagedObjectPtr &object);
    void removeManagedObjects(const QList<zv::ManagedObjectPtr> &objects);
    // Deletes the template's results for the item's identifier and saves; false (logged)
    // when the fetch or the save failed.
    bool removeItemWithIdentifier(qint64 identifier, const QString &itemDescription,
                                  const QString &templateName);
    template<class T>
    bool removeItem(const std::shared_ptr<T> &item, const QString &templateName)
    {
        return item
               && removeItemWithIdentifier(item->identifier(), QString::number(item->identifier()),
                                           templateName);
    }
    // Saves the main context under the coordinator's lock; a failure is logged and
    // presented.
    bool save();

    zv::ManagedObjectContext *managedObjectContext() const { return _managedObjectContext; }

private:
    QString className() const { return QStringLiteral("ZVDataUtils"); }

    zv::ManagedObjectContext *_managedObjectContext;
    zv::ManagedObjectModelPtr _managedObjectModel;
    zv::UserDefaults &_defaults;
};
