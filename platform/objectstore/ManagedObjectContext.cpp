// A context's life, its inserts and deletes, the tracking and notices of its changes, and the
// stored rows it makes into its objects (one object per row).
#include "ManagedObjectContext.h"

#include "ManagedObjectContextSupport.h"
#include "ObjectStoreLogging.h"

#include <QObject>

#include <algorithm>

namespace zv {

using namespace objectcontext;

// The thread that constructs the context becomes its thread; inserting and deleting assert that
// they run on it.
ManagedObjectContext::ManagedObjectContext(PersistentStoreCoordinatorPtr coordinator)
    : _coordinator(std::move(coordinator))
    , _thread(QThread::currentThread())
{
    // Held to the end of the constructor, so the model is taken from the coordinator under its
    // lock.
    std::lock_guard lock(*_coordinator);
    // The context keeps the model for its whole life: its caches and identity map are keyed by raw
    // pointers to the model's entity descriptions.
    _model = _coordinator->managedObjectModelPtr();
    // Made here, the notifier belongs to this thread, so calls queued to it run in this thread's
    // event loop.
    _notifier = new QObject;
}

ManagedObjectContext::~ManagedObjectContext()
{
    // The recorded actions hold objects of this context.
    _undoManager.reset();
    // Deleting the receiver also drops calls still queued to it, so the lambda of
    // scheduleNotice(), which captures this, cannot run after the context is gone.
    delete _notifier;
    // Objects can outlive the context through pointers held elsewhere; from here on they answer
    // null for their context. Releasing an object twice changes nothing, so it may stand in
    // several lists.
    auto release = [](const ManagedObjectPtr &object) {
        object->_context = nullptr;
        // Breaks the reference cycles between related objects. (A list without relations
        // is not touched: iterating it for writing would allocate.)
        if (object->_relations.isEmpty())
            return;
        // If A's target is B and B's members hold A, each keeps the other's count above zero until
        // these pointers go.
        for (auto &relation : object->_relations) {
            relation.target.reset();
            relation.members.clear();
            relation.loaded = false;
        }
    };
    // One pass: each object is released and, unless held elsewhere, freed in turn.
    _registered.drain(release);
    // Unsaved inserts have no row key and so are not reached through the identity map.
    for (const ManagedObjectPtr &object : std::as_const(_inserted))
        release(object);
    for (const ManagedObjectPtr &object : std::as_const(_deleted))
        release(object);
    for (const ManagedObjectPtr &object : std::as_const(_changed))
        release(object);
}

ManagedObjectPtr ManagedObjectContext::insertNewObjectForEntity(const QString &entityName)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    // Inserts come in runs of one entity: the last one is tried before the model's table.
    const EntityDescription *entity
        = _lastInsertedEntity && _lastInsertedEntity->name() == entityName
              ? _lastInsertedEntity
              : _model->entity(entityName);
    // An unknown name stores null here, so the next insert asks the model again.
    _lastInsertedEntity = entity;
    if (!entity) {
        qCWarning(lcObjectStore).noquote() << "No entity named" << entityName;
        return nullptr;
    }
    ManagedObjectPtr object = makeObject(*entity);
    // A new object has no stored links, so its empty relations already count as known and need no
    // read from the store.
    if (!object->_relations.isEmpty())
        for (auto &relation : object->_relations)
            relation.loaded = true;
    object->_inserted = true;
    appendInserted(object);
    // Two lists with different lives: this one lasts until the next notice, while _inserted holds
    // the object as an unsaved insert.
    _pendingInserted.append(object);
    // The recorded action holds the object, which therefore lives at least as long as the action.
    // Undoing goes through deleteObject(), so the delete rules apply then too.
    if (recordsUndo())
        registerUndo([this, object] { deleteObject(object); });
    scheduleNotice();
    return object;
}

void ManagedObjectContext::appendInserted(const ManagedObjectPtr &object)
{
    // The list and the count must change together. With two unsaved objects of one entity and one
    // of another, the counts are 2 and 1.
    _inserted.append(object);
    ++_insertedCounts[&object->entity()];
}

