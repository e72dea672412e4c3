/*
 * Carries relationships over to migrated objects, one destination object at a time. The manager is
 * asked for the object's source, then for the destination counterparts of the objects that source
 * refers to, so those must be known to it by then.
 */
#include "EntityMigrationPolicy.h"

#include "MappingModel.h"
#include "MigrationManager.h"

namespace zv {

EntityMigrationPolicy::~EntityMigrationPolicy() = default;

bool EntityMigrationPolicy::createRelationshipsForDestinationInstance(
    const ManagedObjectPtr &dInstance, const EntityMapping &mapping, MigrationManager &manager,
    Error *error)
{
    Q_UNUSED(mapping);
    Q_UNUSED(error);
    const ManagedObjectPtr sInstance = manager.sourceInstanceForDestinationInstance(dInstance);
    // An object without a source has nothing to carry over, which counts as success.
    if (!sInstance)
        return true;
    for (const RelationshipDescription &relationship : dInstance->entity().relationships()) {
        const RelationshipDescription *source = sInstance->entity().relationship(relationship.name);
        // A relationship that is new, or changed between to-one and to-many, is left as it is.
        if (!source || source->toMany != relationship.toMany)
            continue;
        if (!relationship.toMany) {
            const ManagedObjectPtr target = sInstance->objectForKey(relationship.name);
            if (!target)
                continue;
            const auto mapped = manager.destinationInstancesForSourceInstances({target});
            // A counterpart of another entity than the relationship names is not linked.
            if (!mapped.isEmpty() && mapped.first()->entityName() == relationship.destinationEntity)
                dInstance->setObject(mapped.first(), relationship.name);
            continue;
        }
        const auto members = manager.destinationInstancesForSourceInstances(
            sInstance->objectsForKey(relationship.name));
        for (const ManagedObjectPtr &member : members)
            if (member->entityName() == relationship.destinationEntity)
                dInstance->addObject(member, relationship.name);
    }
    return true;
}

} // namespace zv
