/*
 * Opens the local SQLite store, provides a main-thread context on it and saves its changes.
 * Opening happens on demand or on a background thread. A location that cannot be written gives a
 * read-only store; otherwise a damaged file is moved aside, an older one is migrated step by step,
 * and the store is added to the coordinator. The recursive lock guards the coordinator and the
 * failure flag, while the main context, the waiters and the scheduled save belong to the main
 * thread. A failed opening is remembered and not tried again.
 */
#include "ZVStoreStack.h"

#include "ZVExtensions.h"
#include "ZVStoreLogging.h"

#include "foundation/ErrorDomains.h"
#include "foundation/Folders.h"
#include "foundation/Logging.h"
#include "foundation/MainThread.h"
#include "objectstore/MigrationManager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QUuid>

#include <cerrno>
#include <utility>

#include <unistd.h>

using namespace zv;

namespace {

Error noModelsError()
{
    return Error::withDescription(kZarvelErrorDomain, 8001,
                                  QStringLiteral("No models found in bundle"));
}

// Set on the thread that opens the store in the background: its failures wait for the main
// thread.
thread_local bool tStoreStackOpeningInBackground = false;

// Whether the folder of path, or the file at path, cannot be written: a read-only disk, or no
// permission to write.
bool cannotWrite(const QString &path)
{
    // Just the errno values that mean a refusal count. A missing folder or file gives ENOENT and
    // is not taken for read-only, so a first start goes on to create the store.
    const auto denied = [](const QString &name) {
        return ::access(QFile::encodeName(name).constData(), W_OK) != 0
               && (errno == EROFS || errno == EACCES || errno == EPERM);
    };
    // The folder matters as much as the file: SQLite creates its journal beside the database, and
    // setting a file aside or migrating it needs new names there.
    return denied(QFileInfo(path).absolutePath()) || (QFileInfo::exists(path) && denied(path));
}

QString describeMetadata(const QVariantMap &metadata)
{
    // The map iterates in key order, so the text is stable, for example "{a = 1; b = 2}".
    QStringList lines;
    for (auto it = metadata.constBegin(); it != metadata.constEnd(); ++it)
        lines.append(QStringLiteral("%1 = %2").arg(it.key(), it.value().toString()));
    return QStringLiteral("{") + lines.join(QStringLiteral("; ")) + QStringLiteral("}");
}

} // namespace

// A given lock is shared with the caller; without one the stack makes its own. It has to be
// recursive because persistentStoreCoordinator() calls managedObjectModel() while holding it.
ZVStoreStack::ZVStoreStack(std::shared_ptr<std::recursive_mutex> lock, ModelBundle bundle)
    : _lock(lock ? std::move(lock) : std::make_shared<std::recursive_mutex>())
    , _bundle(std::move(bundle))
    , _fatalErrorHandler(&ZVStoreStack::defaultFatalErrorHandler)
{}

ZVStoreStack::~ZVStoreStack()
{
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // would terminate the program.
    if (_opener.joinable())
        _opener.join();
}

void ZVStoreStack::defaultFatalErrorHandler(const Error &error)
{
    runOnMainThread(
        [error] {
            // A message box needs a QApplication. Under a plain QCoreApplication the program exits
            // without one.
            if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                                      error.localizedDescription());
            // QCoreApplication::exit() has no effect before the event loop runs, so the call is
            // queued. A failure during startup then still ends the program once the loop starts.
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [] { QCoreApplication::exit(EXIT_FAILURE); });
        },
        false);
}

void ZVStoreStack::fail(const Error &error)
{
    // On the opening thread the error is just stored; didOpenInBackground() later passes it to
    // this method again on the main thread, where it reaches the handler. The flag is per thread,
    // so a failure on another thread in the meantime is reported directly.
    if (tStoreStackOpeningInBackground) {
        _backgroundFailure = error;
        return;
    }
    if (_fatalErrorHandler)
        _fatalErrorHandler(error);
}