void ManagedObjectContext::removeInserted(const ManagedObject &object)
{
    // An object that is not in the list leaves the counts as they are.
    if (!removeOne(_inserted, &object))
        return;
    // An entry goes when its count reaches zero (2 becomes 1 and stays, 1 becomes 0 and is
    // erased), so an entity without unsaved inserts has none.
    const auto count = _insertedCounts.find(&object.entity());
    if (count != _insertedCounts.end() && --count.value() <= 0)
        _insertedCounts.erase(count);
}

ManagedObjectPtr ManagedObjectContext::makeObject(const EntityDescription &entity)
{
    // Two levels of cache: a run of one entity reuses the last pointer, a change of entity looks
    // in the hash, and the defaults are converted to stored form on the first use of an entity.
    if (_lastDefaults.first != &entity) {
        auto defaults = _defaultValues.constFind(&entity);
        if (defaults == _defaultValues.constEnd()) {
            QVector<QVariant> values(entity.attributes().size());
            for (int i = 0; i < entity.attributes().size(); ++i) {
                const AttributeDescription &attribute = entity.attributes()[i];
                // A transformable gets no default here: its value stays a null QVariant.
                if (attribute.type != AttributeType::Transformable)
                    values[i] = storageValue(attribute.type, attribute.defaultValue);
            }
            defaults = _defaultValues.insert(&entity, values);
        }
        // Points into _defaultValues, where an insert may move the values. It is set again after
        // the insert above; an insert made elsewhere would leave it dangling.
        _lastDefaults = {&entity, &*defaults};
    }
    ManagedObjectPtr object
        = ManagedObject::create(this, _model, &entity, _lastDefaults.second->constData());
    // Shares the cached list rather than copying its values. For an object made from a stored row,
    // applyRow() drops this snapshot again.
    object->_snapshot = *_lastDefaults.second;
    return object;
}

void ManagedObjectContext::setDeletedFlag(const ManagedObjectPtr &object)
{
    object->_deleted = true;
    // An object that was never saved has no row to delete, so it leaves _inserted and does not
    // enter _deleted.
    if (object->_inserted) {
        removeInserted(*object);
        // If its insertion was not announced yet, neither insertion nor deletion is reported; if
        // observers have already heard of it, they are told of the deletion.
        if (!removeOne(_pendingInserted, object.get()))
            _pendingDeleted.append(object);
    } else {
        _deleted.append(object);
        // Moves the object from the pending updates to the pending deletions, so one notice does
        // not name it in both.
        removeOne(_pendingUpdated, object.get());
        _pendingDeleted.append(object);
    }
}

void ManagedObjectContext::deleteObject(const ManagedObjectPtr &object)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    if (!object || object->_context != this || object->_deleted)
        return;
    // What the object is linked to, for bringing it back; the changes the delete rules make
    // to other objects below record themselves.
    const bool record = recordsUndo();
    QVector<RelationSnapshot> relations;
    // Taken before the delete rules run, while the links are still complete.
    if (record)
        relations = relationSnapshot(*object);
    // Set before the rules run, which ends cascades that lead back: if A cascades to B and B to A,
    // the inner call finds A deleted and returns.
    setDeletedFlag(object);
    const EntityDescription &entity = object->entity();
    for (int i = 0; i < entity.relationships().size(); ++i) {
        const RelationshipDescription &relationship = entity.relationships()[i];
        // These two rules leave the related objects untouched here.
        if (relationship.deleteRule == DeleteRule::Deny
            || relationship.deleteRule == DeleteRule::NoAction)
            continue;
        // A list of its own, so the loop below is not disturbed if the relation's members change
        // meanwhile, and the objects in it stay alive.
        QList<ManagedObjectPtr> related;
        if (relationship.toMany) {
            loadRelation(*object, i);
            related = object->_relations[i].members;
        } else if (ManagedObjectPtr target = toOneTarget(*object, i)) {
            related.append(target);
        }
        const EntityDescription *destination = _model->entity(relationship.destinationEntity);
        // Relies on the model giving such a relationship an existing destination entity and
        // inverse.
        const int inverse = destination->relationshipIndex(relationship.inverseName);
        const bool inverseToMany = destination->relationships()[inverse].toMany;
        for (const ManagedObjectPtr &other : std::as_const(related)) {
            // An earlier step of the same cascade may have deleted it already.
            if (other->_deleted)
                continue;
            if (relationship.deleteRule == DeleteRule::Cascade) {
                // The nested call applies the other object's own rules and records its own undo
                // action.
                deleteObject(other);
            } else if (inverseToMany) {
                // The false keeps the change to the other object's side; the deleted object's own
                // relation is not edited in return.
                removeFromToMany(*other, inverse, object, false);
            } else if (pointsTo(*other, inverse, object.get())) {
                // Reached only while the other object still points here, so a link it has since
                // made to another object is kept.
                setToOne(*other, inverse, nullptr, false);
            }
        }
    }
    // Registered last, so undone first: the object is back before the others link to it.
    if (record)
        registerUndo([this, object, relations] { undeleteObject(object, relations); });
    scheduleNotice();
}

