#include "ManagedObjectContext.h"

#include "ArchivedValue.h"
#include "ObjectStoreLogging.h"
#include "foundation/ErrorDomains.h"

#include <QObject>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>

namespace zv {

namespace {

Error contextError(int code, const QString &text)
{
    return Error::withDescription(kCocoaErrorDomain, code, text);
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The order every fetch ends with (one shared text: fetch plans are keyed by it).
const QString &contextPrimaryKeyOrder()
{
    static const QString order = QStringLiteral("\"_pk\"");
    return order;
}

// The stored form of a transformable value: its archive.
QVariant archiveBytes(const QVariant &value, Error *error)
{
    const auto archived = value.value<ArchivedValuePtr>();
    if (!archived)
        return QVariant();
    return archived->data(error);
}

bool sameStoredValue(AttributeType type, const QVariant &a, const QVariant &b)
{
    if (type == AttributeType::Transformable)
        return archiveBytes(a, nullptr) == archiveBytes(b, nullptr) && a.isNull() == b.isNull();
    return compareStoredValues(a, b) == 0;
}

QVariant fromStoredColumn(AttributeType type, const QVariant &column)
{
    if (type == AttributeType::Transformable) {
        if (column.isNull())
            return QVariant();
        return QVariant::fromValue(ArchivedValue::fromData(column.toByteArray()));
    }
    return column;
}

QVariantList objectList(const QList<ManagedObjectPtr> &objects)
{
    QVariantList list;
    list.reserve(objects.size());
    for (const ManagedObjectPtr &object : objects)
        list.append(QVariant::fromValue(object));
    return list;
}

QVariantList idList(const QList<ManagedObjectID> &ids)
{
    QVariantList list;
    list.reserve(ids.size());
    for (const ManagedObjectID &id : ids)
        list.append(QVariant::fromValue(id));
    return list;
}

QList<ManagedObjectID> idsFromList(const QVariant &value)
{
    QList<ManagedObjectID> ids;
    for (const QVariant &entry : value.toList())
        if (entry.metaType() == QMetaType::fromType<ManagedObjectID>())
            ids.append(entry.value<ManagedObjectID>());
    return ids;
}

template<class T>
bool removeOne(QList<T> &list, const ManagedObject *object)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].get() == object) {
            list.removeAt(i);
            return true;
        }
    }
    return false;
}

template<class T>
bool containsObject(const QList<T> &list, const ManagedObject *object)
{
    for (const auto &entry : list)
        if (entry.get() == object)
            return true;
    return false;
}

} // namespace

ManagedObjectContext::ManagedObjectContext(PersistentStoreCoordinatorPtr coordinator)
    : _coordinator(std::move(coordinator))
    , _thread(QThread::currentThread())
{
    std::lock_guard lock(*_coordinator);
    _model = _coordinator->managedObjectModelPtr();
    _notifier = new QObject;
}

ManagedObjectContext::~ManagedObjectContext()
{
    // The recorded actions hold objects of this context.
    _undoManager.reset();
    delete _notifier;
    auto release = [](const ManagedObjectPtr &object) {
        object->_context = nullptr;
        // Breaks the reference cycles between related objects. (A list without relations
        // is not touched: iterating it for writing would allocate.)
        if (object->_relations.isEmpty())
            return;
        for (auto &relation : object->_relations) {
            relation.target.reset();
            relation.members.clear();
            relation.loaded = false;
        }
    };
    // One pass: each object is released and, unless held elsewhere, freed in turn.
    _registered.drain(release);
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
    _lastInsertedEntity = entity;
    if (!entity) {
        qCWarning(lcObjectStore).noquote() << "No entity named" << entityName;
        return nullptr;
    }
    ManagedObjectPtr object = makeObject(*entity);
    if (!object->_relations.isEmpty())
        for (auto &relation : object->_relations)
            relation.loaded = true;
    object->_inserted = true;
    _inserted.append(object);
    _pendingInserted.append(object);
    if (recordsUndo())
        registerUndo([this, object] { deleteObject(object); });
    scheduleNotice();
    return object;
}

ManagedObjectPtr ManagedObjectContext::makeObject(const EntityDescription &entity)
{
    if (_lastDefaults.first != &entity) {
        auto defaults = _defaultValues.constFind(&entity);
        if (defaults == _defaultValues.constEnd()) {
            QVector<QVariant> values(entity.attributes().size());
            for (int i = 0; i < entity.attributes().size(); ++i) {
                const AttributeDescription &attribute = entity.attributes()[i];
                if (attribute.type != AttributeType::Transformable)
                    values[i] = storageValue(attribute.type, attribute.defaultValue);
            }
            defaults = _defaultValues.insert(&entity, values);
        }
        _lastDefaults = {&entity, &*defaults};
    }
    ManagedObjectPtr object
        = ManagedObject::create(this, _model, &entity, _lastDefaults.second->constData());
    object->_snapshot = *_lastDefaults.second;
    return object;
}

