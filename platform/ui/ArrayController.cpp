/*
 * Keeps a list of rows and presents it filtered and sorted, with a selection that follows its
 * rows. The content is a plain list or a row list that makes rows on demand; makeContent() turns
 * the second into the first when a caller needs or changes the whole list. A change of content,
 * filter or sort ends in arrange(), which records the arrangement as content positions and then
 * finds the selected rows again by identity or value. The selection is held as arranged positions,
 * so code that changes the content must read the selected rows first.
 */
#include "ArrayController.h"

#include "foundation/Archivable.h"

#include <QCollator>
#include <QDateTime>
#include <QMutex>
#include <QVariantMap>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace zv {

namespace {

// Empty until setDefaultKeyPathAccessor() fills it; while empty, valueForKeyPath() uses the
// built-in lookup.
KeyPathAccessor &defaultAccessor()
{
    static KeyPathAccessor *accessor = new KeyPathAccessor; // lives for the process
    return *accessor;
}

struct IdentityRegistry
{
    QMutex mutex;
    QHash<int, std::function<const void *(const QVariant &)>> functions;
};

IdentityRegistry &identityRegistry()
{
    static IdentityRegistry *registry = new IdentityRegistry; // lives for the process
    return *registry;
}

// One step of a key path. "self" is tested first, so it names the value itself even in a map with
// such a key; a type without keys, like a null object, gives an invalid value.
QVariant valueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("self"))
        return value;
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        return value.toMap().value(key);
    if (value.metaType() == QMetaType::fromType<QVariantHash>())
        return value.toHash().value(key);
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        const QObject *object = value.value<QObject *>();
        return object ? object->property(key.toUtf8().constData()) : QVariant();
    }
    return QVariant();
}

// A sort key read once per row: strings prepared for their comparison, numbers as doubles
// or 64-bit integers, dates as milliseconds.
struct SortKey
{
    // The order counts: keys of different kinds sort by it, so nulls come before numbers, numbers
    // before texts and texts before the rest.
    enum Kind : quint8 { Null, Integer, Real, Text, Other };
    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    QString text;
    QVariant other;
};

// The text case folded as QString::toCaseFolded() folds it, quickly for ASCII text (most
// names), where only the letters A to Z fold; text without them is shared, not copied.
QString caseFoldedSortText(const QString &text)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qsizetype firstUpper = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        // One unit outside ASCII hands the whole text to Qt, since its folding may need more than
        // a shift of letters.
        if (unit >= 0x80)
            return text.toCaseFolded();
        if (firstUpper < 0 && unit >= u'A' && unit <= u'Z')
            firstUpper = i;
    }
    if (firstUpper < 0)
        return text;
    // Every unit gets written: those before firstUpper are copied, the rest go through the loop.
    // In "abCd" firstUpper is 2 and C (0x43) becomes c (0x63).
    QString folded(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    std::copy(units, units + firstUpper, out);
    for (qsizetype i = firstUpper; i < size; ++i) {
        const char16_t unit = units[i];
        out[i] = unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
    }
    return folded;
}

SortKey makeSortKey(const QVariant &value, SortComparison comparison)
{
    SortKey key;
    if (!value.isValid() || value.isNull())
        return key;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        key.kind = SortKey::Integer;
        key.integer = value.toLongLong();
        return key;
    // An unsigned 64-bit value may exceed the range of qint64, so it is held as a double.
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        key.kind = SortKey::Real;
        key.real = value.toDouble();
        return key;
    case QMetaType::QDateTime:
        key.kind = SortKey::Integer;
        key.integer = value.toDateTime().toMSecsSinceEpoch();
        return key;
    case QMetaType::QString:
        key.kind = SortKey::Text;
        // Folded once per row here, so that the comparisons of the sort need not ignore case
        // themselves.
        key.text = comparison == SortComparison::Compare ? value.toString()
                                                         : caseFoldedSortText(value.toString());
        return key;
    default:
        key.kind = SortKey::Other;
        key.other = value;
        return key;
    }
}

