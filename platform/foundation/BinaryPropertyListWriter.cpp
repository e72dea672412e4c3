/*
 * Turns QVariants into the bytes of a bplist00 property list. add() walks a value recursively;
 * scalars are encoded at the end of _scalarBytes, where one equal to an earlier scalar is dropped
 * in favour of that object's index. A container claims its index in _objects before its children
 * are added and stores their indices in _refs once they are all known. data() then computes the
 * exact sizes and writes header, objects, offset table and trailer in one pass. The object added
 * first is the root, so the outermost container has to be begun before anything else, and reset()
 * has to come before the next list.
 */
#include "BinaryPropertyListWriter.h"

#include "PropertyList.h"
#include "VariantTypes.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zv {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr qint64 kBinaryWriterReferenceDateMSecs = 978307200000LL;
// Deepest level add() accepts: a value at depth 512 is written, one at 513 makes the whole call
// answer -1. This bounds the recursion through addArray() and addDictionary().
constexpr int kBinaryWriterMaxDepth = 512;
// A table this large is dropped on reset rather than cleared (one huge list must not make
// every small one after it pay for clearing it).
constexpr size_t kBinaryWriterKeptTableSize = 4096;

using BinaryWriterRefs = QVarLengthArray<quint64, 32>;

// The narrowest of the widths 1, 2, 4 and 8 that holds value; 0 takes one byte and 70000 takes
// four, as three is not offered. Integers, UIDs, references and offsets all get their width here.
unsigned bytesFor(quint64 value)
{
    if (value <= 0xff)
        return 1;
    if (value <= 0xffff)
        return 2;
    if (value <= 0xffffffffULL)
        return 4;
    return 8;
}

// value as width bytes, most significant first, at out; answers the end.
inline char *putBE(char *out, quint64 value, unsigned width)
{
    switch (width) {
    case 1:
        out[0] = char(value);
        return out + 1;
    case 2:
        out[0] = char(value >> 8);
        out[1] = char(value);
        return out + 2;
    default:
        for (unsigned i = 0; i < width; ++i)
            out[i] = char((value >> ((width - 1 - i) * 8)) & 0xff);
        return out + width;
    }
}

// The encoding of an integer object: at most 9 bytes.
qsizetype encodeInteger(char *out, qint64 value)
{
    // 1, 2 and 4 byte integers are unsigned; 8 byte ones signed.
    if (value < 0 || quint64(value) > 0xffffffffULL) {
        // Eight-byte integers are read as signed, so a negative value goes here in two's
        // complement whatever its size: -1 becomes 0x13 and eight 0xff bytes.
        out[0] = char(0x13);
        putBE(out + 1, quint64(value), 8);
        return 9;
    }
    const unsigned width = bytesFor(quint64(value));
    // The low half of the marker is the power of two of the width: 300 needs two bytes and becomes
    // 0x11 0x01 0x2c.
    out[0] = char(0x10 | (width == 1 ? 0 : width == 2 ? 1 : 2));
    putBE(out + 1, quint64(value), width);
    return 1 + qsizetype(width);
}

// A marker with its length: at most 10 bytes.
qsizetype encodeMarker(char *out, quint8 marker, quint64 length)
{
    // Lengths up to 14 fit in the marker's low four bits; 15 there means that an integer object
    // with the real length follows. A string of 3 ASCII characters starts with 0x53, one of 20
    // with 0x5f 0x10 0x14.
    if (length < 15) {
        out[0] = char(marker | length);
        return 1;
    }
    out[0] = char(marker | 0x0f);
    return 1 + encodeInteger(out + 1, qint64(length));
}

