#include "PropertyList.h"

#include "ErrorDomains.h"
#include "VariantTypes.h"

#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace zv {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr qint64 kPropertyListReferenceDateOffsetMSecs = 978307200000LL;

Error readError(const QString &description)
{
    return Error::withDescription(kCocoaErrorDomain, CocoaError::PropertyListReadCorrupt,
                                  description);
}

Error writeError(const QString &description)
{
    return Error::withDescription(kCocoaErrorDomain, CocoaError::FileWriteUnknown, description);
}

// Owns a plist_t tree.
struct PlistHolder
{
    plist_t node = nullptr;
    PlistHolder() = default;
    explicit PlistHolder(plist_t n)
        : node(n)
    {}
    ~PlistHolder()
    {
        if (node)
            plist_free(node);
    }
    PlistHolder(const PlistHolder &) = delete;
    PlistHolder &operator=(const PlistHolder &) = delete;
    plist_t release()
    {
        plist_t n = node;
        node = nullptr;
        return n;
    }
};


constexpr int kMaxWriteDepth = 512;

QVariant normalizedValue(const QVariant &value, bool &ok, int depth)
{
    if (depth > kMaxWriteDepth) {
        ok = false;
        return {};
    }
    const int id = value.metaType().id();
    if (id == QMetaType::Bool)
        return value.toBool();
    if (isIntegerMetaType(id)) {
        if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
            const quint64 u = value.toULongLong();
            if (u > quint64(std::numeric_limits<qint64>::max())) {
                ok = false;
                return {};
            }
            return qint64(u);
        }
        return value.toLongLong();
    }
    if (id == QMetaType::Double || id == QMetaType::Float)
        return value.toDouble();
    if (id == QMetaType::QString)
        return value.toString();
    if (id == QMetaType::QByteArray)
        return value.toByteArray();
    if (id == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        if (!date.isValid()) {
            ok = false;
            return {};
        }
        return date.toUTC();
    }
    if (id == QMetaType::QStringList) {
        QVariantList list;
        const QStringList strings = value.toStringList();
        list.reserve(strings.size());
        for (const QString &s : strings)
            list.append(s);
        return list;
    }
    if (id == QMetaType::QVariantList) {
        const QVariantList in = value.toList();
        QVariantList out;
        out.reserve(in.size());
        for (const QVariant &v : in) {
            out.append(normalizedValue(v, ok, depth + 1));
            if (!ok)
                return {};
        }
        return out;
    }
    // Dictionaries of either kind become maps.
    const auto normalizedDictionary = [&](const auto &in) -> QVariant {
        QVariantMap out;
        for (auto it = in.cbegin(); it != in.cend(); ++it) {
            out.insert(it.key(), normalizedValue(it.value(), ok, depth + 1));
            if (!ok)
                return {};
        }
        return out;
    };
    if (id == QMetaType::QVariantMap)
        return normalizedDictionary(value.toMap());
    if (id == QMetaType::QVariantHash)
        return normalizedDictionary(value.toHash());
    if (value.metaType() == QMetaType::fromType<PropertyListUID>())
        return value;
    ok = false;
    return {};
}