ManagedObjectModelPtr ZVStoreStack::managedObjectModel()
{
    std::lock_guard lock(*_lock);
    if (!_managedObjectModel)
        _managedObjectModel = _bundle.currentModel();
    return _managedObjectModel;
}

QString ZVStoreStack::applicationSupportFolder()
{
    Error error;
    const QString folder = zv::applicationSupportFolder(&error);
    if (folder.isEmpty()) {
        ZV_LOG_LINE(lcStore, error.localizedDescription());
        fail(error);
    }
    return folder;
}

QString ZVStoreStack::storePath()
{
    return QDir(applicationSupportFolder()).filePath(storeFileName());
}

PersistentStoreCoordinatorPtr ZVStoreStack::persistentStoreCoordinator()
{
    // Held for the whole opening, so a second thread waits for the result instead of opening the
    // store as well. Each failure sets _coordinatorFailed before it is reported, and later calls
    // then return null without reporting it again.
    std::lock_guard lock(*_lock);
    if (_persistentStoreCoordinator || _coordinatorFailed)
        return _persistentStoreCoordinator;
    Error error;
    const QString folder = zv::applicationSupportFolder(&error);
    if (folder.isEmpty()) {
        _coordinatorFailed = true;
        ZV_LOG_LINE(lcStore, error.localizedDescription());
        fail(error);
        return nullptr;
    }
    const QString path = QDir(folder).filePath(storeFileName());
    const ManagedObjectModelPtr model = managedObjectModel();
    if (!model) {
        _coordinatorFailed = true;
        ZV_LOG_LINE(lcStore, QStringLiteral("Progressive migration failed - %1")
                                 .arg(noModelsError().localizedDescription()));
        fail(noModelsError());
        return nullptr;
    }
    auto coordinator = PersistentStoreCoordinator::create(model);
    // Tested first, because each of the steps that follow may write to the folder.
    if (cannotWrite(path))
        return openReadOnly(coordinator, path);
    // The order matters: a damaged file has to be out of the way before migration reads its
    // metadata, and migration has to finish before the store is added under the current model.
    keepDamagedStoreAside(path);
    if (!progressivelyMigrateURL(path, kSQLiteStoreType, model, &error)) {
        _coordinatorFailed = true;
        ZV_LOG_LINE(
            lcStore,
            QStringLiteral("Progressive migration failed - %1").arg(error.localizedDescription()));
        fail(error);
        return nullptr;
    }
    if (!coordinator->addPersistentStore(kSQLiteStoreType, path, &error)) {
        _coordinatorFailed = true;
        ZV_LOG_LINE(lcStore, QStringLiteral("Failed to create Persistent Store - %1")
                                 .arg(error.localizedDescription()));
        fail(error);
        return nullptr;
    }
    // Set after the store has been added, so a failed opening leaves no half-made coordinator
    // behind.
    _persistentStoreCoordinator = coordinator;
    return _persistentStoreCoordinator;
}

PersistentStoreCoordinatorPtr ZVStoreStack::openReadOnly(const PersistentStoreCoordinatorPtr &coordinator,
                                                         const QString &path)
{
    // Nothing is kept aside, migrated or written: the library is shown as it stands.
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    Error error;
    if (!coordinator->addPersistentStore(kSQLiteStoreType, path, &error,
                                         PersistentStoreCoordinator::Access::ReadOnly)) {
        _coordinatorFailed = true;
        ZV_LOG_LINE(lcStore, QStringLiteral("Failed to create Persistent Store - %1")
                                 .arg(error.localizedDescription()));
        QVariantMap info = error.userInfo();
        info.insert(kLocalizedDescriptionKey,
                    QStringLiteral("Your library folder “%1” is read-only, and Zarvel cannot "
                                   "open a library there (%2). Make the folder writable, then "
                                   "open Zarvel again.")
                        .arg(folder, error.localizedDescription()));
        fail(Error(error.domain(), error.code(), info));
        return nullptr;
    }
    // This error also serves as the read-only flag: once it is set, saveMainContext() refuses
    // pending changes and hands out this same error.
    _readOnlyError = Error(
        kCocoaErrorDomain, ObjectStoreError::PersistentStoreSave,
        {{kLocalizedDescriptionKey,
          QStringLiteral("Your library folder “%1” is read-only: Zarvel can show it but not "
                         "change it. Changes you make are not kept; to make changes, quit "
                         "Zarvel, make the folder writable, then open Zarvel again.")
              .arg(folder)},
         {kFilePathErrorKey, path}});
    ZV_LOG_LINE(lcStore, QStringLiteral("%1 is read-only; the store is opened for reading only.")
                             .arg(path));
    ZVExtensions::presentError(_readOnlyError);
    _persistentStoreCoordinator = coordinator;
    return _persistentStoreCoordinator;
}

