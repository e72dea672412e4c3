// Undo of a context's changes: the groups of UndoableChanges, and bringing back deleted objects
// and stored values.
#include "ManagedObjectContext.h"

#include "ManagedObjectContextSupport.h"


namespace zv {

using namespace objectcontext;

// Takes ownership of the manager; null turns recording off, since recordsUndo() then returns
// false. The handler captures this, so it must not be called once the context is gone.
void ManagedObjectContext::setUndoManager(std::unique_ptr<UndoManager> manager)
{
    _undoManager = std::move(manager);
    if (_undoManager)
        _undoManager->setActionsRanHandler([this] { processPendingChanges(); });
}

// Opens a group only for a context that has a manager; otherwise _context stays null and the
// destructor does nothing. Groups nest: two live ones make _undoableDepth 2, and recording lasts
// until the outer one ends.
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
    // Lowered last, so that recordsUndo() still holds for anything processPendingChanges()
    // registers.
    --_context->_undoableDepth;
}

// Outside a group, changes are recorded only while the manager is undoing or redoing: the inverse
// registered then lets the step be reversed again.
bool ManagedObjectContext::recordsUndo() const
{
    return _undoManager
           && (_undoableDepth > 0 || _undoManager->isUndoing() || _undoManager->isRedoing());
}

void ManagedObjectContext::registerUndo(std::function<void()> action)
{
    if (recordsUndo())
        _undoManager->registerUndo(std::move(action));
}

// Loads each relation before copying it, or the snapshot could miss links not yet loaded. Entry i
// belongs to relationship i of the entity, which undeleteObject() relies on.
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
    // Taken before the object is flagged, so the undo gets the links as they stood before the
    // delete.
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
            appendInserted(object);
            // A delete still waiting for its notice is cancelled by dropping it from
            // _pendingDeleted; otherwise the object is announced as inserted once more.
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
        // Key 0 marks the object as unsaved: its old row is gone, so the next save has to insert a
        // new one.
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
        appendInserted(object);
        _pendingInserted.append(object);
    } else {
        return;
    }
    // No relations are passed on, because redeleteObject() takes a fresh snapshot for the next
    // undo.
    registerUndo([this, object] { redeleteObject(object); });
    scheduleNotice();
}

// Each call registers its own inverse: with b stored, a call with a captures b and then writes a,
// so the redo brings back b. Capturing after putStoredValue() would record the new value instead.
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

} // namespace zv