// Converts a normalized value to a new plist node (null on failure).
plist_t toPlist(const QVariant &value, QString &problem, int depth)
{
    if (depth > kMaxWriteDepth) {
        problem = QStringLiteral("The property list is nested too deeply.");
        return nullptr;
    }
    const int id = value.metaType().id();
    switch (id) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::LongLong:
        return plist_new_uint(quint64(value.toLongLong()));
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        return plist_new_string(utf8.constData());
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), quint64(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms
            = value.toDateTime().toMSecsSinceEpoch() - kPropertyListReferenceDateOffsetMSecs;
        qint64 sec = ms / 1000;
        qint64 msRest = ms % 1000;
        if (msRest < 0) {
            msRest += 1000;
            --sec;
        }
        if (sec < std::numeric_limits<int32_t>::min()
            || sec > std::numeric_limits<int32_t>::max()) {
            problem = QStringLiteral("A date lies outside the range a property list can hold.");
            return nullptr;
        }
        return plist_new_date(int32_t(sec), int32_t(msRest * 1000));
    }
    case QMetaType::QVariantList: {
        PlistHolder array(plist_new_array());
        const QVariantList list = value.toList();
        for (const QVariant &v : list) {
            plist_t item = toPlist(v, problem, depth + 1);
            if (!item)
                return nullptr;
            plist_array_append_item(array.node, item);
        }
        return array.release();
    }
    case QMetaType::QVariantMap: {
        PlistHolder dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t item = toPlist(it.value(), problem, depth + 1);
            if (!item)
                return nullptr;
            plist_dict_set_item(dict.node, it.key().toUtf8().constData(), item);
        }
        return dict.release();
    }
    default:
        if (value.metaType() == QMetaType::fromType<PropertyListUID>())
            return plist_new_uid(value.value<PropertyListUID>().value);
        problem = QStringLiteral("A value of type %1 cannot be written to a property list.")
                      .arg(QString::fromLatin1(value.metaType().name()));
        return nullptr;
    }
}

QVariant fromPlist(plist_t node, int depth, int maxDepth, QString &problem)
{
    if (depth > maxDepth) {
        problem = QStringLiteral("The property list is nested too deeply.");
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return bool(b);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return qint64(u);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char *ptr = plist_get_string_ptr(node, &length);
        if (!ptr)
            return QString();
        return QString::fromUtf8(ptr, qsizetype(length));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *ptr = plist_get_data_ptr(node, &length);
        if (!ptr || length == 0)
            return QByteArray();
        return QByteArray(ptr, qsizetype(length));
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Binary lists hold seconds as a double, so microseconds may come back one short.
        const qint64 ms = qint64(sec) * 1000 + (qint64(usec) + 500) / 1000
                          + kPropertyListReferenceDateOffsetMSecs;
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        return QVariant::fromValue(PropertyListUID{u});
    }
    case PLIST_ARRAY: {
        // Walked with an iterator: indexed access is linear per item on parsed binary lists.
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        if (!iter)
            return list;
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, iter, &item);
            if (!item)
                break;
            list.append(fromPlist(item, depth + 1, maxDepth, problem));
            if (!problem.isEmpty())
                break;
        }
        free(iter);
        if (!problem.isEmpty())
            return {};
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return map;
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!item) {
                free(key);
                break;
            }
            const QString k = key ? QString::fromUtf8(key) : QString();
            free(key);
            map.insert(k, fromPlist(item, depth + 1, maxDepth, problem));
            if (!problem.isEmpty())
                break;
        }
        free(iter);
        if (!problem.isEmpty())
            return {};
        // XML has no UID type: keyed archives write {"CF$UID": n} in its place.
        if (map.size() == 1) {
            const auto uid = map.constFind(QStringLiteral("CF$UID"));
            if (uid != map.cend() && uid.value().metaType().id() == QMetaType::LongLong
                && uid.value().toLongLong() >= 0)
                return QVariant::fromValue(PropertyListUID{quint64(uid.value().toLongLong())});
        }
        return map;
    }
    default:
        problem = QStringLiteral("The property list holds a value of unknown type.");
        return {};
    }
}