// The hash of a scalar's bytes, seeded per process (only equal scalars are looked for by it).
size_t scalarHash(const char *bytes, qsizetype size)
{
    static const quint64 seed = quint64(QHashSeed::globalSeed()) | 1;
    // The size is mixed in because the tail below repeats bytes of very short input: one byte 0x09
    // and three bytes 0x09 both give the word 0x090909.
    quint64 h = seed ^ (quint64(size) * 0x9e3779b97f4a7c15ULL);
    while (size >= 8) {
        quint64 word;
        std::memcpy(&word, bytes, 8);
        h = (h ^ word) * 0xff51afd7ed558ccdULL;
        h ^= h >> 32;
        bytes += 8;
        size -= 8;
    }
    // The last bytes by loads of fixed sizes (overlapping when fewer than eight are left).
    quint64 word = 0;
    if (size >= 4) {
        quint32 first;
        quint32 last;
        std::memcpy(&first, bytes, 4);
        std::memcpy(&last, bytes + size - 4, 4);
        word = (quint64(first) << 32) | last;
    } else if (size > 0) {
        // First, middle and last byte cover sizes 1 to 3 completely; with two bytes the middle is
        // also the last.
        word = quint64(quint8(bytes[0])) | quint64(quint8(bytes[size / 2])) << 8
               | quint64(quint8(bytes[size - 1])) << 16;
    }
    h = (h ^ word) * 0xc4ceb9fe1a85ec53ULL;
    // Multiplying carries bits only upwards, while the table picks its slot from the low bits, so
    // the high ones are folded down at the end.
    h ^= h >> 29;
    return size_t(h);
}

// addDictionary() steps through either a map iterator or a pointer into an array of sorted hash
// iterators; these overloads let the one template read keys and values through both.
const QString &keyOf(QVariantMap::const_iterator it)
{
    return it.key();
}
const QVariant &valueOf(QVariantMap::const_iterator it)
{
    return it.value();
}
const QString &keyOf(const QVariantHash::const_iterator *it)
{
    return (*it).key();
}
const QVariant &valueOf(const QVariantHash::const_iterator *it)
{
    return (*it).value();
}

} // namespace

// Forgets the current list but keeps the buffers for the next one. Every remembered index
// (booleans, scalar table, UID table) has to go together with _objects, or a later add would
// answer the index of an object that no longer exists.
void BinaryPropertyListWriter::reset()
{
    _objects.clear();
    _scalarSize = 0;
    _refs.clear();
    _markerBytes = 0;
    _boolObjects[0] = _boolObjects[1] = -1;
    if (_table.size() > kBinaryWriterKeptTableSize)
        std::vector<qint64>().swap(_table);
    else
        std::fill(_table.begin(), _table.end(), -1);
    if (_uidObjects.size() > kBinaryWriterKeptTableSize)
        std::vector<qint64>().swap(_uidObjects);
    else
        std::fill(_uidObjects.begin(), _uidObjects.end(), -1);
}

