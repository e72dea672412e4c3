#include "BinaryPropertyListReader.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zv {

namespace {

// Milliseconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr qint64 kBinaryReaderReferenceDateOffsetMSecs = 978307200000LL;

quint64 readBigEndian(const unsigned char *at, unsigned width)
{
    quint64 v = 0;
    for (unsigned i = 0; i < width; ++i)
        v = (v << 8) | at[i];
    return v;
}

// FNV-1a over code units, the same for a key's bytes and for a QString's UTF-16 units.
template<typename Unit>
quint32 keyHash(const Unit *units, quint64 size)
{
    quint32 hash = 2166136261u;
    for (quint64 i = 0; i < size; ++i)
        hash = (hash ^ quint32(units[i])) * 16777619u;
    return hash;
}

// A UID's value: of more than 8 bytes, the low 8 count.
quint64 uidValue(const unsigned char *payload, quint64 size)
{
    return size > 8 ? readBigEndian(payload + size - 8, 8) : readBigEndian(payload, unsigned(size));
}

// UTF-16 (big-endian) code units to a QString. A lead surrogate pairs with the next trail
// surrogate (a code unit between them is kept); two leads in a row and a trail with no lead
// are dropped.
QString stringFromUtf16BigEndian(const unsigned char *at, quint64 units)
{
    QString out;
    out.resize(qsizetype(units));
    QChar *to = out.data();
    qsizetype written = 0;
    char16_t lead = 0;
    for (quint64 i = 0; i < units; ++i) {
        const char16_t unit = char16_t((at[2 * i] << 8) | at[2 * i + 1]);
        if (QChar::isHighSurrogate(unit)) {
            lead = lead ? 0 : unit;
        } else if (QChar::isLowSurrogate(unit)) {
            if (lead) {
                to[written++] = QChar(lead);
                to[written++] = QChar(unit);
                lead = 0;
            }
        } else {
            to[written++] = QChar(unit);
        }
    }
    out.truncate(written);
    return out;
}

} // namespace

