/*
 * Converts QVariant trees to property-list data and back, and reads and writes such data as files.
 * XML output goes through normalizedValue, which narrows the tree to a few types, then through
 * toPlist and libplist; binary output goes to BinaryPropertyListWriter. When reading, the first
 * bytes choose the path: binary data goes to BinaryPropertyListReader, other data through checkXml
 * and libplist to fromPlist. Failures travel up as a cleared ok flag or a filled problem string,
 * which the public methods turn into an Error.
 */
#include "PropertyList.h"

#include "BinaryPropertyListReader.h"
#include "BinaryPropertyListWriter.h"
#include "ErrorDomains.h"
#include "FileSaving.h"
#include "VariantTypes.h"

#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QHash>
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
constexpr qint64 kReferenceDateOffsetMSecs = 978307200000LL;

// Empty, oversized, too deeply nested and malformed input share this one code; the description
// tells them apart.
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
    // Null means that nothing is owned, and the destructor then frees nothing.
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
    // A copy would free the same tree twice.
    PlistHolder(const PlistHolder &) = delete;
    PlistHolder &operator=(const PlistHolder &) = delete;
    // Hands the tree to the caller, who must free it or attach it to a parent node.
    plist_t release()
    {
        plist_t n = node;
        node = nullptr;
        return n;
    }
};

// The root has depth 0, so a value at depth 512 is still accepted and one at 513 is refused. The
// limit keeps the recursive walks from exhausting the stack.
constexpr int kMaxWriteDepth = 512;

// Rebuilds the tree from bool, qint64, double, QString, QByteArray, UTC QDateTime, QVariantList,
// QVariantMap and PropertyListUID, the types toPlist handles. ok is set to false on failure but
// never to true, so the caller must pass it in as true. The value returned with a false ok is
// empty.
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
            // Integers are carried as qint64, so 9223372036854775807 passes and
            // 9223372036854775808 is refused rather than turned negative.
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
        // The instant stays the same; only its representation changes to UTC.
        return date.toUTC();
    }
    // Becomes a QVariantList, the one list type toPlist has a case for.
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
            // The first unsupported value ends the whole walk; a list is not returned with gaps.
            if (!ok)
                return {};
        }
        return out;
    }
    // Dictionaries of either kind become maps.
    const auto normalizedDictionary = [&](const auto &in) -> QVariant {
        // A QVariantMap keeps its keys sorted, so a hash with the same contents gives the same
        // order on each run.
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
    // Repeats the bound of normalizedValue, so this recursion is limited by itself whatever its
    // caller passes.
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
        // libplist copies the text, so the temporary UTF-8 buffer may go out of scope after the
        // call.
        return plist_new_string(utf8.constData());
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), quint64(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kReferenceDateOffsetMSecs;
        qint64 sec = ms / 1000;
        qint64 msRest = ms % 1000;
        // Division rounds toward zero, so dates before 2001 give a negative remainder. For -1500
        // ms, sec is -1 and msRest -500; the correction makes them -2 and 500, which is again -1.5
        // seconds.
        if (msRest < 0) {
            msRest += 1000;
            --sec;
        }
        // The seconds are passed as a 32-bit number, which reaches about 68 years to either side
        // of 2001. Without the test the cast would wrap to another date.
        if (sec < std::numeric_limits<int32_t>::min()
            || sec > std::numeric_limits<int32_t>::max()) {
            problem = QStringLiteral("A date lies outside the range a property list can hold.");
            return nullptr;
        }
        return plist_new_date(int32_t(sec), int32_t(msRest * 1000));
    }
    case QMetaType::QVariantList: {
        // The holder frees the array and the items already appended if a later item fails.
        PlistHolder array(plist_new_array());
        const QVariantList list = value.toList();
        for (const QVariant &v : list) {
            plist_t item = toPlist(v, problem, depth + 1);
            if (!item)
                return nullptr;
            // The array takes ownership of the item, so the item must not be freed separately.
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
            // As with arrays, the dictionary now owns the item; the key text is copied.
            plist_dict_set_item(dict.node, it.key().toUtf8().constData(), item);
        }
        return dict.release();
    }
    default:
        // The type id of PropertyListUID is not a compile-time constant, so it cannot be a case
        // label.
        if (value.metaType() == QMetaType::fromType<PropertyListUID>())
            return plist_new_uid(value.value<PropertyListUID>().value);
        problem = QStringLiteral("A value of type %1 cannot be written to a property list.")
                      .arg(QString::fromLatin1(value.metaType().name()));
        return nullptr;
    }
}