// Checks a binary property list before libplist expands it: header, trailer, offsets,
// object bounds, reference cycles, and the size and depth of the expanded tree (one
// object referenced from many places is expanded at each place).
bool checkBinary(const QByteArray &data, const PropertyListLimits &limits, QString &problem)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const quint64 size = quint64(data.size());
    if (size < 8 + 32 || std::memcmp(bytes, "bplist00", 8) != 0) {
        problem = QStringLiteral("The binary property list is truncated or of an unknown version.");
        return false;
    }
    auto readBE = [&](quint64 offset, unsigned width, quint64 &out) -> bool {
        if (width == 0 || width > 8 || offset > size || size - offset < width)
            return false;
        quint64 v = 0;
        for (unsigned i = 0; i < width; ++i)
            v = (v << 8) | bytes[offset + i];
        out = v;
        return true;
    };
    const quint64 trailer = size - 32;
    const unsigned offsetSize = bytes[trailer + 6];
    const unsigned refSize = bytes[trailer + 7];
    quint64 count = 0, top = 0, tableOffset = 0;
    readBE(trailer + 8, 8, count);
    readBE(trailer + 16, 8, top);
    readBE(trailer + 24, 8, tableOffset);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count
        || tableOffset < 8 || tableOffset > trailer || count > quint64(limits.maxNodes)
        || (trailer - tableOffset) / offsetSize < count) {
        problem = QStringLiteral("The binary property list has a corrupt trailer.");
        return false;
    }

    struct Object
    {
        quint64 refsOffset = 0; // where the payload starts (a container's references)
        quint64 refCount = 0;
        quint64 payload = 0; // payload bytes
        unsigned type = 0;
    };
    std::vector<Object> objects(count);
    for (quint64 i = 0; i < count; ++i) {
        quint64 offset = 0;
        readBE(tableOffset + i * offsetSize, offsetSize, offset);
        if (offset < 8 || offset >= tableOffset) {
            problem = QStringLiteral("The binary property list has a corrupt offset table.");
            return false;
        }
        const unsigned marker = bytes[offset];
        const unsigned type = marker >> 4;
        quint64 length = marker & 0x0f;
        quint64 pos = offset + 1;
        const bool hasLength = type == 0x4 || type == 0x5 || type == 0x6 || type == 0xa
                               || type == 0xb || type == 0xc || type == 0xd;
        if (hasLength && length == 0x0f) {
            if (pos >= tableOffset || (bytes[pos] >> 4) != 0x1) {
                problem = QStringLiteral("The binary property list has a corrupt length.");
                return false;
            }
            const unsigned width = 1u << (bytes[pos] & 0x0f);
            if (width > 8 || !readBE(pos + 1, width, length)) {
                problem = QStringLiteral("The binary property list has a corrupt length.");
                return false;
            }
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
            objects[i].refCount = length;
            lengthOk = length <= (std::numeric_limits<quint64>::max() / refSize);
            payload = length * refSize;
            break;
        case 0xd: // dictionary: keys, then values
            lengthOk = length <= (std::numeric_limits<quint64>::max() / (2 * refSize));
            objects[i].refCount = length * 2;
            payload = length * 2 * refSize;
            break;
        default:
            problem = QStringLiteral("The binary property list holds an object of unknown type.");
            return false;
        }
        if (!lengthOk || pos > tableOffset || tableOffset - pos < payload) {
            problem = QStringLiteral("The binary property list is truncated.");
            return false;
        }
        objects[i].refsOffset = pos;
        objects[i].payload = payload;
        objects[i].type = type;
    }
    // A string holds a NUL code unit (one byte of ASCII, two of UTF-16).
    auto holdsNul = [&](const Object &string) {
        const unsigned width = string.type == 0x6 ? 2 : 1;
        for (quint64 at = 0; at + width <= string.payload; at += width) {
            const unsigned char *unit = bytes + string.refsOffset + at;
            if (unit[0] == 0 && (width == 1 || unit[1] == 0))
                return true;
        }
        return false;
    };
    // Dictionary keys must be strings, and strings without NUL: the reader takes keys as
    // C strings and stops (or asserts) at one.
    for (quint64 i = 0; i < count; ++i) {
        if (objects[i].type != 0xd)
            continue;
        for (quint64 k = 0; k < objects[i].refCount / 2; ++k) {
            quint64 key = 0;
            readBE(objects[i].refsOffset + k * refSize, refSize, key);
            if (key >= count || (objects[key].type != 0x5 && objects[key].type != 0x6)) {
                problem = QStringLiteral("The binary property list has a dictionary key that "
                                         "is no string.");
                return false;
            }
            if (holdsNul(objects[key])) {
                problem = QStringLiteral("The binary property list has a dictionary key that "
                                         "holds a NUL character.");
                return false;
            }
        }
    }

    // Depth-first walk without recursion: expanded node count and depth per object,
    // and cycle detection.
    enum : quint8 { Unvisited, Open, Closed };
    std::vector<quint8> state(count, Unvisited);
    std::vector<quint64> nodes(count, 0);
    std::vector<quint32> depths(count, 0);
    const quint64 cap = quint64(limits.maxNodes) + 1;
    struct Step
    {
        quint64 index;
        quint64 next;
    };
    std::vector<Step> stack;
    stack.push_back({top, 0});
    state[top] = Open;
    while (!stack.empty()) {
        Step &step = stack.back();
        const Object &object = objects[step.index];
        if (step.next < object.refCount) {
            quint64 child = 0;
            readBE(object.refsOffset + step.next * refSize, refSize, child);
            ++step.next;
            if (child >= count) {
                problem = QStringLiteral("The binary property list has a reference out of range.");
                return false;
            }
            if (state[child] == Open) {
                problem = QStringLiteral("The binary property list contains a reference cycle.");
                return false;
            }
            if (state[child] == Unvisited) {
                if (stack.size() > size_t(limits.maxDepth)) {
                    problem = QStringLiteral("The property list is nested too deeply.");
                    return false;
                }
                state[child] = Open;
                stack.push_back({child, 0});
            }
            continue;
        }
        // All children closed: sum them up.
        quint64 total = 1;
        quint32 depth = 0;
        for (quint64 r = 0; r < object.refCount; ++r) {
            quint64 child = 0;
            readBE(object.refsOffset + r * refSize, refSize, child);
            total = std::min(cap, total + nodes[child]);
            depth = std::max(depth, depths[child]);
        }
        nodes[step.index] = total;
        depths[step.index] = depth + (object.refCount ? 1 : 0);
        state[step.index] = Closed;
        stack.pop_back();
    }
    if (nodes[top] > quint64(limits.maxNodes)) {
        problem = QStringLiteral("The property list holds too many objects.");
        return false;
    }
    if (depths[top] > quint32(limits.maxDepth)) {
        problem = QStringLiteral("The property list is nested too deeply.");
        return false;
    }
    return true;
}