void ManagedObjectContext::setDeletedFlag(const ManagedObjectPtr &object)
{
    object->_deleted = true;
    if (object->_inserted) {
        removeOne(_inserted, object.get());
        if (!removeOne(_pendingInserted, object.get()))
            _pendingDeleted.append(object);
    } else {
        _deleted.append(object);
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
    if (record)
        relations = relationSnapshot(*object);
    setDeletedFlag(object);
    const EntityDescription &entity = object->entity();
    for (int i = 0; i < entity.relationships().size(); ++i) {
        const RelationshipDescription &relationship = entity.relationships()[i];
        if (relationship.deleteRule == DeleteRule::Deny
            || relationship.deleteRule == DeleteRule::NoAction)
            continue;
        QList<ManagedObjectPtr> related;
        if (relationship.toMany) {
            loadRelation(*object, i);
            related = object->_relations[i].members;
        } else if (ManagedObjectPtr target = toOneTarget(*object, i)) {
            related.append(target);
        }
        const EntityDescription *destination = _model->entity(relationship.destinationEntity);
        const int inverse = destination->relationshipIndex(relationship.inverseName);
        const bool inverseToMany = destination->relationships()[inverse].toMany;
        for (const ManagedObjectPtr &other : std::as_const(related)) {
            if (other->_deleted)
                continue;
            if (relationship.deleteRule == DeleteRule::Cascade) {
                deleteObject(other);
            } else if (inverseToMany) {
                removeFromToMany(*other, inverse, object, false);
            } else if (pointsTo(*other, inverse, object.get())) {
                setToOne(*other, inverse, nullptr, false);
            }
        }
    }
    // Registered last, so undone first: the object is back before the others link to it.
    if (record)
        registerUndo([this, object, relations] { undeleteObject(object, relations); });
    scheduleNotice();
}

// Undo.

void ManagedObjectContext::setUndoManager(std::unique_ptr<UndoManager> manager)
{
    _undoManager = std::move(manager);
    if (_undoManager)
        _undoManager->setActionsRanHandler([this] { processPendingChanges(); });
}

ManagedObjectContext::UndoableChanges::UndoableChanges(ManagedObjectContext *context)
    : _context(context && context->_undoManager ? context : nullptr)
{
    if (!_context)
        return;
    ++_context->_undoableDepth;
    _context->_undoManager->beginUndoGrouping();
}

ManagedObjectContext::UndoableChanges::~UndoableChanges()
{
    if (!_context || !_context->_undoManager)
        return;
    // Changes waiting for their notice belong to this group; they are posted first.
    _context->processPendingChanges();
    _context->_undoManager->endUndoGrouping();
    --_context->_undoableDepth;
}

bool ManagedObjectContext::recordsUndo() const
{
    return _undoManager && _undoManager->isUndoRegistrationEnabled()
           && (_undoableDepth > 0 || _undoManager->isUndoing() || _undoManager->isRedoing());
}

void ManagedObjectContext::registerUndo(std::function<void()> action)
{
    if (recordsUndo())
        _undoManager->registerUndo(std::move(action));
}

QVector<ManagedObjectContext::RelationSnapshot>
ManagedObjectContext::relationSnapshot(ManagedObject &object)
{
    QVector<RelationSnapshot> relations(object.entity().relationships().size());
    for (int i = 0; i < relations.size(); ++i) {
        loadRelation(object, i);
        relations[i].target = object._relations[i].target;
        relations[i].members = object._relations[i].members;
    }
    return relations;
}

void ManagedObjectContext::redeleteObject(const ManagedObjectPtr &object)
{
    // Redoes a delete whose delete rules' changes redo themselves: only the object goes.
    if (!object || object->_context != this || object->_deleted)
        return;
    const QVector<RelationSnapshot> relations = relationSnapshot(*object);
    setDeletedFlag(object);
    registerUndo([this, object, relations] { undeleteObject(object, relations); });
    scheduleNotice();
}

void ManagedObjectContext::undeleteObject(const ManagedObjectPtr &object,
                                          const QVector<RelationSnapshot> &relations)
{
    if (!object || !object->_deleted)
        return;
    if (object->_context == this) {
        // The delete is not saved: the object simply stays.
        object->_deleted = false;
        if (object->_inserted) {
            _inserted.append(object);
            if (!removeOne(_pendingDeleted, object.get()))
                _pendingInserted.append(object);
        } else {
            removeOne(_deleted, object.get());
            removeOne(_pendingDeleted, object.get());
            if (!containsObject(_pendingUpdated, object.get()))
                _pendingUpdated.append(object);
        }
    } else if (!object->_context && relations.size() == object->_relations.size()) {
        // The delete was saved: the object comes back as a new one, with its values and the
        // objects it was linked to.
        object->_context = this;
        object->_deleted = false;
        object->_inserted = true;
        object->_primaryKey = 0;
        object->_version = 0;
        object->_tracked = false;
        object->holdSnapshot();
        std::fill(object->_changed.begin(), object->_changed.end(), false);
        for (int i = 0; i < relations.size(); ++i) {
            auto &relation = object->_relations[i];
            relation.loaded = true;
            relation.key = 0;
            relation.snapshotKey = 0;
            relation.snapshotMembers.clear();
            relation.changed = false;
            relation.target = relations.at(i).target;
            relation.members = relations.at(i).members;
        }
        _inserted.append(object);
        _pendingInserted.append(object);
    } else {
        return;
    }
    registerUndo([this, object] { redeleteObject(object); });
    scheduleNotice();
}

void ManagedObjectContext::restoreStoredValue(const ManagedObjectPtr &object, int index,
                                              const QVariant &value)
{
    if (!object || object->_context != this || object->_deleted)
        return;
    registerUndo([this, object, index, now = object->_values[index]] {
        restoreStoredValue(object, index, now);
    });
    object->putStoredValue(index, value);
    noteChange(*object);
}

void ManagedObjectContext::track(ManagedObject &object)
{
    if (object._tracked)
        return;
    object._tracked = true;
    _changed.append(object.shared_from_this());
}

void ManagedObjectContext::noteChange(ManagedObject &object)
{
    if (object._inserted || object._deleted)
        return;
    track(object);
    if (!containsObject(_pendingUpdated, &object))
        _pendingUpdated.append(object.shared_from_this());
    scheduleNotice();
}

void ManagedObjectContext::scheduleNotice()
{
    if (_noticeScheduled || !_notifier)
        return;
    _noticeScheduled = true;
    QMetaObject::invokeMethod(
        _notifier,
        [this] {
            _noticeScheduled = false;
            processPendingChanges();
        },
        Qt::QueuedConnection);
}

void ManagedObjectContext::processPendingChanges()
{
    if (_pendingInserted.isEmpty() && _pendingUpdated.isEmpty() && _pendingDeleted.isEmpty())
        return;
    if (!NotificationCenter::defaultCenter().hasObservers(
            kManagedObjectContextObjectsDidChangeNotification, this)) {
        _pendingInserted.clear();
        _pendingUpdated.clear();
        _pendingDeleted.clear();
        return;
    }
    QVariantMap userInfo{{kInsertedObjectsKey, objectList(_pendingInserted)},
                         {kUpdatedObjectsKey, objectList(_pendingUpdated)},
                         {kDeletedObjectsKey, objectList(_pendingDeleted)}};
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
    for (const ManagedObjectPtr &object : _changed)
        if (object->isUpdated())
            return true;
    return false;
}

QList<ManagedObjectPtr> ManagedObjectContext::insertedObjects() const
{
    return _inserted;
}

QList<ManagedObjectPtr> ManagedObjectContext::updatedObjects() const
{
    QList<ManagedObjectPtr> updated;
    for (const ManagedObjectPtr &object : _changed)
        if (object->isUpdated())
            updated.append(object);
    return updated;
}

QList<ManagedObjectPtr> ManagedObjectContext::deletedObjects() const
{
    return _deleted;
}

QList<ManagedObjectPtr> ManagedObjectContext::registeredObjects() const
{
    QList<ManagedObjectPtr> objects = _registered.values();
    objects.append(_inserted);
    return objects;
}

// Rows and objects.

bool ManagedObjectContext::isPlainRow(const EntityDescription &entity, const StoreRow &row)
{
    const auto &attributes = entity.attributes();
    return row.values.size() == attributes.size()
           && std::none_of(attributes.begin(), attributes.end(),
                           [](const auto &a) { return a.type == AttributeType::Transformable; });
}

void ManagedObjectContext::applyRow(ManagedObject &object, const StoreRow &row, bool keepChanges)
{
    const EntityDescription &entity = object.entity();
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
            const qint64 key = row.values.value(column++).toLongLong();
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
            relation.loaded = false;
            relation.members.clear();
            relation.snapshotMembers.clear();
            relation.changed = false;
        } else if (isManyToMany(entity, relationship)) {
            QList<qint64> keys;
            if (_coordinator->fetchLinkedKeys(entity, relationship, object._primaryKey, keys,
                                              nullptr))
                relation.snapshotMembers = keys;
        }
    }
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
    StoreRow stored;
    stored.primaryKey = primaryKey;
    stored.version = version;
    PersistentStoreCoordinator::readColumns(row, stored.values);
    ManagedObjectPtr object;
    if (isPlainRow(entity, stored)) {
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
    if (ManagedObjectPtr existing = registered(objectID))
        return existing;
    const EntityDescription *entity = _model->entity(objectID.entityName);
    if (!entity || objectID.isTemporary()) {
        if (error)
            *error = contextError(ObjectStoreError::Fetch,
                                  QStringLiteral("No object %1").arg(objectID.description()));
        return nullptr;
    }
    StoreRow row;
    bool found = false;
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

// Relationships.

bool ManagedObjectContext::isManyToMany(const EntityDescription &entity,
                                        const RelationshipDescription &relationship) const
{
    Q_UNUSED(entity);
    if (!relationship.toMany)
        return false;
    const EntityDescription *destination = _model->entity(relationship.destinationEntity);
    const RelationshipDescription *inverse
        = destination ? destination->relationship(relationship.inverseName) : nullptr;
    return inverse && inverse->toMany;
}

bool ManagedObjectContext::pointsTo(const ManagedObject &object, int index,
                                    const ManagedObject *target) const
{
    const auto &relation = object._relations[index];
    if (relation.loaded)
        return relation.target.get() == target;
    return target && target->_primaryKey != 0 && relation.key == target->_primaryKey;
}

void ManagedObjectContext::loadRelation(ManagedObject &object, int index)
{
    auto &relation = object._relations[index];
    if (relation.loaded)
        return;
    const EntityDescription &entity = object.entity();
    const RelationshipDescription &relationship = entity.relationships()[index];
    const EntityDescription *destination = _model->entity(relationship.destinationEntity);
    const int inverse = destination->relationshipIndex(relationship.inverseName);
    relation.loaded = true;
    if (!relationship.toMany) {
        relation.target.reset();
        if (relation.key != 0) {
            Error error;
            relation.target = existingObjectWithID({destination->name(), relation.key}, &error);
            if (!relation.target)
                qCWarning(lcObjectStore).noquote()
                    << "Dangling" << relationship.name << "of" << object.description() << ":"
                    << error.localizedDescription();
        }
        return;
    }
    relation.members.clear();
    relation.snapshotMembers.clear();
    if (object._primaryKey == 0)
        return;
    Error error;
    if (isManyToMany(entity, relationship)) {
        QList<qint64> keys;
        if (!_coordinator->fetchLinkedKeys(entity, relationship, object._primaryKey, keys,
                                           &error)) {
            qCWarning(lcObjectStore).noquote()
                << "Cannot read" << relationship.name << "of" << object.description() << ":"
                << error.localizedDescription();
            return;
        }
        relation.snapshotMembers = keys;
        for (qint64 key : std::as_const(keys))
            if (ManagedObjectPtr member = existingObjectWithID({destination->name(), key}))
                relation.members.append(member);
        return;
    }
    QList<StoreRow> rows;
    if (!_coordinator->fetchRows(*destination, quoted(relationship.inverseName) + " = ?",
                                 {object._primaryKey}, contextPrimaryKeyOrder(), 0, rows, &error,
                                 knownRows(*destination))) {
        qCWarning(lcObjectStore).noquote()
            << "Cannot read" << relationship.name << "of" << object.description() << ":"
            << error.localizedDescription();
        return;
    }
    for (const StoreRow &row : std::as_const(rows)) {
        ManagedObjectPtr member = objectForRow(*destination, row);
        if (pointsTo(*member, inverse, &object))
            relation.members.append(member);
    }
    // Objects of this context that point here but are not stored so yet.
    auto addPending = [&](const QList<ManagedObjectPtr> &candidates) {
        for (const ManagedObjectPtr &candidate : candidates)
            if (&candidate->entity() == destination && pointsTo(*candidate, inverse, &object)
                && !containsObject(relation.members, candidate.get()))
                relation.members.append(candidate);
    };
    addPending(_changed);
    addPending(_inserted);
}

ManagedObjectPtr ManagedObjectContext::toOneTarget(ManagedObject &object, int index)
{
    loadRelation(object, index);
    return object._relations[index].target;
}

void ManagedObjectContext::markRelationChanged(ManagedObject &object, int index)
{
    auto &relation = object._relations[index];
    if (!object.entity().relationships()[index].toMany) {
        const qint64 key = relation.target ? relation.target->_primaryKey : 0;
        relation.changed = (relation.target && key == 0) || key != relation.snapshotKey;
    } else {
        relation.changed = true;
    }
    noteChange(object);
}

void ManagedObjectContext::setToOne(ManagedObject &object, int index,
                                    const ManagedObjectPtr &target, bool maintainInverse)
{
    const RelationshipDescription &relationship = object.entity().relationships()[index];
    if (target
        && (target->entityName() != relationship.destinationEntity || target->_context != this
            || target->_deleted)) {
        qCWarning(lcObjectStore).noquote() << "Refused" << relationship.name << "of"
                                           << object.description() << "->" << target->description();
        return;
    }
    const ManagedObjectPtr old = toOneTarget(object, index);
    if (old == target)
        return;
    if (recordsUndo())
        registerUndo([this, self = object.shared_from_this(), index, old] {
            setToOne(*self, index, old, false);
        });
    object._relations[index].target = target;
    object._relations[index].loaded = true;
    markRelationChanged(object, index);
    if (!maintainInverse)
        return;
    const EntityDescription *destination = _model->entity(relationship.destinationEntity);
    const int inverse = destination->relationshipIndex(relationship.inverseName);
    const bool inverseToMany = destination->relationships()[inverse].toMany;
    ManagedObjectPtr self = object.shared_from_this();
    if (old && !old->_deleted) {
        if (inverseToMany)
            removeFromToMany(*old, inverse, self, false);
        else
            setToOne(*old, inverse, nullptr, false);
    }
    if (target) {
        if (inverseToMany) {
            addToMany(*target, inverse, self, false);
        } else {
            const ManagedObjectPtr previous = toOneTarget(*target, inverse);
            if (previous && previous != self)
                setToOne(*previous, index, nullptr, false);
            setToOne(*target, inverse, self, false);
        }
    }
}

void ManagedObjectContext::addToMany(ManagedObject &object, int index,
                                     const ManagedObjectPtr &member, bool maintainInverse)
{
    const EntityDescription &entity = object.entity();
    const RelationshipDescription &relationship = entity.relationships()[index];
    if (member->entityName() != relationship.destinationEntity || member->_context != this
        || member->_deleted) {
        qCWarning(lcObjectStore).noquote() << "Refused" << relationship.name << "of"
                                           << object.description() << "+" << member->description();
        return;
    }
    const EntityDescription *destination = _model->entity(relationship.destinationEntity);
    const int inverse = destination->relationshipIndex(relationship.inverseName);
    auto &relation = object._relations[index];
    if (!isManyToMany(entity, relationship)) {
        if (maintainInverse) {
            setToOne(*member, inverse, object.shared_from_this(), true);
            return;
        }
        if (relation.loaded && !containsObject(relation.members, member.get())) {
            relation.members.append(member);
            recordListChange(object, index, member, true);
        }
        markRelationChanged(object, index);
        return;
    }
    loadRelation(object, index);
    if (containsObject(relation.members, member.get()))
        return;
    relation.members.append(member);
    recordListChange(object, index, member, true);
    markRelationChanged(object, index);
    if (maintainInverse)
        addToMany(*member, inverse, object.shared_from_this(), false);
}

void ManagedObjectContext::recordListChange(ManagedObject &object, int index,
                                            const ManagedObjectPtr &member, bool added)
{
    if (!recordsUndo())
        return;
    registerUndo([this, self = object.shared_from_this(), index, member, added] {
        if (added)
            removeFromToMany(*self, index, member, false);
        else
            addToMany(*self, index, member, false);
    });
}

void ManagedObjectContext::removeFromToMany(ManagedObject &object, int index,
                                            const ManagedObjectPtr &member, bool maintainInverse)
{
    const EntityDescription &entity = object.entity();
    const RelationshipDescription &relationship = entity.relationships()[index];
    const EntityDescription *destination = _model->entity(relationship.destinationEntity);
    const int inverse = destination->relationshipIndex(relationship.inverseName);
    auto &relation = object._relations[index];
    if (!isManyToMany(entity, relationship)) {
        if (maintainInverse) {
            if (pointsTo(*member, inverse, &object))
                setToOne(*member, inverse, nullptr, true);
            return;
        }
        if (relation.loaded && removeOne(relation.members, member.get()))
            recordListChange(object, index, member, false);
        markRelationChanged(object, index);
        return;
    }
    loadRelation(object, index);
    if (!removeOne(relation.members, member.get()))
        return;
    recordListChange(object, index, member, false);
    markRelationChanged(object, index);
    if (maintainInverse && !member->_deleted)
        removeFromToMany(*member, inverse, object.shared_from_this(), false);
}

void ManagedObjectContext::forgetObject(ManagedObject &object)
{
    _registered.remove(&object.entity(), object._primaryKey);
    removeOne(_changed, &object);
    removeOne(_deleted, &object);
    removeOne(_pendingInserted, &object);
    removeOne(_pendingUpdated, &object);
    object._tracked = false;
    object._context = nullptr;
    for (auto &relation : object._relations) {
        relation.target.reset();
        relation.members.clear();
    }
}

// Fetching.

bool ManagedObjectContext::validateFetch(const FetchRequest &request,
                                         const EntityDescription **entity, QString *where,
                                         QVariantList *bindings, Error *error) const
{
    *entity = _model->entity(request.entityName);
    if (!*entity) {
        if (error)
            *error = contextError(ObjectStoreError::Fetch,
                                  QStringLiteral("No entity named %1").arg(request.entityName));
        return false;
    }
    // Checked while its bindings are gathered (one walk over the tree).
    *where = request.predicate.validatedSql(**entity, *bindings, error);
    if (where->isNull())
        return false;
    for (const FetchSortDescriptor &sort : request.sortDescriptors) {
        const AttributeDescription *attribute = (*entity)->attribute(sort.key);
        if (!attribute || attribute->type == AttributeType::Transformable) {
            if (error)
                *error = contextError(
                    ObjectStoreError::Fetch,
                    QStringLiteral("Cannot sort %1 by %2").arg(request.entityName, sort.key));
            return false;
        }
    }
    return true;
}

bool ManagedObjectContext::hasLocalChangesFor(const EntityDescription &entity) const
{
    auto any = [&](const QList<ManagedObjectPtr> &objects) {
        for (const ManagedObjectPtr &object : objects)
            if (&object->entity() == &entity)
                return true;
        return false;
    };
    return any(_inserted) || any(_deleted) || any(_changed);
}

bool ManagedObjectContext::evaluate(const Predicate &predicate, const ManagedObject &object) const
{
    return predicate.evaluate(object.entity(),
                              [&](const QString &key) { return object.storedValueForKey(key); });
}

void ManagedObjectContext::sortObjects(QList<ManagedObjectPtr> &objects,
                                       const QList<FetchSortDescriptor> &sort) const
{
    if (sort.isEmpty())
        return;
    std::stable_sort(
        objects.begin(), objects.end(), [&](const ManagedObjectPtr &a, const ManagedObjectPtr &b) {
            for (const FetchSortDescriptor &descriptor : sort) {
                const int c = compareStoredValues(a->storedValueForKey(descriptor.key),
                                                  b->storedValueForKey(descriptor.key));
                if (c != 0)
                    return descriptor.ascending ? c < 0 : c > 0;
            }
            return false;
        });
}

QList<ManagedObjectPtr> ManagedObjectContext::executeFetchRequest(const FetchRequest &request,
                                                                  Error *error)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    const EntityDescription *entity = nullptr;
    QString where;
    QVariantList bindings;
    if (!validateFetch(request, &entity, &where, &bindings, error))
        return {};
    QList<ManagedObjectPtr> results;
    if (!hasLocalChangesFor(*entity)) {
        QString order = contextPrimaryKeyOrder();
        if (!request.sortDescriptors.isEmpty()) {
            QStringList keys;
            for (const FetchSortDescriptor &sort : request.sortDescriptors)
                keys.append(quoted(sort.key)
                            + (sort.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
            keys.append(order);
            order = keys.join(QStringLiteral(", "));
        }
        if (!_coordinator->visitRows(
                *entity, where, bindings, order, request.fetchLimit,
                [&](qint64 primaryKey, qint64 version, const SqliteConnection::Row &row) {
                    results.append(objectForReadRow(*entity, primaryKey, version, row));
                    return true;
                },
                error))
            return {};
        return results;
    }
    QList<ManagedObjectPtr> stored;
    if (!_coordinator->visitRows(
            *entity, where, bindings, contextPrimaryKeyOrder(), 0,
            [&](qint64 primaryKey, qint64 version, const SqliteConnection::Row &row) {
                stored.append(objectForReadRow(*entity, primaryKey, version, row));
                return true;
            },
            error))
        return {};
    QSet<const ManagedObject *> included;
    for (const ManagedObjectPtr &object : std::as_const(stored)) {
        if (object->_deleted || (object->isUpdated() && !evaluate(request.predicate, *object)))
            continue;
        included.insert(object.get());
        results.append(object);
    }
    for (const ManagedObjectPtr &object : std::as_const(_changed))
        if (&object->entity() == entity && object->isUpdated() && !included.contains(object.get())
            && evaluate(request.predicate, *object))
            results.append(object);
    for (const ManagedObjectPtr &object : std::as_const(_inserted))
        if (&object->entity() == entity && evaluate(request.predicate, *object))
            results.append(object);
    sortObjects(results, request.sortDescriptors);
    if (request.fetchLimit > 0 && results.size() > request.fetchLimit)
        results.resize(request.fetchLimit);
    return results;
}

bool ManagedObjectContext::executeRepeatedFetchRequest(const FetchRequest &request,
                                                       RepeatedFetchAnswer &answer, Error *error)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    QList<ManagedObjectPtr> &objects = answer.objects;
    std::vector<qint64> &versions = answer.versions;
    const auto fail = [&] {
        answer.clear();
        return false;
    };
    const EntityDescription *entity = nullptr;
    QString where;
    QVariantList bindings;
    if (!validateFetch(request, &entity, &where, &bindings, error))
        return fail();
    QStringList orderKeys;
    for (const FetchSortDescriptor &sort : request.sortDescriptors)
        orderKeys.append(quoted(sort.key)
                         + (sort.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    orderKeys.append(QStringLiteral("\"_pk\""));
    const QString order = orderKeys.join(QStringLiteral(", "));
    const bool sameRequest = answer._readFromStore && answer._entity == entity
                             && answer._limit == request.fetchLimit && answer._where == where
                             && answer._order == order && answer._bindings == bindings;
    answer._readFromStore = false;
    if (!hasLocalChangesFor(*entity)) {
        // Read first: a write after it shows as a newer write next time.
        const quint64 lastWrite = _coordinator->lastWrite(*entity);
        TableWrites &writes = _tableWrites[entity];
        const auto answered = [&] {
            if (writes.known != lastWrite) {
                writes.known = lastWrite;
                writes.onlyOwnVersionsSince = lastWrite;
            }
            answer._entity = entity;
            answer._where = where;
            answer._bindings = bindings;
            answer._order = order;
            answer._limit = request.fetchLimit;
            answer._readAt = lastWrite;
            answer._readFromStore = true;
            return true;
        };
        if (sameRequest && writes.known == lastWrite
            && answer._readAt >= writes.onlyOwnVersionsSince) {
            // No row came or went and no column changed: the same objects, at the versions
            // this context's saves gave them.
            for (qsizetype i = 0; i < objects.size(); ++i)
                versions[size_t(i)] = objects.at(i)->_version;
            return answered();
        }
        // Each row is matched first against the previous answer's object at its place (a
        // repeated fetch mostly answers the same objects), then against the identity map.
        // An object leaves the map only through forgetObject, which clears its context.
        const qsizetype previous = objects.size();
        qsizetype count = 0;
        bool held = true;
        const bool read = _coordinator->fetchRowVersions(
            *entity, where, bindings, order, request.fetchLimit,
            [&](qint64 primaryKey, qint64 version) {
                const ManagedObject *hint = count < previous ? objects.at(count).get() : nullptr;
                if (!(hint && hint->_context == this && hint->_entity == entity
                      && hint->_primaryKey == primaryKey && hint->_version == version
                      && !hint->_inserted)) {
                    const ManagedObjectPtr *found = _registered.find(entity, primaryKey);
                    if (!found || (*found)->_version != version) {
                        held = false;
                        return false;
                    }
                    if (count < previous)
                        objects[count] = *found;
                    else
                        objects.append(*found);
                }
                if (size_t(count) < versions.size())
                    versions[size_t(count)] = version;
                else
                    versions.push_back(version);
                ++count;
                return true;
            },
            error);
        if (!read)
            return fail();
        if (held) {
            objects.resize(count);
            versions.resize(size_t(count));
            return answered();
        }
    }
    // Rows read for the first time, saved elsewhere since, or unsaved changes: the full fetch.
    Error fetchError;
    objects = executeFetchRequest(request, &fetchError);
    if (fetchError) {
        if (error)
            *error = fetchError;
        return fail();
    }
    versions.resize(size_t(objects.size()));
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const ManagedObject &object = *objects.at(i);
        versions[size_t(i)] = object._inserted || object.hasChanges() ? -1 : object._version;
    }
    return true;
}

qint64 ManagedObjectContext::countForFetchRequest(const FetchRequest &request, Error *error)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    const EntityDescription *entity = nullptr;
    QString where;
    QVariantList bindings;
    if (!validateFetch(request, &entity, &where, &bindings, error))
        return -1;
    qint64 count = 0;
    if (!hasLocalChangesFor(*entity)) {
        count = _coordinator->countRows(*entity, where, bindings, error);
    } else {
        QSet<qint64> keys;
        if (!_coordinator->fetchPrimaryKeys(*entity, where, bindings, keys, error))
            return -1;
        count = keys.size();
        auto adjust = [&](const QList<ManagedObjectPtr> &objects) {
            for (const ManagedObjectPtr &object : objects) {
                if (&object->entity() != entity || object->_primaryKey == 0)
                    continue;
                const bool stored = keys.contains(object->_primaryKey);
                const bool matches
                    = !object->_deleted
                      && (!object->isUpdated() ? stored : evaluate(request.predicate, *object));
                count += int(matches) - int(stored);
            }
        };
        QList<ManagedObjectPtr> touched = _changed;
        for (const ManagedObjectPtr &object : std::as_const(_deleted))
            if (!object->_tracked)
                touched.append(object);
        adjust(touched);
        for (const ManagedObjectPtr &object : std::as_const(_inserted))
            if (&object->entity() == entity && evaluate(request.predicate, *object))
                ++count;
    }
    if (count >= 0 && request.fetchLimit > 0)
        count = std::min<qint64>(count, request.fetchLimit);
    return count;
}

// Saving.

bool ManagedObjectContext::validateForSave(Error *error)
{
    auto checkMandatory = [&](const ManagedObjectPtr &object) {
        const auto &attributes = object->entity().attributes();
        for (int i = 0; i < attributes.size(); ++i) {
            if (!attributes[i].optional && object->_values[i].isNull()) {
                if (error)
                    *error = Error(kCocoaErrorDomain,
                                   ObjectStoreError::ValidationMissingMandatoryProperty,
                                   {{kLocalizedDescriptionKey,
                                     QStringLiteral("%1 is a required value of %2.")
                                         .arg(attributes[i].name, object->entityName())}});
                return false;
            }
        }
        return true;
    };
    // Objects are looked at only when some entity has a mandatory attribute.
    const bool anyMandatory = std::any_of(
        _model->entities().begin(), _model->entities().end(), [](const EntityDescription &e) {
            return std::any_of(e.attributes().begin(), e.attributes().end(),
                               [](const AttributeDescription &a) { return !a.optional; });
        });
    if (anyMandatory) {
        for (const ManagedObjectPtr &object : std::as_const(_inserted))
            if (!checkMandatory(object))
                return false;
        for (const ManagedObjectPtr &object : updatedObjects())
            if (!checkMandatory(object))
                return false;
    }
    for (const ManagedObjectPtr &object : std::as_const(_deleted)) {
        const auto &relationships = object->entity().relationships();
        for (int i = 0; i < relationships.size(); ++i) {
            if (relationships[i].deleteRule != DeleteRule::Deny)
                continue;
            bool related = false;
            if (relationships[i].toMany)
                related = !object->objectsForKey(relationships[i].name).isEmpty();
            else if (ManagedObjectPtr target = toOneTarget(*object, i))
                related = !target->_deleted;
            if (related) {
                if (error)
                    *error = contextError(ObjectStoreError::ValidationRelationshipDenied,
                                          QStringLiteral("%1 cannot be deleted while its %2 "
                                                         "remain.")
                                              .arg(object->entityName(), relationships[i].name));
                return false;
            }
        }
    }
    return true;
}

bool ManagedObjectContext::changesColumns(const ManagedObject &object)
{
    const auto &relationships = object.entity().relationships();
    for (int i = 0; i < relationships.size(); ++i)
        if (!relationships[i].toMany && object._relations[i].changed)
            return true;
    return std::find(object._changed.begin(), object._changed.end(), true) != object._changed.end();
}

bool ManagedObjectContext::resolveConflict(ManagedObject &object, Error *error)
{
    const EntityDescription &entity = object.entity();
    StoreRow row;
    bool found = false;
    if (!_coordinator->fetchRow(entity, object._primaryKey, &row, &found, error))
        return false;
    if (!found) {
        if (error)
            *error = contextError(ObjectStoreError::MergeConflict,
                                  QStringLiteral("%1 was deleted from the store by another "
                                                 "context.")
                                      .arg(object.description()));
        return false;
    }
    if (row.version == object._version)
        return true;
    switch (_mergePolicy) {
    case MergePolicy::Error:
        if (error)
            *error = contextError(ObjectStoreError::MergeConflict,
                                  QStringLiteral("%1 was changed in the store by another "
                                                 "context.")
                                      .arg(object.description()));
        return false;
    case MergePolicy::StoreTrump: {
        int column = 0;
        object.holdSnapshot();
        for (int i = 0; i < entity.attributes().size(); ++i, ++column) {
            const AttributeType type = entity.attributes()[i].type;
            const QVariant stored = fromStoredColumn(type, row.values.value(column));
            if (!sameStoredValue(type, stored, object._snapshot.at(i))) {
                object._values[i] = stored;
                object._changed[i] = false;
            }
            object._snapshot[i] = stored;
        }
        for (int i = 0; i < entity.relationships().size(); ++i) {
            const RelationshipDescription &relationship = entity.relationships()[i];
            auto &relation = object._relations[i];
            if (!relationship.toMany) {
                const qint64 key = row.values.value(column++).toLongLong();
                if (key != relation.snapshotKey) {
                    relation.key = key;
                    relation.loaded = false;
                    relation.target.reset();
                    relation.changed = false;
                }
                relation.snapshotKey = key;
            } else if (isManyToMany(entity, relationship) && relation.loaded) {
                QList<qint64> keys;
                if (!_coordinator->fetchLinkedKeys(entity, relationship, object._primaryKey,
                                                   keys, error))
                    return false;
                relation.snapshotMembers = keys;
            }
        }
        object._version = row.version;
        return true;
    }
    case MergePolicy::ObjectTrump:
        object._version = row.version;
        return true;
    }
    return true;
}

bool ManagedObjectContext::writeChanges(SqliteConnection &db,
                                        const QList<ManagedObjectPtr> &updated,
                                        QList<ManagedObject *> &assignedKeys, Error *error)
{
    // Conflicts: rows saved by someone else since this context read them. The version is
    // read first (one cached statement per entity); the row only when it changed. A row whose
    // only change is its version is checked as its version goes up, below.
    QHash<const EntityDescription *, QString> versionQueries;
    for (const ManagedObjectPtr &object : updated) {
        if (!changesColumns(*object))
            continue;
        const EntityDescription &entity = object->entity();
        QString &versionOf = versionQueries[&entity];
        if (versionOf.isEmpty())
            versionOf = QStringLiteral("SELECT \"_opt\" FROM %1 WHERE \"_pk\" = ?")
                            .arg(PersistentStoreCoordinator::tableName(entity));
        qint64 version = -1;
        if (!db.queryRows(
                versionOf, {object->_primaryKey},
                [&version](const SqliteConnection::Row &row) {
                    version = row.integer(0);
                    return false;
                },
                error))
            return false;
        if (version != object->_version && !resolveConflict(*object, error))
            return false;
    }

    auto columnValue = [&](const ManagedObject &object, int attribute, Error *archiveError) {
        const AttributeDescription &description = object.entity().attributes()[attribute];
        if (description.type == AttributeType::Transformable)
            return archiveBytes(object._values[attribute], archiveError);
        return object._values[attribute];
    };
    auto targetKey = [](const ManagedObject::Relation &relation) -> QVariant {
        const qint64 key
            = relation.loaded ? (relation.target ? relation.target->_primaryKey : 0) : relation.key;
        return key ? QVariant(key) : QVariant();
    };

    // Inserts, then the keys of to-ones that point at other new objects. Each entity's
    // statement is prepared once and bound straight from the object's values; it is looked
    // up again only when the entity changes (nothing else is prepared in between).
    QHash<const EntityDescription *, QString> insertStatements;
    QSet<const ManagedObject *> pendingToOnes;
    const EntityDescription *statementEntity = nullptr;
    sqlite3_stmt *insert = nullptr;
    QVarLengthArray<QVariant, 16> bindings;
    assignedKeys.reserve(assignedKeys.size() + _inserted.size());
    for (const ManagedObjectPtr &object : std::as_const(_inserted)) {
        const EntityDescription &entity = object->entity();
        const auto &attributes = entity.attributes();
        if (&entity != statementEntity) {
            QString &sql = insertStatements[&entity];
            if (sql.isEmpty()) {
                QStringList columns{QStringLiteral("\"_opt\"")};
                QStringList marks{QStringLiteral("1")};
                for (const AttributeDescription &attribute : attributes) {
                    columns.append(quoted(attribute.name));
                    marks.append(QStringLiteral("?"));
                }
                for (const RelationshipDescription &relationship : entity.relationships()) {
                    if (relationship.toMany)
                        continue;
                    columns.append(quoted(relationship.name));
                    marks.append(QStringLiteral("?"));
                }
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(PersistentStoreCoordinator::tableName(entity),
                               columns.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", ")));
            }
            insert = db.prepared(sql, error);
            if (!insert)
                return false;
            statementEntity = &entity;
        }
        const QVariant *values = object->_values;
        const QVariant *row = values;
        const auto &relationships = entity.relationships();
        // Keys of to-one targets already stored go into the insert; a target still without a
        // key (inserted later in this save) is set by the update pass below.
        bool adjusted = false;
        for (int i = 0; i < attributes.size(); ++i) {
            const AttributeType type = attributes[i].type;
            if (type == AttributeType::Transformable
                || (type == AttributeType::Boolean && isNullValue(values[i]))) {
                adjusted = true;
                break;
            }
        }
        int toOnes = 0;
        bool pendingTarget = false;
        for (int i = 0; i < relationships.size(); ++i) {
            if (relationships[i].toMany)
                continue;
            ++toOnes;
            const auto &relation = object->_relations[i];
            if (relation.loaded && relation.target) {
                adjusted = true;
                if (relation.target->_primaryKey == 0)
                    pendingTarget = true;
            }
        }
        if (toOnes > 0 && !adjusted) {
            // No target set: the values as they stand, the keys null.
            bindings.clear();
            bindings.append(values, attributes.size());
            bindings.resize(attributes.size() + toOnes);
            row = bindings.constData();
        } else if (adjusted) {
            // Archives and the stored form of unset booleans.
            bindings.clear();
            for (int i = 0; i < attributes.size(); ++i) {
                Error archiveError;
                QVariant value = columnValue(*object, i, &archiveError);
                if (archiveError) {
                    if (error)
                        *error = archiveError;
                    return false;
                }
                if (attributes[i].type == AttributeType::Boolean && value.isNull())
                    value = qint64(0);
                bindings.append(value);
            }
            for (int i = 0; i < relationships.size(); ++i)
                if (!relationships[i].toMany)
                    bindings.append(targetKey(object->_relations[i]));
            row = bindings.constData();
        }
        if (!db.execute(insert, row, attributes.size() + toOnes, error))
            return false;
        object->_primaryKey = db.lastInsertRowId();
        assignedKeys.append(object.get());
        if (pendingTarget)
            pendingToOnes.insert(object.get());
    }
    QList<ManagedObjectPtr> written = _inserted;
    written.append(updated);
    // Statements are looked up by their text each time: a prepare in between may have
    // emptied the connection's statement cache.
    QHash<const EntityDescription *, QString> versionBumps;
    for (const ManagedObjectPtr &object : std::as_const(written)) {
        const EntityDescription &entity = object->entity();
        if (object->_inserted && !pendingToOnes.contains(object.get()))
            continue;
        if (!object->_inserted && !changesColumns(*object)) {
            // Only relationships stored elsewhere changed: the version goes up, in one
            // statement with the check that the row still has the version this context read.
            // A row changed since is resolved as above, then raised from the version it has.
            QString &bump = versionBumps[&entity];
            if (bump.isEmpty())
                bump = QStringLiteral("UPDATE %1 SET \"_opt\" = \"_opt\" + 1 WHERE \"_pk\" = ? "
                                      "AND \"_opt\" = ?")
                           .arg(PersistentStoreCoordinator::tableName(entity));
            for (int attempt = 0; attempt < 2; ++attempt) {
                const QVariant keyAndVersion[2] = {object->_primaryKey, object->_version};
                sqlite3_stmt *stmt = db.prepared(bump, error);
                if (!stmt || !db.execute(stmt, keyAndVersion, 2, error))
                    return false;
                if (db.changes() == 1)
                    break;
                if (attempt == 1) {
                    if (error)
                        *error = contextError(ObjectStoreError::MergeConflict,
                                              QStringLiteral("%1 could not be saved.")
                                                  .arg(object->description()));
                    return false;
                }
                if (!resolveConflict(*object, error))
                    return false;
            }
            continue;
        }
        QStringList assignments;
        QVariantList bindings;
        if (!object->_inserted) {
            for (int i = 0; i < entity.attributes().size(); ++i) {
                if (!object->_changed[i])
                    continue;
                Error archiveError;
                QVariant value = columnValue(*object, i, &archiveError);
                if (archiveError) {
                    if (error)
                        *error = archiveError;
                    return false;
                }
                if (entity.attributes()[i].type == AttributeType::Boolean && value.isNull())
                    value = qint64(0);
                assignments.append(quoted(entity.attributes()[i].name) + QStringLiteral(" = ?"));
                bindings.append(value);
            }
        }
        for (int i = 0; i < entity.relationships().size(); ++i) {
            const auto &relation = object->_relations[i];
            if (entity.relationships()[i].toMany)
                continue;
            if (object->_inserted ? !(relation.loaded && relation.target) : !relation.changed)
                continue;
            assignments.append(quoted(entity.relationships()[i].name) + QStringLiteral(" = ?"));
            bindings.append(targetKey(relation));
        }
        if (!object->_inserted)
            assignments.append(QStringLiteral("\"_opt\" = \"_opt\" + 1"));
        if (assignments.isEmpty())
            continue;
        bindings.append(object->_primaryKey);
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"_pk\" = ?")
                                .arg(PersistentStoreCoordinator::tableName(entity),
                                     assignments.join(QStringLiteral(", ")));
        if (!db.execute(sql, bindings, error))
            return false;
    }

    // Links of many-to-many relationships, from both sides (idempotent).
    QHash<std::pair<const EntityDescription *, int>, QString> linkInserts;
    for (const ManagedObjectPtr &object : std::as_const(written)) {
        const EntityDescription &entity = object->entity();
        for (int i = 0; i < entity.relationships().size(); ++i) {
            const RelationshipDescription &relationship = entity.relationships()[i];
            const auto &relation = object->_relations[i];
            if (!isManyToMany(entity, relationship) || !relation.loaded
                || !(relation.changed || object->_inserted))
                continue;
            bool isSource = true;
            const QString link = PersistentStoreCoordinator::linkTableName(*_model, entity,
                                                                           relationship, &isSource);
            QSet<qint64> current;
            for (const ManagedObjectPtr &member : relation.members)
                if (!member->_deleted && member->_primaryKey != 0)
                    current.insert(member->_primaryKey);
            const QSet<qint64> before(relation.snapshotMembers.begin(),
                                      relation.snapshotMembers.end());
            QString &addLink = linkInserts[{&entity, i}];
            if (addLink.isEmpty())
                addLink = QStringLiteral("INSERT OR IGNORE INTO %1 %2 VALUES (?, ?)")
                              .arg(link, isSource ? QStringLiteral("(src, dst)")
                                                  : QStringLiteral("(dst, src)"));
            QVariant pairValues[2] = {object->_primaryKey, qint64(0)};
            for (qint64 key : current - before) {
                pairValues[1] = key;
                sqlite3_stmt *stmt = db.prepared(addLink, error);
                if (!stmt || !db.execute(stmt, pairValues, 2, error))
                    return false;
            }
            const QString where = isSource ? QStringLiteral("src = ? AND dst = ?")
                                           : QStringLiteral("dst = ? AND src = ?");
            for (qint64 key : before - current)
                if (!db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(link, where),
                                {object->_primaryKey, key}, error))
                    return false;
        }
    }

    for (const ManagedObjectPtr &object : std::as_const(_deleted)) {
        const EntityDescription &entity = object->entity();
        if (!db.execute(QStringLiteral("DELETE FROM %1 WHERE \"_pk\" = ?")
                            .arg(PersistentStoreCoordinator::tableName(entity)),
                        {object->_primaryKey}, error))
            return false;
        for (const RelationshipDescription &relationship : entity.relationships()) {
            if (!isManyToMany(entity, relationship))
                continue;
            bool isSource = true;
            const QString link = PersistentStoreCoordinator::linkTableName(*_model, entity,
                                                                           relationship, &isSource);
            if (!db.execute(
                    QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                        .arg(link, isSource ? QStringLiteral("src") : QStringLiteral("dst")),
                    {object->_primaryKey}, error))
                return false;
        }
    }
    return true;
}

