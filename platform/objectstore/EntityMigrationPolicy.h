#pragma once

#include "ManagedObject.h"
#include "foundation/Error.h"

namespace zv {

class MigrationManager;
struct EntityMapping;

// The steps of one entity mapping during a migration. The default relationship step
// gives each destination object the relationships of its source object, mapped to
// their destination objects; a subclass may replace it.
class EntityMigrationPolicy
{
public:
    virtual ~EntityMigrationPolicy();

    virtual bool createRelationshipsForDestinationInstance(const ManagedObjectPtr &dInstance,
                                                           const EntityMapping &mapping,
                                                           MigrationManager &manager, Error *error);
};

} // namespace zv
