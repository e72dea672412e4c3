// Merging into a context what another context saved (its did-save notification).
#include "ManagedObjectContext.h"

#include "ManagedObjectContextSupport.h"
#include "ObjectStoreLogging.h"

namespace zv {

using namespace objectcontext;

// Adds an object to the loaded to-many lists of the objects its stored keys point to. Such a list
// is not read again by loadRelation, so it would otherwise miss the object. Targets that are not
// registered, and lists not yet loaded, need nothing.
void ManagedObjectContext::fixInverseLists(ManagedObject &object)
{
    const EntityDescription &entity = object.entity();
    for (int i = 0; i < entity.relationships().size(); ++i) {
        const RelationshipDescription &relationship = entity.relationships()[i];
        const auto &relation = object._relations[i];
        // Only an unloaded to-one relation is followed, by its key; a key of 0 means it points to
        // nothing.
        if (relationship.toMany || relation.loaded || relation.key == 0)
            continue;
        const ManagedObjectPtr target = registered({relationship.destinationEntity, relation.key});
        if (!target)
            continue;
        const int inverse = target->entity().relationshipIndex(relationship.inverseName);
        auto &list = target->_relations[inverse];
        if (target->entity().relationships()[inverse].toMany && list.loaded
            && !containsObject(list.members, &object))
            list.members.append(object.shared_from_this());
    }
}

// Applies deletions, then updates, then insertions, and reports them in one notification. The
// context's own save is ignored, as its objects already hold those changes.
void ManagedObjectContext::mergeChangesFromContextDidSaveNotification(
    const Notification &notification)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    if (notification.object == this)
        return;
    processPendingChanges();
    QList<ManagedObjectPtr> mergedInserted;
    QList<ManagedObjectPtr> mergedUpdated;
    QList<ManagedObjectPtr> mergedDeleted;

    // Other objects must let go of the object before it is forgotten, or their relations would
    // still lead to something the context no longer registers.
    auto dropObject = [&](const ManagedObjectPtr &object) {
        for (const ManagedObjectPtr &other : registeredObjects()) {
            for (auto &relation : other->_relations) {
                if (relation.target == object)
                    relation.target.reset();
                removeOne(relation.members, object.get());
            }
        }
        forgetObject(*object);
        object->_deleted = true;
        mergedDeleted.append(object);
    };

    for (const ManagedObjectID &id : idsFromList(notification.userInfo.value(kDeletedObjectsKey)))
        if (ManagedObjectPtr object = registered(id))
            dropObject(object);

    for (const ManagedObjectID &id : idsFromList(notification.userInfo.value(kUpdatedObjectsKey))) {
        ManagedObjectPtr object = registered(id);
        if (!object)
            continue;
        StoreRow row;
        bool found = false;
        Error error;
        // A failed read keeps the object's present values and goes on with the remaining ids.
        if (!_coordinator->fetchRow(object->entity(), id.primaryKey, &row, &found, &error)) {
            qCWarning(lcObjectStore).noquote() << "Merge could not read" << id.description() << ":"
                                               << error.localizedDescription();
            continue;
        }
        // The row can be gone by the time the merge runs, so the update is then handled as a
        // deletion.
        if (!found) {
            dropObject(object);
            continue;
        }
        applyRow(*object, row, true);
        // Has to follow applyRow, because it works from the relation keys taken from the new row.
        fixInverseLists(*object);
        mergedUpdated.append(object);
    }

    for (const ManagedObjectID &id :
         idsFromList(notification.userInfo.value(kInsertedObjectsKey))) {
        // Asked before the next call, which can itself bring the object into the context. Only an
        // object new here needs adding to the loaded lists.
        const bool known = registered(id) != nullptr;
        ManagedObjectPtr object = existingObjectWithID(id);
        if (!object)
            continue;
        if (!known)
            fixInverseLists(*object);
        mergedInserted.append(object);
    }

    // Observers hear nothing when the save touched no object of this context.
    if (mergedInserted.isEmpty() && mergedUpdated.isEmpty() && mergedDeleted.isEmpty())
        return;
    NotificationCenter::defaultCenter().post(kManagedObjectContextObjectsDidChangeNotification,
                                             this,
                                             {{kInsertedObjectsKey, variantList(mergedInserted)},
                                              {kUpdatedObjectsKey, variantList(mergedUpdated)},
                                              {kDeletedObjectsKey, variantList(mergedDeleted)}});
}

} // namespace zv
