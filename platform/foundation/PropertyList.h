#pragma once

#include "Error.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace zv {

// Property lists as QVariants, read and written through libplist (binary and XML).
//
// Types, both ways:
//   string  <-> QString            integer <-> qint64 (a quint64 above INT64_MAX is refused)
//   real    <-> double             boolean <-> bool
//   date    <-> QDateTime (UTC)    data    <-> QByteArray
//   array   <-> QVariantList       dict    <-> QVariantMap
//   UID     <-> zv::PropertyListUID (keyed archives only)
// Written also: QStringList (array), QVariantHash (dict), the other integer types and
// float. Anything else (a null QVariant included) cannot be written and gives an error.

enum class PropertyListFormat { Binary, Xml };

// The reference type of keyed archives (an index into "$objects").
struct PropertyListUID
{
    quint64 value = 0;
    bool operator==(const PropertyListUID &other) const { return value == other.value; }
};

// Bounds for reading property lists that may come from outside. A list past a
// bound is refused with an error before it is converted.
struct PropertyListLimits
{
    qint64 maxBytes = 64 * 1024 * 1024;
    // Nodes after expansion (a binary list may reference one object from many places).
    qint64 maxNodes = 8 * 1024 * 1024;
    int maxDepth = 512;
};

class BinaryPropertyListReader;

class PropertyListSerialization
{
public:
    // Errors are kCocoaErrorDomain: CocoaError::PropertyListReadCorrupt for data that is
    // not a property list or lies past the limits, CocoaError::FileWriteUnknown for a value
    // that cannot be written.
    static QByteArray dataFromPropertyList(const QVariant &value,
                                           PropertyListFormat format = PropertyListFormat::Xml,
                                           Error *error = nullptr);

    // Reads binary or XML (told apart by the "bplist" header). format, when given,
    // receives the format found. A null QVariant and an error on failure.
    static QVariant propertyListFromData(const QByteArray &data, Error *error = nullptr,
                                         PropertyListFormat *format = nullptr,
                                         const PropertyListLimits &limits = {});

    // Checks binary data as propertyListFromData() does before it reads it, into reader,
    // for reading the list object by object; false and the same error when it would fail.
    static bool openBinaryPropertyList(const QByteArray &data, BinaryPropertyListReader &reader,
                                       Error *error, const PropertyListLimits &limits = {});

    // True when value (recursively) holds only types that can be written.
    static bool isValidPropertyList(const QVariant &value);

    // The value in the types that reading gives back (QStringList -> QVariantList of
    // QString, int -> qint64, QVariantHash -> QVariantMap, float -> double, ...), so that
    // a value compares equal to itself after a round trip. A null QVariant and ok=false
    // when the value cannot be written.
    static QVariant normalized(const QVariant &value, bool *ok = nullptr);

    // Reads a property-list file (the Qt resource system's ":/" paths included).
    static QVariant readFile(const QString &path, Error *error = nullptr,
                             const PropertyListLimits &limits = {});

    // Saves the file whole or not at all (saveFile), with mode 0600.
    static bool writeFile(const QString &path, const QVariant &value,
                          PropertyListFormat format = PropertyListFormat::Xml,
                          Error *error = nullptr);
};

} // namespace zv

Q_DECLARE_METATYPE(zv::PropertyListUID)