bool BinaryPropertyListReader::open(const QByteArray &data, const PropertyListLimits &limits,
                                    QString *problem)
{
    _objects.clear();
    _values.clear();
    for (KeyTable &table : _keyTables)
        table.dictionary = ~quint64(0);
    _nextKeyTable = 0;
    const auto fail = [&](const char *text) {
        *problem = QString::fromLatin1(text);
        _objects.clear();
        return false;
    };
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const quint64 size = quint64(data.size());
    if (size < 8 + 32 || std::memcmp(bytes, "bplist00", 8) != 0)
        return fail("The binary property list is truncated or of an unknown version.");
    const quint64 trailer = size - 32;
    const unsigned offsetSize = bytes[trailer + 6];
    const unsigned refSize = bytes[trailer + 7];
    const quint64 count = readBigEndian(bytes + trailer + 8, 8);
    const quint64 top = readBigEndian(bytes + trailer + 16, 8);
    const quint64 tableOffset = readBigEndian(bytes + trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count
        || tableOffset < 8 || tableOffset > trailer || count > quint64(limits.maxNodes)
        || (trailer - tableOffset) / offsetSize < count)
        return fail("The binary property list has a corrupt trailer.");
    _bytes = bytes;
    _refSize = refSize;
    _top = top;

    _objects.resize(count);
    for (quint64 i = 0; i < count; ++i) {
        const quint64 offset = readBigEndian(bytes + tableOffset + i * offsetSize, offsetSize);
        if (offset < 8 || offset >= tableOffset)
            return fail("The binary property list has a corrupt offset table.");
        const unsigned marker = bytes[offset];
        const unsigned type = marker >> 4;
        quint64 length = marker & 0x0f;
        quint64 pos = offset + 1;
        const bool hasLength = type == 0x4 || type == 0x5 || type == 0x6 || type == 0xa
                               || type == 0xb || type == 0xc || type == 0xd;
        if (hasLength && length == 0x0f) {
            if (pos >= tableOffset || (bytes[pos] >> 4) != 0x1)
                return fail("The binary property list has a corrupt length.");
            const unsigned width = 1u << (bytes[pos] & 0x0f);
            if (width > 8 || pos + 1 > size || size - (pos + 1) < width)
                return fail("The binary property list has a corrupt length.");
            length = readBigEndian(bytes + pos + 1, width);
            pos += 1 + width;
        }
        quint64 payload = 0;
        bool lengthOk = true;
        switch (type) {
        case 0x0: // null, bool, fill
            break;
        case 0x1: // integer
        case 0x2: // real
            if ((marker & 0x0f) > 4) {
                lengthOk = false;
                break;
            }
            payload = 1ull << (marker & 0x0f);
            break;
        case 0x3: // date
            payload = 8;
            break;
        case 0x4: // data
        case 0x5: // ASCII string
            payload = length;
            break;
        case 0x6: // UTF-16 string
            lengthOk = length <= (std::numeric_limits<quint64>::max() / 2);
            payload = length * 2;
            break;
        case 0x8: // UID
            payload = (marker & 0x0f) + 1;
            break;
        case 0xa: // array
        case 0xc: // set
        case 0xb: // ordered set
            lengthOk = length <= (std::numeric_limits<quint64>::max() / refSize);
            payload = length * refSize;
            break;
        case 0xd: // dictionary: keys, then values
            lengthOk = length <= (std::numeric_limits<quint64>::max() / (2 * refSize));
            payload = length * 2 * refSize;
            break;
        default:
            return fail("The binary property list holds an object of unknown type.");
        }
        if (!lengthOk || pos > tableOffset || tableOffset - pos < payload)
            return fail("The binary property list is truncated.");
        Object &object = _objects[i];
        object.payloadOffset = pos;
        object.length = length;
        object.payload = payload;
        object.marker = quint8(marker);
    }
    const auto references = [](const Object &object) -> quint64 {
        switch (object.marker >> 4) {
        case 0xa:
        case 0xb:
        case 0xc:
            return object.length;
        case 0xd:
            return object.length * 2;
        default:
            return 0;
        }
    };
    // A string holds a NUL code unit (one byte of ASCII, two of UTF-16); an ASCII string
    // without bytes above 0x7f is marked as such.
    const auto holdsNul = [&](Object &string) {
        const unsigned char *text = bytes + string.payloadOffset;
        if ((string.marker >> 4) == 0x6) {
            for (quint64 at = 0; at + 2 <= string.payload; at += 2) {
                if (text[at] == 0 && text[at + 1] == 0)
                    return true;
            }
            string.plainAscii = false;
            return false;
        }
        if (std::memchr(text, 0, string.payload))
            return true;
        quint64 high = 0;
        quint64 at = 0;
        for (; at + 8 <= string.payload; at += 8) {
            quint64 word;
            std::memcpy(&word, text + at, 8);
            high |= word;
        }
        for (; at < string.payload; ++at)
            high |= text[at];
        string.plainAscii = (high & 0x8080808080808080ull) == 0;
        return false;
    };
    // Dictionary keys must be strings, and strings without NUL (a key is a C string to
    // the other readers of these files).
    for (quint64 i = 0; i < count; ++i) {
        const Object &object = _objects[i];
        if ((object.marker >> 4) != 0xd)
            continue;
        for (quint64 k = 0; k < object.length; ++k) {
            const quint64 key = refAt(object.payloadOffset + k * refSize);
            const unsigned keyType = key < count ? _objects[key].marker >> 4 : 0;
            if (keyType != 0x5 && keyType != 0x6)
                return fail("The binary property list has a dictionary key that is no string.");
            // Archives share one string object among all the records with that key.
            if (_objects[key].keyChecked)
                continue;
            _objects[key].keyChecked = true;
            if (holdsNul(_objects[key]))
                return fail("The binary property list has a dictionary key that holds a NUL "
                            "character.");
        }
    }

    // Depth-first walk without recursion: expanded node count and depth per object,
    // and cycle detection.
    enum : quint8 { Unvisited, Open, Closed };
    struct Walk
    {
        quint64 nodes = 0;
        quint32 depth = 0;
        quint8 state = Unvisited;
    };
    std::vector<Walk> walk(count);
    const quint64 cap = quint64(limits.maxNodes) + 1;
    // An open container: its next reference, and the sums of its closed children so far.
    struct Step
    {
        quint64 index;
        quint64 next;
        quint64 references;
        quint64 nodes;
        quint32 depth;
    };
    std::vector<Step> stack;
    stack.reserve(std::min<quint64>(count, quint64(limits.maxDepth) + 2));
    if (const quint64 refs = references(_objects[top])) {
        walk[top].state = Open;
        stack.push_back({top, 0, refs, 1, 0});
    } else {
        walk[top] = {1, 0, Closed};
    }
    while (!stack.empty()) {
        Step &step = stack.back();
        if (step.next < step.references) {
            const quint64 child = refAt(_objects[step.index].payloadOffset + step.next * refSize);
            ++step.next;
            if (child >= count)
                return fail("The binary property list has a reference out of range.");
            Walk &visit = walk[child];
            if (visit.state == Open)
                return fail("The binary property list contains a reference cycle.");
            if (visit.state == Unvisited) {
                if (stack.size() > size_t(limits.maxDepth))
                    return fail("The property list is nested too deeply.");
                const quint64 refs = references(_objects[child]);
                if (refs) {
                    visit.state = Open;
                    stack.push_back({child, 0, refs, 1, 0});
                    continue;
                }
                visit = {1, 0, Closed}; // a scalar closes at once
            }
            step.nodes = std::min(cap, step.nodes + visit.nodes);
            step.depth = std::max(step.depth, visit.depth);
            continue;
        }
        // All children closed: the container's sums go to its parent.
        Walk &done = walk[step.index];
        done = {step.nodes, step.depth + 1, Closed};
        stack.pop_back();
        if (!stack.empty()) {
            Step &parent = stack.back();
            parent.nodes = std::min(cap, parent.nodes + done.nodes);
            parent.depth = std::max(parent.depth, done.depth);
        }
    }
    if (walk[top].nodes > quint64(limits.maxNodes))
        return fail("The property list holds too many objects.");
    if (walk[top].depth > quint32(limits.maxDepth))
        return fail("The property list is nested too deeply.");
    _values.resize(count);
    return true;
}

