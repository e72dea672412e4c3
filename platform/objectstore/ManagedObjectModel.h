#pragma once

#include "EntityDescription.h"
#include "FetchRequest.h"
#include "foundation/Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace zv {

// A named fetch request of the model: an entity and a predicate with substitution
// variables. defaultVariables supplies variables the caller may leave out.
struct FetchRequestTemplate
{
    QString name;
    QString entityName;
    Predicate predicate;
    QVariantMap defaultVariables;
};

// One version of the object model: entities and fetch templates. Built once, then
// shared read-only (std::shared_ptr<const ManagedObjectModel>) by coordinators,
// contexts and their objects.
class ManagedObjectModel
{
public:
    // name: the version's model name (used in migration file names); versionIdentifier:
    // the version's label, such as "1.1".
    ManagedObjectModel(QString name, QString versionIdentifier);

    QString name() const { return _name; }
    QString versionIdentifier() const { return _versionIdentifier; }

    ManagedObjectModel &addEntity(const EntityDescription &entity);
    ManagedObjectModel &setFetchRequestTemplate(const FetchRequestTemplate &fetchTemplate);

    // Checks names, inverses and templates; a model must pass before use.
    bool validate(Error *error = nullptr) const;

    const QList<EntityDescription> &entities() const { return _entities; }
    const EntityDescription *entity(const QString &name) const;
    const FetchRequestTemplate *fetchRequestTemplate(const QString &name) const;

    // The template's request with the variables substituted (defaults for those left
    // out); nothing and an error for an unknown template or a missing variable.
    std::optional<FetchRequest> fetchRequestFromTemplate(const QString &name,
                                                         const QVariantMap &variables,
                                                         Error *error = nullptr) const;

    // Hash of the stored shape (entities, attribute names and types, relationships).
    // Two models with the same hash read and write the same store.
    QByteArray versionHash() const;

    // Store metadata written for this model, and whether a store's metadata fits.
    QVariantMap storeMetadata() const;
    bool isConfigurationCompatibleWithStoreMetadata(const QVariantMap &metadata) const;

private:
    QString _name;
    QString _versionIdentifier;
    QList<EntityDescription> _entities;
    QHash<QString, int> _entityIndex;
    QList<FetchRequestTemplate> _templates;
};

using ManagedObjectModelPtr = std::shared_ptr<const ManagedObjectModel>;

// Metadata keys of a store.
inline constexpr QLatin1StringView kStoreVersionHashKey{"versionHash"};
inline constexpr QLatin1StringView kStoreModelNameKey{"modelName"};
inline constexpr QLatin1StringView kStoreModelVersionKey{"modelVersion"};

// Error codes of the object store (kCocoaErrorDomain, as the platform numbers them).
namespace ObjectStoreError {
enum : int {
    Validation = 1550,
    ValidationMissingMandatoryProperty = 1570,
    ValidationRelationshipDenied = 1600,
    PersistentStoreInvalidType = 134000,
    PersistentStoreIncompatibleVersionHash = 134100,
    MigrationMissingSourceModel = 134130,
    MigrationMissingMappingModel = 134140,
    Migration = 134110,
    PersistentStoreOpen = 134080,
    PersistentStoreSave = 134030,
    MergeConflict = 133020,
    Fetch = 134060,
    InvalidFetchTemplate = 134061,
};
} // namespace ObjectStoreError

} // namespace zv