// Writes the collected objects without changing them; with no objects the result is an empty
// array. The size computed up front has to match what the loop writes byte for byte, since putBE()
// checks no bounds.
QByteArray BinaryPropertyListWriter::data() const
{
    if (_objects.empty())
        return {};
    const quint64 count = quint64(_objects.size());
    // References are indices, so the largest is count - 1: 256 objects still get one-byte
    // references, 257 need two.
    const unsigned refSize = bytesFor(count - 1);
    // The exact size, so the list is written into one allocation: every scalar's bytes are
    // in use in the scalars' buffer, and every container's references in _refs.
    const qsizetype objectBytes
        = _scalarSize + _markerBytes + qsizetype(_refs.size()) * qsizetype(refSize);
    const quint64 tableOffset = quint64(8 + objectBytes);
    // Every object starts before the offset table, so a width that holds the table's own offset
    // holds all the entries too.
    const unsigned offsetSize = bytesFor(tableOffset);
    QByteArray out(qsizetype(tableOffset + count * offsetSize + 32), Qt::Uninitialized);
    char *at = out.data();
    const auto put = [&at](quint64 value, unsigned width) { at = putBE(at, value, width); };
    std::memcpy(at, "bplist00", 8);
    at += 8;
    // A second cursor fills the offset table while at writes the objects, so each offset is
    // recorded just as its object is placed.
    char *offsets = out.data() + tableOffset;
    const size_t objectCount = _objects.size();
    for (size_t i = 0; i < objectCount;) {
        const Object &object = _objects[i];
        if (!object.container) {
            // Scalars are encoded one after the other, so a run of them between containers
            // lies in one piece of the buffer: copied at once.
            const qsizetype from = object.start;
            qsizetype end = from;
            // The first test of start against end is true by construction, so the run takes at
            // least one object and the outer loop advances.
            for (; i < objectCount && !_objects[i].container && _objects[i].start == end; ++i) {
                // Nothing of the run is copied yet, so an object's offset is the run's start plus
                // the lengths of those before it: lengths 2, 3 and 9 at offset 8 give offsets 8,
                // 10 and 13.
                offsets = putBE(offsets, quint64(at - out.data() + (end - from)), offsetSize);
                end += _objects[i].length;
            }
            std::memcpy(at, _scalarBytes.data() + from, size_t(end - from));
            at += end - from;
            continue;
        }
        ++i;
        offsets = putBE(offsets, quint64(at - out.data()), offsetSize);
        // A dictionary's length counts keys and values, but its marker states pairs: 6 references
        // are written as 0xd3.
        const quint64 entries = object.marker == 0xd0 ? object.length / 2 : object.length;
        if (entries < 15) {
            *at++ = char(object.marker | entries);
        } else {
            // As encodeMarker writes it: the marker, then the length as an integer object.
            *at++ = char(object.marker | 0x0f);
            const unsigned width = entries > 0xffffffffULL ? 8 : bytesFor(entries);
            *at++ = char(width == 8 ? 0x13 : 0x10 | (width == 1 ? 0 : width == 2 ? 1 : 2));
            put(entries, width);
        }
        const quint64 *refs = _refs.data() + object.start;
        if (refSize == 1) {
            for (qsizetype i = 0; i < object.length; ++i)
                *at++ = char(refs[i]);
        } else {
            for (qsizetype i = 0; i < object.length; ++i)
                put(refs[i], refSize);
        }
    }
    Q_ASSERT(quint64(at - out.data()) == tableOffset);
    // The offset cursor now stands just past the table, where the 32-byte trailer begins: 6 zero
    // bytes, the two widths, then three 8-byte numbers.
    at = offsets;
    std::memset(at, 0, 6);
    at += 6;
    *at++ = char(offsetSize);
    *at++ = char(refSize);
    put(count, 8);
    put(0, 8); // the root is the first object
    put(tableOffset, 8);
    Q_ASSERT(at == out.data() + out.size());
    return out;
}

// Reserves count bytes at the end of the used part and answers where they start. Growing may move
// the buffer, so the pointer holds only until the next call; callers keep a start offset instead.
// They may reserve too much and lower _scalarSize afterwards.
inline char *BinaryPropertyListWriter::extendScalars(qsizetype count)
{
    const size_t end = size_t(_scalarSize + count);
    if (end > _scalarBytes.size())
        _scalarBytes.resize(std::max(_scalarBytes.size() * 2, end + 256));
    char *at = _scalarBytes.data() + _scalarSize;
    _scalarSize = qsizetype(end);
    return at;
}

// The object owns everything from start to _scalarSize, so any over-reserved bytes have to be
// given back before this is called.
inline qint64 BinaryPropertyListWriter::appendScalarObject(qsizetype start)
{
    const qint64 index = qint64(_objects.size());
    _objects.push_back({false, 0, start, _scalarSize - start});
    return index;
}