ManagedObjectContext *ZVStoreStack::managedObjectContext()
{
    // A call during a background opening can block on the lock until that opening ends. Callers
    // that must not wait go through whenOpen().
    Q_ASSERT(isMainThread());
    if (_managedObjectContext)
        return _managedObjectContext.get();
    const PersistentStoreCoordinatorPtr coordinator = persistentStoreCoordinator();
    if (!coordinator)
        return nullptr;
    _managedObjectContext = std::make_unique<ManagedObjectContext>(coordinator);
    _managedObjectContext->setMergePolicy(MergePolicy::StoreTrump);
    // The main window's Undo and Redo act on the main context's user edits.
    _managedObjectContext->setUndoManager(std::make_unique<UndoManager>());
    // The check for changes skips notices that leave nothing to save, and scheduleSave() combines
    // the rest.
    NotificationCenter::defaultCenter().addObserver(
        kManagedObjectContextObjectsDidChangeNotification, _managedObjectContext.get(), &_guard,
        [this](const Notification &) {
            if (_savesAfterEachChange && _managedObjectContext->hasChanges())
                scheduleSave();
        });
    return _managedObjectContext.get();
}

void ZVStoreStack::openInBackground()
{
    Q_ASSERT(isMainThread());
    if (_opening || _opener.joinable())
        return;
    {
        std::lock_guard lock(*_lock);
        if (_persistentStoreCoordinator || _coordinatorFailed)
            return;
    }
    // Set before the thread starts and cleared in didOpenInBackground(), so whenOpen() keeps
    // queueing until the result has reached the main thread, not merely until the thread is done.
    _opening = true;
    _opener = std::thread([this] {
        // The flag covers the opening alone. A step that cannot be saved afterwards is logged and
        // does not count as a failure of the store.
        tStoreStackOpeningInBackground = true;
        const PersistentStoreCoordinatorPtr coordinator = persistentStoreCoordinator();
        tStoreStackOpeningInBackground = false;
        // The steps write; a store opened for reading only is shown as it stands.
        if (coordinator && !coordinator->isReadOnly())
            runOpeningSteps(coordinator);
        // Delivered to the main thread; dropped when the stack goes first (it joins this).
        QMetaObject::invokeMethod(&_guard, [this] { didOpenInBackground(); },
                                  Qt::QueuedConnection);
    });
}

void ZVStoreStack::runOpeningSteps(const PersistentStoreCoordinatorPtr &coordinator)
{
    // Each step has a context of its own, saved before the next step starts, so later steps can
    // read what earlier ones stored and a failed save costs just its own step. The list is read
    // without a lock, so steps must be added before openInBackground() is called.
    for (const OpeningStep &step : std::as_const(_openingSteps)) {
        ManagedObjectContext context(coordinator);
        step(context);
        if (!context.hasChanges())
            continue;
        Error error;
        // Locking the coordinator, as saveMainContext() does, keeps this save and one of the main
        // context from interleaving.
        const bool saved = saveWorkerContext(context, [&] {
            std::lock_guard lock(*coordinator);
            return context.save(&error);
        });
        // Left unsaved, the step's changes are made again at the next opening.
        if (!saved)
            ZV_LOG_CLASS(lcStore, QStringLiteral("ZVStoreStack"), QStringLiteral("openInBackground"),
                         error.localizedDescription());
    }
}

