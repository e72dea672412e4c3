#pragma once

#include "objectstore/EntityMigrationPolicy.h"

#include <QByteArray>
#include <QList>

// Relationship step of the 1.0 -> 1.1 migration for ReleaseOfInterest: links each
// migrated release of interest to the watched label, genre and performers of its
// release, as far as they are in the store.
class ZVReleaseOfInterestMigrationToV1_1 : public zv::EntityMigrationPolicy
{
public:
    bool createRelationshipsForDestinationInstance(const zv::ManagedObjectPtr &dInstance,
                                                   const zv::EntityMapping &mapping,
                                                   zv::MigrationManager &manager,
                                                   zv::Error *error) override;

    // The identifiers a stored release refers to, read from its keyed archive (the
    // stored keys "label", "genre" and "performers", each object's "identifier"), so
    // the migration needs none of the store client's classes.
    struct ReleaseReferences
    {
        qint64 label = 0;
        qint64 genre = 0;
        QList<qint64> performers;
    };
    static ReleaseReferences releaseReferences(const QByteArray &archive);
};
