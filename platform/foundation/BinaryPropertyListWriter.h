#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace zv {

// Writes one binary property list ("bplist00") object by object. Each add... call returns
// the new object's index (its reference); equal scalars (strings, numbers, UIDs, data...)
// are written once and answer the same index. A container takes its index first
// (beginContainer), its members are added next, and endArray / endDictionary give it their
// references. The first object added is the root. Scalars are encoded one after the other
// into one buffer and containers' references into one array, so a list costs a few
// allocations in all; reset() keeps the buffers for the next property list. Equal scalars are
// found by a hash of their bytes, except UIDs, which are found by their value.
//
// Objects are numbered in the order they are first added, so writers that add the same
// values in the same order write the same bytes.
class BinaryPropertyListWriter
{
public:
    // Starts a new property list, keeping the buffers.
    void reset();

    // A whole value as PropertyListSerialization takes it (any integer type, hashes in key
    // order, string lists, local dates); -1 when it is not a property list.
    qint64 add(const QVariant &value) { return add(value, 0); }

    qint64 addString(const QString &string);
    qint64 addInteger(qint64 value);
    qint64 addBool(bool value);
    qint64 addReal(double value);
    qint64 addData(const QByteArray &data);
    qint64 addUID(quint64 uid);

    // The index of a container whose members are added next.
    qint64 beginContainer();
    void endArray(qint64 index, const quint64 *refs, qsizetype count);
    // refs: count keys' references, then count values' references.
    void endDictionary(qint64 index, const quint64 *refs, qsizetype count);

    // The property list of the objects added (the first is the root); empty when none was.
    QByteArray data() const;

private:
    // A scalar: its encoding at start in _scalarBytes. A container: its references at start
    // in _refs (a dictionary: keys, then values).
    struct Object
    {
        bool container = false;
        quint8 marker = 0;
        qsizetype start = 0;
        qsizetype length = 0;
    };

    qint64 add(const QVariant &value, int depth);
    template<class List>
    qint64 addArray(const List &list, int depth);
    template<class Iterator>
    qint64 addDictionary(Iterator begin, qsizetype size, int depth);
    qint64 addScalar(qsizetype start);
    qint64 addDouble(quint8 marker, double value);
    // A new scalar object of the bytes from start to the end of the buffer.
    qint64 appendScalarObject(qsizetype start);
    // Room for count more bytes at the end of the scalars' buffer; where they go.
    char *extendScalars(qsizetype count);
    void growTable();
    void encodeString(const QString &string);
    void setContainer(qint64 index, quint8 marker, const quint64 *refs, qsizetype count);

    std::vector<Object> _objects;
    std::vector<char> _scalarBytes; // the first _scalarSize bytes are in use
    qsizetype _scalarSize = 0;
    std::vector<quint64> _refs;
    // The bytes of the containers' markers (with their lengths), summed as they are ended.
    qsizetype _markerBytes = 0;
    // The objects of false and true once added; -1 before.
    qint64 _boolObjects[2] = {-1, -1};
    std::vector<qint64> _table;      // object indexes of the scalars by hash; -1 is free
    std::vector<qint64> _uidObjects; // object index of each small UID value; -1 when not added
};

} // namespace zv