void ZVStoreStack::didOpenInBackground()
{
    _opener.join();
    // Cleared before the waiters run, so that whenOpen() called from one of them runs its function
    // at once instead of queueing it.
    _opening = false;
    if (std::optional<Error> failure = std::exchange(_backgroundFailure, std::nullopt))
        fail(*failure);
    // Waiters run after a failed opening too, so they must cope with a missing context. The
    // guarded flag tells a waiter registered without a receiver, which runs, from one whose
    // receiver has since been destroyed, which is skipped.
    const QList<OpenWaiter> waiters = std::exchange(_openWaiters, {});
    for (const OpenWaiter &waiter : waiters) {
        if (!waiter.guarded || waiter.receiver)
            waiter.fn();
    }
}

bool ZVStoreStack::closeStore(bool waitForUse)
{
    if (_opener.joinable()) {
        if (!waitForUse && _opening)
            return false;
        _opener.join();
    }
    PersistentStoreCoordinatorPtr coordinator;
    {
        std::lock_guard lock(*_lock);
        // The pointer is copied under the lock but the store is removed without it, so waiting for
        // the store's users does not hold up threads that need the lock. The member stays set, so
        // a later request gets this same coordinator and does not open the store again.
        coordinator = _persistentStoreCoordinator;
    }
    if (!coordinator)
        return true;
    // False means that the store could not be removed right now and remains open; the caller may
    // try again or ask to wait.
    if (!waitForUse)
        return coordinator->tryRemovePersistentStore();
    coordinator->removePersistentStore();
    return true;
}

void ZVStoreStack::whenOpen(QObject *receiver, std::function<void()> fn)
{
    Q_ASSERT(isMainThread());
    // Without a background opening in progress fn runs at once, even if the store failed to open
    // or was not asked for yet, so fn must not assume that it is there.
    if (!_opening) {
        fn();
        return;
    }
    _openWaiters.append({receiver != nullptr, receiver, std::move(fn)});
}

void ZVStoreStack::scheduleSave()
{
    // Several changes in one pass of the event loop lead to one save: the first queues the timer
    // and the others return here. The flag is cleared before saving, so a change made during the
    // save can schedule another.
    if (_saveScheduled)
        return;
    _saveScheduled = true;
    QTimer::singleShot(0, &_guard, [this] {
        _saveScheduled = false;
        saveMainContext();
    });
}

bool ZVStoreStack::saveMainContext(Error *error)
{
    // Having nothing to save counts as success, also before a context exists.
    if (!_managedObjectContext || !_managedObjectContext->hasChanges())
        return true;
    // The user was told at opening; the changes stay in the context.
    if (_readOnlyError) {
        if (error)
            *error = _readOnlyError;
        return false;
    }
    Error failure;
    bool ok;
    {
        // The lock is held for the save alone, so logging, the damage marker and the message to
        // the user come after its release.
        std::lock_guard lock(*_persistentStoreCoordinator);
        ok = _managedObjectContext->save(&failure);
    }
    if (ok)
        return true;
    ZV_LOG_CLASS(lcStore, QStringLiteral("ZVStoreStack"), QStringLiteral("save"),
                 failure.localizedDescription());
    noteSaveFailure(failure);
    if (error)
        *error = failure;
    return false;
}

