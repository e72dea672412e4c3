/*
 * Restores the relationships of a migrated release from the keyed archive in its "object"
 * attribute. The archive is read as a property list whose cross references are indexes into one
 * object table. The identifiers found there are looked up in the destination context, and the
 * matches are linked. An identifier of 0 stands for none, and a lookup without a match just leaves
 * that link out.
 */
#include "ZVReleaseOfInterestMigrationToV1_1.h"

#include "ZVExtensions.h"

#include "foundation/PropertyList.h"
#include "objectstore/MigrationManager.h"

using namespace zv;

namespace {

struct ArchiveReader
{
    QVariantList objects;

    // A reference is an index into the table: with 5 objects, UID 4 gives the last one and UID 5
    // an invalid value. Anything that is not a reference is already the value itself.
    QVariant resolve(const QVariant &value) const
    {
        if (value.metaType() == QMetaType::fromType<PropertyListUID>()) {
            const quint64 uid = value.value<PropertyListUID>().value;
            return uid < quint64(objects.size()) ? objects.at(qsizetype(uid)) : QVariant();
        }
        return value;
    }

    qint64 identifierOf(const QVariant &reference) const
    {
        // Both the object and its identifier may be stored as references, so each is resolved. A
        // missing or non-numeric identifier gives 0.
        const QVariantMap record = resolve(reference).toMap();
        const QVariant identifier = resolve(record.value("identifier"));
        bool ok = false;
        const qint64 value = identifier.toLongLong(&ok);
        return ok ? value : 0;
    }
};

} // namespace

ZVReleaseOfInterestMigrationToV1_1::ReleaseReferences
ZVReleaseOfInterestMigrationToV1_1::releaseReferences(const QByteArray &archive)
{
    ReleaseReferences references;
    if (archive.isEmpty())
        return references;
    const QVariantMap plist = PropertyListSerialization::propertyListFromData(archive).toMap();
    ArchiveReader reader{plist.value("$objects").toList()};
    const QVariantMap release = reader.resolve(plist.value("$top").toMap().value("root")).toMap();
    references.label = reader.identifierOf(release.value("label"));
    references.genre = reader.identifierOf(release.value("genre"));
    const QVariantMap performers = reader.resolve(release.value("performers")).toMap();
    for (const QVariant &performer : performers.value("NS.objects").toList())
        if (const qint64 identifier = reader.identifierOf(performer))
            references.performers.append(identifier);
    return references;
}

bool ZVReleaseOfInterestMigrationToV1_1::createRelationshipsForDestinationInstance(
    const ManagedObjectPtr &dInstance, const EntityMapping &mapping, MigrationManager &manager,
    Error *error)
{
    Q_UNUSED(mapping);
    Q_UNUSED(error);
    ManagedObjectContext &destination = *manager.destinationContext();
    const ReleaseReferences release = releaseReferences(dInstance->archivedDataForKey("object"));
    if (release.label)
        if (auto label = ZVExtensions::fetchFirstFor(destination, release.label,
                                                     "labelOfInterestForIdentifier"))
            dInstance->setObject(label, "label");
    if (release.genre)
        if (auto genre = ZVExtensions::fetchFirstFor(destination, release.genre,
                                                     "genreOfInterestForIdentifier"))
            dInstance->setObject(genre, "genre");
    for (qint64 identifier : release.performers)
        if (auto performer = ZVExtensions::fetchFirstFor(destination, identifier,
                                                         "performerOfInterestForIdentifier"))
            dInstance->addObject(performer, "performers");
    // True even when nothing was linked: a release without watched counterparts is a normal
    // result.
    return true;
}
