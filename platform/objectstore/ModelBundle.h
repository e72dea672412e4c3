#pragma once

#include "ManagedObjectModel.h"
#include "MappingModel.h"

#include <QList>
#include <QVariantMap>

namespace zv {

// The model versions a program carries, oldest first, and the mapping models between
// consecutive versions. The current model is the newest version.
class ModelBundle
{
public:
    void addModel(ManagedObjectModelPtr model) { _models.append(std::move(model)); }
    void addMappingModel(MappingModelPtr mapping) { _mappings.append(std::move(mapping)); }

    const QList<ManagedObjectModelPtr> &models() const { return _models; }
    ManagedObjectModelPtr currentModel() const
    {
        return _models.isEmpty() ? nullptr : _models.last();
    }
    // The version that wrote a store with this metadata; null when none did.
    ManagedObjectModelPtr modelForStoreMetadata(const QVariantMap &metadata) const;
    // The mapping between two versions; null when the bundle has none.
    MappingModelPtr mappingModel(const ManagedObjectModelPtr &source,
                                 const ManagedObjectModelPtr &destination) const;

private:
    QList<ManagedObjectModelPtr> _models;
    QList<MappingModelPtr> _mappings;
};

} // namespace zv