// The scalar just encoded at the end of _scalarBytes (from start): the index of an equal
// one written before (and the new bytes dropped), or of a new object.
qint64 BinaryPropertyListWriter::addScalar(qsizetype start)
{
    const char *bytes = _scalarBytes.data() + start;
    const qsizetype size = _scalarSize - start;
    // Grows when all objects, including those kept out of the table, would exceed half its slots.
    // That leaves empty slots, which the probe below needs in order to end.
    if (_table.size() < (_objects.size() + 1) * 2)
        growTable();
    const size_t mask = _table.size() - 1;
    for (size_t slot = scalarHash(bytes, size) & mask;; slot = (slot + 1) & mask) {
        const qint64 entry = _table[slot];
        if (entry < 0) {
            // The slot is filled before the object is appended, because the current size is the
            // index it is about to get.
            _table[slot] = qint64(_objects.size());
            return appendScalarObject(start);
        }
        const Object &other = _objects[size_t(entry)];
        // Comparing the encoded bytes includes the marker, so a real and a date holding the same
        // number stay separate objects.
        if (!other.container && other.length == size
            && std::memcmp(_scalarBytes.data() + other.start, bytes, size_t(size)) == 0) {
            _scalarSize = start;
            return entry;
        }
    }
}

// Doubles the open-addressing table of scalars (containers and small UIDs are not in it).
void BinaryPropertyListWriter::growTable()
{
    // The size starts at 64 and doubles, staying a power of two, so that size - 1 works as the
    // mask. Slots depend on the mask, hence every entry is hashed again.
    std::vector<qint64> table(std::max<size_t>(64, _table.size() * 2), -1);
    const size_t mask = table.size() - 1;
    for (size_t i = 0; i < _objects.size(); ++i) {
        const Object &object = _objects[i];
        if (object.container)
            continue;
        const char *bytes = _scalarBytes.data() + object.start;
        if (quint8(bytes[0]) >> 4 == 0x8 && object.length <= 3)
            continue; // a UID found by its value
        size_t slot = scalarHash(bytes, object.length) & mask;
        while (table[slot] >= 0)
            slot = (slot + 1) & mask;
        table[slot] = qint64(i);
    }
    _table.swap(table);
}

// Leaves the encoded string at the end of _scalarBytes for addString() to look up. It reserves the
// longest marker, 10 bytes, but places the text right after the real one and then returns the
// unused rest.
void BinaryPropertyListWriter::encodeString(const QString &string)
{
    const QChar *chars = string.constData();
    const qsizetype size = string.size();
    // ASCII is written one byte a character, anything else as UTF-16 big-endian.
    char *out = extendScalars(10 + size);
    const qsizetype marker = encodeMarker(out, 0x50, quint64(size));
    char *text = out + marker;
    qsizetype i = 0;
    // Four characters at a time while they are ASCII.
    for (; i + 4 <= size; i += 4) {
        // Loaded as little-endian, each character sits in its own 16 bits, first one lowest; the
        // mask finds any of the four at 0x80 or above.
        const quint64 four = qFromLittleEndian<quint64>(chars + i);
        if (four & 0xff80ff80ff80ff80ULL)
            break;
        text[i] = char(four);
        text[i + 1] = char(four >> 16);
        text[i + 2] = char(four >> 32);
        text[i + 3] = char(four >> 48);
    }
    for (; i < size && chars[i].unicode() < 0x80; ++i)
        text[i] = char(chars[i].unicode());
    if (i == size) {
        _scalarSize -= 10 - marker;
        return;
    }
    // A character outside ASCII turned up: the first attempt is given back in full and the string
    // encoded again from the same start. The length in the marker counts UTF-16 units, not bytes,
    // so a lone U+00E9 becomes 0x61 0x00 0xe9.
    _scalarSize -= 10 + size;
    out = extendScalars(10 + 2 * size);
    const qsizetype wide = encodeMarker(out, 0x60, quint64(size));
    text = out + wide;
    for (i = 0; i < size; ++i) {
        text[2 * i] = char(chars[i].unicode() >> 8);
        text[2 * i + 1] = char(chars[i].unicode());
    }
    _scalarSize -= 10 - wide;
}

qint64 BinaryPropertyListWriter::addString(const QString &string)
{
    const qsizetype start = _scalarSize;
    encodeString(string);
    return addScalar(start);
}

qint64 BinaryPropertyListWriter::addInteger(qint64 value)
{
    const qsizetype start = _scalarSize;
    char *out = extendScalars(9);
    _scalarSize = start + encodeInteger(out, value);
    return addScalar(start);
}