QVariant BinaryPropertyListReader::topValue(QString *problem)
{
    if (_objects.empty()) {
        *problem = QStringLiteral("The binary property list is corrupt.");
        return {};
    }
    return valueAt(_top, problem);
}

bool BinaryPropertyListReader::checkValues(QString *problem)
{
    if (_objects.empty()) {
        *problem = QStringLiteral("The binary property list is corrupt.");
        return false;
    }
    for (Object &object : _objects)
        object.checked = false;
    return checkValuesFrom(_top, problem);
}

// The walk convert() makes (entries in order, a dictionary's key before its value), with the
// containers themselves left unbuilt. open() bounded the depth, so the recursion ends.
bool BinaryPropertyListReader::checkValuesFrom(quint64 index, QString *problem)
{
    const Object &object = _objects[index];
    const unsigned type = object.marker >> 4;
    switch (type) {
    case 0x1: // integers, data and strings always convert: they are left for later
    case 0x4:
    case 0x5:
    case 0x6:
        return true;
    case 0x8: { // a UID fails only past 32 bits, as convert() refuses it; left for later
        quint64 uid = 0;
        if (uidAt(index, &uid))
            return true;
        *problem = QStringLiteral("The binary property list is corrupt.");
        return false;
    }
    case 0xa:
    case 0xc:
    case 0xd:
        break;
    default:
        convertedAt(index, problem);
        return problem->isEmpty();
    }
    if (object.checked)
        return true;
    // A dictionary's keys are strings (open() made sure): only its values need the walk.
    const quint64 first = type == 0xd ? object.payloadOffset + object.length * _refSize
                                      : object.payloadOffset;
    for (quint64 i = 0; i < object.length; ++i) {
        if (!checkValuesFrom(refAt(first + i * _refSize), problem))
            return false;
    }
    _objects[index].checked = true;
    return true;
}

bool BinaryPropertyListReader::isDictionary(quint64 index)
{
    const Object &object = _objects[index];
    if ((object.marker >> 4) != 0xd)
        return false;
    // Only a dictionary of one entry may stand for a UID.
    if (object.length != 1)
        return true;
    QString problem;
    return convertedAt(index, &problem).metaType().id() == QMetaType::QVariantMap;
}

bool BinaryPropertyListReader::isArray(quint64 index) const
{
    const unsigned type = _objects[index].marker >> 4;
    return type == 0xa || type == 0xc;
}

quint64 BinaryPropertyListReader::elementAt(quint64 array, quint64 i) const
{
    return refAt(_objects[array].payloadOffset + i * _refSize);
}