void ManagedObjectContext::track(ManagedObject &object)
{
    // The flag stands for membership in _changed, which saves searching the list and keeps
    // duplicates out.
    if (object._tracked)
        return;
    object._tracked = true;
    _changed.append(object.shared_from_this());
}

void ManagedObjectContext::noteChange(ManagedObject &object)
{
    // Inserted and deleted objects are reported through their own lists, so an edit does not also
    // make them updates.
    if (object._inserted || object._deleted)
        return;
    track(object);
    // The tracked flag cannot answer this: the pending list is emptied by each notice, while the
    // object stays tracked.
    if (!containsObject(_pendingUpdated, &object))
        _pendingUpdated.append(object.shared_from_this());
    scheduleNotice();
}

void ManagedObjectContext::scheduleNotice()
{
    // Many changes in one event-loop turn share one queued call: three edits in a row give one
    // notice.
    if (_noticeScheduled || !_notifier)
        return;
    _noticeScheduled = true;
    QMetaObject::invokeMethod(
        _notifier,
        [this] {
            // Cleared first, so a change an observer makes during the notice schedules another
            // one.
            _noticeScheduled = false;
            processPendingChanges();
        },
        Qt::QueuedConnection);
}

void ManagedObjectContext::processPendingChanges()
{
    // A direct call may have delivered everything already; the queued call then ends here.
    if (_pendingInserted.isEmpty() && _pendingUpdated.isEmpty() && _pendingDeleted.isEmpty())
        return;
    // Without observers the lists of variants are not built. The pending changes are still
    // dropped, so an observer added later does not hear of them.
    if (!NotificationCenter::defaultCenter().hasObservers(
            kManagedObjectContextObjectsDidChangeNotification, this)) {
        _pendingInserted.clear();
        _pendingUpdated.clear();
        _pendingDeleted.clear();
        return;
    }
    QVariantMap userInfo{{kInsertedObjectsKey, variantList(_pendingInserted)},
                         {kUpdatedObjectsKey, variantList(_pendingUpdated)},
                         {kDeletedObjectsKey, variantList(_pendingDeleted)}};
    // Emptied before posting: what observers change during the post collects for the next notice
    // instead of being wiped afterwards. The notice has its own pointers to the objects.
    _pendingInserted.clear();
    _pendingUpdated.clear();
    _pendingDeleted.clear();
    NotificationCenter::defaultCenter().post(kManagedObjectContextObjectsDidChangeNotification,
                                             this, userInfo);
}

bool ManagedObjectContext::hasChanges() const
{
    if (!_inserted.isEmpty() || !_deleted.isEmpty())
        return true;
    // Being tracked is not enough, since isUpdated() decides whether the object counts as changed.
    for (const ManagedObjectPtr &object : _changed)
        if (object->isUpdated())
            return true;
    return false;
}

QList<ManagedObjectPtr> ManagedObjectContext::updatedObjects() const
{
    QList<ManagedObjectPtr> updated;
    for (const ManagedObjectPtr &object : _changed)
        if (object->isUpdated())
            updated.append(object);
    return updated;
}

QList<ManagedObjectPtr> ManagedObjectContext::registeredObjects() const
{
    QList<ManagedObjectPtr> objects = _registered.values();
    // Unsaved inserts are not in the identity map, so they are added from their own list.
    objects.append(_inserted);
    return objects;
}

// Rows and objects.

