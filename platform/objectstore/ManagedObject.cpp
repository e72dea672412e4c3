/*
 * Holds one object's attribute values in stored form, with its relationships beside them, and
 * tracks what differs from the values it had before its first change. The values lie in the same
 * memory block as the object, in the order of the entity's attributes, so an attribute index
 * serves _values, _changed and _snapshot alike. Attribute changes are made here and then reported
 * to the context; relationship changes are handed to the context, which is given the object and
 * the relationship's index. Reading a relationship also goes through the context while there is
 * one.
 */
#include "ManagedObject.h"

#include "ArchivedValue.h"
#include "ManagedObjectContext.h"
#include "ObjectStoreLogging.h"

#include <memory>

namespace zv {

namespace {

// Whether value is exactly the stored form of the type: its own storageValue().
bool isStoredForm(AttributeType type, const QVariant &value)
{
    const QMetaType metaType = storedType(value);
    switch (type) {
    case AttributeType::String:
        return metaType == QMetaType::fromType<QString>();
    case AttributeType::Integer64:
        return metaType == QMetaType::fromType<qint64>();
    case AttributeType::Double:
    case AttributeType::Date:
        return metaType == QMetaType::fromType<double>();
    // Booleans are left to storageValue(), which brings them to 0 or 1; transformable values have
    // been dealt with before this is asked.
    default:
        return false;
    }
}

// Whether a value set differs from the snapshot (as compareStoredValues() and nullness tell),
// with the common cases of the same stored type and of an unset snapshot decided in place.
bool storedValueChanged(const QVariant &stored, const QVariant &snapshot)
{
    const QMetaType type = storedType(stored);
    // An unset snapshot counts as null, so any value that is not null differs from it.
    if (!snapshot.isValid())
        return stored.isValid() && !isNullValue(stored);
    // Null against a value is a change whatever compareStoredValues() says.
    const bool storedNull = isNullValue(stored);
    if (storedNull != isNullValue(snapshot))
        return true;
    if (type == storedType(snapshot) && !storedNull) {
        if (type == QMetaType::fromType<qint64>())
            return *static_cast<const qint64 *>(stored.constData())
                   != *static_cast<const qint64 *>(snapshot.constData());
        if (type == QMetaType::fromType<double>()) {
            const double x = *static_cast<const double *>(stored.constData());
            const double y = *static_cast<const double *>(snapshot.constData());
            return x < y || x > y;
        }
        // Equal UTF-16 is equal UTF-8; only differing text needs the full comparison.
        if (type == QMetaType::fromType<QString>()
            && *static_cast<const QString *>(stored.constData())
                   == *static_cast<const QString *>(snapshot.constData()))
            return false;
    }
    // Reached by differing text, by values of different types, by other types such as blobs and by
    // two nulls.
    return compareStoredValues(stored, snapshot) != 0;
}

} // namespace

namespace {

// Where create() finds the values' room in the block ObjectBlockAllocator made.
struct ObjectBlockRequest
{
    // Set by the caller before the allocation, while values is filled in by it.
    qsizetype valueCount = 0;
    QVariant *values = nullptr;
};

// Allocates the shared pointer's block of one object (its counts and the object) with room
// for the object's values after it. The request is read only while the block is made: the
// copy kept in the block for freeing it never looks at it again.
template<class T>
struct ObjectBlockAllocator
{
    using value_type = T;

    explicit ObjectBlockAllocator(ObjectBlockRequest *r) : request(r) {}
    // std::allocate_shared() converts the allocator to one for its own block type, so the request
    // pointer has to survive the conversion.
    template<class U>
    ObjectBlockAllocator(const ObjectBlockAllocator<U> &other) : request(other.request)
    {
    }

    T *allocate(std::size_t n)
    {
        constexpr std::size_t align = alignof(QVariant);
        // Plain operator new promises no more than this alignment.
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        // Rounds the object's part up so that the values after it are aligned: with an alignment
        // of 16, 200 bytes become 208.
        const std::size_t head = (n * sizeof(T) + align - 1) / align * align;
        char *block = static_cast<char *>(
            ::operator new(head + std::size_t(request->valueCount) * sizeof(QVariant)));
        // Raw memory so far: no QVariant exists here until create() or createTaking() constructs
        // them.
        request->values = reinterpret_cast<QVariant *>(block + head);
        return reinterpret_cast<T *>(block);
    }
    void deallocate(T *block, std::size_t) noexcept { ::operator delete(block); }

    template<class U>
    bool operator==(const ObjectBlockAllocator<U> &) const
    {
        // Each block comes from the global operator new, so any of these allocators can free it.
        return true;
    }

