/*
 * Converts a store to a new model in a separate file, and swaps such a file into the store's
 * place. migrateStore() opens a context on each store, creates the destination objects with their
 * attributes, then lets migration policies link them. Policies find counterparts through two maps
 * between source and destination objects, which are emptied when the migration ends.
 * replaceStore() is a step of its own: it keeps the old file under a backup name and changes the
 * store by a single rename, so the store's path names either the old file or the new one.
 */
#include "MigrationManager.h"

#include "ArchivedValue.h"
#include "ObjectStoreLogging.h"
#include "foundation/ErrorDomains.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zv {

namespace {

Error posixError(int code, const QString &what, const QString &path)
{
    return Error(
        kPOSIXErrorDomain, code,
        {{kLocalizedDescriptionKey,
          QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code)))},
         {kFilePathErrorKey, path}});
}

// With directory set, this flushes a folder's entries, which is what makes a new or renamed file
// name survive a crash; syncing the file alone covers its contents.
bool syncPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool copyFileSynced(const QString &from, const QString &to, Error *error)
{
    // QFile::copy() does not overwrite an existing file, so an old one has to go first.
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        // QFile::copy() returns only success or failure, so a general EIO is reported.
        if (error)
            *error = posixError(EIO, QStringLiteral("Cannot copy to"), to);
        return false;
    }
    if (!syncPath(to, false)) {
        if (error)
            *error = posixError(errno, QStringLiteral("Cannot sync"), to);
        // A copy that may not have reached the disk is not left behind to be taken for a good one.
        QFile::remove(to);
        return false;
    }
    return true;
}

} // namespace

MigrationManager::MigrationManager(ManagedObjectModelPtr sourceModel,
                                   ManagedObjectModelPtr destinationModel)
    : _sourceModel(std::move(sourceModel))
    , _destinationModel(std::move(destinationModel))
{}

MigrationManager::~MigrationManager() = default;

// Side files go first: if this is interrupted, no log is left without its store, where a new file
// of the same name could pick it up.
void MigrationManager::removeStoreFiles(const QString &path)
{
    for (const QString &suffix : PersistentStoreCoordinator::sideFileSuffixes())
        QFile::remove(path + suffix);
    QFile::remove(path);
}

// Gives null for an object that the running migration did not create.
ManagedObjectPtr
MigrationManager::sourceInstanceForDestinationInstance(const ManagedObjectPtr &dInstance) const
{
    return _destinationToSource.value(dInstance.get());
}

// Sources without a counterpart, such as objects of an unmapped entity, are left out. Three
// sources with one unmapped give two results, so positions need not match the input.
QList<ManagedObjectPtr> MigrationManager::destinationInstancesForSourceInstances(
    const QList<ManagedObjectPtr> &sources) const
{
    QList<ManagedObjectPtr> result;
    for (const ManagedObjectPtr &source : sources)
        if (ManagedObjectPtr destination = _sourceToDestination.value(source.get()))
            result.append(destination);
    return result;
}

