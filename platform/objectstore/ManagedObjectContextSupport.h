// What the parts of ManagedObjectContext share: errors, quoting, stored forms of values and
// the lists of objects they keep and post.
#pragma once

#include "ArchivedValue.h"
#include "ManagedObject.h"
#include "ManagedObjectID.h"
#include "foundation/Error.h"
#include "foundation/ErrorDomains.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace zv::objectcontext {

inline Error contextError(int code, const QString &text)
{
    return Error::withDescription(kCocoaErrorDomain, code, text);
}

inline QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The order every fetch ends with (one shared text: fetch plans are keyed by it).
inline const QString &contextPrimaryKeyOrder()
{
    static const QString order = QStringLiteral("\"_pk\"");
    return order;
}

// The stored form of a transformable value: its archive.
inline QVariant archiveBytes(const QVariant &value, Error *error)
{
    const auto archived = value.value<ArchivedValuePtr>();
    if (!archived)
        return QVariant();
    return archived->data(error);
}

inline bool sameStoredValue(AttributeType type, const QVariant &a, const QVariant &b)
{
    if (type == AttributeType::Transformable)
        return archiveBytes(a, nullptr) == archiveBytes(b, nullptr) && a.isNull() == b.isNull();
    return compareStoredValues(a, b) == 0;
}

inline QVariant fromStoredColumn(AttributeType type, const QVariant &column)
{
    if (type == AttributeType::Transformable) {
        if (column.isNull())
            return QVariant();
        return QVariant::fromValue(ArchivedValue::fromData(column.toByteArray()));
    }
    return column;
}

// The values as a list of variants, as the change notices carry them.
template <typename List>
QVariantList variantList(const List &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const auto &value : values)
        list.append(QVariant::fromValue(value));
    return list;
}

inline QList<ManagedObjectID> idsFromList(const QVariant &value)
{
    QList<ManagedObjectID> ids;
    for (const QVariant &entry : value.toList())
        if (entry.metaType() == QMetaType::fromType<ManagedObjectID>())
            ids.append(entry.value<ManagedObjectID>());
    return ids;
}

template<class T>
inline bool removeOne(QList<T> &list, const ManagedObject *object)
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
inline bool containsObject(const QList<T> &list, const ManagedObject *object)
{
    for (const auto &entry : list)
        if (entry.get() == object)
            return true;
    return false;
}

} // namespace zv::objectcontext
