#pragma once

#include "FetchRequest.h"
#include "IdentityMap.h"
#include "ManagedObject.h"
#include "PersistentStoreCoordinator.h"
#include "UndoManager.h"
#include "foundation/Error.h"
#include "foundation/NotificationCenter.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace zv {

// Posted by a context (the notification's object) on its own thread: after changes of
// its objects, once per event-loop turn (and before a save, or on
// processPendingChanges() where the thread has no event loop), and after a merge.
// userInfo: kInsertedObjectsKey, kUpdatedObjectsKey, kDeletedObjectsKey, each a
// QVariantList of ManagedObjectPtr.
inline constexpr NotificationName kManagedObjectContextObjectsDidChangeNotification{
    "NSManagedObjectContextObjectsDidChangeNotification"};
// Posted by a context on its thread after a successful save. userInfo: the same three
// keys, each a QVariantList of ManagedObjectID: what the save wrote. It may be handed to
// another thread and merged there.
inline constexpr NotificationName kManagedObjectContextDidSaveNotification{
    "NSManagingContextDidSaveChangesNotification"};
inline constexpr QLatin1StringView kInsertedObjectsKey{"inserted"};
inline constexpr QLatin1StringView kUpdatedObjectsKey{"updated"};
inline constexpr QLatin1StringView kDeletedObjectsKey{"deleted"};

enum class MergePolicy {
    Error,       // a save that finds a row changed since it was read fails
    StoreTrump,  // property by property, what the store holds wins over this context's edit
    ObjectTrump, // this context's values overwrite the store's
};

// The answer of a fetch repeated many times (ManagedObjectContext::
// executeRepeatedFetchRequest), kept by the caller from one fetch to the next.
class RepeatedFetchAnswer
{
public:
    QList<ManagedObjectPtr> objects;
    // Each object's stored version; -1 for an inserted object or one with unsaved changes.
    std::vector<qint64> versions;

    void clear() { *this = RepeatedFetchAnswer(); }

private:
    friend class ManagedObjectContext;
    // What was asked, and the last write to the entity's table the store had seen when it
    // answered (readFromStore: answered by the store alone, no unsaved change mixed in).
    const EntityDescription *_entity = nullptr;
    QString _where;
    QVariantList _bindings;
    QString _order;
    int _limit = 0;
    quint64 _readAt = 0;
    bool _readFromStore = false;
};

