#pragma once

#include "EntityDescription.h"
#include "ManagedObjectID.h"
#include "ManagedObjectModel.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>
#include <QVector>

#include <memory>

namespace zv {

class ManagedObjectContext;
class ManagedObject;
using ManagedObjectPtr = std::shared_ptr<ManagedObject>;

// One object of an entity in one context (one object per stored row and context).
// Used on its context's thread only. Attributes are read and written in their public
// form; relationships keep their inverses up to date; a to-many answers its objects
// in the order they were linked (stored ones first, by row).
class ManagedObject : public std::enable_shared_from_this<ManagedObject>
{
    // Only the context makes objects (one allocation with their shared pointer's count).
    struct Key
    {
        explicit Key() = default;
    };

public:
    // Made by create(): the values are placed in the same allocation after construction.
    ManagedObject(Key, ManagedObjectContext *context, ManagedObjectModelPtr model,
                  const EntityDescription *entity);
    ~ManagedObject();
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    const EntityDescription &entity() const { return *_entity; }
    QString entityName() const { return _entity->name(); }
    ManagedObjectID objectID() const { return {_entity->name(), _primaryKey}; }
    // The owning context; null once the object is deleted from the store or the
    // context is gone.
    ManagedObjectContext *managedObjectContext() const { return _context; }

    bool isDeleted() const { return _deleted; }
    // Changed since it was read or last saved (and neither inserted nor deleted).
    bool isUpdated() const;
    bool hasChanges() const { return _inserted || _deleted || isUpdated(); }
    QStringList changedKeys() const;

    // Attribute value (public form; for a transformable the decoded object), a to-one
    // as QVariant of ManagedObjectPtr, a to-many as QVariantList of them.
    QVariant valueForKey(const QString &key) const;
    // Sets an attribute (or, given a ManagedObjectPtr or null, a to-one). A value that
    // does not fit the attribute's type is refused (logged, false).
    bool setValue(const QVariant &value, const QString &key);

    ManagedObjectPtr objectForKey(const QString &key) const;
    void setObject(const ManagedObjectPtr &object, const QString &key);
    QList<ManagedObjectPtr> objectsForKey(const QString &key) const;
    void addObject(const ManagedObjectPtr &object, const QString &key);
    void removeObject(const ManagedObjectPtr &object, const QString &key);
    int countOfObjects(const QString &key) const;

    // The keyed archive of a transformable attribute (made from the value when needed).
    QByteArray archivedDataForKey(const QString &key) const;

    // The attribute in stored form (see storageValue), as predicates compare it.
    QVariant storedValueForKey(const QString &key) const;

    // Reads for loops over many rows of one entity: the attribute's position in
    // entity().attributes() is found once (EntityDescription::attributeIndex), then each
    // row's value is read in place, with no lookup by name and no copy. The index must be
    // valid for this object's entity.
    //
    // The stored form of the attribute at index (a transformable's holds its ArchivedValuePtr).
    const QVariant &storedValueAt(int index) const { return _values[index]; }
    // The stored integer of the Integer64 attribute at index; 0 when it is null.
    qint64 storedInt64At(int index) const
    {
        const QVariant &stored = _values[index];
        if (storedType(stored) == QMetaType::fromType<qint64>())
            return *static_cast<const qint64 *>(stored.constData());
        return stored.toLongLong();
    }
    // The decoded object of the transformable attribute at index (decoded on first use), by
    // reference: valid until the attribute is set again or the object goes. A null QVariant
    // when the attribute is null, not a transformable, or cannot be decoded.
    const QVariant &decodedValueAt(int index) const;

    // Calls visit(const ManagedObject &) for each object of the to-many key, in the order
    // objectsForKey answers them, without copying the list or its pointers. visit must not
    // change that relationship.
    template<class Visit>
    void forEachObjectForKey(const QString &key, Visit &&visit) const
    {
        if (const QList<ManagedObjectPtr> *members = loadedMembersForKey(key))
            for (const ManagedObjectPtr &member : *members)
                if (!member->_deleted)
                    visit(std::as_const(*member));
    }

    QString description() const;

private:
    friend class ManagedObjectContext;

    // An object whose attributes start as values (one per attribute of the entity), copied,
    // or moved out of a list the caller gives up. One allocation holds the shared pointer's
    // count, the object and its values.
    static ManagedObjectPtr create(ManagedObjectContext *context, ManagedObjectModelPtr model,
                                   const EntityDescription *entity, const QVariant *values);
    static ManagedObjectPtr createTaking(ManagedObjectContext *context,
                                         ManagedObjectModelPtr model,
                                         const EntityDescription *entity, QVariant *values);

    // The object in a block with room for its values after it (not yet made: *values).
    static ManagedObjectPtr allocate(ManagedObjectContext *context, ManagedObjectModelPtr model,
                                     const EntityDescription *entity, QVariant **values);

    qsizetype valueCount() const { return _entity->attributes().size(); }
    // Whether an attribute was changed since it was read or saved (relationships aside).
    bool hasAttributeChanges() const
    {
        for (bool changed : _changed)
            if (changed)
                return true;
        return false;
    }
    // Makes the snapshot a list of its own before a value is changed (see _snapshot).
    void holdSnapshot();
    // The values stand as read or written again (after a read or a save).
    void dropSnapshot() { _snapshot = QVector<QVariant>(); }
    // Sets the attribute at index to a value in stored form, changed against the snapshot.
    void putStoredValue(int index, QVariant value);

    // The loaded members of a to-many (deleted ones included), or null (logged) for a key
    // that is not one.
    const QList<ManagedObjectPtr> *loadedMembersForKey(const QString &key) const;

    struct Relation
    {
        bool loaded = false;             // target / members are known
        qint64 key = 0;                  // to-one: stored key, while not loaded
        qint64 snapshotKey = 0;          // to-one: key as last read or written
        ManagedObjectPtr target;         // to-one, once loaded
        QList<ManagedObjectPtr> members; // to-many, once loaded
        QList<qint64> snapshotMembers;   // many-to-many: stored keys as last read or written
        bool changed = false;
    };

    ManagedObjectContext *_context;
    ManagedObjectModelPtr _model;
    const EntityDescription *_entity;
    qint64 _primaryKey = 0;
    qint64 _version = 0;
    bool _inserted = false;
    bool _deleted = false;
    bool _tracked = false;       // listed in the context's changed objects
    // The attributes' values in stored form (transformables hold an ArchivedValuePtr), in
    // the object's own allocation, right after it.
    QVariant *_values = nullptr;
    // The values as last read or written. Empty while no value was set since the object was
    // read or saved (the values are the snapshot); an inserted object's entity defaults.
    QVector<QVariant> _snapshot;
    QVarLengthArray<bool, 16> _changed;
    mutable QVector<Relation> _relations;
};

} // namespace zv

Q_DECLARE_METATYPE(std::shared_ptr<zv::ManagedObject>)