void ManagedObjectContext::noteCommittedSave(const QList<ManagedObjectPtr> &updated)
{
    // The tables written, each with whether rows came or went or columns changed.
    QList<const EntityDescription *> entities;
    QList<bool> rowsChanged;
    const auto note = [&](const ManagedObject &object, bool changesRows) {
        const EntityDescription *entity = &object.entity();
        const qsizetype at = entities.indexOf(entity);
        if (at < 0) {
            entities.append(entity);
            rowsChanged.append(changesRows);
        } else if (changesRows) {
            rowsChanged[at] = true;
        }
    };
    for (const ManagedObjectPtr &object : std::as_const(_inserted))
        note(*object, true);
    for (const ManagedObjectPtr &object : std::as_const(_deleted))
        note(*object, true);
    for (const ManagedObjectPtr &object : updated)
        note(*object, changesColumns(*object));
    QList<quint64> before;
    const quint64 commit = _coordinator->noteCommit(entities, before);
    for (qsizetype i = 0; i < entities.size(); ++i) {
        TableWrites &writes = _tableWrites[entities[i]];
        if (rowsChanged[i] || writes.known != before[i])
            writes.onlyOwnVersionsSince = commit;
        writes.known = commit;
    }
}

bool ManagedObjectContext::saveDeferringSync(Error *error)
{
    _deferSync = true;
    const bool ok = save(error);
    _deferSync = false;
    return ok;
}

