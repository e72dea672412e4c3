#pragma once

#include <QString>
#include <QVariant>

namespace zv {

enum class AttributeType {
    String,        // TEXT
    Integer64,     // INTEGER
    Double,        // REAL
    Boolean,       // INTEGER 0/1, NOT NULL with its default
    Date,          // REAL, seconds since 1970-01-01 00:00 UTC
    Transformable, // BLOB, a keyed archive of an object
};

// One typed attribute of an entity. Values handed in and out are the attribute's
// public form: QString, qint64, double, bool, QDateTime (UTC), and for a transformable
// attribute the archived object itself (see ArchivedValue).
struct AttributeDescription
{
    QString name;
    AttributeType type = AttributeType::String;
    bool optional = true;
    QVariant defaultValue; // public form; booleans without one default to false
    bool indexed = false;
};

// Converts a public value to the form kept in SQLite and compared by predicates:
// QString, qint64, double (dates too), qint64 0/1 for booleans, QByteArray for archives.
// A null or unconvertible value gives a null QVariant (ok = false when unconvertible).
QVariant storageValue(AttributeType type, const QVariant &value, bool *ok = nullptr);

// The public form of a stored value (not for transformable attributes).
QVariant publicValue(AttributeType type, const QVariant &stored);

// Total order of stored values, the same as SQLite's (NULL < numbers < text < blobs;
// numbers by value, text by UTF-8 bytes). Returns <0, 0, >0.
int compareStoredValues(const QVariant &a, const QVariant &b);

QString attributeTypeName(AttributeType type);

// value.metaType(), read in place.
inline QMetaType storedType(const QVariant &value)
{
    return value.data_ptr().type();
}

// value.isNull(), decided in place for what the store keeps (no pointer types): the variant's
// own null flag or no type at all.
inline bool isNullValue(const QVariant &value)
{
    const QVariant::Private &d = value.data_ptr();
    if (d.is_null || !d.typeInterface())
        return true;
    if (!(d.type().flags() & QMetaType::IsPointer))
        return false;
    return value.isNull();
}

} // namespace zv
