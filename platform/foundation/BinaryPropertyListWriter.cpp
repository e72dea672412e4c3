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

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zv {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr qint64 kBinaryWriterReferenceDateMSecs = 978307200000LL;
constexpr int kBinaryWriterMaxDepth = 512;
// A table this large is dropped on reset rather than cleared (one huge list must not make
// every small one after it pay for clearing it).
constexpr size_t kBinaryWriterKeptTableSize = 4096;

using BinaryWriterRefs = QVarLengthArray<quint64, 32>;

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

void appendBE(QByteArray &out, quint64 value, unsigned width)
{
    char bytes[8];
    for (unsigned i = 0; i < width; ++i)
        bytes[i] = char((value >> ((width - 1 - i) * 8)) & 0xff);
    out.append(bytes, qsizetype(width));
}

void appendInteger(QByteArray &out, qint64 value)
{
    // 1, 2 and 4 byte integers are unsigned; 8 byte ones signed.
    if (value < 0 || quint64(value) > 0xffffffffULL) {
        out.append(char(0x13));
        appendBE(out, quint64(value), 8);
        return;
    }
    const unsigned width = bytesFor(quint64(value));
    out.append(char(0x10 | (width == 1 ? 0 : width == 2 ? 1 : 2)));
    appendBE(out, quint64(value), width);
}

void appendMarker(QByteArray &out, quint8 marker, quint64 length)
{
    if (length < 15) {
        out.append(char(marker | length));
        return;
    }
    out.append(char(marker | 0x0f));
    appendInteger(out, qint64(length));
}

void appendDouble(QByteArray &out, quint8 marker, double value)
{
    quint64 bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(bits));
    out.append(char(marker));
    appendBE(out, bits, 8);
}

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

void BinaryPropertyListWriter::reset()
{
    _objects.clear();
    _scalarBytes.resize(0);
    _refs.clear();
    if (_table.size() > kBinaryWriterKeptTableSize)
        std::vector<qint64>().swap(_table);
    else
        std::fill(_table.begin(), _table.end(), -1);
}

QByteArray BinaryPropertyListWriter::data() const
{
    if (_objects.empty())
        return {};
    const quint64 count = quint64(_objects.size());
    const unsigned refSize = bytesFor(count - 1);
    // The exact size first, so the list is written into one allocation.
    const auto markerSize = [](quint64 length) -> qsizetype {
        if (length < 15)
            return 1;
        return 2 + (length > 0xffffffffULL ? 8 : bytesFor(length));
    };
    qsizetype objectBytes = 0;
    for (const Object &object : _objects) {
        if (!object.container) {
            objectBytes += object.length;
            continue;
        }
        const quint64 entries = object.marker == 0xd0 ? object.length / 2 : object.length;
        objectBytes += markerSize(entries) + object.length * qsizetype(refSize);
    }
    const quint64 tableOffset = quint64(8 + objectBytes);
    const unsigned offsetSize = bytesFor(tableOffset);
    QByteArray out(qsizetype(tableOffset + count * offsetSize + 32), Qt::Uninitialized);
    char *at = out.data();
    const auto put = [&at](quint64 value, unsigned width) {
        for (unsigned i = 0; i < width; ++i)
            *at++ = char((value >> ((width - 1 - i) * 8)) & 0xff);
    };
    std::memcpy(at, "bplist00", 8);
    at += 8;
    char *offsets = out.data() + tableOffset;
    for (const Object &object : _objects) {
        const quint64 offset = quint64(at - out.data());
        for (unsigned i = 0; i < offsetSize; ++i)
            offsets[i] = char((offset >> ((offsetSize - 1 - i) * 8)) & 0xff);
        offsets += offsetSize;
        if (!object.container) {
            std::memcpy(at, _scalarBytes.constData() + object.start, size_t(object.length));
            at += object.length;
            continue;
        }
        const quint64 entries = object.marker == 0xd0 ? object.length / 2 : object.length;
        if (entries < 15) {
            *at++ = char(object.marker | entries);
        } else {
            // As appendMarker writes it: the marker, then the length as an integer object.
            *at++ = char(object.marker | 0x0f);
            const unsigned width = entries > 0xffffffffULL ? 8 : bytesFor(entries);
            *at++ = char(width == 8 ? 0x13 : 0x10 | (width == 1 ? 0 : width == 2 ? 1 : 2));
            put(entries, width);
        }
        for (qsizetype i = 0; i < object.length; ++i)
            put(_refs[size_t(object.start + i)], refSize);
    }
    Q_ASSERT(quint64(at - out.data()) == tableOffset);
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

// The scalar just encoded at the end of _scalarBytes (from start): the index of an equal
// one written before (and the new bytes dropped), or of a new object.
qint64 BinaryPropertyListWriter::addScalar(qsizetype start)
{
    const QByteArrayView bytes(_scalarBytes.constData() + start, _scalarBytes.size() - start);
    const size_t hash = qHash(bytes);
    if (_table.size() < (_objects.size() + 1) * 2)
        growTable();
    const size_t mask = _table.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const qint64 entry = _table[slot];
        if (entry < 0) {
            const qint64 index = qint64(_objects.size());
            _objects.push_back({false, 0, start, bytes.size()});
            _table[slot] = index;
            return index;
        }
        const Object &other = _objects[size_t(entry)];
        if (!other.container && other.length == bytes.size()
            && std::memcmp(_scalarBytes.constData() + other.start, bytes.data(),
                           size_t(bytes.size()))
                   == 0) {
            _scalarBytes.truncate(start);
            return entry;
        }
    }
}