qint64 BinaryPropertyListWriter::addBool(bool value)
{
    // Only this writes a boolean's byte: the two objects are found without hashing.
    qint64 &object = _boolObjects[value ? 1 : 0];
    if (object < 0) {
        const qsizetype start = _scalarSize;
        *extendScalars(1) = char(value ? 0x09 : 0x08);
        object = appendScalarObject(start);
    }
    return object;
}

qint64 BinaryPropertyListWriter::addReal(double value)
{
    return addDouble(0x23, value);
}

qint64 BinaryPropertyListWriter::addDouble(quint8 marker, double value)
{
    quint64 bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(bits));
    const qsizetype start = _scalarSize;
    char *out = extendScalars(9);
    out[0] = char(marker);
    putBE(out + 1, bits, 8);
    return addScalar(start);
}

qint64 BinaryPropertyListWriter::addData(const QByteArray &data)
{
    const qsizetype start = _scalarSize;
    char *out = extendScalars(10 + data.size());
    const qsizetype marker = encodeMarker(out, 0x40, quint64(data.size()));
    if (!data.isEmpty())
        std::memcpy(out + marker, data.constData(), size_t(data.size()));
    _scalarSize -= 10 - marker;
    return addScalar(start);
}

qint64 BinaryPropertyListWriter::addUID(quint64 uid)
{
    // The UIDs of an archive are small numbers, most of them written many times: those are
    // found by their value (no other scalar has a UID's bytes).
    const bool small = uid <= 0xffff;
    // _uidObjects maps a UID directly to its object index, with -1 for one not written yet.
    if (small && uid < _uidObjects.size() && _uidObjects[size_t(uid)] >= 0)
        return _uidObjects[size_t(uid)];
    const qsizetype start = _scalarSize;
    const unsigned width = bytesFor(uid);
    char *out = extendScalars(1 + width);
    // The low bits hold the width less one: UID 5 becomes 0x80 0x05 and UID 300 becomes 0x81 0x01
    // 0x2c. Small UIDs therefore take at most 3 bytes, which growTable() relies on to skip them.
    out[0] = char(0x80 | (width - 1));
    putBE(out + 1, uid, width);
    if (!small)
        return addScalar(start);
    // At least doubling keeps UIDs that arrive in rising order from resizing the vector each time.
    if (uid >= _uidObjects.size())
        _uidObjects.resize(std::max<size_t>(64, std::max(size_t(uid) + 1, _uidObjects.size() * 2)),
                           -1);
    return _uidObjects[size_t(uid)] = appendScalarObject(start);
}

// Takes the index before the children are added, so a parent precedes the objects first added
// inside it and the outermost container gets index 0. The matching endArray() or endDictionary()
// supplies the contents.
qint64 BinaryPropertyListWriter::beginContainer()
{
    const qint64 index = qint64(_objects.size());
    _objects.emplace_back();
    return index;
}

void BinaryPropertyListWriter::setContainer(qint64 index, quint8 marker, const quint64 *refs,
                                            qsizetype count)
{
    Object &object = _objects[size_t(index)];
    object.container = true;
    object.marker = marker;
    object.start = qsizetype(_refs.size());
    object.length = count;
    _refs.insert(_refs.end(), refs, refs + count);
    const quint64 entries = marker == 0xd0 ? quint64(count) / 2 : quint64(count);
    // Has to agree with what data() writes: one byte for up to 14 entries, otherwise the marker,
    // the integer's marker and its bytes. 300 entries take 2 + 2 = 4 bytes.
    _markerBytes += entries < 15 ? 1 : 2 + (entries > 0xffffffffULL ? 8 : bytesFor(entries));
}

void BinaryPropertyListWriter::endArray(qint64 index, const quint64 *refs, qsizetype count)
{
    setContainer(index, 0xa0, refs, count);
}

// count is the number of pairs; refs holds all the key indices first, then the values in the same
// order.
void BinaryPropertyListWriter::endDictionary(qint64 index, const quint64 *refs, qsizetype count)
{
    setContainer(index, 0xd0, refs, count * 2);
}

