#pragma once

#include "ZVStoreModel.h"

#include "foundation/Error.h"
#include "objectstore/ManagedObjectContext.h"
#include "objectstore/ModelBundle.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The application's local store: the model, the one coordinator over the SQLite file
// "Zarvel.zarveldoc" in the application-support folder, and the main-thread context.
// Built lazily on first use, under the owner's recursive lock, after the file has been
// brought up to the current model version one step at a time. Owned by the application
// controller for the whole process.
class ZVStoreStack
{
public:
    // Shows a failure that leaves the application without its store, then quits.
    using FatalErrorHandler = std::function<void(const zv::Error &)>;

    // lock: the application controller's own recursive lock (one of its own when none is
    // given); bundle: the model versions and mappings (the application's by default).
    explicit ZVStoreStack(std::shared_ptr<std::recursive_mutex> lock = nullptr,
                          zv::ModelBundle bundle = ZVStoreModel::bundle());
    ~ZVStoreStack();
    ZVStoreStack(const ZVStoreStack &) = delete;
    ZVStoreStack &operator=(const ZVStoreStack &) = delete;

    static QString storeFileName() { return QStringLiteral("Zarvel.zarveldoc"); }

    zv::ManagedObjectModelPtr managedObjectModel();
    // The coordinator with the store open; null (after the fatal-failure path) when the
    // folder, the migration or the store failed.
    zv::PersistentStoreCoordinatorPtr persistentStoreCoordinator();
    // The main context (store-trump merge policy); null when there is no coordinator.
    // Main thread only.
    zv::ManagedObjectContext *managedObjectContext();
    // Whether the main context has been made (nothing made yet means nothing to save).
    bool hasManagedObjectContext() const { return bool(_managedObjectContext); }

    // Opens the store (the damage check, the migration, the file and its schema) on a thread
    // of its own, once, so that the main thread need not wait on the disk for it. A failure
    // takes the fatal-failure path on the main thread. Main thread only.
    void openInBackground();
    // Work on the store that the opening thread does once the store is open, before the main
    // thread is told: each step gets a context of its own on the coordinator, and what it
    // leaves changed is saved there and merged into the main context (saveWorkerContext),
    // so that the main thread does not write to the disk at opening. Called before
    // openInBackground; a store opened on the main thread runs no steps.
    using OpeningStep = std::function<void(zv::ManagedObjectContext &)>;
    void addOpeningStep(OpeningStep step) { _openingSteps.append(std::move(step)); }
    // Runs fn on the main thread once no background opening is under way (at once when there
    // is none); skipped when receiver, if given, is gone by then. Main thread only.
    void whenOpen(QObject *receiver, std::function<void()> fn);
    bool isOpeningInBackground() const { return _opening; }

    // Whether the store was opened for reading only: its folder (or the file) cannot be
    // written, as on a read-only disk. The user is told once at opening; nothing is kept aside,
    // migrated or saved, and a save answers that error.
    bool isReadOnly() const { return bool(_readOnlyError); }

    // At quit, once the work on the store has ended: the store is closed, its write-ahead log
    // checkpointed into the file and removed, so that the library is one file whoever still
    // holds the coordinator (their fetches and saves fail from then on). waitForUse false (work
    // that did not end in time): a connection in use on another thread is not waited for, and
    // the store is then left open (false) for the next start to recover its log.
    bool closeStore(bool waitForUse = true);

    // The "Zarvel" folder in the user's application-support folder, created on demand;
    // a failure to create it goes the fatal-failure path. The path is answered always.
    QString applicationSupportFolder();
    QString storePath();

    // Brings the store at path up to finalModel, one version per step, keeping each
    // replaced store as "<unique>.<model name>.zarveldoc" beside it. True when there is
    // no store (no file, or one holding nothing yet) or it now matches finalModel.
    bool progressivelyMigrateURL(const QString &path, const QString &storeType,
                                 const zv::ManagedObjectModelPtr &finalModel,
                                 zv::Error *error = nullptr);

    // The Save menu action: save the main context under the coordinator's lock; a failure
    // is presented and the changes stay. Once SQLite reports the file damaged nothing more
    // is saved into it; the user is told once, and the next start keeps it aside.
    bool saveAction();
    // Saves the main context under the coordinator's lock when it has changes; true when
    // nothing was left to save. A failure is logged and set in error, and a damaged file is
    // told of once (nothing is presented otherwise: the caller says what failed).
    bool saveMainContext(zv::Error *error = nullptr);
    // Saves a worker thread's context by calling save (which takes the coordinator's lock
    // and answers whether all went well), then merges into the main context, on the main
    // thread, what it committed: also when save failed after a commit. Nothing is merged
    // where no main context has been made by then. Called on the worker.
    bool saveWorkerContext(zv::ManagedObjectContext &context, const std::function<bool()> &save);

    // A store file that is damaged (PRAGMA quick_check, or SQLite reported it during an
    // earlier run) is moved aside as "<unique>.Damaged.zarveldoc" before the store is opened,
    // so that a new one is started, and the user is told. Called on the way to opening it.
    void keepDamagedStoreAside(const QString &path);
    static QString damageMarkerPath(const QString &path);

    // Whether the main context is saved after each change (at the end of the event-loop
    // turn that made it), so that a crash loses nothing the user did. On by default.
    void setSavesAfterEachChange(bool saves) { _savesAfterEachChange = saves; }

    void setFatalErrorHandler(FatalErrorHandler handler)
    {
        _fatalErrorHandler = std::move(handler);
    }
    static void defaultFatalErrorHandler(const zv::Error &error);

private:
    zv::PersistentStoreCoordinatorPtr openReadOnly(const zv::PersistentStoreCoordinatorPtr &coordinator,
                                                   const QString &path);
    void fail(const zv::Error &error);
    void noteSaveFailure(const zv::Error &error);
    void scheduleSave();
    void didOpenInBackground();
    void runOpeningSteps(const zv::PersistentStoreCoordinatorPtr &coordinator);

    struct OpenWaiter
    {
        bool guarded = false;
        QPointer<QObject> receiver;
        std::function<void()> fn;
    };

    std::shared_ptr<std::recursive_mutex> _lock;
    zv::ModelBundle _bundle;
    zv::ManagedObjectModelPtr _managedObjectModel;
    zv::PersistentStoreCoordinatorPtr _persistentStoreCoordinator;
    std::unique_ptr<zv::ManagedObjectContext> _managedObjectContext;
    bool _coordinatorFailed = false;
    zv::Error _readOnlyError; // set when the store was opened for reading only
    bool _savesAfterEachChange = true;
    bool _saveScheduled = false;
    FatalErrorHandler _fatalErrorHandler;
    std::thread _opener;
    bool _opening = false;
    QList<OpenWaiter> _openWaiters;
    QList<OpeningStep> _openingSteps;
    std::optional<zv::Error> _backgroundFailure; // written by the opener, read after its join
    QObject _guard; // lifetime of the change observer and of scheduled saves
};