const BinaryPropertyListReader::KeyTable *BinaryPropertyListReader::keyTable(quint64 dictionary)
{
    const Object &object = _objects[dictionary];
    if (object.length < kKeyTableMinimum)
        return nullptr;
    for (const KeyTable &table : _keyTables) {
        if (table.dictionary == dictionary)
            return &table;
    }
    KeyTable &table = _keyTables[_nextKeyTable];
    _nextKeyTable = (_nextKeyTable + 1) % _keyTables.size();
    table.dictionary = dictionary;
    table.usable = false;
    for (quint64 i = 0; i < object.length; ++i) {
        if (!_objects[refAt(object.payloadOffset + i * _refSize)].plainAscii)
            return &table;
    }
    quint64 size = 1;
    while (size < object.length * 2)
        size *= 2;
    const quint64 mask = size - 1;
    table.buckets.assign(size, 0);
    for (quint64 i = 0; i < object.length; ++i) {
        const Object &name = _objects[refAt(object.payloadOffset + i * _refSize)];
        const unsigned char *bytes = _bytes + name.payloadOffset;
        for (quint64 at = keyHash(bytes, name.payload) & mask;; at = (at + 1) & mask) {
            quint32 &slot = table.buckets[at];
            if (slot == 0) {
                slot = quint32(i + 1);
                break;
            }
            // An equal key met again: the later entry is the one a whole read keeps.
            const Object &other = _objects[refAt(object.payloadOffset + (slot - 1) * _refSize)];
            if (other.payload == name.payload
                && std::memcmp(_bytes + other.payloadOffset, bytes, name.payload) == 0) {
                slot = quint32(i + 1);
                break;
            }
        }
    }
    table.usable = true;
    return &table;
}

bool BinaryPropertyListReader::dictionaryValue(quint64 dictionary, QStringView key,
                                               quint64 *value, QString *problem)
{
    const Object &object = _objects[dictionary];
    // A key of plain ASCII (open() marked them) is compared as bytes, unconverted.
    const char16_t *keyUnits = key.utf16();
    const quint64 keySize = quint64(key.size());
    const auto equalName = [&](const Object &name) {
        if (name.payload != keySize)
            return false;
        const unsigned char *bytes = _bytes + name.payloadOffset;
        for (quint64 c = 0; c < keySize; ++c) {
            if (bytes[c] != keyUnits[c])
                return false;
        }
        return true;
    };
    if (const KeyTable *table = keyTable(dictionary); table && table->usable) {
        // Every key is plain ASCII: a key with other characters equals none of them.
        const quint64 mask = table->buckets.size() - 1;
        for (quint64 at = keyHash(keyUnits, keySize) & mask;; at = (at + 1) & mask) {
            const quint32 slot = table->buckets[at];
            if (slot == 0)
                return false;
            if (equalName(_objects[refAt(object.payloadOffset + (slot - 1) * _refSize)])) {
                *value = refAt(object.payloadOffset + (object.length + slot - 1) * _refSize);
                return true;
            }
        }
    }
    const bool asciiKey = std::all_of(keyUnits, keyUnits + keySize,
                                      [](char16_t c) { return c < 0x80; });
    // From the end: the last of equal keys is the one a whole read keeps.
    for (quint64 i = object.length; i-- > 0;) {
        const quint64 nameIndex = refAt(object.payloadOffset + i * _refSize);
        const Object &nameObject = _objects[nameIndex];
        bool equal = false;
        if (asciiKey && nameObject.plainAscii) {
            // open() made sure no key holds a NUL; one byte is one code unit.
            equal = equalName(nameObject);
        } else {
            const QVariant &name = convertedAt(nameIndex, problem);
            if (!problem->isEmpty())
                return false;
            // open() made sure every key is a string.
            equal = *static_cast<const QString *>(name.constData()) == key;
        }
        if (equal) {
            *value = refAt(object.payloadOffset + (object.length + i) * _refSize);
            return true;
        }
    }
    return false;
}

bool BinaryPropertyListReader::uidAt(quint64 index, quint64 *uid) const
{
    const Object &object = _objects[index];
    if ((object.marker >> 4) != 0x8)
        return false;
    // Archives refer to at most 2^32 objects (convert() refuses larger ones).
    const quint64 value = uidValue(_bytes + object.payloadOffset, object.payload);
    if (value > std::numeric_limits<quint32>::max())
        return false;
    *uid = value;
    return true;
}

// open() has checked every reference and bounded the depth, so the recursion ends.
QVariant BinaryPropertyListReader::valueAt(quint64 index, QString *problem)
{
    return convertedAt(index, problem);
}

const QVariant &BinaryPropertyListReader::convertedAt(quint64 index, QString *problem)
{
    static const QVariant failed;
    QVariant &value = _values[index];
    if (!value.isValid()) {
        value = convert(_objects[index], problem);
        if (!problem->isEmpty())
            return failed;
    }
    return value;
}