// Turns a libplist node and what lies below it into a QVariant without taking ownership of the
// node. A non-empty problem is the sign of failure, so it must be empty on entry; the returned
// value is then to be ignored.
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
        // The pointer refers to memory inside the node, so the text is copied into the QString and
        // nothing is freed here.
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
        // Makes a deep copy, because the bytes belong to the node and go away with the tree.
        return QByteArray(ptr, qsizetype(length));
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Binary lists hold seconds as a double, so microseconds may come back one short.
        const qint64 ms
            = qint64(sec) * 1000 + (qint64(usec) + 500) / 1000 + kReferenceDateOffsetMSecs;
        // The added 500 rounds to the nearest millisecond: 499999 microseconds give 500499 / 1000
        // = 500, where plain division would give 499.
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
            // A null item marks the end of the array. Items still belong to the array and are not
            // freed here.
            if (!item)
                break;
            list.append(fromPlist(item, depth + 1, maxDepth, problem));
            // Leaves the loop instead of returning, so that the iterator is freed below on failure
            // too.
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
            // The key is a fresh copy that must be freed on each round, whereas the item stays
            // owned by the dictionary.
            plist_dict_next_item(node, iter, &key, &item);
            if (!item) {
                free(key);
                break;
            }
            const QString k = key ? QString::fromUtf8(key) : QString();
            free(key);
            // If a key came up twice, the later value would replace the earlier one.
            map.insert(k, fromPlist(item, depth + 1, maxDepth, problem));
            if (!problem.isEmpty())
                break;
        }
        free(iter);
        if (!problem.isEmpty())
            return {};
        return detail::propertyListDictionaryValue(std::move(map));
    }
    default:
        problem = QStringLiteral("The property list holds a value of unknown type.");
        return {};
    }
}

// Bounds the nesting of arrays and dictionaries of an XML property list before parsing.
bool checkXml(const QByteArray &data, const PropertyListLimits &limits, QString &problem)
{
    // A light scan over the tags, not a parser: it builds nothing and leaves judging the syntax to
    // libplist.
    const char *p = data.constData();
    const char *end = p + data.size();
    // In <array><dict/></array> the depth goes to 1, stays there for the self-closing dict and
    // returns to 0.
    int depth = 0;
    qint64 elements = 0;
    auto startsWith = [&](const char *at, const char *text) {
        const size_t n = std::strlen(text);
        return size_t(end - at) >= n && std::memcmp(at, text, n) == 0;
    };
    // Returns the position after the text, or end when it is not found, which finishes the scan.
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
        // Comments and CDATA sections are skipped whole, since a tag written inside them opens no
        // container and a '>' there ends no tag.
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
            continue;
        }
        if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
            continue;
        }
        const char *close = static_cast<const char *>(std::memchr(p, '>', size_t(end - p)));
        // An unfinished tag ends the scan without a problem being reported; the parser decides
        // about it.
        if (!close)
            break;
        // Counts tags rather than values: <string>a</string> adds two, one for each end.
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

} // namespace

// Returns the encoded bytes, or an empty array on failure, which callers such as writeFile take as
// the sign. On success *error is left as it was.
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
        // libplist's binary writer slows down quadratically on lists with many UIDs (keyed
        // archives), so the binary form is written here, in one pass over the tree.
        BinaryPropertyListWriter writer;
        if (writer.add(value) < 0)
            return notPropertyList();
        return writer.data();
    }
    bool ok = true;
    // Normalizing first means that unsupported types and too deep trees are refused before a
    // libplist node is made.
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
        // The buffer was allocated by libplist, so it is copied and then given back through
        // libplist's own function.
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
    // Covers the case where the tree was built but no text came out of it.
    if (out.isEmpty() && error)
        *error = writeError(QStringLiteral("The property list could not be written."));
    return out;
}