bool ZVStoreStack::saveWorkerContext(ManagedObjectContext &context,
                                     const std::function<bool()> &save)
{
    QList<Notification> saved;
    auto &center = NotificationCenter::defaultCenter();
    const ObserverToken token = center.addObserver(
        kManagedObjectContextDidSaveNotification, &context,
        [&saved](const Notification &notification) { saved.append(notification); });
    // The notifications are collected while save runs and passed on after it has returned, even if
    // it reports failure: whatever was stored by then still has to reach the main context. Locking
    // the coordinator is left to the save function.
    const bool ok = save();
    center.removeObserver(token);
    for (const Notification &notification : saved)
        // Dropped when the stack is gone by then (its guard goes with it, on the main thread).
        runOnMainThread(
            [this, guard = QPointer<QObject>(&_guard), notification] {
                // Without a main context there is nothing to refresh, since one created later
                // reads the saved values from the store.
                if (guard && hasManagedObjectContext())
                    _managedObjectContext->mergeChangesFromContextDidSaveNotification(notification);
            },
            false);
    return ok;
}

bool ZVStoreStack::saveAction()
{
    // This opens the store if needed. An opening failure has its own report, so nothing more is
    // presented here. On a read-only store with pending changes, each call presents the read-only
    // error again.
    if (!managedObjectContext())
        return false;
    Error error;
    if (saveMainContext(&error))
        return true;
    // A damaged file has been told of once already.
    if (!_persistentStoreCoordinator->isDamaged())
        ZVExtensions::presentError(error);
    return false;
}

QString ZVStoreStack::damageMarkerPath(const QString &path)
{
    // The existence of this file is the whole message from noteSaveFailure() to
    // keepDamagedStoreAside() at a later start. For "lib.db" it is "lib.db.damaged".
    return path + QStringLiteral(".damaged");
}

void ZVStoreStack::keepDamagedStoreAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    Error damage;
    const QString marker = damageMarkerPath(path);
    // The marker decides by itself, without another check of the file. Without a marker the file
    // is checked, and a file that passes stays where it is.
    if (QFileInfo::exists(marker)) {
        damage = PersistentStoreCoordinator::damagedStoreError(
            path, QStringLiteral("SQLite reported it damaged while it was in use"));
    } else if (PersistentStoreCoordinator::checkPersistentStore(path, &damage)) {
        return;
    }
    // Kept beside the new store under a name of its own, as migration keeps its backups.
    const QFileInfo store(path);
    // A fresh identifier keeps several damaged stores from colliding: with "ID" as the identifier
    // and a store ending in ".db", the name is "ID.Damaged.db".
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString aside
        = store.absoluteDir().filePath(QStringLiteral("%1.Damaged.%2").arg(unique, store.suffix()));
    // Its side files go first and along with it: a log left at the path would be played
    // into the new store.
    for (const QString &suffix : PersistentStoreCoordinator::sideFileSuffixes())
        QFile::rename(path + suffix, aside + suffix);
    // When the store cannot be moved, its side files go back to it, so that database and log stay
    // together. Opening then goes on with the old file, and a marker stays for the next start.
    if (!QFile::rename(path, aside)) {
        for (const QString &suffix : PersistentStoreCoordinator::sideFileSuffixes())
            QFile::rename(aside + suffix, path + suffix);
        ZV_LOG_LINE(lcStore, QStringLiteral("Cannot keep the damaged store %1 aside").arg(path));
        return;
    }
    // Removed after the move has succeeded. If it stayed, the new store would be set aside at the
    // next start.
    QFile::remove(marker);
    ZV_LOG_LINE(lcStore, QStringLiteral("%1 Kept as %2; a new store is started.")
                             .arg(damage.localizedDescription(), aside));
    QVariantMap info = damage.userInfo();
    info.insert(kLocalizedDescriptionKey,
                QStringLiteral("Your local library file was damaged. It was kept as “%1” and a "
                               "new one was started.")
                    .arg(QFileInfo(aside).fileName()));
    ZVExtensions::presentError(Error(damage.domain(), damage.code(), info));
}

