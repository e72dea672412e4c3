#pragma once

#include "PropertyList.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <vector>

namespace zv {

// Reads a binary property list ("bplist00") straight from its bytes. open() checks the
// whole list before anything is converted: header, trailer, offset table, object bounds,
// references, cycles, dictionary keys (strings without NUL), and the size and depth of the
// list once every reference is expanded. Values then come from the offset table: an object
// referenced from many places is converted once and shared (the QVariants are implicitly
// shared), so the keys of a keyed archive's records become QStrings once each.
//
// Values have the types PropertyListSerialization reads (see PropertyList.h); a dictionary
// that is only {"CF$UID": n} reads as a PropertyListUID, as in XML.
class BinaryPropertyListReader
{
public:
    // Checks data, which must outlive the reader; false and problem set when refused.
    bool open(const QByteArray &data, const PropertyListLimits &limits, QString *problem);

    // The top object; a null QVariant and problem set for a value no property list holds.
    QVariant topValue(QString *problem);

    // Reading object by object, for a caller that walks the list itself (the keyed
    // unarchiver) without building the whole value. checkValues() converts (UIDs: checks) every
    // scalar reachable from the top, in the order topValue() would, and fails with the problem
    // topValue() would give; after it, valueAt() fails for no object reachable from the top.
    bool checkValues(QString *problem);
    quint64 topIndex() const { return _top; }
    // The object reads as a QVariantMap (a dictionary, not a {"CF$UID": n} one).
    bool isDictionary(quint64 index);
    // The object reads as a QVariantList (an array or a set).
    bool isArray(quint64 index) const;
    // Entries of an array, set or dictionary.
    quint64 lengthAt(quint64 index) const { return _objects[index].length; }
    // The object the i-th entry of an array or set refers to.
    quint64 elementAt(quint64 array, quint64 i) const;
    // The value object under key in a dictionary (the last of equal keys, as when read
    // whole); false when the key is not there.
    bool dictionaryValue(quint64 dictionary, QStringView key, quint64 *value, QString *problem);
    // True and uid set when the object is a UID object (marker 0x8) that converts without a
    // problem; false for anything else, a {"CF$UID": n} dictionary included.
    bool uidAt(quint64 index, quint64 *uid) const;
    // The object as a value, converted once and then shared.
    QVariant valueAt(quint64 index, QString *problem);

private:
    struct Object
    {
        quint64 payloadOffset = 0; // after the marker and any length: bytes or references
        quint64 length = 0;        // references of a container, entries of a dictionary
        quint64 payload = 0;       // payload bytes
        quint8 marker = 0;
        bool plainAscii = false; // a dictionary key of bytes 0x01-0x7f
        bool keyChecked = false; // checked as a dictionary key by open()
        bool checked = false;    // a container whose scalars checkValues() converted
    };

    // A large dictionary whose keys are all plain ASCII gets a hash table of its entries on
    // its first look-up (keyed archives' records are looked up key by key).
    struct KeyTable
    {
        quint64 dictionary = ~quint64(0);
        bool usable = false;          // every key plain ASCII
        std::vector<quint32> buckets; // entry + 1, 0 when empty; open addressing
    };
    static constexpr quint64 kKeyTableMinimum = 12; // entries; smaller ones are scanned
    const KeyTable *keyTable(quint64 dictionary);

    // The reference at offset: _refSize bytes, big-endian.
    quint64 refAt(quint64 offset) const
    {
        const unsigned char *at = _bytes + offset;
        switch (_refSize) {
        case 1:
            return at[0];
        case 2:
            return (quint64(at[0]) << 8) | at[1];
        default: {
            quint64 v = 0;
            for (unsigned i = 0; i < _refSize; ++i)
                v = (v << 8) | at[i];
            return v;
        }
        }
    }
    bool checkValuesFrom(quint64 index, QString *problem);
    const QVariant &convertedAt(quint64 index, QString *problem);
    QVariant convert(const Object &object, QString *problem);

    const unsigned char *_bytes = nullptr;
    unsigned _refSize = 0;
    quint64 _top = 0;
    std::vector<Object> _objects;
    std::vector<QVariant> _values; // converted objects, by index (invalid: not yet)
    std::array<KeyTable, 4> _keyTables;
    unsigned _nextKeyTable = 0; // the one replaced next
};

namespace detail {
// A read dictionary as the value it stands for: {"CF$UID": n}, a UID in a list without that
// type (XML), is the UID n; any other dictionary is itself. Both readers use it.
QVariant propertyListDictionaryValue(QVariantMap map);

// The same list read through libplist's tree, as this library did before it had its own
// binary reader; kept for the tests that compare the two.
QVariant binaryPropertyListThroughLibplist(const QByteArray &data, const PropertyListLimits &limits,
                                           QString *problem);
} // namespace detail

} // namespace zv