// Returns an invalid QVariant on failure. *format is set only on success, while *error is set
// either way, to an empty Error when all went well.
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
    // The libplist call takes a 32-bit length. This test holds even when the caller's limit is
    // higher: a size of 4294967296 would be cast to 0.
    if (data.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return fail(QStringLiteral("The property list is too large."));

    // Anything without this prefix is treated as XML.
    const bool binary = data.startsWith("bplist");
    QString problem;
    QVariant value;
    if (binary) {
        BinaryPropertyListReader reader;
        if (!reader.open(data, limits, &problem))
            return fail(problem);
        value = reader.topValue(&problem);
    } else {
        // Must come before plist_from_xml, so that the limits apply before libplist builds a tree
        // in memory.
        if (!checkXml(data, limits, problem))
            return fail(problem);
        plist_t node = nullptr;
        plist_from_xml(data.constData(), uint32_t(data.size()), &node);
        // Frees the parsed tree when this branch ends; value holds copies by then.
        PlistHolder root(node);
        if (!root.node)
            return fail(QStringLiteral("The data is not a valid XML property list."));
        value = fromPlist(root.node, 0, limits.maxDepth, problem);
    }
    if (!problem.isEmpty())
        return fail(problem);
    if (format)
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    if (error)
        *error = Error();
    return value;
}

// Opens the caller's reader on the data instead of building a tree, and accepts no XML. If opening
// succeeds but checkValues fails, the reader has already been opened, so the caller must use it
// only after a true result.
bool PropertyListSerialization::openBinaryPropertyList(const QByteArray &data,
                                                       BinaryPropertyListReader &reader,
                                                       Error *error,
                                                       const PropertyListLimits &limits)
{
    auto fail = [&](const QString &problem) {
        if (error)
            *error = readError(problem);
        return false;
    };
    if (data.isEmpty())
        return fail(QStringLiteral("The property list is empty."));
    if (data.size() > limits.maxBytes
        || data.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return fail(QStringLiteral("The property list is too large."));
    QString problem;
    if (!reader.open(data, limits, &problem) || !reader.checkValues(&problem))
        return fail(problem);
    if (error)
        *error = Error();
    return true;
}

// Builds a normalized copy and throws it away, so the cost grows with the size of the tree. It
// tests types, integer range, date validity and depth; the range of dates is tested later, in
// toPlist.
bool PropertyListSerialization::isValidPropertyList(const QVariant &value)
{
    bool ok = true;
    normalizedValue(value, ok, 0);
    return ok;
}

// On failure the result is an invalid QVariant, never a partly normalized tree.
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
            // Separates a file that is not there from one that exists but cannot be opened, for
            // example for lack of permission.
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
    // Refuses an oversized file before any of it is read into memory.
    if (file.size() > limits.maxBytes) {
        if (error)
            *error = readError(QStringLiteral("The property list is too large."));
        return {};
    }
    // The file may have grown since its size was taken. Reading one byte past the limit is enough
    // to notice: with a limit of 1000, a result of 1001 bytes is refused by propertyListFromData.
    const QByteArray data = file.read(limits.maxBytes + 1);
    return propertyListFromData(data, error, nullptr, limits);
}

bool PropertyListSerialization::writeFile(const QString &path, const QVariant &value,
                                          PropertyListFormat format, Error *error)
{
    const QByteArray data = dataFromPropertyList(value, format, error);
    // Encoding failed and has filled *error, so the file at path is not touched.
    if (data.isEmpty())
        return false;
    // Mode 0600 lets the owner read and write the file and gives others no access.
    return saveFile(path, data, error, {.permissions = mode_t(0600)});
}

// Decodes binary data with libplist instead of topValue, after BinaryPropertyListReader has
// accepted it under the same limits. problem must not be null and must be empty on entry, because
// its being empty at the end is what marks success.
QVariant detail::binaryPropertyListThroughLibplist(const QByteArray &data,
                                                   const PropertyListLimits &limits,
                                                   QString *problem)
{
    BinaryPropertyListReader check;
    if (!check.open(data, limits, problem))
        return {};
    plist_t node = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &node);
    PlistHolder root(node);
    if (!root.node) {
        *problem = QStringLiteral("The binary property list is corrupt.");
        return {};
    }
    QVariant value = fromPlist(root.node, 0, limits.maxDepth, *problem);
    return problem->isEmpty() ? value : QVariant();
}

} // namespace zv
