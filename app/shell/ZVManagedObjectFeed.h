#pragma once

#include "ZVContextChangeObserver.h"

#include "foundation/NotificationCenter.h"
#include "objectstore/ManagedObjectContext.h"
#include "objectstore/Predicate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace zv {
class ArrayController;
}

// Feeds an array controller with the objects of one entity of a context: a fetch (entity,
// fetch predicate, an optional test in memory for what a predicate cannot say) made at once
// and again after each objects-did-change notification of that context. Rows are
// ManagedObjectPtr values; the controller reads their keys ("name", "object.label.name")
// through the attributes and relationships, then through the store objects found there.
// The controller keeps its sort, filter and selection (by identity). Main thread only.
class ZVManagedObjectFeed : public QObject
{
    Q_OBJECT

public:
    using Test = std::function<bool(const zv::ManagedObjectPtr &object)>;

    ZVManagedObjectFeed(zv::ArrayController *controller, QObject *parent = nullptr);
    ~ZVManagedObjectFeed() override;

    // Starts feeding from the context (null stops and empties the rows).
    void setContext(zv::ManagedObjectContext *context);
    zv::ManagedObjectContext *context() const { return _context; }
    void setEntityName(const QString &entityName) { _entityName = entityName; }
    QString entityName() const { return _entityName; }
    void setFetchPredicate(const zv::Predicate &predicate) { _predicate = predicate; }
    void setFetchTest(Test test) { _test = std::move(test); }
    // Whether a change notification refetches (on by default).
    void setAutomaticallyRefetches(bool refetches) { _refetches = refetches; }

    // Fetches again and hands the rows to the controller.
    void fetch();

    // Reads a key path from a row: a managed object's attribute or relationship for the
    // first key, the rest through the kit's accessor.
    static QVariant valueForKeyPath(const QVariant &row, const QString &keyPath);
    static zv::ManagedObjectPtr managedObject(const QVariant &row)
    {
        return row.value<zv::ManagedObjectPtr>();
    }

Q_SIGNALS:
    void didFetch();

private:
    void contextDidChange(const zv::Notification &notification);

    QPointer<zv::ArrayController> _controller;
    zv::ManagedObjectContext *_context = nullptr;
    QString _entityName;
    zv::Predicate _predicate;
    Test _test;
    bool _refetches = true;
    ZVContextChangeObserver _contextChanges;
};
