/*
 * Pairs the entities of two model versions by name and lets a pair carry its own migration policy.
 */
#include "MappingModel.h"

namespace zv {

MappingModel::MappingModel(ManagedObjectModelPtr source, ManagedObjectModelPtr destination)
    : _source(std::move(source))
    , _destination(std::move(destination))
{}

// Both models must be non-null. An entity found in only one model gets no mapping; Note in both
// gives NoteToEntity.
MappingModel MappingModel::inferred(ManagedObjectModelPtr source, ManagedObjectModelPtr destination)
{
    MappingModel mapping(source, destination);
    for (const EntityDescription &entity : destination->entities())
        if (source->entity(entity.name()))
            mapping.addEntityMapping(
                {entity.name() + QStringLiteral("ToEntity"), entity.name(), entity.name(), {}});
    return mapping;
}

// Changes the first match only, and returns false if the mapping has not been added yet.
bool MappingModel::setPolicyForDestinationEntity(
    const QString &entityName,
    std::function<std::unique_ptr<EntityMigrationPolicy>()> policyFactory)
{
    for (EntityMapping &mapping : _mappings) {
        if (mapping.destinationEntityName == entityName) {
            mapping.policyFactory = std::move(policyFactory);
            return true;
        }
    }
    return false;
}

} // namespace zv