bool ManagedObjectContext::isPlainRow(const EntityDescription &entity, const StoreRow &row)
{
    const auto &attributes = entity.attributes();
    // Columns are the attributes followed by one key per to-one, so equal sizes mean no to-one.
    // Three attributes and one to-one give four columns, which is not plain.
    return row.values.size() == attributes.size()
           && std::none_of(attributes.begin(), attributes.end(),
                           [](const auto &a) { return a.type == AttributeType::Transformable; });
}

// Brings the object to the row's state, either replacing everything or, with keepChanges, moving
// only the snapshots under values and relationships edited here.
void ManagedObjectContext::applyRow(ManagedObject &object, const StoreRow &row, bool keepChanges)
{
    const EntityDescription &entity = object.entity();
    // Runs on through both loops. With three attributes, a to-one, a to-many and another to-one,
    // columns 0 to 2 are attributes and 3 and 4 the two keys; the to-many takes none.
    int column = 0;
    const auto &attributes = entity.attributes();
    const bool plainRow = row.values.size() == attributes.size()
                          && std::none_of(attributes.begin(), attributes.end(), [](const auto &a) {
                                 return a.type == AttributeType::Transformable;
                             });
    if (!keepChanges) {
        // The row's values stand as read: no snapshot of their own.
        for (int i = 0; i < attributes.size(); ++i, ++column)
            object._values[i] = plainRow
                                    ? row.values.at(i)
                                    : fromStoredColumn(attributes[i].type, row.values.value(column));
        object.dropSnapshot();
        std::fill(object._changed.begin(), object._changed.end(), false);
    } else {
        // Edited values are kept against the row as their new snapshot; the others take it.
        object.holdSnapshot();
        // Read as 5, edited to 7 and now 6 in the store: the snapshot becomes 6 and the value
        // stays 7. Without the edit, the value becomes 6 too.
        for (int i = 0; i < attributes.size(); ++i, ++column) {
            object._snapshot[i] = fromStoredColumn(attributes[i].type, row.values.value(column));
            if (!object._changed[i])
                object._values[i] = object._snapshot.at(i);
        }
    }
    for (int i = 0; i < entity.relationships().size(); ++i) {
        const RelationshipDescription &relationship = entity.relationships()[i];
        auto &relation = object._relations[i];
        if (!relationship.toMany) {
            // A null or absent column gives key 0.
            const qint64 key = row.values.value(column++).toLongLong();
            // Follows the store even for an edited to-one, whose target is kept below.
            relation.snapshotKey = key;
            if (!(keepChanges && relation.changed)) {
                relation.key = key;
                relation.loaded = false;
                relation.target.reset();
                relation.changed = false;
            }
            continue;
        }
        if (!(keepChanges && relation.changed)) {
            // Forgotten rather than read now: the members are loaded again when next needed.
            relation.loaded = false;
            relation.members.clear();
            relation.snapshotMembers.clear();
            relation.changed = false;
        } else if (isManyToMany(entity, relationship)) {
            QList<qint64> keys;
            // Many-to-many links are not columns of the row, so their stored keys are read
            // separately. If that fails, the earlier snapshot keys stand.
            if (_coordinator->fetchLinkedKeys(entity, relationship, object._primaryKey, keys,
                                              nullptr))
                relation.snapshotMembers = keys;
        }
    }
    // Later reads compare this version with the row's to decide whether the object needs
    // refreshing.
    object._version = row.version;
}

ManagedObjectPtr ManagedObjectContext::objectForRow(const EntityDescription &entity,
                                                    const StoreRow &row)
{
    if (ManagedObjectPtr existing = _registered.value(&entity, row.primaryKey)) {
        if (row.known)
            return existing;
        // A row saved by another context since it was read: refresh an object that
        // holds no edits of this context.
        if (row.version != existing->_version && !existing->hasChanges())
            applyRow(*existing, row, false);
        // An object with edits keeps its old version along with its values, so the difference from
        // the store remains visible to a later save.
        return existing;
    }
    ManagedObjectPtr object;
    if (isPlainRow(entity, row)) {
        // The row's columns are the object's values as they stand (shared, not copied): no
        // defaults to set first.
        object = ManagedObject::create(this, _model, &entity, row.values.constData());
        object->_primaryKey = row.primaryKey;
        object->_version = row.version;
    } else {
        object = makeObject(entity);
        object->_primaryKey = row.primaryKey;
        applyRow(*object, row, false);
    }
    _registered.insert(&entity, row.primaryKey, object);
    return object;
}