// destinationPath must differ from sourcePath, because whatever lies there is deleted before the
// source is opened.
bool MigrationManager::migrateStore(const QString &sourcePath, const QString &storeType,
                                    const QString &destinationPath, const MappingModel &mapping,
                                    Error *error)
{
    // A copy left by an earlier, interrupted attempt is not the store: start afresh.
    removeStoreFiles(destinationPath);
    auto sourceCoordinator = PersistentStoreCoordinator::create(_sourceModel);
    if (!sourceCoordinator->addPersistentStore(storeType, sourcePath, error))
        return false;
    auto destinationCoordinator = PersistentStoreCoordinator::create(_destinationModel);
    if (!destinationCoordinator->addPersistentStore(storeType, destinationPath, error)) {
        removeStoreFiles(destinationPath);
        return false;
    }
    _sourceContext = std::make_unique<ManagedObjectContext>(sourceCoordinator);
    _destinationContext = std::make_unique<ManagedObjectContext>(destinationCoordinator);

    // Every exit from here on goes through this. Maps and contexts are let go before the stores
    // are removed from their coordinators, and the files of a failed copy are deleted last, once
    // their store is detached.
    auto finish = [&](bool ok) {
        _sourceToDestination.clear();
        _destinationToSource.clear();
        _sourceContext.reset();
        _destinationContext.reset();
        sourceCoordinator->removePersistentStore();
        destinationCoordinator->removePersistentStore();
        if (!ok)
            removeStoreFiles(destinationPath);
        return ok;
    };

    struct Made
    {
        // Points into the mapping model's own list, which therefore must not change while the
        // migration runs.
        const EntityMapping *mapping;
        ManagedObjectPtr destination;
    };
    // Filled for all mappings before any relationship is made, since a policy may have to link to
    // an object whose entity is mapped later.
    QList<Made> made;
    // Objects and attributes.
    for (const EntityMapping &entityMapping : mapping.entityMappings()) {
        const EntityDescription *sourceEntity
            = _sourceModel->entity(entityMapping.sourceEntityName);
        const EntityDescription *destinationEntity
            = _destinationModel->entity(entityMapping.destinationEntityName);
        if (!sourceEntity || !destinationEntity) {
            if (error)
                *error = Error::withDescription(kCocoaErrorDomain, ObjectStoreError::Migration,
                                                QStringLiteral("Mapping %1 names an unknown "
                                                               "entity")
                                                    .arg(entityMapping.name));
            return finish(false);
        }
        FetchRequest request = FetchRequest::forEntity(sourceEntity->name());
        Error fetchError;
        const auto sources = _sourceContext->executeFetchRequest(request, &fetchError);
        if (fetchError) {
            if (error)
                *error = fetchError;
            return finish(false);
        }
        for (const ManagedObjectPtr &source : sources) {
            ManagedObjectPtr destination
                = _destinationContext->insertNewObjectForEntity(destinationEntity->name());
            for (const AttributeDescription &attribute : destinationEntity->attributes()) {
                const AttributeDescription *from = sourceEntity->attribute(attribute.name);
                if (!from)
                    continue;
                // Transformable values travel as archived bytes, and only between two
                // Transformable attributes. If just one side is Transformable, nothing is copied
                // and the destination keeps the value it had on insertion.
                if (attribute.type == AttributeType::Transformable
                    || from->type == AttributeType::Transformable) {
                    if (attribute.type == from->type) {
                        const QByteArray bytes = source->archivedDataForKey(attribute.name);
                        destination->setValue(
                            bytes.isNull() ? QVariant()
                                           : QVariant::fromValue(ArchivedValue::fromData(bytes)),
                            attribute.name);
                    }
                    continue;
                }
                const QVariant value = source->valueForKey(attribute.name);
                // A null is not written, so the destination's default stands: if count defaults to
                // 0, a null count arrives as 0.
                if (!value.isNull())
                    destination->setValue(value, attribute.name);
            }
            _sourceToDestination.insert(source.get(), destination);
            _destinationToSource.insert(destination.get(), source);
            made.append({&entityMapping, destination});
        }
    }
    // Relationships, one mapping's policy at a time.
    std::unique_ptr<EntityMigrationPolicy> defaultPolicy
        = std::make_unique<EntityMigrationPolicy>();
    // A mapping's factory runs once, at its first object, and the policy then serves all objects
    // of that mapping, so it can keep state between them. Mappings without a factory share
    // defaultPolicy.
    QHash<const EntityMapping *, std::shared_ptr<EntityMigrationPolicy>> policies;
    for (const Made &entry : std::as_const(made)) {
        EntityMigrationPolicy *policy = defaultPolicy.get();
        if (entry.mapping->policyFactory) {
            auto &custom = policies[entry.mapping];
            if (!custom)
                custom = entry.mapping->policyFactory();
            policy = custom.get();
        }
        Error stepError;
        if (!policy->createRelationshipsForDestinationInstance(entry.destination, *entry.mapping,
                                                               *this, &stepError)) {
            // A policy may return false without setting an error; the caller then gets a general
            // one that names the mapping.
            if (error)
                *error = stepError ? stepError
                                   : Error::withDescription(kCocoaErrorDomain,
                                                            ObjectStoreError::Migration,
                                                            QStringLiteral("Migration policy of "
                                                                           "%1 failed")
                                                                .arg(entry.mapping->name));
            return finish(false);
        }
    }
    // Saved once, after all links are made; a failed save discards the whole copy.
    if (!_destinationContext->save(error))
        return finish(false);
    return finish(true);
}