// A scratch pad of objects over a coordinator, used on the thread that created it.
// Keeps one object per row, the inserted, updated and deleted objects, and writes
// them in one SQLite transaction on save. Fetches and counts see the context's unsaved
// inserts and edits and leave out its unsaved deletes.
class ManagedObjectContext
{
public:
    // Attaches to the coordinator while holding its lock.
    explicit ManagedObjectContext(PersistentStoreCoordinatorPtr coordinator);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext &) = delete;
    ManagedObjectContext &operator=(const ManagedObjectContext &) = delete;

    PersistentStoreCoordinatorPtr persistentStoreCoordinator() const { return _coordinator; }
    const ManagedObjectModel &managedObjectModel() const { return *_model; }
    QThread *thread() const { return _thread; }

    MergePolicy mergePolicy() const { return _mergePolicy; }
    void setMergePolicy(MergePolicy policy) { _mergePolicy = policy; }

    // A new object of the entity, inserted (attributes at their defaults); null for an
    // unknown entity.
    ManagedObjectPtr insertNewObjectForEntity(const QString &entityName);
    // Marks the object deleted and applies the delete rules of its relationships.
    void deleteObject(const ManagedObjectPtr &object);

    QList<ManagedObjectPtr> executeFetchRequest(const FetchRequest &request,
                                                Error *error = nullptr);
    // -1 and the error on failure.
    qint64 countForFetchRequest(const FetchRequest &request, Error *error = nullptr);
    // executeFetchRequest for a fetch repeated many times over rows that seldom change (an
    // index rebuilt per batch): answer (what the same request answered last time, empty the
    // first time) becomes the new answer, its storage reused, with each object's version so
    // that the caller can tell which entries changed since. Nothing is read when nothing but
    // this context's own saves that only raised versions (a to-many relationship stored
    // elsewhere changed) wrote the entity's table since the last answer; when the context holds
    // every selected row at its stored version, only the rows' keys and versions are read.
    // False and the error on failure (the answer is then empty).
    bool executeRepeatedFetchRequest(const FetchRequest &request, RepeatedFetchAnswer &answer,
                                     Error *error = nullptr);
    // The registered object, or the stored row made into one; null when there is none.
    ManagedObjectPtr existingObjectWithID(const ManagedObjectID &objectID, Error *error = nullptr);

    bool hasChanges() const;
    QList<ManagedObjectPtr> updatedObjects() const;
    QList<ManagedObjectPtr> registeredObjects() const;

    // Writes every change in one transaction while holding the coordinator's lock. On
    // failure nothing is written and the changes stay in the context.
    bool save(Error *error = nullptr);
    // save() for an intermediate save of a job whose end makes the store durable
    // (PersistentStoreCoordinator::makeDurable()) before it counts as done: in a store in
    // write-ahead-log mode this one commit is not waited for on the disk (see
    // SqliteConnection::DeferredSync), set and put back under the coordinator's lock. A power
    // loss may drop it, never damage the file.
    bool saveDeferringSync(Error *error = nullptr);

    // Posts the pending objects-did-change notice now.
    void processPendingChanges();

    // Undo. With an undo manager, the changes made inside an UndoableChanges scope are
    // recorded as one group that undo() reverses (attributes, relationships, inserts and
    // deletes, with their inverses and delete rules); other changes are not recorded. A
    // deletion undone after it was saved brings the object back as a new one, with its
    // values and relationships. Undoing and redoing change the context (unsaved) and post
    // objects-did-change before they end (observers can tell by the undo manager's
    // isUndoing() and isRedoing()). Saves and merges record nothing.
    UndoManager *undoManager() const { return _undoManager.get(); }
    void setUndoManager(std::unique_ptr<UndoManager> manager);

    // The changes made during its life are one undo group of the context (nothing when the
    // context has no undo manager); nested scopes belong to the outermost.
    class UndoableChanges
    {
    public:
        explicit UndoableChanges(ManagedObjectContext *context);
        ~UndoableChanges();
        UndoableChanges(const UndoableChanges &) = delete;
        UndoableChanges &operator=(const UndoableChanges &) = delete;

    private:
        ManagedObjectContext *_context;
    };

    // Takes in what another context saved (a did-save notification), on this
    // context's thread: objects it deleted go away, objects it updated are refreshed
    // while this context's own unsaved edits are kept, objects it inserted are
    // registered. Posts objects-did-change with what changed here.
    void mergeChangesFromContextDidSaveNotification(const Notification &notification);

    QString className() const { return QStringLiteral("ManagedObjectContext"); }

