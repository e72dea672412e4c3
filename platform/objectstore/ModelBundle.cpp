/*
 * Looks up, by linear search in the order of adding, the model that fits a store's metadata and
 * the mapping that leads from one model version to another.
 */
#include "ModelBundle.h"

namespace zv {

ManagedObjectModelPtr ModelBundle::modelForStoreMetadata(const QVariantMap &metadata) const
{
    for (const ManagedObjectModelPtr &model : _models)
        if (model->isConfigurationCompatibleWithStoreMetadata(metadata))
            return model;
    return nullptr;
}

MappingModelPtr ModelBundle::mappingModel(const ManagedObjectModelPtr &source,
                                          const ManagedObjectModelPtr &destination) const
{
    // Version hashes are compared, not pointers, so separately built but equal models match.
    for (const MappingModelPtr &mapping : _mappings)
        if (mapping->sourceModel()->versionHash() == source->versionHash()
            && mapping->destinationModel()->versionHash() == destination->versionHash())
            return mapping;
    return nullptr;
}

} // namespace zv
