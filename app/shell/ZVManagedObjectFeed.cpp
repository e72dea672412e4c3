/*
 * Fetches the objects of one entity and hands them as rows to an array controller, which reads
 * their columns back through valueForKeyPath(). setContext() and, while refetching is on, the
 * context's change notifications lead to fetch(). Setting the entity, predicate or test does not
 * fetch by itself, so set these before the context or call fetch() afterwards.
 */
#include "ZVManagedObjectFeed.h"

#include "ZVKeyValue.h"
#include "ZVStoreLogging.h"

#include "objectstore/FetchRequest.h"
#include "ui/ArrayController.h"

ZVManagedObjectFeed::ZVManagedObjectFeed(zv::ArrayController *controller, QObject *parent)
    : QObject(parent)
    , _controller(controller)
{
    zvInstallKeyPathAccessor();
    zv::ArrayController::registerSharedPointerRowType<zv::ManagedObject>();
    if (_controller)
        _controller->setKeyPathAccessor(&ZVManagedObjectFeed::valueForKeyPath);
}

ZVManagedObjectFeed::~ZVManagedObjectFeed() = default;

void ZVManagedObjectFeed::setContext(zv::ManagedObjectContext *context)
{
    _context = context;
    _contextChanges.watch(context, this, [this](const zv::Notification &notification) {
        contextDidChange(notification);
    });
    fetch();
}

void ZVManagedObjectFeed::fetch()
{
    if (!_controller)
        return;
    // Stays empty without a context or an entity name, and setContent() then clears the
    // controller's old rows.
    QVariantList rows;
    if (_context && !_entityName.isEmpty()) {
        zv::FetchRequest request;
        request.entityName = _entityName;
        request.predicate = _predicate;
        zv::Error error;
        const QList<zv::ManagedObjectPtr> objects = _context->executeFetchRequest(request, &error);
        // A failed fetch is logged but does not return early: the controller still receives
        // whatever list came back.
        if (error)
            qCWarning(lcStore).noquote()
                << QStringLiteral("[ZVManagedObjectFeed] (fetch): %1 - %2")
                       .arg(_entityName, error.localizedDescription());
        rows.reserve(objects.size());
        for (const zv::ManagedObjectPtr &object : objects)
            if (!_test || _test(object))
                rows.append(QVariant::fromValue(object));
    }
    _controller->setContent(rows);
    Q_EMIT didFetch();
}

void ZVManagedObjectFeed::contextDidChange(const zv::Notification &notification)
{
    Q_UNUSED(notification)
    if (_refetches)
        fetch();
}

QVariant ZVManagedObjectFeed::valueForKeyPath(const QVariant &row, const QString &keyPath)
{
    const zv::ManagedObjectPtr object = managedObject(row);
    if (!object)
        return zvValueForKeyPath(row, keyPath);
    // Matches only as the whole path and yields the row itself.
    if (keyPath == QLatin1String("self"))
        return row;
    const qsizetype dot = keyPath.indexOf(u'.');
    const QString key = dot < 0 ? keyPath : keyPath.left(dot);
    // A key the entity does not define gives an invalid value, without asking the object for it.
    if (object->entity().attributeIndex(key) < 0 && object->entity().relationshipIndex(key) < 0)
        return {};
    const QVariant value = object->valueForKey(key);
    if (dot < 0)
        return value;
    // For "object.label.name" the dot is at 6: "object" is read here and "label.name" goes to the
    // next call. A value that is not a managed object falls to zvValueForKeyPath() there.
    return valueForKeyPath(value, keyPath.mid(dot + 1));
}