// Bounds the nesting of arrays and dictionaries of an XML property list before parsing.
bool checkXml(const QByteArray &data, const PropertyListLimits &limits, QString &problem)
{
    const char *p = data.constData();
    const char *end = p + data.size();
    int depth = 0;
    qint64 elements = 0;
    auto startsWith = [&](const char *at, const char *text) {
        const size_t n = std::strlen(text);
        return size_t(end - at) >= n && std::memcmp(at, text, n) == 0;
    };
    auto skipPast = [&](const char *at, const char *text) -> const char * {
        const size_t n = std::strlen(text);
        for (const char *q = at; size_t(end - q) >= n; ++q) {
            if (std::memcmp(q, text, n) == 0)
                return q + n;
        }
        return end;
    };
    while (p < end) {
        p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
            continue;
        }
        if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
            continue;
        }
        const char *close = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
        if (!close)
            break;
        if (++elements > limits.maxNodes) {
            problem = QStringLiteral("The property list holds too many objects.");
            return false;
        }
        const bool closing = p[1] == '/';
        const char *name = p + (closing ? 2 : 1);
        const bool container = startsWith(name, "array") || startsWith(name, "dict");
        if (container) {
            if (closing) {
                --depth;
            } else if (close[-1] != '/') {
                if (++depth > limits.maxDepth) {
                    problem = QStringLiteral("The property list is nested too deeply.");
                    return false;
                }
            }
        }
        p = close + 1;
    }
    return true;
}

