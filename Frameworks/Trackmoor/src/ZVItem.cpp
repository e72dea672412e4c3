// The sellable item: its reading from the store's answers (one walk over the children), its
// fields under the object's lock, and its dictionary and archive forms.

#include "ZVItem.h"

#include "ZVCache.h"
#include "ZVGenre.h"
#include "ZVItemElementValues.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVStringAdditions.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "foundation/UserDefaults.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <tuple>

// Fills an item from a store element, guards its fields with the object's lock and turns it into
// dictionaries and archives. Reading goes through readItemElement: one walk collects the
// children's values, then the nested label, genre and performers are built with the lock released,
// and the results are stored under it. Prices, dates, references and flags sit in private fields
// shared by the getters, the copy and the encoder, which take the lock for short stretches. The
// registration below lets an unarchiver build an item from the class name "ZVItem", which
// archiveClassName must keep returning.
static zv::ArchiveRegistration registerZVItem(QStringLiteral("ZVItem"),
                                              [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                                  return std::make_shared<ZVItem>(coder);
                                              });

namespace {

// Orders by QString's operator<, which compares code units, so "Zed" comes before "abba". A null
// performer counts as an empty name and goes first; equal names keep their order because the sort
// is stable.
void sortByName(QList<ZVPerformerPtr> &performers)
{
    // Names are read once, so no performer's lock is taken inside the comparison. A list in
    // order already is left as it is (and unshared).
    QVarLengthArray<std::pair<QString, ZVPerformerPtr>, 8> named;
    named.reserve(performers.size());
    for (const auto &performer : std::as_const(performers))
        named.emplace_back(performer ? performer->name() : QString(), performer);
    const auto byName = [](const auto &a, const auto &b) { return a.first < b.first; };
    if (std::is_sorted(named.begin(), named.end(), byName))
        return;
    std::stable_sort(named.begin(), named.end(), byName);
    // The first non-const access detaches the list, so other holders of the same data keep the old
    // order. readItemElement relies on this when it compares data pointers to see whether anything
    // moved.
    for (qsizetype i = 0; i < performers.size(); ++i)
        performers[i] = named[i].second;
}

// Whether a child's name is the literal (compared inline: the names differ little).
template<size_t N>
bool itemChildNamed(std::string_view name, const char (&literal)[N])
{
    // N counts the literal's closing zero, so "price" has N = 6 and is compared over 5 bytes. The
    // length test comes first, so memcmp never reads past the end of the name.
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// What ZVItem reads of an element's children. Values are read during the walk; the nested
// objects (through the cache, which takes locks and may read further) only afterwards, in
// the children's order.
class ZVItemChildren final : public ZVChildElementReader
{
public:
    struct Read
    {
        // Records that the element was present, apart from its value. A present element whose
        // value reads as empty clears the stored price, while an absent element leaves it alone.
        bool has = false;
        std::optional<double> value;
    };
    enum class Nested { Label, Genre, Performer };

    void readChild(std::string_view name, const zv::XmlNode &child) override
    {
        // By length first: most children are told apart without comparing texts.
        switch (name.size()) {
        // Each literal must stand under the case of its own length: "price" has 5 characters,
        // "dateAdded" 9. A name placed under another case would never match. When a price or date
        // element is repeated, the last one wins.
        case 5:
            if (itemChildNamed(name, "price"))
                price = {true, ZVItemElementValues::price(child, false)};
            else if (itemChildNamed(name, "label"))
                nested.append({Nested::Label, child});
            else if (itemChildNamed(name, "genre"))
                nested.append({Nested::Genre, child});
            break;
        case 8:
            if (itemChildNamed(name, "priceUSD"))
                priceUSD = {true, ZVItemElementValues::price(child, false)};
            else if (itemChildNamed(name, "priceEUR"))
                priceEUR = {true, ZVItemElementValues::price(child, false)};
            else if (itemChildNamed(name, "priceGBP"))
                priceGBP = {true, ZVItemElementValues::price(child, false)};
            break;
        case 9:
            if (itemChildNamed(name, "dateAdded")) {
                hasDateAdded = true;
                dateAdded = ZVItemElementValues::date(child);
            } else if (itemChildNamed(name, "performer")) {
                nested.append({Nested::Performer, child});
            }
            break;
        case 11:
            if (itemChildNamed(name, "territories")) {
                validTerritory = ZVItem::isValidTerritoryForElement(child);
            } else if (itemChildNamed(name, "fulfillment")) {
                // The in-place view spares building a string for the common value "purchase".
                // Whatever is not plain in-place text, or is another word, goes through
                // attribute(), which gives the full value.
                std::string_view type;
                if (child.attributeInPlace("type", &type) == zv::XmlNode::InPlace::Text
                    && type == "purchase")
                    fulfillment = QStringLiteral("purchase");
                else
                    fulfillment = child.attribute("type");
            }
            break;
        case 12:
            if (itemChildNamed(name, "dateReleased")) {
                hasDateReleased = true;
                dateReleased = ZVItemElementValues::date(child);
            }
            break;
        case 16:
            if (itemChildNamed(name, "discountPriceUSD"))
                discountUSD = {true, ZVItemElementValues::price(child, true)};
            else if (itemChildNamed(name, "discountPriceEUR"))
                discountEUR = {true, ZVItemElementValues::price(child, true)};
            else if (itemChildNamed(name, "discountPriceGBP"))
                discountGBP = {true, ZVItemElementValues::price(child, true)};
            break;
        default:
            break;
        }
    }

    Read price, priceUSD, priceEUR, priceGBP, discountUSD, discountEUR, discountGBP;
    bool hasDateAdded = false, hasDateReleased = false;
    QDateTime dateAdded, dateReleased;
    // Label, genre and performer elements in document order, kept until the walk is over so that
    // their objects can be built afterwards.
    QVarLengthArray<std::pair<Nested, zv::XmlNode>, 8> nested;
    // These two start with the values meant for an absent element: without "territories" the item
    // counts as valid, and without "fulfillment" it is a "purchase". Both are stored on each
    // reading, whether or not the element was there.
    bool validTerritory = true;
    QString fulfillment = QStringLiteral("purchase");
};

} // namespace

ZVItem::ZVItem() = default;

// Mirrors encodeWithCoder key by key, so a key changed in one must change in the other. The fields
// are written without the lock because no other thread can know an object still under
// construction.
ZVItem::ZVItem(zv::KeyedUnarchiver &coder)
    : ZVContainer(coder)
{
    _price = ZVModel::optionalNumberFromVariant(coder.decodeNumberForKey(QStringLiteral("price")));
    _priceUSD
        = ZVModel::optionalNumberFromVariant(coder.decodeNumberForKey(QStringLiteral("priceUSD")));
    _priceEUR
        = ZVModel::optionalNumberFromVariant(coder.decodeNumberForKey(QStringLiteral("priceEUR")));
    _priceGBP
        = ZVModel::optionalNumberFromVariant(coder.decodeNumberForKey(QStringLiteral("priceGBP")));
    _discountPriceUSD = ZVModel::optionalNumberFromVariant(
        coder.decodeNumberForKey(QStringLiteral("discountPriceUSD")));
    _discountPriceEUR = ZVModel::optionalNumberFromVariant(
        coder.decodeNumberForKey(QStringLiteral("discountPriceEUR")));
    _discountPriceGBP = ZVModel::optionalNumberFromVariant(
        coder.decodeNumberForKey(QStringLiteral("discountPriceGBP")));
    _dateAdded = coder.decodeDateForKey(QStringLiteral("dateAdded"));
    _dateReleased = coder.decodeDateForKey(QStringLiteral("dateReleased"));
    _label = coder.decodeObjectOfClass<ZVLabel>(QStringLiteral("label"));
    _genre = coder.decodeObjectOfClass<ZVGenre>(QStringLiteral("genre"));
    // A missing or null value leaves _performers without a list, whereas an archived empty array
    // gives an empty list. hasPerformers() tells the two apart, so the difference has to survive
    // archiving.
    if (coder.containsValueForKey(QStringLiteral("performers"))
        && !coder.decodeObjectForKey(QStringLiteral("performers")).isNull())
        _performers = coder.decodeArrayOfObjectsOfClass<ZVPerformer>(QStringLiteral("performers"));
    _audioFormat = coder.decodeStringForKey(QStringLiteral("audioFormat"));
    _isValidTerritory = coder.decodeBoolForKey(QStringLiteral("isValidTerritory"));
    _fulfillment = coder.decodeStringForKey(QStringLiteral("fulfillment"));
}

ZVItem::~ZVItem() = default;

// The format is set here and not in readItemElement, so a later validateForElement refreshes the
// item without resetting the audio format someone has chosen.
void ZVItem::initWithElement(const zv::XmlNode &element, bool useCache)
{
    ZVContainer::initWithElement(element, useCache);
    setAudioFormat(QStringLiteral("mp3"));
}

void ZVItem::validateForElement(const zv::XmlNode &element)
{
    readItemElement(element, nullptr);
}

// Children that are absent leave their fields as they were, except territory validity and
// fulfillment, which fall back to their defaults. A subclass passes its own reader to share the
// walk and finds its values in that reader once this returns; the reader is only used during the
// call.
void ZVItem::readItemElement(const zv::XmlNode &element, ZVChildElementReader *subclassChildren)
{
    // One walk over the children for the object's, the item's and the subclass's readings;
    // then the object's share stored and the features read, as the container's reading does
    // (the features stored with the rest, below).
    ObjectChildren objectChildren;
    ZVItemChildren children;
    if (subclassChildren)
        readChildElements(element, {&objectChildren, &children, subclassChildren});
    else
        readChildElements(element, {&objectChildren, &children});
    // The nested objects, without holding this object's lock (they come through the cache
    // and take locks of their own); then everything stored in one go.
    const bool cached = useCache();
    // Kept apart from the pointers so that a label or genre element that yields no object still
    // replaces the old one, while an absent element does not.
    bool hasLabel = false, hasGenre = false;
    ZVLabelPtr label;
    ZVGenrePtr genre;
    QVarLengthArray<ZVPerformerPtr, 4> performers;
    // Performers already held stay as they are (the first role met wins): a refresh reads
    // only the others.
    QVarLengthArray<qint64, 4> heldPerformers;
    {
        // Copying the list only shares its data, so the lock is held briefly and the identifiers
        // are gathered after it is released.
        QList<ZVPerformerPtr> held;
        {
            QMutexLocker locker(fieldLock());
            storeObjectChildrenLocked(objectChildren);
            if (_performers)
                held = *_performers;
        }
        // Only objects of exactly the class ZVPerformer count as held, not those of a derived
        // class. Performers without an identifier cannot be recognised here and are left to the
        // equality check further down.
        for (const ZVPerformerPtr &performer : std::as_const(held))
            if (performer && typeid(*performer) == typeid(ZVPerformer))
                if (const auto identifier = performer->identifierValue())
                    heldPerformers.append(*identifier);
    }
    QHash<QString, ZVFeaturePtr> features = readFeatureElements(element);
    for (const auto &[kind, child] : children.nested) {
        switch (kind) {
        case ZVItemChildren::Nested::Label:
            hasLabel = true;
            // The last label element wins, as each one overwrites the variable; the same goes for
            // the genre.
            label = zvObjectForElement<ZVLabel>(child, cached, false);
            break;
        case ZVItemChildren::Nested::Genre:
            hasGenre = true;
            genre = zvObjectForElement<ZVGenre>(child, cached, false);
            break;
        case ZVItemChildren::Nested::Performer:
            // With performers 7 and 9 held, a child with identifier 7 is skipped and one with 12
            // is created. A child without an identifier is created as well. The break leaves the
            // switch, not the loop.
            if (!heldPerformers.isEmpty()) {
                const std::optional<qint64> identifier = identifierOfElement(child);
                if (identifier && heldPerformers.contains(*identifier))
                    break;
            }
            performers.append(ZVCacheable::create<ZVPerformer>(child, cached));
            break;
        }
    }
    // From here to the end the lock is held, apart from the gap around the sort. Code added below
    // must not call this item's own locking getters or setters while it is held.
    QMutexLocker locker(fieldLock());
    storeFeaturesLocked(std::move(features));
    if (children.price.has)
        _price = children.price.value;
    if (children.priceUSD.has)
        _priceUSD = children.priceUSD.value;
    if (children.priceEUR.has)
        _priceEUR = children.priceEUR.value;
    if (children.priceGBP.has)
        _priceGBP = children.priceGBP.value;
    if (children.discountUSD.has)
        _discountPriceUSD = children.discountUSD.value;
    if (children.discountEUR.has)
        _discountPriceEUR = children.discountEUR.value;
    if (children.discountGBP.has)
        _discountPriceGBP = children.discountGBP.value;
    if (children.hasDateAdded)
        _dateAdded = children.dateAdded;
    if (children.hasDateReleased)
        _dateReleased = children.dateReleased;
    if (hasLabel)
        _label = label;
    if (hasGenre)
        _genre = genre;
    _fulfillment = children.fulfillment;
    _isValidTerritory = children.validTerritory;
    // The list comes into being only when there is a performer to put in it, so an item whose
    // elements never named one keeps hasPerformers() false.
    if (!performers.isEmpty()) {
        if (!_performers) {
            _performers.emplace();
            _performers->reserve(2);
        }
        // One entry per person: the first role met wins.
        for (const auto &performer : performers)
            if (!ZVModel::containsEqual(*_performers, *performer))
                _performers->append(performer);
    }
    if (_performers) {
        // The copy shares its data with _performers until the sort has to move something, which
        // makes the pointer comparison at the end meaningful.
        QList<ZVPerformerPtr> sorted = *_performers;
        const bool locked = locker.isLocked();
        // sortByName asks each performer for its name, which takes that performer's lock. Letting
        // go of the item's lock first means the two are not held together, so no lock order
        // between item and performer has to be kept.
        if (locked)
            locker.unlock();
        sortByName(sorted);
        // The field may have changed during the gap, so it is looked at again before storing. The
        // comparison in the loop below is by pointer, not by equality of the performers, and late
        // arrivals go at the end without another sort.
        if (locked)
            locker.relock();
        // Another refresh may have added performers meanwhile: keep them, in order.
        for (const auto &performer : std::as_const(*_performers))
            if (!sorted.contains(performer))
                sorted.append(performer);
        // A list already in order still shares the held one: nothing to store then.
        if (sorted.constData() != _performers->constData())
            _performers = sorted;
    }
}

std::optional<double> ZVItem::price() const
{
    // The setting is read before the lock is taken, so the item's lock is not held while the
    // settings are consulted.
    const QString currency
        = zv::UserDefaults::standard().stringForKey(QStringLiteral("currencyId"));
    QMutexLocker locker(fieldLock());
    std::optional<double> chosen;
    // Presence decides, not the amount. With "1" set, a USD price of 1.49 and a discount of 0.99
    // give 0.99, and a discount of 0.0 would give 0.0.
    if (currency == QLatin1String("1"))
        chosen = _discountPriceUSD ? _discountPriceUSD : _priceUSD;
    else if (currency == QLatin1String("2"))
        chosen = _discountPriceGBP ? _discountPriceGBP : _priceGBP;
    else if (currency == QLatin1String("3"))
        chosen = _discountPriceEUR ? _discountPriceEUR : _priceEUR;
    // Reached with nothing chosen when the setting is empty or unknown, or when the currency has
    // neither price. The generic price may itself be empty, so callers must allow for no price at
    // all.
    return chosen ? chosen : _price;
}

// Each expansion defines a getter and setter that copy one field under the lock. The setters
// change that field alone; price() combines the fields anew on each call.
#define ZV_OPTIONAL_PRICE_ACCESSORS(getter, setter, field)                                         \
    std::optional<double> ZVItem::getter() const                                                   \
    {                                                                                              \
        QMutexLocker locker(fieldLock());                                                         \
        return field;                                                                              \
    }                                                                                              \
    void ZVItem::setter(std::optional<double> price)                                               \
    {                                                                                              \
        QMutexLocker locker(fieldLock());                                                         \
        field = price;                                                                             \
    }

// The getter is called genericPrice because price() is taken by the choice by currency. Reading
// back what setPrice stored therefore needs genericPrice().
ZV_OPTIONAL_PRICE_ACCESSORS(genericPrice, setPrice, _price)
ZV_OPTIONAL_PRICE_ACCESSORS(priceUSD, setPriceUSD, _priceUSD)
ZV_OPTIONAL_PRICE_ACCESSORS(priceEUR, setPriceEUR, _priceEUR)
ZV_OPTIONAL_PRICE_ACCESSORS(priceGBP, setPriceGBP, _priceGBP)
ZV_OPTIONAL_PRICE_ACCESSORS(discountPriceUSD, setDiscountPriceUSD, _discountPriceUSD)
ZV_OPTIONAL_PRICE_ACCESSORS(discountPriceEUR, setDiscountPriceEUR, _discountPriceEUR)
ZV_OPTIONAL_PRICE_ACCESSORS(discountPriceGBP, setDiscountPriceGBP, _discountPriceGBP)
#undef ZV_OPTIONAL_PRICE_ACCESSORS

QString ZVItem::priceAttribute()
{
    // The mapping has to agree with the one in price(), 2 being GBP and 3 EUR, or the attribute
    // named would differ from the price shown.
    const QString currency
        = zv::UserDefaults::standard().stringForKey(QStringLiteral("currencyId"));
    if (currency == QLatin1String("1"))
        return QStringLiteral("priceUSD");
    if (currency == QLatin1String("2"))
        return QStringLiteral("priceGBP");
    if (currency == QLatin1String("3"))
        return QStringLiteral("priceEUR");
    return QStringLiteral("price");
}

QDateTime ZVItem::dateAdded() const
{
    QMutexLocker locker(fieldLock());
    return _dateAdded;
}

void ZVItem::setDateAdded(const QDateTime &date)
{
    QMutexLocker locker(fieldLock());
    _dateAdded = date;
}

QDateTime ZVItem::dateReleased() const
{
    QMutexLocker locker(fieldLock());
    return _dateReleased;
}

void ZVItem::setDateReleased(const QDateTime &date)
{
    QMutexLocker locker(fieldLock());
    _dateReleased = date;
}

ZVLabelPtr ZVItem::label() const
{
    QMutexLocker locker(fieldLock());
    return _label;
}

void ZVItem::setLabel(const ZVLabelPtr &label)
{
    QMutexLocker locker(fieldLock());
    _label = label;
}

ZVGenrePtr ZVItem::genre() const
{
    QMutexLocker locker(fieldLock());
    return _genre;
}

void ZVItem::setGenre(const ZVGenrePtr &genre)
{
    QMutexLocker locker(fieldLock());
    _genre = genre;
}

QList<ZVPerformerPtr> ZVItem::performers() const
{
    QMutexLocker locker(fieldLock());
    // Gives an empty list both for no list and for an empty one; hasPerformers() is needed to tell
    // them apart.
    return _performers.value_or(QList<ZVPerformerPtr>());
}

bool ZVItem::hasPerformers() const
{
    QMutexLocker locker(fieldLock());
    return _performers.has_value();
}

// Stores the list as given, without sorting or removing duplicates. Even an empty list makes
// hasPerformers() true.
void ZVItem::setPerformers(const QList<ZVPerformerPtr> &performers)
{
    QMutexLocker locker(fieldLock());
    _performers = performers;
}

QList<ZVPerformerPtr> ZVItem::performersForRef(const QString &ref) const
{
    QList<ZVPerformerPtr> result;
    // Works on a copy, so the performers' own methods are called with the item's lock released.
    const QList<ZVPerformerPtr> all = performers();
    if (ref == QLatin1String("All")) {
        result = all;
    } else {
        for (const auto &performer : all)
            if (performer && performer->ref() == ref)
                result.append(performer);
    }
    sortByName(result);
    return result;
}

QString ZVItem::sortablePerformersString() const
{
    QString text;
    // The order of the roles decides the text: artists "Ann" and "Bob" with remixer "Al" give "Ann
    // Bob Al " with the closing blank. Performers with another role are left out.
    for (const QString &role : {QStringLiteral("Artist"), QStringLiteral("Remixer")})
        for (const auto &performer : performersForRef(role))
            text += performer->name() + QLatin1Char(' ');
    return text;
}

QString ZVItem::performerText() const
{
    return ZVPerformer::formatPerformers(performersForRef(QStringLiteral("All")), QString());
}

QString ZVItem::audioFormat() const
{
    QMutexLocker locker(fieldLock());
    if (_audioFormat.isEmpty())
        const_cast<ZVItem *>(this)->_audioFormat = QStringLiteral("mp3");
    return _audioFormat;
}

void ZVItem::setAudioFormat(const QString &format)
{
    QMutexLocker locker(fieldLock());
    _audioFormat = format;
}

// Does not fill in the default, so it can be empty until audioFormat() has been called once; after
// that it gives "mp3" too.
QString ZVItem::storedAudioFormat() const
{
    QMutexLocker locker(fieldLock());
    return _audioFormat;
}

bool ZVItem::isValidTerritory() const
{
    QMutexLocker locker(fieldLock());
    return _isValidTerritory;
}

void ZVItem::setIsValidTerritory(bool valid)
{
    QMutexLocker locker(fieldLock());
    _isValidTerritory = valid;
}

void ZVItem::validateTerritory(const zv::XmlNode &territories)
{
    // The check runs before the setter takes the lock, so settings and XML are read without it.
    setIsValidTerritory(isValidTerritoryForElement(territories));
}

// Tries the restriction_type attribute first, then the element's text. The attribute can only
// settle the answer as valid; when it does not, the text decides.
bool ZVItem::isValidTerritoryForElement(const zv::XmlNode &territories)
{
    const QString territory
        = zv::UserDefaults::standard().stringForKey(QStringLiteral("territoryId"));
    // Without a configured territory nothing is valid, not even a "WORLDWIDE" item, so this test
    // must stay ahead of the others.
    if (territory.isEmpty())
        return false;
    std::string_view inPlace;
    if (territories.attributeInPlace("restriction_type", &inPlace) == zv::XmlNode::InPlace::Text
        && inPlace == "WORLDWIDE")
        return true;
    const QString restriction = territories.attribute("restriction_type");
    if (restriction == QLatin1String("WORLDWIDE"))
        return true;
    if (restriction == QLatin1String("RESTRICTED")) {
        // The children of a "RESTRICTED" element name the territories where the item is allowed,
        // so a match means valid. Without a match the text below is still examined.
        for (const zv::XmlNode &child : territories.eachChildElement())
            if (child.stringValue() == territory)
                return true;
    }
    const QString text = territories.stringValue();
    if (text == QLatin1String("WORLDWIDE"))
        return true;
    if (text == QLatin1String("RESTRICTED"))
        return false;
    // Parts are compared whole: "US,GB,DE" matches "GB", while "GBR" would not. Empty text splits
    // into one empty part, which cannot equal the territory, known to be non-empty here.
    const QStringList parts = text.split(QLatin1Char(','));
    return parts.contains(territory);
}

QString ZVItem::fulfillment() const
{
    QMutexLocker locker(fieldLock());
    return _fulfillment;
}

void ZVItem::setFulfillment(const QString &fulfillment)
{
    QMutexLocker locker(fieldLock());
    _fulfillment = fulfillment;
}

QVariantMap ZVItem::asDictionary(bool shallow) const
{
    QVariantMap dictionary = ZVContainer::asDictionary(shallow);
    // The key is left out when there is no list, but an empty list is written as such. Each getter
    // takes the lock for itself, so the nested dictionaries are built with it released.
    if (hasPerformers())
        dictionary.insert(QStringLiteral("artists"), ZVModel::dictionaries(performers(), shallow));
    if (const auto itemLabel = label())
        dictionary.insert(QStringLiteral("label"), itemLabel->asDictionary(shallow));
    // The single genre is wrapped in a list under "genres", the shape from which readDictionary
    // takes the first entry.
    if (const auto itemGenre = genre())
        dictionary.insert(QStringLiteral("genres"), QVariantList{itemGenre->asDictionary(shallow)});
    return dictionary;
}

void ZVItem::readDictionary(const QVariantMap &dictionary)
{
    ZVContainer::readDictionary(dictionary);
    setAudioFormat(QStringLiteral("mp3"));
    // The performers are replaced whatever the dictionary holds, so a missing "artists" key leaves
    // an empty list and hasPerformers() true. Entries that are not maps are skipped. The label and
    // genre, by contrast, keep their values when their keys are absent.
    QList<ZVPerformerPtr> performers;
    const QVariant artists = dictionary.value(QStringLiteral("artists"));
    if (ZVModel::isList(artists)) {
        for (const QVariant &entry : artists.toList())
            if (ZVModel::isMap(entry))
                performers.append(ZVObject::fromDictionary<ZVPerformer>(entry.toMap()));
    }
    setPerformers(performers);
    const QVariant labelDictionary = dictionary.value(QStringLiteral("label"));
    if (ZVModel::isMap(labelDictionary))
        setLabel(ZVObject::fromDictionary<ZVLabel>(labelDictionary.toMap()));
    const QVariant genres = dictionary.value(QStringLiteral("genres"));
    if (ZVModel::isList(genres) && !genres.toList().isEmpty()
        && ZVModel::isMap(genres.toList().constFirst()))
        setGenre(ZVObject::fromDictionary<ZVGenre>(genres.toList().constFirst().toMap()));
}

// "price" gives the price chosen by currency, not the generic field. Keys not known here go on to
// the container, so a name added above hides the container's key of the same name.
QVariant ZVItem::valueForKey(const QString &key) const
{
    if (key == QLatin1String("price"))
        return ZVModel::optionalNumber(price());
    if (key == QLatin1String("priceUSD"))
        return ZVModel::optionalNumber(priceUSD());
    if (key == QLatin1String("priceEUR"))
        return ZVModel::optionalNumber(priceEUR());
    if (key == QLatin1String("priceGBP"))
        return ZVModel::optionalNumber(priceGBP());
    if (key == QLatin1String("discountPriceUSD"))
        return ZVModel::optionalNumber(discountPriceUSD());
    if (key == QLatin1String("discountPriceEUR"))
        return ZVModel::optionalNumber(discountPriceEUR());
    if (key == QLatin1String("discountPriceGBP"))
        return ZVModel::optionalNumber(discountPriceGBP());
    if (key == QLatin1String("dateAdded"))
        return dateAdded();
    if (key == QLatin1String("dateReleased"))
        return dateReleased();
    if (key == QLatin1String("label"))
        return zvObjectVariant(label());
    if (key == QLatin1String("genre"))
        return zvObjectVariant(genre());
    if (key == QLatin1String("performers"))
        return zvObjectVariantList(performers());
    if (key == QLatin1String("sortablePerformersString"))
        return sortablePerformersString();
    if (key == QLatin1String("audioFormat"))
        return audioFormat();
    if (key == QLatin1String("isValidTerritory"))
        return isValidTerritory();
    if (key == QLatin1String("fulfillment"))
        return fulfillment();
    return ZVContainer::valueForKey(key);
}

// Expects the caller to hold the field lock, so it reads the fields directly instead of through
// the locking getters. A new reference field belongs both here and in dropReferences.
void ZVItem::visitReferencesLocked(ZVReferenceVisitor &visitor) const
{
    ZVContainer::visitReferencesLocked(visitor);
    zvVisit(_label, visitor);
    zvVisit(_genre, visitor);
    if (_performers)
        zvVisitEach(*_performers, visitor);
}

void ZVItem::dropReferences()
{
    // Released after the lock.
    ZVLabelPtr label;
    ZVGenrePtr genre;
    std::optional<QList<ZVPerformerPtr>> performers;
    ZVContainer::dropReferences();
    // Declared after the three locals, so it is destroyed before them: the lock is released first
    // and the old references go afterwards. Their destructors may run at that point and must not
    // do so under this lock. The container drops its own references before the lock is taken.
    QMutexLocker locker(fieldLock());
    label.swap(_label);
    genre.swap(_genre);
    performers.swap(_performers);
}

ZVCacheablePtr ZVItem::makeEmpty() const
{
    return std::make_shared<ZVItem>();
}

void ZVItem::copyFieldsTo(ZVCacheable &copy) const
{
    ZVContainer::copyFieldsTo(copy);
    // The cast is unchecked, so the target must be a ZVItem or derived from it, as the object from
    // makeEmpty is. A subclass therefore has to override makeEmpty along with this method.
    auto &target = static_cast<ZVItem &>(copy);
    QMutexLocker locker(fieldLock());
    // The copy is not shared yet, so its fields are written directly.
    target._price = _price;
    target._priceUSD = _priceUSD;
    target._priceEUR = _priceEUR;
    target._priceGBP = _priceGBP;
    target._discountPriceUSD = _discountPriceUSD;
    target._discountPriceEUR = _discountPriceEUR;
    target._discountPriceGBP = _discountPriceGBP;
    target._dateAdded = _dateAdded;
    target._dateReleased = _dateReleased;
    // Only the pointers are copied: the copy refers to the same label, genre and performer objects
    // as the original, so a change inside one of them shows in both.
    target._label = _label;
    target._genre = _genre;
    target._performers = _performers;
    target._audioFormat = _audioFormat;
    target._isValidTerritory = _isValidTerritory;
    target._fulfillment = _fulfillment;
}

QString ZVItem::archiveClassName() const
{
    return QStringLiteral("ZVItem");
}

QStringList ZVItem::archiveClassHierarchy() const
{
    // The item's own name comes first and the container's follow. The list is built once, on the
    // first call, and shared by later ones.
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVItem")} + ZVContainer::archiveClassHierarchy();
    return hierarchy;
}

void ZVItem::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVContainer::encodeWithCoder(coder);
    // Taken before the block below because price() locks for itself. The value archived under
    // "price" is thus the one for the currency configured at encoding, and decoding puts it into
    // _price.
    const std::optional<double> chosenPrice = price();
    // The fields are read under one lock and encoded after it (encoding the label, the genre
    // and the performers takes their own locks).
    std::optional<double> prices[6];
    QDateTime added, released;
    ZVLabelPtr itemLabel;
    ZVGenrePtr itemGenre;
    std::optional<QList<ZVPerformerPtr>> itemPerformers;
    QString format, itemFulfillment;
    bool validTerritory = false;
    {
        QMutexLocker locker(fieldLock());
        prices[0] = _priceUSD;
        prices[1] = _priceEUR;
        prices[2] = _priceGBP;
        prices[3] = _discountPriceUSD;
        prices[4] = _discountPriceEUR;
        prices[5] = _discountPriceGBP;
        added = _dateAdded;
        released = _dateReleased;
        itemLabel = _label;
        itemGenre = _genre;
        itemPerformers = _performers;
        format = _audioFormat;
        validTerritory = _isValidTerritory;
        itemFulfillment = _fulfillment;
    }
    ZVModel::encodeOptionalNumber(coder, chosenPrice, QStringLiteral("price"));
    ZVModel::encodeOptionalNumber(coder, prices[0], QStringLiteral("priceUSD"));
    ZVModel::encodeOptionalNumber(coder, prices[1], QStringLiteral("priceEUR"));
    ZVModel::encodeOptionalNumber(coder, prices[2], QStringLiteral("priceGBP"));
    ZVModel::encodeOptionalNumber(coder, prices[3], QStringLiteral("discountPriceUSD"));
    ZVModel::encodeOptionalNumber(coder, prices[4], QStringLiteral("discountPriceEUR"));
    ZVModel::encodeOptionalNumber(coder, prices[5], QStringLiteral("discountPriceGBP"));
    coder.encodeDate(added, QStringLiteral("dateAdded"));
    coder.encodeDate(released, QStringLiteral("dateReleased"));
    coder.encodeObject(itemLabel, QStringLiteral("label"));
    coder.encodeObject(itemGenre, QStringLiteral("genre"));
    // An absent list is written as an explicit null, which the unarchiving constructor checks for,
    // so it does not come back as an empty list.
    if (itemPerformers)
        coder.encodeArrayOfObjects(*itemPerformers, QStringLiteral("performers"));
    else
        coder.encodeObject(QVariant(), QStringLiteral("performers"));
    // The raw field is archived, not the result of audioFormat(), so an empty format stays empty
    // and takes the default only when asked for after decoding.
    coder.encodeString(format, QStringLiteral("audioFormat"));
    coder.encodeBool(validTerritory, QStringLiteral("isValidTerritory"));
    coder.encodeString(itemFulfillment, QStringLiteral("fulfillment"));
}