bool ManagedObjectContext::save(Error *error)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    processPendingChanges();
    if (!hasChanges())
        return true;
    std::lock_guard lock(*_coordinator);
    if (!_coordinator->hasStore()) {
        if (error)
            *error = contextError(ObjectStoreError::PersistentStoreSave,
                                  QStringLiteral("The coordinator has no store."));
        return false;
    }
    if (!validateForSave(error))
        return false;
    const QList<ManagedObjectPtr> updated = updatedObjects();
    QList<ManagedObject *> assignedKeys;
    Error saveError;
    const QString path = _coordinator->storePath();
    const bool ok = _coordinator->withConnection([&](SqliteConnection &db) {
        // Nothing more goes on top of a damaged file.
        if (db.isDamaged()) {
            saveError = PersistentStoreCoordinator::damagedStoreError(
                path, QStringLiteral("nothing more is saved into it"));
            return false;
        }
        const SqliteConnection::DeferredSync deferSync(db, _deferSync);
        if (db.exec(QStringLiteral("BEGIN IMMEDIATE"), &saveError)) {
            if (writeChanges(db, updated, assignedKeys, &saveError)
                && db.exec(QStringLiteral("COMMIT"), &saveError)) {
                noteCommittedSave(updated);
                return true;
            }
            db.exec(QStringLiteral("ROLLBACK"), nullptr);
        }
        if (db.isDamaged())
            saveError = PersistentStoreCoordinator::damagedStoreError(
                path, saveError.localizedDescription());
        return false;
    });
    if (!ok) {
        for (ManagedObject *object : std::as_const(assignedKeys))
            object->_primaryKey = 0;
        qCWarning(lcObjectStore).noquote() << "Save failed:" << saveError.localizedDescription();
        if (error)
            *error = saveError;
        return false;
    }

    QList<ManagedObjectID> insertedIDs;
    QList<ManagedObjectID> updatedIDs;
    QList<ManagedObjectID> deletedIDs;
    auto settle = [&](ManagedObject &object) {
        object.dropSnapshot();
        std::fill(object._changed.begin(), object._changed.end(), false);
        const EntityDescription &entity = object.entity();
        for (int i = 0; i < entity.relationships().size(); ++i) {
            auto &relation = object._relations[i];
            relation.changed = false;
            if (!entity.relationships()[i].toMany) {
                if (relation.loaded)
                    relation.key = relation.target ? relation.target->_primaryKey : 0;
                relation.snapshotKey = relation.key;
            } else if (relation.loaded && isManyToMany(entity, entity.relationships()[i])) {
                relation.snapshotMembers.clear();
                for (const ManagedObjectPtr &member : std::as_const(relation.members))
                    if (!member->_deleted)
                        relation.snapshotMembers.append(member->_primaryKey);
            }
        }
    };
    // The IDs are gathered only for a notification someone receives.
    const bool announce = NotificationCenter::defaultCenter().hasObservers(
        kManagedObjectContextDidSaveNotification, this);
    if (announce) {
        insertedIDs.reserve(_inserted.size());
        updatedIDs.reserve(updated.size());
        deletedIDs.reserve(_deleted.size());
    }
    _registered.reserve(_registered.size() + _inserted.size());
    // Each new key's slot is fetched into the cache a few objects ahead of its turn.
    constexpr qsizetype registerAhead = 16;
    for (qsizetype i = 0; i < _inserted.size(); ++i) {
        if (i + registerAhead < _inserted.size()) {
            const ManagedObject &next = *_inserted.at(i + registerAhead);
            _registered.prefetch(next._entity, next._primaryKey);
        }
        const ManagedObjectPtr &object = _inserted.at(i);
        object->_inserted = false;
        object->_version = 1;
        _registered.insert(&object->entity(), object->_primaryKey, object);
        if (announce)
            insertedIDs.append(object->objectID());
        settle(*object);
    }
    for (const ManagedObjectPtr &object : updated) {
        object->_version += 1;
        settle(*object);
        if (announce)
            updatedIDs.append(object->objectID());
    }
    const QList<ManagedObjectPtr> deleted = _deleted;
    for (const ManagedObjectPtr &object : deleted) {
        if (announce)
            deletedIDs.append(object->objectID());
        forgetObject(*object);
    }
    _inserted.clear();
    _deleted.clear();
    for (const ManagedObjectPtr &object : std::as_const(_changed))
        object->_tracked = false;
    _changed.clear();
    if (announce)
        NotificationCenter::defaultCenter().post(kManagedObjectContextDidSaveNotification, this,
                                                 {{kInsertedObjectsKey, idList(insertedIDs)},
                                                  {kUpdatedObjectsKey, idList(updatedIDs)},
                                                  {kDeletedObjectsKey, idList(deletedIDs)}});
    return true;
}