    ObjectBlockRequest *request;
};

} // namespace

// Sizes the change flags and relations to the entity, one entry each by index. The values are not
// set here, as their place is known only to allocate().
ManagedObject::ManagedObject(Key, ManagedObjectContext *context, ManagedObjectModelPtr model,
                             const EntityDescription *entity)
    : _context(context)
    , _model(std::move(model))
    , _entity(entity)
    , _changed(entity->attributes().size(), false)
{
    _relations.resize(entity->relationships().size());
}

ManagedObject::~ManagedObject()
{
    // Only the values are destroyed: their memory is part of the shared pointer's block and is
    // freed with it. The pointer is unset if construction of the values failed.
    if (_values)
        std::destroy_n(_values, valueCount());
}

// Makes the object and passes out, through values, the unconstructed room behind it. The caller
// must construct valueCount() values there and then set _values, or the destructor will not
// destroy them.
ManagedObjectPtr ManagedObject::allocate(ManagedObjectContext *context,
                                         ManagedObjectModelPtr model,
                                         const EntityDescription *entity, QVariant **values)
{
    // Lives on the stack, which is enough because deallocate() does not read it.
    ObjectBlockRequest request{entity->attributes().size()};
    ManagedObjectPtr object
        = std::allocate_shared<ManagedObject>(ObjectBlockAllocator<ManagedObject>(&request),
                                              Key(), context, std::move(model), entity);
    *values = request.values;
    return object;
}

// The array must hold one stored value for each attribute, in the entity's order; the caller's
// values are copied.
ManagedObjectPtr ManagedObject::create(ManagedObjectContext *context, ManagedObjectModelPtr model,
                                       const EntityDescription *entity, const QVariant *values)
{
    QVariant *block = nullptr;
    ManagedObjectPtr object = allocate(context, std::move(model), entity, &block);
    std::uninitialized_copy_n(values, object->valueCount(), block);
    // Set last, so that if a copy throws, the destructor does not touch values that were never
    // made.
    object->_values = block;
    return object;
}

// Like create(), but moves the values out. The caller still owns the array and must destroy its
// emptied variants.
ManagedObjectPtr ManagedObject::createTaking(ManagedObjectContext *context,
                                             ManagedObjectModelPtr model,
                                             const EntityDescription *entity, QVariant *values)
{
    QVariant *block = nullptr;
    ManagedObjectPtr object = allocate(context, std::move(model), entity, &block);
    std::uninitialized_move_n(values, object->valueCount(), block);
    object->_values = block;
    return object;
}

// Has to run before a value is overwritten. The first call copies the current values and later
// ones find the snapshot filled, so changes are measured from the state before the first of them.
void ManagedObject::holdSnapshot()
{
    if (_snapshot.isEmpty() && valueCount() > 0)
        _snapshot = QVector<QVariant>(_values, _values + valueCount());
}

bool ManagedObject::isUpdated() const
{
    // A new or deleted object does not count as updated, whatever its flags say.
    if (_inserted || _deleted)
        return false;
    for (bool changed : _changed)
        if (changed)
            return true;
    for (const Relation &relation : _relations)
        if (relation.changed)
            return true;
    return false;
}

// Attributes come first, then relationships, each in the entity's order. Unlike isUpdated(), this
// also answers for new and deleted objects.
QStringList ManagedObject::changedKeys() const
{
    QStringList keys;
    for (int i = 0; i < _changed.size(); ++i)
        if (_changed[i])
            keys.append(_entity->attributes()[i].name);
    for (int i = 0; i < _relations.size(); ++i)
        if (_relations[i].changed)
            keys.append(_entity->relationships()[i].name);
    return keys;
}

// Attributes are looked up before relationships. A to-one without a target gives an invalid
// variant, a to-many gives a list that may be empty, and an unknown key is logged and gives an
// invalid variant.
QVariant ManagedObject::valueForKey(const QString &key) const
{
    const int a = _entity->attributeIndex(key);
    if (a >= 0) {
        const AttributeDescription &attribute = _entity->attributes()[a];
        // The stored variant holds a shared archive, which publicValue() does not handle, so the
        // object is taken from the archive itself.
        if (attribute.type == AttributeType::Transformable) {
            const auto archived = _values[a].value<ArchivedValuePtr>();
            return archived ? archived->value() : QVariant();
        }
        return publicValue(attribute.type, _values[a]);
    }
    const RelationshipDescription *relationship = _entity->relationship(key);
    if (!relationship) {
        qCWarning(lcObjectStore).noquote() << "No key" << key << "in entity" << _entity->name();
        return QVariant();
    }
    if (!relationship->toMany) {
        const ManagedObjectPtr target = objectForKey(key);
        return target ? QVariant::fromValue(target) : QVariant();
    }
    QVariantList list;
    for (const ManagedObjectPtr &member : objectsForKey(key))
        list.append(QVariant::fromValue(member));
    return list;
}

// Brings the value to stored form, marks whether it now differs from the snapshot, records an undo
// step if the value really changed, and tells the context. Returns false, with a warning, when the
// object can't be changed or the key or value does not fit.
bool ManagedObject::setValue(const QVariant &value, const QString &key)
{
    if (!_context || _deleted) {
        qCWarning(lcObjectStore).noquote()
            << "Value set on a deleted object or one without context:" << key;
        return false;
    }
    const int a = _entity->attributeIndex(key);
    if (a < 0) {
        // A to-one may also be set through here, by an object pointer or by null, which clears it.
        // A to-many is refused.
        const RelationshipDescription *relationship = _entity->relationship(key);
        if (relationship && !relationship->toMany
            && (value.isNull() || value.metaType() == QMetaType::fromType<ManagedObjectPtr>())) {
            setObject(value.value<ManagedObjectPtr>(), key);
            return true;
        }
        qCWarning(lcObjectStore).noquote()
            << "No attribute" << key << "in entity" << _entity->name();
        return false;
    }
    const AttributeDescription &attribute = _entity->attributes()[a];
    // Must come before _values[a] is written, since the change flag below is worked out against
    // the snapshot.
    holdSnapshot();
    // The value it replaces, for undo (copied only when the change is recorded).
    const bool recorded = _context->recordsUndo();
    const QVariant before = recorded ? _values[a] : QVariant();
    if (attribute.type == AttributeType::Transformable) {
        if (!value.isValid() || value.isNull())
            _values[a] = QVariant();
        else if (value.metaType() == QMetaType::fromType<ArchivedValuePtr>())
            _values[a] = value;
        else
            _values[a] = QVariant::fromValue(ArchivedValue::fromValue(value));
        // Archives are not compared, so setting one marks a change even if it equals the old one.
        _changed[a] = true;
    } else if (isStoredForm(attribute.type, value) && !isNullValue(value)) {
        // Already in stored form (what storageValue() would give back): kept as it is.
        _values[a] = value;
        // Setting the original value back clears the flag: with 5 in the snapshot, 7 sets it and 5
        // clears it again.
        _changed[a] = storedValueChanged(value, _snapshot.at(a));
    } else {
        bool ok = true;
        QVariant stored = storageValue(attribute.type, value, &ok);
        // The old value is still in place here, so a value that does not fit changes nothing.
        if (!ok) {
            qCWarning(lcObjectStore).noquote() << "Value of type" << value.typeName()
                                               << "does not fit" << _entity->name() << "." << key;
            return false;
        }
        // A boolean can't be stored as NULL, so clearing one puts it back to its default.
        if (attribute.type == AttributeType::Boolean && stored.isNull())
            stored = storageValue(attribute.type, attribute.defaultValue);
        // Compared first, because the next line empties stored.
        _changed[a] = storedValueChanged(stored, _snapshot.at(a));
        _values[a] = std::move(stored);
    }
    // Undo compares with the value just replaced, not with the snapshot: going from 5 to 7 and
    // back to 5 records two steps, though the attribute ends up unchanged. Transformable values
    // are recorded unless both old and new are null.
    if (recorded
        && (attribute.type == AttributeType::Transformable
                ? !(before.isNull() && _values[a].isNull())
                : storedValueChanged(_values[a], before)))
        _context->registerUndo(
            [context = _context, self = shared_from_this(), a, before] {
                context->restoreStoredValue(self, a, before);
            });
    _context->noteChange(*this);
    return true;
}

// Puts in a value that must already be in stored form. Unlike setValue(), it neither converts, nor
// records undo, nor tells the context, so those are up to the caller.
void ManagedObject::putStoredValue(int index, QVariant value)
{
    holdSnapshot();
    _changed[index] = _entity->attributes()[index].type == AttributeType::Transformable
                          || storedValueChanged(value, _snapshot.at(index));
    _values[index] = std::move(value);
}

ManagedObjectPtr ManagedObject::objectForKey(const QString &key) const
{
    const int r = _entity->relationshipIndex(key);
    // Without a context, a to-one answers the target it already holds, as nothing can be loaded.
    if (r < 0 || _entity->relationships()[r].toMany || !_context) {
        if (r < 0 || _entity->relationships()[r].toMany)
            qCWarning(lcObjectStore).noquote() << "No to-one" << key << "in" << _entity->name();
        return r < 0 ? nullptr : _relations[r].target;
    }
    // Looking up the target takes a non-const object, though to callers this is a read.
    return _context->toOneTarget(const_cast<ManagedObject &>(*this), r);
}

// A null object is let through, unlike in addObject(), because it clears the relationship.
void ManagedObject::setObject(const ManagedObjectPtr &object, const QString &key)
{
    const int r = _entity->relationshipIndex(key);
    if (r < 0 || _entity->relationships()[r].toMany || !_context || _deleted) {
        qCWarning(lcObjectStore).noquote() << "Cannot set to-one" << key << "of" << description();
        return;
    }
    _context->setToOne(*this, r, object, true);
}

// Gives the object's own list, not a copy, so a change to the relationship shows through the
// pointer. The list may still contain deleted members, which objectsForKey() filters out. Null
// means the key is no to-many.
const QList<ManagedObjectPtr> *ManagedObject::loadedMembersForKey(const QString &key) const
{
    const int r = _entity->relationshipIndex(key);
    if (r < 0 || !_entity->relationships()[r].toMany) {
        qCWarning(lcObjectStore).noquote() << "No to-many" << key << "in" << _entity->name();
        return nullptr;
    }
    if (_context)
        _context->loadRelation(const_cast<ManagedObject &>(*this), r);
    return &_relations[r].members;
}

// The copy lets a caller change the relationship while going through the result.
QList<ManagedObjectPtr> ManagedObject::objectsForKey(const QString &key) const
{
    QList<ManagedObjectPtr> members;
    if (const QList<ManagedObjectPtr> *loaded = loadedMembersForKey(key))
        for (const ManagedObjectPtr &member : *loaded)
            if (!member->_deleted)
                members.append(member);
    return members;
}

// Counts by visiting the objects, so no list is built for it.
int ManagedObject::countOfObjects(const QString &key) const
{
    int count = 0;
    forEachObjectForKey(key, [&count](const ManagedObject &) { ++count; });
    return count;
}

// A null object is refused here, as is a change to a deleted object or one without context.
void ManagedObject::addObject(const ManagedObjectPtr &object, const QString &key)
{
    const int r = _entity->relationshipIndex(key);
    if (r < 0 || !_entity->relationships()[r].toMany || !_context || _deleted || !object) {
        qCWarning(lcObjectStore).noquote() << "Cannot add to" << key << "of" << description();
        return;
    }
    _context->addToMany(*this, r, object, true);
}

void ManagedObject::removeObject(const ManagedObjectPtr &object, const QString &key)
{
    const int r = _entity->relationshipIndex(key);
    if (r < 0 || !_entity->relationships()[r].toMany || !_context || _deleted || !object) {
        qCWarning(lcObjectStore).noquote() << "Cannot remove from" << key << "of" << description();
        return;
    }
    _context->removeFromToMany(*this, r, object, true);
}

// The archive's bytes; empty for a null value and, without a warning, for a key that is no
// transformable attribute.
QByteArray ManagedObject::archivedDataForKey(const QString &key) const
{
    const int a = _entity->attributeIndex(key);
    if (a < 0 || _entity->attributes()[a].type != AttributeType::Transformable)
        return QByteArray();
    const auto archived = _values[a].value<ArchivedValuePtr>();
    return archived ? archived->data() : QByteArray();
}

// The value as stored, so a date comes as a double. A null result may mean a null value, an
// unknown key or a transformable attribute.
QVariant ManagedObject::storedValueForKey(const QString &key) const
{
    const int a = _entity->attributeIndex(key);
    if (a < 0 || _entity->attributes()[a].type == AttributeType::Transformable)
        return QVariant();
    return _values[a];
}

// Answers a reference to avoid a copy, so the value has to outlive the call: it is either the
// shared null below or one held by the archive. Replacing the attribute may end the latter.
const QVariant &ManagedObject::decodedValueAt(int index) const
{
    static const QVariant null;
    if (_entity->attributes()[index].type != AttributeType::Transformable)
        return null;
    const QVariant &stored = _values[index];
    // A null attribute holds a plain empty variant, which must not be cast to an archive pointer.
    if (stored.metaType() != QMetaType::fromType<ArchivedValuePtr>())
        return null;
    const ArchivedValue *archived
        = static_cast<const ArchivedValuePtr *>(stored.constData())->get();
    return archived ? archived->decodedValue() : null;
}

QString ManagedObject::description() const
{
    // A saved object of entity Item with key 42 reads <Item p42>, a new one <Item (new)>, leaving
    // out its key.
    return QStringLiteral("<%1 %2%3>")
        .arg(_entity->name(), _inserted ? QStringLiteral("(new)") : QStringLiteral("p"),
             _inserted ? QString() : QString::number(_primaryKey));
}

} // namespace zv