// Writes binary property lists ("bplist00"). libplist's binary writer slows down
// quadratically on lists with many UIDs (keyed archives), so the binary form is written
// here, in one pass over the tree plus one over the flattened objects. Equal scalars
// (strings, numbers, UIDs, ...) are written once. Scalars are encoded one after the other
// into one buffer and containers' references into one array, so a list costs a few
// allocations in all rather than a few per object. The writer takes the values as callers
// give them (any integer type, hashes, string lists) and refuses what normalizedValue()
// refuses, so no normalized copy of the tree is made first.
class BinaryWriter
{
public:
    // Empty when the value is not a property list.
    QByteArray write(const QVariant &root)
    {
        if (add(root, 0) < 0)
            return {};
        const quint64 count = quint64(_objects.size());
        const unsigned refSize = bytesFor(count - 1);

        QByteArray out;
        out.reserve(8 + _scalarBytes.size() + qsizetype(_refs.size() * refSize)
                    + qsizetype(_objects.size()) * 11 + 32);
        out.append("bplist00");
        std::vector<quint64> offsets;
        offsets.reserve(_objects.size());
        for (const Object &object : _objects) {
            offsets.push_back(quint64(out.size()));
            if (!object.container) {
                out.append(_scalarBytes.constData() + object.start, object.length);
                continue;
            }
            const quint64 entries = object.marker == 0xd0 ? object.length / 2 : object.length;
            appendMarker(out, object.marker, entries);
            for (qsizetype i = 0; i < object.length; ++i)
                appendBE(out, _refs[size_t(object.start + i)], refSize);
        }
        const quint64 tableOffset = quint64(out.size());
        const unsigned offsetSize = bytesFor(tableOffset);
        for (const quint64 offset : offsets)
            appendBE(out, offset, offsetSize);
        out.append(QByteArray(6, '\0'));
        out.append(char(offsetSize));
        out.append(char(refSize));
        appendBE(out, count, 8);
        appendBE(out, 0, 8); // the root is the first object
        appendBE(out, tableOffset, 8);
        return out;
    }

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
    using Refs = QVarLengthArray<quint64, 32>;

    static unsigned bytesFor(quint64 value)
    {
        if (value <= 0xff)
            return 1;
        if (value <= 0xffff)
            return 2;
        if (value <= 0xffffffffULL)
            return 4;
        return 8;
    }

    static void appendBE(QByteArray &out, quint64 value, unsigned width)
    {
        char bytes[8];
        for (unsigned i = 0; i < width; ++i)
            bytes[i] = char((value >> ((width - 1 - i) * 8)) & 0xff);
        out.append(bytes, qsizetype(width));
    }

    static void appendInteger(QByteArray &out, qint64 value)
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

    static void appendMarker(QByteArray &out, quint8 marker, quint64 length)
    {
        if (length < 15) {
            out.append(char(marker | length));
            return;
        }
        out.append(char(marker | 0x0f));
        appendInteger(out, qint64(length));
    }

    static void appendDouble(QByteArray &out, quint8 marker, double value)
    {
        quint64 bits = 0;
        static_assert(sizeof(bits) == sizeof(value));
        std::memcpy(&bits, &value, sizeof(bits));
        out.append(char(marker));
        appendBE(out, bits, 8);
    }

    // The scalar just encoded at the end of _scalarBytes (from start): the index of an equal
    // one written before (and the new bytes dropped), or of a new object.
    qint64 addScalar(qsizetype start)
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
    void growTable()
    {
        std::vector<qint64> table(std::max<size_t>(64, _table.size() * 2), -1);
        const size_t mask = table.size() - 1;
        for (size_t i = 0; i < _objects.size(); ++i) {
            const Object &object = _objects[i];
            if (object.container)
                continue;
            size_t slot
                = qHash(QByteArrayView(_scalarBytes.constData() + object.start, object.length))
                  & mask;
            while (table[slot] >= 0)
                slot = (slot + 1) & mask;
            table[slot] = qint64(i);
        }
        _table.swap(table);
    }

    void encodeString(const QString &string)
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

    // A container at index with the references collected for it.
    void setContainer(qint64 index, quint8 marker, const Refs &refs)
    {
        Object &object = _objects[size_t(index)];
        object.container = true;
        object.marker = marker;
        object.start = qsizetype(_refs.size());
        object.length = refs.size();
        _refs.insert(_refs.end(), refs.begin(), refs.end());
    }

