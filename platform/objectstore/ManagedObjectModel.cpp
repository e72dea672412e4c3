/*
 * Builds an object model from entities and fetch templates, checks it as a whole, and answers
 * lookups, template requests and store compatibility from it. Entities sit in a list, and a hash
 * from name to list position serves entity(); addEntity() keeps the two in step. Validation
 * belongs after the last addition, since inverses and templates may name entities added later. The
 * version hash is computed from the entities alone and is what gets compared with a store's
 * metadata.
 */
#include "ManagedObjectModel.h"

#include "foundation/ErrorDomains.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>

namespace zv {

namespace {

// Accepts an ASCII letter followed by letters, digits or underscores: note_2 passes, 2note and an
// empty name fail. versionHash() benefits, since its colons, commas and braces then cannot occur
// inside a name.
bool isPlainName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

Error modelError(const QString &text)
{
    return Error::withDescription(kCocoaErrorDomain, ObjectStoreError::Validation, text);
}

} // namespace

ManagedObjectModel::ManagedObjectModel(QString name, QString versionIdentifier)
    : _name(std::move(name))
    , _versionIdentifier(std::move(versionIdentifier))
{}

// The index entry is the list size before the append, so the first entity gets 0. A repeated name
// would point the index at the newer entity while both stay listed; validate() rejects such a
// model.
ManagedObjectModel &ManagedObjectModel::addEntity(const EntityDescription &entity)
{
    _entityIndex.insert(entity.name(), _entities.size());
    _entities.append(entity);
    return *this;
}

// A template whose name is already known is replaced in place, so names stay unique and
// fetchRequestTemplate() can stop at its first match.
ManagedObjectModel &
ManagedObjectModel::setFetchRequestTemplate(const FetchRequestTemplate &fetchTemplate)
{
    for (auto &existing : _templates) {
        if (existing.name == fetchTemplate.name) {
            existing = fetchTemplate;
            return *this;
        }
    }
    _templates.append(fetchTemplate);
    return *this;
}

bool ManagedObjectModel::validate(Error *error) const
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = modelError(text);
        return false;
    };
    QSet<QString> entityNames;
    for (const EntityDescription &entity : _entities) {
        if (!isPlainName(entity.name()) || entityNames.contains(entity.name()))
            return fail(QStringLiteral("Bad or duplicate entity name %1").arg(entity.name()));
        entityNames.insert(entity.name());
        // Attributes and relationships of an entity share this set, so neither kind can reuse a
        // name of the other.
        QSet<QString> keys;
        for (const AttributeDescription &attribute : entity.attributes()) {
            if (!isPlainName(attribute.name) || keys.contains(attribute.name))
                return fail(QStringLiteral("Bad or duplicate key %1.%2")
                                .arg(entity.name(), attribute.name));
            keys.insert(attribute.name);
            bool ok = true;
            // Transformable defaults skip the conversion test; for the other types storageValue()
            // must accept the default.
            if (attribute.type != AttributeType::Transformable)
                storageValue(attribute.type, attribute.defaultValue, &ok);
            if (!ok)
                return fail(QStringLiteral("Default of %1.%2 does not fit its type")
                                .arg(entity.name(), attribute.name));
        }
        for (const RelationshipDescription &relationship : entity.relationships()) {
            if (!isPlainName(relationship.name) || keys.contains(relationship.name))
                return fail(QStringLiteral("Bad or duplicate key %1.%2")
                                .arg(entity.name(), relationship.name));
            keys.insert(relationship.name);
        }
    }
    // This is a second pass because an inverse may lie in an entity listed later. Both ends must
    // name each other: if Folder.notes points to Note with inverse folder, Note.folder must point
    // to Folder with inverse notes.
    for (const EntityDescription &entity : _entities) {
        for (const RelationshipDescription &relationship : entity.relationships()) {
            const EntityDescription *destination = this->entity(relationship.destinationEntity);
            const RelationshipDescription *inverse
                = destination ? destination->relationship(relationship.inverseName) : nullptr;
            if (!inverse || inverse->destinationEntity != entity.name()
                || inverse->inverseName != relationship.name)
                return fail(QStringLiteral("Relationship %1.%2 has no matching inverse")
                                .arg(entity.name(), relationship.name));
        }
    }
    for (const FetchRequestTemplate &fetchTemplate : _templates) {
        const EntityDescription *entity = this->entity(fetchTemplate.entityName);
        if (!entity)
            return fail(QStringLiteral("Template %1 names no entity").arg(fetchTemplate.name));
        // Each variable gets a null value, so substitution can run without a caller's values and
        // the predicate can then be checked against the entity.
        QVariantMap probe;
        for (const QString &variable : fetchTemplate.predicate.variableNames())
            probe.insert(variable, QVariant());
        Error templateError;
        const Predicate predicate
            = fetchTemplate.predicate.withSubstitutionVariables(probe, &templateError);
        if (templateError || !predicate.validate(*entity, &templateError)) {
            if (error)
                *error = templateError;
            return false;
        }
    }
    return true;
}