private:
    friend class ManagedObject;

    ManagedObjectPtr objectForRow(const EntityDescription &entity, const StoreRow &row);
    // The same for a row being read by PersistentStoreCoordinator::visitRows(): its columns
    // are read only for an object not registered at that version.
    ManagedObjectPtr objectForReadRow(const EntityDescription &entity, qint64 primaryKey,
                                      qint64 version, const SqliteConnection::Row &row);
    // Whether the row's columns are the entity's stored values as they stand (no archives to
    // decode, no to-one keys).
    static bool isPlainRow(const EntityDescription &entity, const StoreRow &row);
    // Tells fetchRows which rows this context holds already at their stored version.
    PersistentStoreCoordinator::KnownRow knownRows(const EntityDescription &entity) const;
    ManagedObjectPtr makeObject(const EntityDescription &entity);
    void applyRow(ManagedObject &object, const StoreRow &row, bool keepChanges);
    void track(ManagedObject &object);
    void noteChange(ManagedObject &object);
    void scheduleNotice();
    // Whether unsaved inserts, deletions or attribute changes of the entity's objects could
    // change what a fetch of it answers. Relationship changes alone cannot: predicates and
    // sort descriptors name attributes only.
    bool hasLocalChangesFor(const EntityDescription &entity) const;
    void appendInserted(const ManagedObjectPtr &object);
    void removeInserted(const ManagedObject &object);
    bool evaluate(const Predicate &predicate, const ManagedObject &object) const;
    void sortObjects(QList<ManagedObjectPtr> &objects,
                     const QList<FetchSortDescriptor> &sort) const;
    // The entity, the WHERE text and its bindings of a valid request.
    bool validateFetch(const FetchRequest &request, const EntityDescription **entity,
                       QString *where, QVariantList *bindings, Error *error) const;

    // Relationships.
    void loadRelation(ManagedObject &object, int index);
    ManagedObjectPtr toOneTarget(ManagedObject &object, int index);
    void setToOne(ManagedObject &object, int index, const ManagedObjectPtr &target,
                  bool maintainInverse);
    void addToMany(ManagedObject &object, int index, const ManagedObjectPtr &member,
                   bool maintainInverse);
    void removeFromToMany(ManagedObject &object, int index, const ManagedObjectPtr &member,
                          bool maintainInverse);
    void markRelationChanged(ManagedObject &object, int index);
    // Records the reverse of a member added to (or removed from) a to-many's loaded list.
    void recordListChange(ManagedObject &object, int index, const ManagedObjectPtr &member,
                          bool added);
    bool isManyToMany(const EntityDescription &entity, const RelationshipDescription &r) const;
    void forgetObject(ManagedObject &object);

    // Whether saving the updated object writes columns of its row (attributes, to-one keys),
    // not only a higher version.
    static bool changesColumns(const ManagedObject &object);

    // Undo: whether changes are recorded now, and recording one; the objects of an
    // object's relationships (loaded first) and bringing back an object deleted with them.
    bool recordsUndo() const;
    void registerUndo(std::function<void()> action);
    struct RelationSnapshot
    {
        ManagedObjectPtr target;
        QList<ManagedObjectPtr> members;
    };
    QVector<RelationSnapshot> relationSnapshot(ManagedObject &object);
    void setDeletedFlag(const ManagedObjectPtr &object);
    void redeleteObject(const ManagedObjectPtr &object);
    void undeleteObject(const ManagedObjectPtr &object, const QVector<RelationSnapshot> &relations);
    // An attribute set back to a value it held (recording the one it has now).
    void restoreStoredValue(const ManagedObjectPtr &object, int index, const QVariant &value);

    bool validateForSave(Error *error);
    bool writeChanges(SqliteConnection &db, const QList<ManagedObjectPtr> &updated,
                      QList<ManagedObject *> &assignedKeys, Error *error);
    // Takes in the stored row of an updated object that another context saved since this one
    // read it, as the merge policy says; false and the error for a conflict the policy refuses
    // or a row that is gone.
    bool resolveConflict(ManagedObject &object, Error *error);
    void fixInverseLists(ManagedObject &object);
    bool pointsTo(const ManagedObject &object, int index, const ManagedObject *target) const;

    PersistentStoreCoordinatorPtr _coordinator;
    ManagedObjectModelPtr _model;
    QThread *_thread;
    MergePolicy _mergePolicy = MergePolicy::Error;
    // Each entity's default stored values, shared by its new objects until one is set.
    QHash<const EntityDescription *, QVector<QVariant>> _defaultValues;
    // The entity of the last insert and the last defaults used (runs of one entity).
    const EntityDescription *_lastInsertedEntity = nullptr;
    std::pair<const EntityDescription *, const QVector<QVariant> *> _lastDefaults{nullptr, nullptr};
    // The registered object of that ID, or null.
    ManagedObjectPtr registered(const ManagedObjectID &id) const;
    // The identity map, keyed by the model's own entity description and the row key (no
    // entity name to hash or compare).
    IdentityMap _registered;
    QList<ManagedObjectPtr> _inserted;
    // How many of _inserted each entity has, so that a fetch of one entity is not slowed by
    // many unsaved objects of another. Kept by appendInserted() and removeInserted().
    QHash<const EntityDescription *, qsizetype> _insertedCounts;
    QList<ManagedObjectPtr> _deleted;
    QList<ManagedObjectPtr> _changed; // registered objects with edits (tracked)
    QList<ManagedObjectPtr> _pendingInserted;
    QList<ManagedObjectPtr> _pendingUpdated;
    QList<ManagedObjectPtr> _pendingDeleted;
    // What this context knows of the writes to each entity's table: the last write it has
    // accounted for, and the write since which every write was a save of its own that only
    // raised versions (its objects hold those versions).
    struct TableWrites
    {
        quint64 known = 0;
        quint64 onlyOwnVersionsSince = 0;
    };
    QHash<const EntityDescription *, TableWrites> _tableWrites;
    // Takes in what the context's save just committed (under the coordinator's lock).
    void noteCommittedSave(const QList<ManagedObjectPtr> &updated);
    bool _noticeScheduled = false;
    bool _deferSync = false; // the save running is one of saveDeferringSync()
    QObject *_notifier = nullptr;
    std::unique_ptr<UndoManager> _undoManager;
    int _undoableDepth = 0; // UndoableChanges scopes open now
};

using ManagedObjectContextPtr = std::shared_ptr<ManagedObjectContext>;

} // namespace zv