    // The entries of a dictionary in key order, written as one.
    template<class Iterator>
    qint64 addDictionary(Iterator begin, qsizetype size, int depth)
    {
        const qint64 index = qint64(_objects.size());
        _objects.emplace_back();
        Refs refs;
        refs.resize(size * 2);
        qsizetype k = 0;
        for (auto it = begin; k < size; ++it, ++k) {
            const qsizetype keyStart = _scalarBytes.size();
            encodeString(keyOf(it));
            refs[k] = quint64(addScalar(keyStart));
            const qint64 ref = add(valueOf(it), depth + 1);
            if (ref < 0)
                return -1;
            refs[size + k] = quint64(ref);
        }
        setContainer(index, 0xd0, refs);
        return index;
    }
    static const QString &keyOf(QVariantMap::const_iterator it) { return it.key(); }
    static const QVariant &valueOf(QVariantMap::const_iterator it) { return it.value(); }
    static const QString &keyOf(const QVariantHash::const_iterator *it) { return (*it).key(); }
    static const QVariant &valueOf(const QVariantHash::const_iterator *it) { return (*it).value(); }

    template<class List>
    qint64 addArray(const List &list, int depth)
    {
        const qint64 index = qint64(_objects.size());
        _objects.emplace_back();
        Refs refs;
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
        setContainer(index, 0xa0, refs);
        return index;
    }

    qint64 add(const QVariant &value, int depth)
    {
        if (depth > kMaxWriteDepth)
            return -1;
        const qsizetype start = _scalarBytes.size();
        const int id = value.metaType().id();
        if (isIntegerMetaType(id)) {
            if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
                if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                    return -1;
            }
            appendInteger(_scalarBytes, value.toLongLong());
            return addScalar(start);
        }
        switch (id) {
        case QMetaType::Bool:
            _scalarBytes.append(char(value.toBool() ? 0x09 : 0x08));
            return addScalar(start);
        case QMetaType::Double:
        case QMetaType::Float:
            appendDouble(_scalarBytes, 0x23, value.toDouble());
            return addScalar(start);
        case QMetaType::QString:
            encodeString(*static_cast<const QString *>(value.constData()));
            return addScalar(start);
        case QMetaType::QByteArray: {
            const auto *data = static_cast<const QByteArray *>(value.constData());
            appendMarker(_scalarBytes, 0x40, quint64(data->size()));
            _scalarBytes.append(*data);
            return addScalar(start);
        }
        case QMetaType::QDateTime: {
            const auto *date = static_cast<const QDateTime *>(value.constData());
            if (!date->isValid())
                return -1;
            const qint64 ms = date->toMSecsSinceEpoch() - kPropertyListReferenceDateOffsetMSecs;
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
            if (value.metaType() == QMetaType::fromType<PropertyListUID>()) {
                const quint64 uid = value.value<PropertyListUID>().value;
                const unsigned width = bytesFor(uid);
                _scalarBytes.append(char(0x80 | (width - 1)));
                appendBE(_scalarBytes, uid, width);
                return addScalar(start);
            }
            return -1;
        }
    }

    std::vector<Object> _objects;
    QByteArray _scalarBytes;
    std::vector<quint64> _refs;
    std::vector<qint64> _table; // object indexes of the scalars by hash; -1 is free
};

} // namespace

QByteArray PropertyListSerialization::dataFromPropertyList(const QVariant &value,
                                                           PropertyListFormat format, Error *error)
{
    const auto notPropertyList = [&] {
        if (error) {
            *error = writeError(
                QStringLiteral("The value (of type %1) is not a property list.")
                    .arg(QString::fromLatin1(value.metaType().name() ? value.metaType().name()
                                                                     : "invalid")));
        }
        return QByteArray();
    };
    if (format == PropertyListFormat::Binary) {
        const QByteArray out = BinaryWriter().write(value);
        return out.isEmpty() ? notPropertyList() : out;
    }
    bool ok = true;
    const QVariant normal = normalizedValue(value, ok, 0);
    if (!ok)
        return notPropertyList();
    QString problem;
    QByteArray out;
    {
        PlistHolder root(toPlist(normal, problem, 0));
        char *buffer = nullptr;
        uint32_t length = 0;
        if (root.node)
            plist_to_xml(root.node, &buffer, &length);
        if (buffer) {
            out = QByteArray(buffer, qsizetype(length));
            plist_to_xml_free(buffer);
        }
    }
    if (!problem.isEmpty()) {
        if (error)
            *error = writeError(problem);
        return {};
    }
    if (out.isEmpty() && error)
        *error = writeError(QStringLiteral("The property list could not be written."));
    return out;
}