ManagedObjectPtr ManagedObjectContext::objectForReadRow(const EntityDescription &entity,
                                                        qint64 primaryKey, qint64 version,
                                                        const SqliteConnection::Row &row)
{
    // One probe of the identity map: the registered object, or the slot for a new one.
    ManagedObjectPtr &slot = _registered.slot(&entity, primaryKey);
    if (slot) {
        // A row saved by another context since it was read: refresh an object that holds no
        // edits of this context. At its version the row's columns are not read at all.
        if (version != slot->_version && !slot->hasChanges()) {
            StoreRow stored;
            stored.primaryKey = primaryKey;
            stored.version = version;
            PersistentStoreCoordinator::readColumns(row, stored.values);
            applyRow(*slot, stored, false);
        }
        return slot;
    }
    // The slot is a place inside the identity map, still empty until it is assigned below; nothing
    // in between may register another object.
    StoreRow stored;
    stored.primaryKey = primaryKey;
    stored.version = version;
    PersistentStoreCoordinator::readColumns(row, stored.values);
    ManagedObjectPtr object;
    if (isPlainRow(entity, stored)) {
        // Moves the values out of stored, which must not be read for them afterwards.
        object = ManagedObject::createTaking(this, _model, &entity, stored.values.data());
        object->_primaryKey = primaryKey;
        object->_version = version;
    } else {
        object = makeObject(entity);
        object->_primaryKey = primaryKey;
        applyRow(*object, stored, false);
    }
    slot = object;
    return object;
}

PersistentStoreCoordinator::KnownRow
ManagedObjectContext::knownRows(const EntityDescription &entity) const
{
    // A registered object at the row's version needs nothing of the row (objectForRow).
    return [this, &entity](qint64 primaryKey, qint64 version) {
        // Captures this and the entity by reference, so the function is usable only while both
        // live. With version 4 held and the row at 5 it answers false.
        const ManagedObjectPtr *found = _registered.find(&entity, primaryKey);
        return found && (*found)->_version == version;
    };
}

ManagedObjectPtr ManagedObjectContext::registered(const ManagedObjectID &id) const
{
    const EntityDescription *entity = _model->entity(id.entityName);
    return entity ? _registered.value(entity, id.primaryKey) : nullptr;
}

ManagedObjectPtr ManagedObjectContext::existingObjectWithID(const ManagedObjectID &objectID,
                                                            Error *error)
{
    // A registered object is answered as it stands, unsaved edits included, without asking the
    // store.
    if (ManagedObjectPtr existing = registered(objectID))
        return existing;
    const EntityDescription *entity = _model->entity(objectID.entityName);
    // An unknown entity or a temporary ID fails before the store is asked.
    if (!entity || objectID.isTemporary()) {
        if (error)
            *error = contextError(ObjectStoreError::Fetch,
                                  QStringLiteral("No object %1").arg(objectID.description()));
        return nullptr;
    }
    StoreRow row;
    bool found = false;
    // A failed read leaves the error to the coordinator; a read that succeeds but finds no row
    // gets its error below.
    if (!_coordinator->fetchRow(*entity, objectID.primaryKey, &row, &found, error))
        return nullptr;
    if (!found) {
        if (error)
            *error = contextError(ObjectStoreError::Fetch,
                                  QStringLiteral("No object %1").arg(objectID.description()));
        return nullptr;
    }
    return objectForRow(*entity, row);
}

void ManagedObjectContext::forgetObject(ManagedObject &object)
{
    // The caller must hold a pointer to the object, since these removals may drop the context's
    // last ones while it is still used below. _pendingDeleted is left alone, so a deletion not yet
    // announced still reaches observers.
    _registered.remove(&object.entity(), object._primaryKey);
    removeOne(_changed, &object);
    removeOne(_deleted, &object);
    removeOne(_pendingInserted, &object);
    removeOne(_pendingUpdated, &object);
    object._tracked = false;
    object._context = nullptr;
    // Lets go of related objects, so that links in both directions do not keep the forgotten
    // object alive.
    for (auto &relation : object._relations) {
        relation.target.reset();
        relation.members.clear();
    }
}

} // namespace zv
