#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

namespace zv {

// A stored object's identity: its entity and row key. Objects not yet saved have no
// permanent ID (primaryKey 0).
struct ManagedObjectID
{
    QString entityName;
    qint64 primaryKey = 0;

    bool isTemporary() const { return primaryKey == 0; }
    bool operator==(const ManagedObjectID &other) const
    {
        return primaryKey == other.primaryKey && entityName == other.entityName;
    }
    QString description() const { return QStringLiteral("%1/p%2").arg(entityName).arg(primaryKey); }
};

inline size_t qHash(const ManagedObjectID &id, size_t seed = 0)
{
    return qHashMulti(seed, id.entityName, id.primaryKey);
}

} // namespace zv

Q_DECLARE_TYPEINFO(zv::ManagedObjectID, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(zv::ManagedObjectID)