QVariant PropertyListSerialization::propertyListFromData(const QByteArray &data, Error *error,
                                                         PropertyListFormat *format,
                                                         const PropertyListLimits &limits)
{
    auto fail = [&](const QString &problem) {
        if (error)
            *error = readError(problem);
        return QVariant();
    };
    if (data.isEmpty())
        return fail(QStringLiteral("The property list is empty."));
    if (data.size() > limits.maxBytes)
        return fail(QStringLiteral("The property list is too large."));
    if (data.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return fail(QStringLiteral("The property list is too large."));

    const bool binary = data.startsWith("bplist");
    QString problem;
    if (binary ? !checkBinary(data, limits, problem) : !checkXml(data, limits, problem))
        return fail(problem);

    plist_t node = nullptr;
    if (binary) {
        plist_from_bin(data.constData(), uint32_t(data.size()), &node);
    } else {
        plist_from_xml(data.constData(), uint32_t(data.size()), &node);
    }
    PlistHolder root(node);
    if (!root.node) {
        return fail(binary ? QStringLiteral("The binary property list is corrupt.")
                           : QStringLiteral("The data is not a valid XML property list."));
    }
    QVariant value = fromPlist(root.node, 0, limits.maxDepth, problem);
    if (!problem.isEmpty())
        return fail(problem);
    if (format)
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    if (error)
        *error = Error();
    return value;
}

bool PropertyListSerialization::isValidPropertyList(const QVariant &value)
{
    bool ok = true;
    normalizedValue(value, ok, 0);
    return ok;
}

QVariant PropertyListSerialization::normalized(const QVariant &value, bool *ok)
{
    bool good = true;
    QVariant result = normalizedValue(value, good, 0);
    if (ok)
        *ok = good;
    return good ? result : QVariant();
}

QVariant PropertyListSerialization::readFile(const QString &path, Error *error,
                                             const PropertyListLimits &limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            const bool missing = !file.exists();
            *error = Error(
                kCocoaErrorDomain,
                missing ? CocoaError::FileNoSuchFile : CocoaError::FileReadCorruptFile,
                {{kLocalizedDescriptionKey, QStringLiteral("The file “%1” could not be opened: %2")
                                                .arg(path, file.errorString())},
                 {kFilePathErrorKey, path}});
        }
        return {};
    }
    if (file.size() > limits.maxBytes) {
        if (error)
            *error = readError(QStringLiteral("The property list is too large."));
        return {};
    }
    const QByteArray data = file.read(limits.maxBytes + 1);
    return propertyListFromData(data, error, nullptr, limits);
}

bool PropertyListSerialization::writeFile(const QString &path, const QVariant &value,
                                          PropertyListFormat format, Error *error)
{
    const QByteArray data = dataFromPropertyList(value, format, error);
    if (data.isEmpty())
        return false;
    QSaveFile file(path);
    auto fail = [&](const QString &what) {
        if (error) {
            *error = Error(
                kCocoaErrorDomain, CocoaError::FileWriteUnknown,
                {{kLocalizedDescriptionKey, QStringLiteral("The file “%1” could not be %2: %3")
                                                .arg(path, what, file.errorString())},
                 {kFilePathErrorKey, path}});
        }
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("created"));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size())
        return fail(QStringLiteral("written"));
    if (!file.commit())
        return fail(QStringLiteral("saved"));
    return true;
}

} // namespace zv
