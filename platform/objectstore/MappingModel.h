#pragma once

#include "EntityMigrationPolicy.h"
#include "ManagedObjectModel.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace zv {

// How the objects of one source entity become objects of a destination entity.
// Attributes are copied by name (values converted to the destination type; new
// attributes take their defaults); relationships are made by the policy.
struct EntityMapping
{
    QString name;
    QString sourceEntityName;
    QString destinationEntityName;
    std::function<std::unique_ptr<EntityMigrationPolicy>()> policyFactory; // empty: default
};

// The mapping from one model version to the next.
class MappingModel
{
public:
    MappingModel(ManagedObjectModelPtr source, ManagedObjectModelPtr destination);

    // One mapping per destination entity that has a source entity of the same name,
    // named "<Entity>ToEntity".
    static MappingModel inferred(ManagedObjectModelPtr source, ManagedObjectModelPtr destination);

    ManagedObjectModelPtr sourceModel() const { return _source; }
    ManagedObjectModelPtr destinationModel() const { return _destination; }

    const QList<EntityMapping> &entityMappings() const { return _mappings; }
    void addEntityMapping(const EntityMapping &mapping) { _mappings.append(mapping); }
    // Sets the policy of the mapping whose destination entity is entityName.
    bool setPolicyForDestinationEntity(
        const QString &entityName,
        std::function<std::unique_ptr<EntityMigrationPolicy>()> policyFactory);

private:
    ManagedObjectModelPtr _source;
    ManagedObjectModelPtr _destination;
    QList<EntityMapping> _mappings;
};

using MappingModelPtr = std::shared_ptr<const MappingModel>;

} // namespace zv