void ZVStoreStack::noteSaveFailure(const Error &error)
{
    // Other save failures, such as a full disk, end here; the error must mean corruption and the
    // coordinator must confirm the damage.
    if (error.code() != CocoaError::FileReadCorruptFile || error.domain() != kCocoaErrorDomain
        || !_persistentStoreCoordinator || !_persistentStoreCoordinator->isDamaged())
        return;
    // Nothing more is saved into the file; at the next start it is kept aside.
    QFile marker(damageMarkerPath(_persistentStoreCoordinator->storePath()));
    // An existing marker means that this damage was noted before, so the message is not repeated
    // for each failed save.
    if (marker.exists() || !marker.open(QIODevice::WriteOnly))
        return;
    marker.close();
    QVariantMap info = error.userInfo();
    info.insert(kLocalizedDescriptionKey,
                QStringLiteral("Your local library file is damaged: changes are no longer saved "
                               "into it. When Zarvel next starts, it is kept aside and a new "
                               "one is started."));
    ZVExtensions::presentError(Error(error.domain(), error.code(), info));
}

// Moves the store forward by one mapping and calls itself until the metadata fits finalModel. A
// 1.0 store is replaced by a 1.1 store in the first pass, and the second pass finds it compatible
// and returns true.
bool ZVStoreStack::progressivelyMigrateURL(const QString &path, const QString &storeType,
                                           const ManagedObjectModelPtr &finalModel, Error *error)
{
    // Nothing stored yet (no file, or one a start cut short left empty): a new store is made.
    if (!QFileInfo::exists(path) || PersistentStoreCoordinator::isNewStoreFile(path))
        return true;
    Error metadataError;
    const QVariantMap metadata
        = PersistentStoreCoordinator::metadataForPersistentStore(storeType, path, &metadataError);
    if (metadataError) {
        if (error)
            *error = metadataError;
        return false;
    }
    if (finalModel->isConfigurationCompatibleWithStoreMetadata(metadata)) {
        if (error)
            *error = Error();
        return true;
    }
    const ManagedObjectModelPtr source = _bundle.modelForStoreMetadata(metadata);
    if (!source) {
        // Written by a later version of the program: left as it is.
        if (error)
            *error = Error::withDescription(
                kCocoaErrorDomain, ObjectStoreError::MigrationMissingSourceModel,
                QStringLiteral("Failed to find source model\n%1").arg(describeMetadata(metadata)));
        return false;
    }
    if (_bundle.models().isEmpty()) {
        if (error)
            *error = noModelsError();
        return false;
    }
    ManagedObjectModelPtr target;
    MappingModelPtr mapping;
    // The first model that has a mapping from the source becomes the target. If a source had
    // mappings to several models, the order of the list would decide.
    for (const ManagedObjectModelPtr &candidate : _bundle.models()) {
        mapping = _bundle.mappingModel(source, candidate);
        if (mapping) {
            target = candidate;
            break;
        }
    }
    if (!target) {
        if (error)
            *error = noModelsError();
        return false;
    }
    const QFileInfo store(path);
    const QString extension = store.suffix();
    const QString folder = store.absolutePath();
    // The base name runs up to the last dot. For "lib.db" and a target model named "T", the
    // migrated copy is "lib.T.db", beside the original.
    const QString base = QDir(folder).filePath(store.completeBaseName());
    const QString destination = QStringLiteral("%1.%2.%3").arg(base, target->name(), extension);
    // The migration writes to the separate destination, and the file at path is exchanged in
    // replaceStore() afterwards. A failure here returns before that exchange.
    MigrationManager manager(source, target);
    if (!manager.migrateStore(path, storeType, destination, *mapping, error))
        return false;
    // The unique prefix gives each migration a backup name of its own, so one step does not
    // collide with the backup of another.
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString backup
        = QDir(folder).filePath(QStringLiteral("%1.%2.%3").arg(unique, target->name(), extension));
    if (!MigrationManager::replaceStore(path, destination, backup, error))
        return false;
    // Mappings have to lead forward: one that led back to an earlier model would keep this from
    // ending.
    return progressivelyMigrateURL(path, storeType, finalModel, error);
}