// The pointer refers into _entities, so a later addEntity() may invalidate it. An unknown name
// gives null.
const EntityDescription *ManagedObjectModel::entity(const QString &name) const
{
    const auto it = _entityIndex.constFind(name);
    return it == _entityIndex.constEnd() ? nullptr : &_entities[*it];
}

const FetchRequestTemplate *ManagedObjectModel::fetchRequestTemplate(const QString &name) const
{
    for (const auto &fetchTemplate : _templates)
        if (fetchTemplate.name == name)
            return &fetchTemplate;
    return nullptr;
}

std::optional<FetchRequest>
ManagedObjectModel::fetchRequestFromTemplate(const QString &name, const QVariantMap &variables,
                                             Error *error) const
{
    const FetchRequestTemplate *fetchTemplate = this->fetchRequestTemplate(name);
    if (!fetchTemplate) {
        if (error)
            *error = Error::withDescription(
                kCocoaErrorDomain, ObjectStoreError::InvalidFetchTemplate,
                QStringLiteral("No fetch request template named %1").arg(name));
        return std::nullopt;
    }
    Error substitutionError;
    const EntityDescription *entity = this->entity(fetchTemplate->entityName);
    Predicate predicate;
    if (entity)
        predicate = fetchTemplate->predicate.withSubstitutionVariables(
            variables, fetchTemplate->defaultVariables, *entity, &substitutionError);
    if (substitutionError || !entity) {
        if (error)
            *error = substitutionError;
        return std::nullopt;
    }
    // Only the entity and predicate come from the template; the request's other fields keep their
    // defaults.
    FetchRequest request;
    request.entityName = fetchTemplate->entityName;
    request.predicate = predicate;
    return request;
}

// Parts and lines are sorted, so the order of declaration does not matter. A to-many relationship
// notes to Note with inverse folder adds r:notes:Note:folder:many. Default values, templates, the
// model name and the version identifier are left out, so changing them keeps stores compatible.
// Altering this text format would change the hashes and make existing stores look incompatible.
QByteArray ManagedObjectModel::versionHash() const
{
    QStringList lines;
    for (const EntityDescription &entity : _entities) {
        QStringList parts;
        for (const AttributeDescription &attribute : entity.attributes())
            parts.append(
                QStringLiteral("a:%1:%2").arg(attribute.name, attributeTypeName(attribute.type)));
        for (const RelationshipDescription &relationship : entity.relationships())
            parts.append(
                QStringLiteral("r:%1:%2:%3:%4")
                    .arg(relationship.name, relationship.destinationEntity,
                         relationship.inverseName,
                         relationship.toMany ? QStringLiteral("many") : QStringLiteral("one")));
        std::sort(parts.begin(), parts.end());
        lines.append(entity.name() + QLatin1Char('{') + parts.join(QLatin1Char(','))
                     + QLatin1Char('}'));
    }
    std::sort(lines.begin(), lines.end());
    return QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex();
}

QVariantMap ManagedObjectModel::storeMetadata() const
{
    return {{kStoreVersionHashKey, QString::fromLatin1(versionHash())},
            {kStoreModelNameKey, _name},
            {kStoreModelVersionKey, _versionIdentifier}};
}

// The hash alone decides; the stored model name and version are not compared. Metadata without a
// hash yields an empty string, which cannot equal the 64 hex digits of a SHA-256 hash.
bool ManagedObjectModel::isConfigurationCompatibleWithStoreMetadata(
    const QVariantMap &metadata) const
{
    return metadata.value(kStoreVersionHashKey).toString() == QString::fromLatin1(versionHash());
}

} // namespace zv