// The order matters: fold in the logs, sync the new file, secure the backup, then rename. Until
// the rename, the store's path still names the old file, so an early return leaves it in place.
// migratedPath must be on the store's file system, since rename() cannot cross to another.
bool MigrationManager::replaceStore(const QString &storePath, const QString &migratedPath,
                                    const QString &backupPath, Error *error)
{
    const QByteArray store = QFile::encodeName(storePath);
    const QByteArray migrated = QFile::encodeName(migratedPath);
    const QByteArray backup = QFile::encodeName(backupPath);
    const QString folder = QFileInfo(storePath).absolutePath();

    // A log or journal beside the store holds commits the backup would lack, and would be
    // played back into the new file.
    if (!PersistentStoreCoordinator::consolidateStoreFile(storePath, error)
        || !PersistentStoreCoordinator::consolidateStoreFile(migratedPath, error))
        return false;
    const QFileInfo journal(storePath + QStringLiteral("-journal"));
    // An empty journal has nothing to play back, so it does not block the swap.
    if (journal.exists() && journal.size() > 0) {
        if (error)
            *error = posixError(EBUSY, QStringLiteral("The store has a pending journal:"),
                                journal.filePath());
        return false;
    }
    // The contents must be on disk before the rename, or a crash could leave the store's name on
    // an incomplete file.
    if (!syncPath(migratedPath, false)) {
        if (error)
            *error = posixError(errno, QStringLiteral("Cannot sync"), migratedPath);
        return false;
    }
    // Nothing stale beside the backup's name is taken for its log.
    for (const QString &suffix : PersistentStoreCoordinator::sideFileSuffixes())
        QFile::remove(backupPath + suffix);
    // A hard link gives the old file a second name without copying its data, and the file lives on
    // under it after the rename. If the backup name is already taken, link() fails with EEXIST and
    // the replacement stops with an error.
    if (::link(store.constData(), backup.constData()) != 0) {
        const int code = errno;
        // These codes mean that a link cannot be made here, for example across file systems or
        // where hard links are not supported, so a synced copy is made instead. Other codes end
        // the replacement.
        if (code != EXDEV && code != EPERM && code != ENOTSUP && code != EMLINK
            && code != EOPNOTSUPP) {
            if (error)
                *error = posixError(code, QStringLiteral("Cannot keep a backup at"), backupPath);
            return false;
        }
        if (!copyFileSynced(storePath, backupPath, error))
            return false;
    }
    // Flushes the folder before the rename, so that a crash does not keep the rename but lose a
    // backup name made in the same folder.
    syncPath(folder, true);
    if (::rename(migrated.constData(), store.constData()) != 0) {
        // Saved at once, because unlink() and syncPath() below may overwrite errno before the
        // error is built.
        const int code = errno;
        // The store never left its place: only the backup name goes again.
        ::unlink(backup.constData());
        syncPath(folder, true);
        if (error)
            *error
                = posixError(code, QStringLiteral("Cannot move the migrated store to"), storePath);
        return false;
    }
    // Makes the rename itself durable; the result is not checked, as the new store is already in
    // place.
    syncPath(folder, true);
    return true;
}

} // namespace zv