QVariant BinaryPropertyListReader::convert(const Object &object, QString *problem)
{
    const unsigned char *payload = _bytes + object.payloadOffset;
    const unsigned low = object.marker & 0x0f;
    const auto corrupt = [&] {
        *problem = QStringLiteral("The binary property list is corrupt.");
        return QVariant();
    };
    switch (object.marker >> 4) {
    case 0x0:
        if (low == 0x8 || low == 0x9)
            return low == 0x9;
        return corrupt(); // null and fill are no values
    case 0x1:
        // 1, 2 and 4 bytes are unsigned, 8 bytes two's complement; of 16, the low 8 count.
        if (object.payload == 16)
            return qint64(readBigEndian(payload + 8, 8));
        return qint64(readBigEndian(payload, unsigned(object.payload)));
    case 0x2:
        if (object.payload == 4) {
            const quint32 bits = quint32(readBigEndian(payload, 4));
            float f;
            std::memcpy(&f, &bits, 4);
            return double(f);
        }
        if (object.payload == 8) {
            const quint64 bits = readBigEndian(payload, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        return corrupt();
    case 0x3: {
        if (low != 0x3)
            return corrupt();
        const quint64 bits = readBigEndian(payload, 8);
        double seconds;
        std::memcpy(&seconds, &bits, 8);
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) {
            *problem = QStringLiteral("A date lies outside the range a property list can hold.");
            return {};
        }
        // Whole seconds and microseconds, the microseconds rounded to milliseconds: a
        // double's seconds may come back a microsecond short.
        const double whole = std::floor(seconds);
        const qint64 micros = qint64((seconds - whole) * 1000000.0);
        const qint64 ms
            = qint64(whole) * 1000 + (micros + 500) / 1000 + kBinaryReaderReferenceDateOffsetMSecs;
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    case 0x4:
        if (object.payload == 0)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(payload), qsizetype(object.payload));
    case 0x5: {
        // An ASCII string ends at a NUL, as these lists' ASCII strings always have when read.
        const auto *text = reinterpret_cast<const char *>(payload);
        const auto *nul = static_cast<const char *>(std::memchr(text, 0, object.payload));
        return QString::fromUtf8(text, nul ? nul - text : qsizetype(object.payload));
    }
    case 0x6:
        return stringFromUtf16BigEndian(payload, object.length);
    case 0x8: {
        // Archives refer to at most 2^32 objects.
        const quint64 uid = uidValue(payload, object.payload);
        if (uid > std::numeric_limits<quint32>::max())
            return corrupt();
        return QVariant::fromValue(PropertyListUID{uid});
    }
    case 0xa:
    case 0xc: { // array, set
        QVariantList list;
        list.reserve(qsizetype(object.length));
        for (quint64 i = 0; i < object.length; ++i) {
            list.append(valueAt(refAt(object.payloadOffset + i * _refSize), problem));
            if (!problem->isEmpty())
                return {};
        }
        return list;
    }
    case 0xd: {
        QVariantMap map;
        const quint64 valuesOffset = object.payloadOffset + object.length * _refSize;
        for (quint64 i = 0; i < object.length; ++i) {
            const QVariant key = valueAt(refAt(object.payloadOffset + i * _refSize), problem);
            if (!problem->isEmpty())
                return {};
            QVariant item = valueAt(refAt(valuesOffset + i * _refSize), problem);
            if (!problem->isEmpty())
                return {};
            // The last of equal keys wins. Writers mostly sort keys: inserting at the end
            // then costs no search.
            map.insert(map.cend(), key.toString(), std::move(item));
        }
        return detail::propertyListDictionaryValue(std::move(map));
    }
    default: // null, fill and ordered sets are no values here
        return corrupt();
    }
}

namespace detail {
QVariant propertyListDictionaryValue(QVariantMap map)
{
    // XML has no UID type: keyed archives write {"CF$UID": n} in its place.
    if (map.size() == 1) {
        const auto uid = map.constFind(QStringLiteral("CF$UID"));
        if (uid != map.cend() && uid.value().metaType().id() == QMetaType::LongLong
            && uid.value().toLongLong() >= 0)
            return QVariant::fromValue(PropertyListUID{quint64(uid.value().toLongLong())});
    }
    return map;
}
} // namespace detail

} // namespace zv
