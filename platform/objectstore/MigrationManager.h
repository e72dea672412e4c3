#pragma once

#include "ManagedObjectContext.h"
#include "MappingModel.h"
#include "foundation/Error.h"

#include <QHash>
#include <QString>

#include <memory>

namespace zv {

// Migrates one store file from a source model version to a destination version: the
// source store is read, a new store is written at another path (one transaction),
// and the source is never changed. The destination context sees the objects made so
// far, so policies can fetch them (through the destination model's templates).
class MigrationManager
{
public:
    MigrationManager(ManagedObjectModelPtr sourceModel, ManagedObjectModelPtr destinationModel);
    ~MigrationManager();

    bool migrateStore(const QString &sourcePath, const QString &storeType,
                      const QString &destinationPath, const MappingModel &mapping,
                      Error *error = nullptr);

    ManagedObjectModelPtr sourceModel() const { return _sourceModel; }
    ManagedObjectModelPtr destinationModel() const { return _destinationModel; }
    ManagedObjectContext *destinationContext() const { return _destinationContext.get(); }

    ManagedObjectPtr sourceInstanceForDestinationInstance(const ManagedObjectPtr &dInstance) const;
    // The destination objects made from these source objects (by any mapping).
    QList<ManagedObjectPtr>
    destinationInstancesForSourceInstances(const QList<ManagedObjectPtr> &sources) const;

    // Puts the migrated file in the store's place, keeping the old store at backupPath.
    // Crash-safe: at every moment the store's path holds the old store or the new one.
    // Both files are first made whole (their write-ahead logs checkpointed and removed;
    // a store still open elsewhere is refused), so no commit stays behind in a log and no
    // log is left beside the other file. The old store gets a second name (a hard link,
    // else a synced copy), then the migrated file is renamed over the store's path. On
    // failure the store is left as it was and the backup removed; a migrated file that
    // could not be moved stays.
    static bool replaceStore(const QString &storePath, const QString &migratedPath,
                             const QString &backupPath, Error *error = nullptr);

    // Removes a store file and its side files (write-ahead log, its index, rollback
    // journal); the side files go first, so no stale log outlives its file.
    static void removeStoreFiles(const QString &path);

private:
    ManagedObjectModelPtr _sourceModel;
    ManagedObjectModelPtr _destinationModel;
    std::unique_ptr<ManagedObjectContext> _sourceContext;
    std::unique_ptr<ManagedObjectContext> _destinationContext;
    QHash<const ManagedObject *, ManagedObjectPtr> _sourceToDestination;
    QHash<const ManagedObject *, ManagedObjectPtr> _destinationToSource;
};

} // namespace zv