// Sorts the places stably by a three-way comparison, one loop per direction.
template<class Compare>
void sortPlaces(std::vector<qsizetype> &places, bool ascending, Compare compare)
{
    // Descending turns the test round instead of reversing a sorted list, so equal rows keep their
    // earlier order in both directions.
    if (ascending)
        std::stable_sort(places.begin(), places.end(),
                         [&](qsizetype a, qsizetype b) { return compare(a, b) < 0; });
    else
        std::stable_sort(places.begin(), places.end(),
                         [&](qsizetype a, qsizetype b) { return compare(a, b) > 0; });
}

} // namespace

ArrayController::ArrayController(QObject *parent)
    : QObject(parent)
{}

ArrayController::~ArrayController() = default;

void ArrayController::setDefaultKeyPathAccessor(KeyPathAccessor accessor)
{
    defaultAccessor() = std::move(accessor);
}

QVariant ArrayController::builtInValueForKeyPath(const QVariant &row, const QString &keyPath)
{
    QVariant value = row;
    // For "owner.name" the first step gives the owner and the second its name; the walk ends at
    // the first step without a value.
    for (const QStringView key : QStringView(keyPath).split(u'.')) {
        value = valueForKey(value, key.toString());
        if (!value.isValid())
            break;
    }
    return value;
}

void ArrayController::setKeyPathAccessor(KeyPathAccessor accessor)
{
    _accessor = std::move(accessor);
    // The kept texts were read through the old accessor. The arrangement stays as it is until
    // something arranges again.
    _keptSortTexts = {};
}

QVariant ArrayController::valueForKeyPath(const QVariant &row, const QString &keyPath) const
{
    // The controller's own accessor goes before the shared default, and that before the built-in
    // lookup; none of them is asked for "self" or an empty path.
    if (keyPath.isEmpty() || keyPath == QLatin1String("self"))
        return row;
    if (_accessor)
        return _accessor(row, keyPath);
    const KeyPathAccessor &accessor = defaultAccessor();
    return accessor ? accessor(row, keyPath) : builtInValueForKeyPath(row, keyPath);
}

const QVariantList &ArrayController::content() const
{
    makeContent();
    return _content;
}

void ArrayController::setContent(const QVariantList &content)
{
    // Read while _selection still matches the old arrangement; arrange() looks these rows up in
    // the new one.
    const QVariantList selected = selectedObjects();
    _rowList.reset();
    _content = content;
    invalidateContentIndex();
    arrange(selected);
}

void ArrayController::setContentRowList(std::shared_ptr<const RowList> rows)
{
    const QVariantList selected = selectedObjects();
    _rowList = std::move(rows);
    // While _rowList is set it is the content, and _content stays empty until makeContent() fills
    // it.
    _content.clear();
    invalidateContentIndex();
    arrange(selected);
}

// Positions do not change, so arrangement, selection and index stay valid and the method can be
// const. Letting go of the row list at the end marks _content as the source from then on.
void ArrayController::makeContent() const
{
    if (!_rowList)
        return;
    const qsizetype count = _rowList->size();
    _content.clear();
    _content.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        _content.append(_rowList->at(i));
    _rowList.reset();
}

// The reference points into _content or at scratch, so it holds only until the next call with the
// same scratch.
const QVariant &ArrayController::contentRow(qsizetype index, QVariant &scratch) const
{
    if (!_rowList)
        return _content.at(index);
    scratch = _rowList->at(index);
    return scratch;
}

const void *ArrayController::contentIdentityAt(qsizetype index) const
{
    return _rowList ? _rowList->identityAt(index) : rowIdentity(_content.at(index));
}

const QVariantList &ArrayController::arrangedObjects() const
{
    // An arrangement equal to the content shares its list; otherwise the list is built at the
    // first request and kept until the next arrange().
    if (_identityOrder)
        return content();
    if (!_arrangedMade) {
        QVariant scratch;
        _arranged.clear();
        _arranged.reserve(_arrangedToContent.size());
        for (qsizetype i : _arrangedToContent)
            _arranged.append(contentRow(i, scratch));
        _arrangedMade = true;
    }
    return _arranged;
}