// The entries of a dictionary in key order, written as one.
template<class Iterator>
qint64 BinaryPropertyListWriter::addDictionary(Iterator begin, qsizetype size, int depth)
{
    const qint64 index = beginContainer();
    // Collected locally, because nested containers append to _refs while this one is open and each
    // container's references have to lie together there.
    BinaryWriterRefs refs;
    refs.resize(size * 2);
    qsizetype k = 0;
    for (auto it = begin; k < size; ++it, ++k) {
        refs[k] = quint64(addString(keyOf(it)));
        const qint64 ref = add(valueOf(it), depth + 1);
        // A value that cannot be written fails every container around it. Objects added up to then
        // stay until reset().
        if (ref < 0)
            return -1;
        refs[size + k] = quint64(ref);
    }
    endDictionary(index, refs.constData(), size);
    return index;
}

template<class List>
qint64 BinaryPropertyListWriter::addArray(const List &list, int depth)
{
    const qint64 index = beginContainer();
    BinaryWriterRefs refs;
    refs.reserve(list.size());
    for (const auto &entry : list) {
        qint64 ref = -1;
        if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, QVariant>)
            ref = add(entry, depth + 1);
        else
            ref = add(QVariant(entry), depth + 1);
        if (ref < 0)
            return -1;
        refs.append(quint64(ref));
    }
    endArray(index, refs.constData(), refs.size());
    return index;
}

// Answers the index of the object for value, or -1 when it, or anything inside it, cannot be
// written.
qint64 BinaryPropertyListWriter::add(const QVariant &value, int depth)
{
    if (depth > kBinaryWriterMaxDepth)
        return -1;
    const int id = value.metaType().id();
    if (isIntegerMetaType(id)) {
        if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
            // Integers above 32 bits are written as signed, so an unsigned value beyond the qint64
            // maximum is refused rather than turned negative.
            if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                return -1;
        }
        return addInteger(value.toLongLong());
    }
    switch (id) {
    case QMetaType::Bool:
        return addBool(value.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return addReal(value.toDouble());
    case QMetaType::QString:
        return addString(*static_cast<const QString *>(value.constData()));
    case QMetaType::QByteArray:
        return addData(*static_cast<const QByteArray *>(value.constData()));
    case QMetaType::QDateTime: {
        const auto *date = static_cast<const QDateTime *>(value.constData());
        if (!date->isValid())
            return -1;
        // Dates are seconds from the 2001 epoch with milliseconds as the fraction: 1.5 seconds
        // after it is stored as 1.5, and earlier dates are negative.
        const qint64 ms = date->toMSecsSinceEpoch() - kBinaryWriterReferenceDateMSecs;
        return addDouble(0x33, double(ms) / 1000.0);
    }
    case QMetaType::QStringList:
        return addArray(*static_cast<const QStringList *>(value.constData()), depth);
    case QMetaType::QVariantList:
        return addArray(*static_cast<const QVariantList *>(value.constData()), depth);
    case QMetaType::QVariantMap: {
        const auto *map = static_cast<const QVariantMap *>(value.constData());
        return addDictionary(map->cbegin(), map->size(), depth);
    }
    case QMetaType::QVariantHash: {
        // In key order, as a map holds them.
        const auto *hash = static_cast<const QVariantHash *>(value.constData());
        // Sorting iterators avoids copying keys and values; the vector has to live until
        // addDictionary() returns, as it walks these by pointer.
        std::vector<QVariantHash::const_iterator> entries;
        entries.reserve(size_t(hash->size()));
        for (auto it = hash->cbegin(); it != hash->cend(); ++it)
            entries.push_back(it);
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.key() < b.key(); });
        return addDictionary(entries.data(), hash->size(), depth);
    }
    default:
        // The type is compared here because its id is assigned at run time and cannot be a case
        // label.
        if (value.metaType() == QMetaType::fromType<PropertyListUID>())
            return addUID(value.value<PropertyListUID>().value);
        return -1;
    }
}

} // namespace zv