// Doubles the open-addressing table of scalars (containers are not in it).
void BinaryPropertyListWriter::growTable()
{
    std::vector<qint64> table(std::max<size_t>(64, _table.size() * 2), -1);
    const size_t mask = table.size() - 1;
    for (size_t i = 0; i < _objects.size(); ++i) {
        const Object &object = _objects[i];
        if (object.container)
            continue;
        size_t slot
            = qHash(QByteArrayView(_scalarBytes.constData() + object.start, object.length)) & mask;
        while (table[slot] >= 0)
            slot = (slot + 1) & mask;
        table[slot] = qint64(i);
    }
    _table.swap(table);
}

void BinaryPropertyListWriter::encodeString(const QString &string)
{
    const QChar *chars = string.constData();
    const qsizetype size = string.size();
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i) {
        if (chars[i].unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        appendMarker(_scalarBytes, 0x50, quint64(size));
        const qsizetype at = _scalarBytes.size();
        _scalarBytes.resize(at + size);
        char *out = _scalarBytes.data() + at;
        for (qsizetype i = 0; i < size; ++i)
            out[i] = char(chars[i].unicode());
    } else {
        appendMarker(_scalarBytes, 0x60, quint64(size));
        for (qsizetype i = 0; i < size; ++i)
            appendBE(_scalarBytes, chars[i].unicode(), 2);
    }
}

qint64 BinaryPropertyListWriter::addString(const QString &string)
{
    const qsizetype start = _scalarBytes.size();
    encodeString(string);
    return addScalar(start);
}

qint64 BinaryPropertyListWriter::addInteger(qint64 value)
{
    const qsizetype start = _scalarBytes.size();
    appendInteger(_scalarBytes, value);
    return addScalar(start);
}

qint64 BinaryPropertyListWriter::addBool(bool value)
{
    const qsizetype start = _scalarBytes.size();
    _scalarBytes.append(char(value ? 0x09 : 0x08));
    return addScalar(start);
}

qint64 BinaryPropertyListWriter::addReal(double value)
{
    const qsizetype start = _scalarBytes.size();
    appendDouble(_scalarBytes, 0x23, value);
    return addScalar(start);
}

qint64 BinaryPropertyListWriter::addData(const QByteArray &data)
{
    const qsizetype start = _scalarBytes.size();
    appendMarker(_scalarBytes, 0x40, quint64(data.size()));
    _scalarBytes.append(data);
    return addScalar(start);
}

qint64 BinaryPropertyListWriter::addUID(quint64 uid)
{
    const qsizetype start = _scalarBytes.size();
    const unsigned width = bytesFor(uid);
    _scalarBytes.append(char(0x80 | (width - 1)));
    appendBE(_scalarBytes, uid, width);
    return addScalar(start);
}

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
}

void BinaryPropertyListWriter::endArray(qint64 index, const quint64 *refs, qsizetype count)
{
    setContainer(index, 0xa0, refs, count);
}

void BinaryPropertyListWriter::endDictionary(qint64 index, const quint64 *refs, qsizetype count)
{
    setContainer(index, 0xd0, refs, count * 2);
}

// The entries of a dictionary in key order, written as one.
template<class Iterator>
qint64 BinaryPropertyListWriter::addDictionary(Iterator begin, qsizetype size, int depth)
{
    const qint64 index = beginContainer();
    BinaryWriterRefs refs;
    refs.resize(size * 2);
    qsizetype k = 0;
    for (auto it = begin; k < size; ++it, ++k) {
        refs[k] = quint64(addString(keyOf(it)));
        const qint64 ref = add(valueOf(it), depth + 1);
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

qint64 BinaryPropertyListWriter::add(const QVariant &value, int depth)
{
    if (depth > kBinaryWriterMaxDepth)
        return -1;
    const int id = value.metaType().id();
    if (isIntegerMetaType(id)) {
        if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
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
        const qint64 ms = date->toMSecsSinceEpoch() - kBinaryWriterReferenceDateMSecs;
        const qsizetype start = _scalarBytes.size();
        appendDouble(_scalarBytes, 0x33, double(ms) / 1000.0);
        return addScalar(start);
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
        std::vector<QVariantHash::const_iterator> entries;
        entries.reserve(size_t(hash->size()));
        for (auto it = hash->cbegin(); it != hash->cend(); ++it)
            entries.push_back(it);
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.key() < b.key(); });
        return addDictionary(entries.data(), hash->size(), depth);
    }
    default:
        if (value.metaType() == QMetaType::fromType<PropertyListUID>())
            return addUID(value.value<PropertyListUID>().value);
        return -1;
    }
}

} // namespace zv