// Merging.

void ManagedObjectContext::fixInverseLists(ManagedObject &object)
{
    const EntityDescription &entity = object.entity();
    for (int i = 0; i < entity.relationships().size(); ++i) {
        const RelationshipDescription &relationship = entity.relationships()[i];
        const auto &relation = object._relations[i];
        if (relationship.toMany || relation.loaded || relation.key == 0)
            continue;
        const ManagedObjectPtr target = registered({relationship.destinationEntity, relation.key});
        if (!target)
            continue;
        const int inverse = target->entity().relationshipIndex(relationship.inverseName);
        auto &list = target->_relations[inverse];
        if (target->entity().relationships()[inverse].toMany && list.loaded
            && !containsObject(list.members, &object))
            list.members.append(object.shared_from_this());
    }
}

void ManagedObjectContext::mergeChangesFromContextDidSaveNotification(
    const Notification &notification)
{
    Q_ASSERT(QThread::currentThread() == _thread);
    if (notification.object == this)
        return;
    processPendingChanges();
    QList<ManagedObjectPtr> mergedInserted;
    QList<ManagedObjectPtr> mergedUpdated;
    QList<ManagedObjectPtr> mergedDeleted;

    auto dropObject = [&](const ManagedObjectPtr &object) {
        for (const ManagedObjectPtr &other : registeredObjects()) {
            for (auto &relation : other->_relations) {
                if (relation.target == object)
                    relation.target.reset();
                removeOne(relation.members, object.get());
            }
        }
        forgetObject(*object);
        object->_deleted = true;
        mergedDeleted.append(object);
    };

    for (const ManagedObjectID &id : idsFromList(notification.userInfo.value(kDeletedObjectsKey)))
        if (ManagedObjectPtr object = registered(id))
            dropObject(object);

    for (const ManagedObjectID &id : idsFromList(notification.userInfo.value(kUpdatedObjectsKey))) {
        ManagedObjectPtr object = registered(id);
        if (!object)
            continue;
        StoreRow row;
        bool found = false;
        Error error;
        if (!_coordinator->fetchRow(object->entity(), id.primaryKey, &row, &found, &error)) {
            qCWarning(lcObjectStore).noquote() << "Merge could not read" << id.description() << ":"
                                               << error.localizedDescription();
            continue;
        }
        if (!found) {
            dropObject(object);
            continue;
        }
        applyRow(*object, row, true);
        fixInverseLists(*object);
        mergedUpdated.append(object);
    }

    for (const ManagedObjectID &id :
         idsFromList(notification.userInfo.value(kInsertedObjectsKey))) {
        const bool known = registered(id) != nullptr;
        ManagedObjectPtr object = existingObjectWithID(id);
        if (!object)
            continue;
        if (!known)
            fixInverseLists(*object);
        mergedInserted.append(object);
    }

    if (mergedInserted.isEmpty() && mergedUpdated.isEmpty() && mergedDeleted.isEmpty())
        return;
    NotificationCenter::defaultCenter().post(kManagedObjectContextObjectsDidChangeNotification,
                                             this,
                                             {{kInsertedObjectsKey, objectList(mergedInserted)},
                                              {kUpdatedObjectsKey, objectList(mergedUpdated)},
                                              {kDeletedObjectsKey, objectList(mergedDeleted)}});
}

} // namespace zv
