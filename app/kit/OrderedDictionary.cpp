/*
 * Keeps values in a hash for look-up and the keys, as the caller gave them, in a list for order.
 * Both sides meet through makeKey, which turns a key into the form that is hashed and compared, so
 * a listed key must pass through it before it is looked up. Setting and removing change the hash
 * and the list together. Reading an archive fills them separately, so they may disagree
 * afterwards, and writing allows for that.
 */
#include "OrderedDictionary.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "foundation/VariantTypes.h"

#include <QHashFunctions>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

constexpr QLatin1StringView kDictionaryKey{"dictionary"};
constexpr QLatin1StringView kArrayKey{"array"};

} // namespace

// Gives equal numbers one form: int 7, unsigned 7 and 7.0 all become qint64 7. Unsigned values
// above the qint64 maximum keep their own type, as converting them would turn them negative.
OrderedDictionary::Key OrderedDictionary::makeKey(const QVariant &key)
{
    const int id = key.metaType().id();
    if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
        const quint64 u = key.toULongLong();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            return Key{QVariant(qint64(u))};
        return Key{key};
    }
    if (zv::isIntegerMetaType(id))
        return Key{QVariant(key.toLongLong())};
    if (zv::isRealMetaType(id)) {
        const double d = key.toDouble();
        // The bound lies just below 2^63 (about 9.223e18), so the cast to qint64 can't overflow.
        // Fractions, infinities and larger reals stay doubles.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return Key{QVariant(qint64(d))};
        return Key{QVariant(d)};
    }
    return Key{key};
}

bool OrderedDictionary::Key::operator==(const Key &other) const
{
    // QVariant compares numbers across types, while the hash depends on the type. Without the type
    // test, 1e19 as an unsigned integer and as a double would be equal keys with different hashes,
    // which QHash doesn't allow.
    return value.metaType() == other.value.metaType() && value == other.value;
}

size_t qHash(const OrderedDictionary::Key &key, size_t seed)
{
    const QVariant &v = key.value;
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
        return qHash(v.toLongLong(), seed);
    case QMetaType::Double:
        return qHash(v.toDouble(), seed);
    case QMetaType::QString:
        return qHash(v.toString(), seed);
    case QMetaType::QByteArray:
        return qHash(v.toByteArray(), seed);
    default:
        // Other kinds of keys share buckets by type and text; equality tells them apart.
        return qHashMulti(seed, v.metaType().id(), v.toString());
    }
}

OrderedDictionary::OrderedDictionary(qsizetype capacity)
{
    if (capacity > 0) {
        _dictionary.reserve(capacity);
        _array.reserve(capacity);
    }
}

OrderedDictionary::OrderedDictionary(zv::KeyedUnarchiver &coder)
{
    // Both fields as written, without checking one against the other.
    const zv::ArchiveDictionary dictionary = coder.decodeArchiveDictionaryForKey(kDictionaryKey);
    _array = coder.decodeArrayForKey(kArrayKey);
    _dictionary.reserve(dictionary.size());
    // If two archived keys have the same makeKey form, the later value wins. The list is left
    // alone, so count() and keys() follow the archive's array even where containsKey() disagrees.
    for (const auto &entry : dictionary.entries())
        _dictionary.insert(makeKey(entry.first), entry.second);
}

OrderedDictionaryPtr OrderedDictionary::dictionaryWithCapacity(qsizetype capacity)
{
    return std::make_shared<OrderedDictionary>(capacity);
}

OrderedDictionaryPtr OrderedDictionary::dictionaryWithDictionary(const QVariantMap &dictionary)
{
    auto result = std::make_shared<OrderedDictionary>(dictionary.size());
    // A QVariantMap enumerates in ascending key order, so "b" and "a" end up as "a", "b" whatever
    // order they were added in.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        result->setObject(it.value(), it.key());
    return result;
}

OrderedDictionaryPtr
OrderedDictionary::dictionaryWithDictionary(const zv::ArchiveDictionary &dictionary)
{
    auto result = std::make_shared<OrderedDictionary>(dictionary.size());
    // A repeated key keeps its first place and takes its last value, as setObject does.
    for (const auto &entry : dictionary.entries())
        result->setObject(entry.second, entry.first);
    return result;
}

void OrderedDictionary::setObject(const QVariant &value, const QVariant &key)
{
    const Key k = makeKey(key);
    auto it = _dictionary.find(k);
    if (it != _dictionary.end()) {
        it.value() = value;
        return;
    }
    _dictionary.insert(k, value);
    // The key is stored as given, not in makeKey's form, so keys() and keyAtIndex() return the
    // caller's type. Setting 7.0 after int 7 replaces the value and leaves int 7 listed.
    _array.append(key);
}

QVariant OrderedDictionary::objectForKey(const QVariant &key) const
{
    // A stored null and an absent key look the same here; containsKey() tells them apart.
    return _dictionary.value(makeKey(key));
}

bool OrderedDictionary::containsKey(const QVariant &key) const
{
    return _dictionary.contains(makeKey(key));
}

void OrderedDictionary::removeObjectForKey(const QVariant &key)
{
    const Key k = makeKey(key);
    _dictionary.remove(k);
    // A linear search that normalises each listed key, so the cost grows with the count. One match
    // is enough for keys added by setObject, which lists a key once.
    for (qsizetype i = 0; i < _array.size(); ++i) {
        if (makeKey(_array.at(i)) == k) {
            _array.removeAt(i);
            return;
        }
    }
}

void OrderedDictionary::removeObjectAtIndex(qsizetype index)
{
    if (index < 0 || index >= _array.size())
        return;
    // The hash entry goes first, because its key is read from the list; after removeAt the index
    // would name the next key.
    _dictionary.remove(makeKey(_array.at(index)));
    _array.removeAt(index);
}

QVariant OrderedDictionary::keyAtIndex(qsizetype index) const
{
    if (index < 0 || index >= _array.size())
        return {};
    return _array.at(index);
}

void OrderedDictionary::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    zv::ArchiveDictionary dictionary;
    dictionary.reserve(_dictionary.size());
    QSet<Key> written;
    // Following the list writes the entries in key order. Listed keys without a value are skipped,
    // and a repeated key is written once: with the list a, b, b and values for a, b and c, the
    // dictionary gets a, b and then c from the loop below.
    for (const QVariant &key : _array) {
        const Key k = makeKey(key);
        const auto it = _dictionary.constFind(k);
        if (it == _dictionary.cend() || written.contains(k))
            continue;
        written.insert(k);
        dictionary.append(key, it.value());
    }
    // Entries the order does not list (possible only after reading such an archive).
    for (auto it = _dictionary.cbegin(); it != _dictionary.cend(); ++it) {
        if (!written.contains(it.key()))
            dictionary.append(it.key().value, it.value());
    }
    coder.encodeObject(QVariant::fromValue(dictionary), kDictionaryKey);
    // The list is written unchanged, repeats included, so reading it back gives the same order and
    // count.
    coder.encodeObject(_array, kArrayKey);
}

void OrderedDictionary::registerArchiveClass()
{
    zv::ArchiveRegistry::registerClass<OrderedDictionary>(kArchiveClassName);
}

namespace {
// Registered when the kit is loaded, so that archives holding ordered dictionaries read back
// without further set-up.
const zv::ArchiveRegistration kRegistration(OrderedDictionary::kArchiveClassName,
                                            [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                                return std::make_shared<OrderedDictionary>(coder);
                                            });
} // namespace