QVariant ArrayController::arrangedObjectAt(qsizetype index) const
{
    const qsizetype place = contentIndexOfArrangedObject(index);
    if (place < 0)
        return QVariant();
    // Reads the one row from where it is held, so a row list is not turned into a full list.
    if (_rowList)
        return _rowList->at(place);
    return _content.at(place);
}

void ArrayController::addObject(const QVariant &row)
{
    addObjects({row});
}

void ArrayController::addObjects(const QVariantList &rows)
{
    if (rows.isEmpty())
        return;
    const QVariantList selected = selectedObjects();
    makeContent();
    _content.append(rows);
    invalidateContentIndex();
    arrange(selected);
}

void ArrayController::removeObjectsAtArrangedObjectIndexes(const QList<qsizetype> &indexes)
{
    QList<qsizetype> contentIndexes;
    for (qsizetype index : indexes)
        if (const qsizetype content = contentIndexOfArrangedObject(index); content >= 0)
            contentIndexes.append(content);
    if (contentIndexes.isEmpty())
        return;
    // Sorted, without duplicates and removed from the back, so that each removal leaves the
    // smaller positions right: for 5, 1, 1 rows 5 and then 1 go, not 1 twice.
    std::sort(contentIndexes.begin(), contentIndexes.end());
    contentIndexes.erase(std::unique(contentIndexes.begin(), contentIndexes.end()),
                         contentIndexes.end());
    const QVariantList selected = selectedObjects();
    makeContent();
    for (auto it = contentIndexes.crbegin(); it != contentIndexes.crend(); ++it)
        _content.removeAt(*it);
    invalidateContentIndex();
    arrange(selected);
}

qsizetype ArrayController::indexOfContentObject(const QVariant &row) const
{
    const void *identity = rowIdentity(row);
    const qsizetype count = contentCount();
    // Rows without an identity are compared by value, one by one, as the index holds only
    // identities.
    if (!identity) {
        QVariant scratch;
        for (qsizetype i = 0; i < count; ++i)
            if (sameRow(contentRow(i, scratch), row))
                return i;
        return -1;
    }
    if (!_contentIndexValid) {
        // A row near the top (the first screen of a list just filled) is found by looking,
        // without building the index of every row.
        constexpr qsizetype kRowsLookedThrough = 64;
        // A hit here returns with the index still unbuilt; row 10 costs eleven looks, while row
        // 500 makes the index that later searches use.
        for (qsizetype i = 0; i < std::min(count, kRowsLookedThrough); ++i)
            if (contentIdentityAt(i) == identity)
                return i;
        _contentIndex.clear();
        _contentIndex.reserve(count);
        // From the last row to the first, so that a row held twice keeps its first position:
        // one hash operation per row.
        for (qsizetype i = count - 1; i >= 0; --i)
            if (const void *held = contentIdentityAt(i))
                _contentIndex.insert(held, i);
        _contentIndexValid = true;
    }
    return _contentIndex.value(identity, -1);
}

void ArrayController::setSortDescriptors(const QList<SortDescriptor> &descriptors)
{
    if (descriptors == _sortDescriptors)
        return;
    _sortDescriptors = descriptors;
    // Receivers called directly still see the old arrangement; arrangedObjectsChanged() follows
    // when the new one stands.
    Q_EMIT sortDescriptorsChanged();
    arrange();
}

void ArrayController::setFilterPredicate(FilterPredicate predicate)
{
    _filter = std::move(predicate);
    arrange();
}

void ArrayController::rearrangeObjects()
{
    _keptSortTexts = {};
    arrange();
}

