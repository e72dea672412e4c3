// Relationships of a context's objects: loading them from the store, and setting, adding and
// removing with their inverses kept in step.
#include "ManagedObjectContext.h"

#include "ManagedObjectContextSupport.h"
#include "ObjectStoreLogging.h"

namespace zv {

using namespace objectcontext;

// Tells how a to-many relationship is stored. If both sides are to-many, the pairs are read as
// linked keys; if the inverse is to-one, the members' own rows hold the key.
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

// Compares without loading anything. A loaded relation is judged by its target, which may be an
// unsaved change; an unloaded one by its stored key. A target with key 0 cannot be recognised by
// key and gives false.
bool ManagedObjectContext::pointsTo(const ManagedObject &object, int index,
                                    const ManagedObject *target) const
{
    const auto &relation = object._relations[index];
    if (relation.loaded)
        return relation.target.get() == target;
    return target && target->_primaryKey != 0 && relation.key == target->_primaryKey;
}

// Fills a relation on first use, in one of three ways: a to-one by its stored key, a many-to-many
// by its linked keys, and a one-to-many by the rows whose inverse column holds this object's key,
// corrected by unsaved changes.
void ManagedObjectContext::loadRelation(ManagedObject &object, int index)
{
    auto &relation = object._relations[index];
    if (relation.loaded)
        return;
    const EntityDescription &entity = object.entity();
    const RelationshipDescription &relationship = entity.relationships()[index];
    const EntityDescription *destination = _model->entity(relationship.destinationEntity);
    const int inverse = destination->relationshipIndex(relationship.inverseName);
    // Set before any reading, so later calls return at once. This holds after a failed read too,
    // which is logged and leaves the target or list empty.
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
    // An object without a primary key cannot be referred to by any stored row or link, so there is
    // nothing to read.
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
        // The snapshot keeps every linked key as stored, while members holds only those whose
        // object could be obtained.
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
        // The rows show the stored state, but a member may have been moved here without a save. If
        // its row says 3 and it now points to 5, it is left out when the list of 3 is loaded.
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

// Called after the relation has its new value, since a to-one is compared with its snapshot.
void ManagedObjectContext::markRelationChanged(ManagedObject &object, int index)
{
    auto &relation = object._relations[index];
    if (!object.entity().relationships()[index].toMany) {
        const qint64 key = relation.target ? relation.target->_primaryKey : 0;
        // With a snapshot key of 4, a target with key 9 counts as changed, and going back to 4
        // clears the flag. A target not yet saved has key 0 and is tested apart, or it would look
        // the same as no target.
        relation.changed = (relation.target && key == 0) || key != relation.snapshotKey;
    } else {
        relation.changed = true;
    }
    noteChange(object);
}

// Sets one side and, with maintainInverse, brings the other sides in step through calls that pass
// false, which keeps the two sides from calling each other without end. A null target clears the
// relation.
void ManagedObjectContext::setToOne(ManagedObject &object, int index,
                                    const ManagedObjectPtr &target, bool maintainInverse)
{
    const RelationshipDescription &relationship = object.entity().relationships()[index];
    // A target must be of the destination entity, belong to this context and not be deleted;
    // otherwise the call is logged and changes nothing.
    if (target
        && (target->entityName() != relationship.destinationEntity || target->_context != this
            || target->_deleted)) {
        qCWarning(lcObjectStore).noquote() << "Refused" << relationship.name << "of"
                                           << object.description() << "->" << target->description();
        return;
    }
    const ManagedObjectPtr old = toOneTarget(object, index);
    // Setting the same target again records no undo step and marks no change.
    if (old == target)
        return;
    // The undo step restores only this side. The calls for the inverse register steps of their
    // own, so maintaining the inverse during undo would apply those changes twice.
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
            // In a one-to-one the new target may be taken by another object, which has to lose it
            // first. With A to X and B to Y, setting A to Y clears X's side, then B's, and finally
            // points Y to A.
            const ManagedObjectPtr previous = toOneTarget(*target, inverse);
            if (previous && previous != self)
                setToOne(*previous, index, nullptr, false);
            setToOne(*target, inverse, self, false);
        }
    }
}

// For a one-to-many the member's to-one side holds the relationship, so a call with
// maintainInverse goes to setToOne, which calls back with false to update the list. A many-to-many
// changes both lists directly.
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
        // A list not yet loaded stays so: loadRelation later finds the member among the changed or
        // inserted objects. An undo step is recorded only if the list really grew.
        if (relation.loaded && !containsObject(relation.members, member.get())) {
            relation.members.append(member);
            recordListChange(object, index, member, true);
        }
        markRelationChanged(object, index);
        return;
    }
    // The whole list is needed before the duplicate test, or a member already linked in the store
    // could be added again.
    loadRelation(object, index);
    if (containsObject(relation.members, member.get()))
        return;
    relation.members.append(member);
    recordListChange(object, index, member, true);
    markRelationChanged(object, index);
    if (maintainInverse)
        addToMany(*member, inverse, object.shared_from_this(), false);
}

// Registers the opposite list operation as undo, for one side only, because the inverse side
// records its own step. Called only after the list has really changed.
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

// Mirror of addToMany: a one-to-many removal clears the member's to-one, and setToOne then calls
// back with false to shorten the list.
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
            // Only a member that still points here is cleared. If it has since moved to another
            // object, clearing it would detach it from that one.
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
    // A member that is not in the list ends the call with no undo step and no change mark.
    if (!removeOne(relation.members, member.get()))
        return;
    recordListChange(object, index, member, false);
    markRelationChanged(object, index);
    // A deleted member's own list is left as it is, and passing false stops the inverse call from
    // coming back here.
    if (maintainInverse && !member->_deleted)
        removeFromToMany(*member, inverse, object.shared_from_this(), false);
}

} // namespace zv