// Builds _arrangedToContent: first the content positions that pass the filter, then those sorted
// by keys read beforehand. Rows themselves are not moved.
void ArrayController::arrangeFilteredAndSorted()
{
    const qsizetype count = contentCount();
    QVariant scratch;
    std::vector<qsizetype> order;
    order.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        if (!_filter || _filter(contentRow(i, scratch)))
            order.push_back(i);

    if (!_sortDescriptors.isEmpty() && order.size() > 1) {
        // Every key of every kept row is read once, before sorting; the rows the filter
        // dropped get no keys. keys is indexed by the row's place in order, which the sort
        // then permutes (order is ascending, so sorting places is as stable as sorting rows).
        const qsizetype levels = _sortDescriptors.size();
        // One level of texts (a column's sort, the common case) is read into a list of texts
        // alone, so that the comparisons read neighbouring memory; the first key of another
        // kind turns it into the list of keys of every kind.
        bool textsOnly = levels == 1;
        std::vector<QString> texts;
        std::vector<SortKey> keys;
        // The texts a sort of every row read before serve a sort by the same key path and
        // comparison (the other direction: a second click on a column's header) until the
        // content changes or the rows' values do (rearrangeObjects()).
        const bool allRows = order.size() == size_t(count);
        // With every row kept, a text's place in the list is the row's content position, so the
        // old texts fit the new sort unchanged.
        const bool keptTexts = textsOnly && allRows && _keptSortTexts.valid
                               && _keptSortTexts.keyPath == _sortDescriptors.first().keyPath
                               && _keptSortTexts.comparison == _sortDescriptors.first().comparison
                               && _keptSortTexts.texts.size() == order.size();
        if (keptTexts)
            texts.swap(_keptSortTexts.texts);
        else if (textsOnly)
            texts.reserve(order.size());
        else
            keys.resize(order.size() * size_t(levels));
        // Emptied in any case; a sort that ends with texts alone and every row puts them back.
        _keptSortTexts = {};
        for (size_t k = keptTexts ? order.size() : 0; k < order.size(); ++k) {
            const QVariant &row = contentRow(order[k], scratch);
            for (qsizetype level = 0; level < levels; ++level) {
                const SortDescriptor &descriptor = _sortDescriptors.at(level);
                SortKey key = makeSortKey(valueForKeyPath(row, descriptor.keyPath),
                                          descriptor.comparison);
                if (textsOnly && key.kind == SortKey::Text) {
                    texts.push_back(std::move(key.text));
                    continue;
                }
                if (textsOnly) {
                    textsOnly = false;
                    // A null as the sixth key (k = 5) finds five texts, which become keys 0 to 4;
                    // the null itself goes to place 5 below.
                    keys.resize(order.size());
                    for (size_t j = 0; j < texts.size(); ++j) {
                        keys[j].kind = SortKey::Text;
                        keys[j].text = std::move(texts[j]);
                    }
                    std::vector<QString>().swap(texts);
                }
                // Keys lie row by row: with two levels, row 3 has places 6 and 7.
                keys[k * size_t(levels) + size_t(level)] = std::move(key);
            }
        }
        std::vector<qsizetype> places(order.size());
        std::iota(places.begin(), places.end(), qsizetype(0));
        // Made only for a localized comparison: setting up the locale's collation costs more
        // than a sort of a few hundred rows by plain comparison.
        std::optional<QCollator> localized;
        const auto collator = [&localized]() -> const QCollator & {
            if (!localized) {
                localized.emplace();
                localized->setCaseSensitivity(Qt::CaseInsensitive);
                localized->setNumericMode(false);
            }
            return *localized;
        };
        auto compareKeys
            = [&](const SortKey &a, const SortKey &b, SortComparison comparison) -> int {
            // Null against a value gives 0 - 1 = -1, so nulls come first when ascending; two nulls
            // tie.
            if (a.kind == SortKey::Null || b.kind == SortKey::Null)
                return int(a.kind != SortKey::Null) - int(b.kind != SortKey::Null);
            // Compared rather than subtracted, as the difference of two 64-bit values can
            // overflow.
            if (a.kind == SortKey::Integer && b.kind == SortKey::Integer)
                return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
            // An integer and a real meet as doubles; two integers never get here and stay exact.
            if ((a.kind == SortKey::Integer || a.kind == SortKey::Real)
                && (b.kind == SortKey::Integer || b.kind == SortKey::Real)) {
                const double x = a.kind == SortKey::Real ? a.real : double(a.integer);
                const double y = b.kind == SortKey::Real ? b.real : double(b.integer);
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            if (a.kind == SortKey::Text && b.kind == SortKey::Text) {
                if (comparison == SortComparison::LocalizedCaseInsensitiveCompare)
                    return collator().compare(a.text, b.text);
                return QString::compare(a.text, b.text, Qt::CaseSensitive);
            }
            // Different kinds follow the order of the enum: a number against a text gives a
            // negative result.
            if (a.kind != b.kind)
                return int(a.kind) - int(b.kind);
            const QPartialOrdering ordering = QVariant::compare(a.other, b.other);
            if (ordering == QPartialOrdering::Less)
                return -1;
            if (ordering == QPartialOrdering::Greater)
                return 1;
            // Equal values and those without an order tie, which leaves the decision to the next
            // level.
            return 0;
        };
        if (textsOnly) {
            // The texts compared directly, in the same order as compareKeys gives them.
            const SortDescriptor &descriptor = _sortDescriptors.first();
            // The collator is made once before the sort and captured, so comparisons need not ask
            // whether it exists.
            if (descriptor.comparison == SortComparison::LocalizedCaseInsensitiveCompare)
                sortPlaces(places, descriptor.ascending,
                           [&, &collation = collator()](qsizetype a, qsizetype b) {
                               return collation.compare(texts[size_t(a)], texts[size_t(b)]);
                           });
            else
                sortPlaces(places, descriptor.ascending, [&](qsizetype a, qsizetype b) {
                    return QString::compare(texts[size_t(a)], texts[size_t(b)],
                                            Qt::CaseSensitive);
                });
            // The sort moved only places, so the texts are still in content order and can serve
            // the next one.
            if (allRows)
                _keptSortTexts = {true, descriptor.keyPath, descriptor.comparison,
                                  std::move(texts)};
        } else {
            std::stable_sort(places.begin(), places.end(), [&](qsizetype a, qsizetype b) {
                for (qsizetype level = 0; level < levels; ++level) {
                    const SortDescriptor &descriptor = _sortDescriptors.at(level);
                    const int result
                        = compareKeys(keys[size_t(a * levels + level)],
                                      keys[size_t(b * levels + level)], descriptor.comparison);
                    // The first level that differs decides; rows equal at every level keep their
                    // content order through the stable sort.
                    if (result != 0)
                        return descriptor.ascending ? result < 0 : result > 0;
                }
                return false;
            });
        }
        // Places point into order, so they are turned into content positions: order 0, 2, 5 with
        // places 2, 0, 1 gives 5, 0, 2.
        for (qsizetype &place : places)
            place = order[size_t(place)];
        order.swap(places);
    }

    // The arranged rows themselves are made when asked for (arrangedObjects()).
    _identityOrder = false;
    _arranged.clear();
    _arrangedMade = false;
    _arrangedToContent = QList<qsizetype>(order.begin(), order.end());
}

void ArrayController::arrange()
{
    // For changes that leave the content alone, where the selection can still be read here.
    arrange(selectedObjects());
}

void ArrayController::arrange(const QVariantList &selected)
{
    // selected: the rows selected before the change, to find them again after it.

    if (!_filter && _sortDescriptors.isEmpty()) {
        // The content as it is.
        _arranged.clear();
        _arrangedMade = true;
        _arrangedToContent.clear();
        _identityOrder = true;
    } else {
        arrangeFilteredAndSorted();
    }

    // The rows that were selected, where they are now.
    QList<qsizetype> selection;
    if (!selected.isEmpty()) {
        QHash<const void *, int> identities;
        QVariantList byValue;
        for (const QVariant &row : std::as_const(selected)) {
            if (const void *identity = rowIdentity(row))
                identities.insert(identity, 0);
            else
                byValue.append(row);
        }
        const qsizetype arranged = arrangedCount();
        QVariant scratch;
        for (qsizetype i = 0; i < arranged; ++i) {
            const qsizetype place = contentIndexOfArrangedObject(i);
            const void *identity = contentIdentityAt(place);
            // With B selected at 1 in A, B, C, a filter that drops A puts B at 0 and the selection
            // becomes 0; a selected row that is filtered out leaves the selection.
            if (identity ? identities.contains(identity)
                         : std::any_of(byValue.cbegin(), byValue.cend(), [&](const QVariant &v) {
                               return sameRow(v, contentRow(place, scratch));
                           }))
                selection.append(i);
        }
    }
    const bool selectionChanged = selection != _selection;
    // Stored before either signal, so a receiver of arrangedObjectsChanged() finds positions that
    // fit the new arrangement.
    _selection = selection;
    Q_EMIT arrangedObjectsChanged();
    if (selectionChanged)
        Q_EMIT selectionIndexesChanged();
}

bool ArrayController::setSelectionIndexes(const QList<qsizetype> &indexes)
{
    QList<qsizetype> selection;
    selection.reserve(indexes.size());
    // Positions outside the arrangement are dropped: with five rows, 4, 1, 1, 9 becomes 1, 4.
    for (qsizetype index : indexes)
        if (index >= 0 && index < arrangedCount())
            selection.append(index);
    if (!std::is_sorted(selection.begin(), selection.end()))
        std::sort(selection.begin(), selection.end());
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
    // std::equal: QList's own comparison hands memcmp a null pointer for two empty lists.
    if (std::equal(selection.begin(), selection.end(), _selection.begin(), _selection.end()))
        return false;
    _selection = selection;
    Q_EMIT selectionIndexesChanged();
    return true;
}

bool ArrayController::setSelectionIndex(qsizetype index)
{
    return setSelectionIndexes(index < 0 ? QList<qsizetype>() : QList<qsizetype>{index});
}

// Reads _selection against the present arrangement, so it must run before content or arrangement
// change.
QVariantList ArrayController::selectedObjects() const
{
    QVariantList objects;
    objects.reserve(_selection.size());
    for (qsizetype index : _selection)
        objects.append(arrangedObjectAt(index));
    return objects;
}

void ArrayController::selectAll()
{
    QList<qsizetype> all(arrangedCount());
    std::iota(all.begin(), all.end(), qsizetype(0));
    setSelectionIndexes(all);
}

// Null means that the row has no identity and is compared by value.
const void *ArrayController::rowIdentity(const QVariant &row)
{
    const QMetaType type = row.metaType();
    // The held pointer itself: a copy of it would touch its reference count, once per row of
    // every list looked through.
    if (type == QMetaType::fromType<ArchivablePtr>())
        return static_cast<const ArchivablePtr *>(row.constData())->get();
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return row.value<QObject *>();
    if (!type.isValid())
        return nullptr;
    IdentityRegistry &registry = identityRegistry();
    std::function<const void *(const QVariant &)> identity;
    {
        QMutexLocker locker(&registry.mutex);
        // Copied under the lock and called after it is released, so an identity function may
        // itself use the registry without a deadlock.
        identity = registry.functions.value(type.id());
    }
    return identity ? identity(row) : nullptr;
}

void ArrayController::registerRowIdentity(QMetaType type,
                                          std::function<const void *(const QVariant &)> identity)
{
    IdentityRegistry &registry = identityRegistry();
    QMutexLocker locker(&registry.mutex);
    // A second registration for a type replaces the first.
    registry.functions.insert(type.id(), std::move(identity));
}

bool ArrayController::sameRow(const QVariant &a, const QVariant &b)
{
    const void *x = rowIdentity(a);
    const void *y = rowIdentity(b);
    // One identity is enough to decide: a row that has one never equals a row without.
    if (x || y)
        return x == y;
    return a == b;
}

} // namespace zv
