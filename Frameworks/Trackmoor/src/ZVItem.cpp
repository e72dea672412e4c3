#include "ZVItem.h"

#include "ZVCache.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVStringAdditions.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "foundation/UserDefaults.h"

#include <algorithm>

static zv::ArchiveRegistration registerZVItem(QStringLiteral("ZVItem"),
                                              [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                                  return std::make_shared<ZVItem>(coder);
                                              });

namespace {

// A store price: the number after the currency sign (one character).
double priceFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 2)
        return 0.0;
    return ZVText::leadingDouble(QStringView(trimmed).mid(1));
}

std::optional<double> discountFromText(const QString &text)
{
    if (text.trimmed().size() < 2)
        return std::nullopt;
    return priceFromText(text);
}

void sortByName(QList<ZVPerformerPtr> &performers)
{
    // Names are read once, so no performer's lock is taken inside the comparison.
    std::vector<std::pair<QString, ZVPerformerPtr>> named;
    named.reserve(size_t(performers.size()));
    for (const auto &performer : performers)
        named.emplace_back(performer ? performer->name() : QString(), performer);
    std::stable_sort(named.begin(), named.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < performers.size(); ++i)
        performers[i] = named[size_t(i)].second;
}

} // namespace

ZVItem::ZVItem() = default;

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
    if (coder.containsValueForKey(QStringLiteral("performers"))
        && !coder.decodeObjectForKey(QStringLiteral("performers")).isNull())
        _performers = coder.decodeArrayOfObjectsOfClass<ZVPerformer>(QStringLiteral("performers"));
    _audioFormat = coder.decodeStringForKey(QStringLiteral("audioFormat"));
    _isValidTerritory = coder.decodeBoolForKey(QStringLiteral("isValidTerritory"));
    _fulfillment = coder.decodeStringForKey(QStringLiteral("fulfillment"));
}

ZVItem::~ZVItem() = default;

void ZVItem::initWithElement(const zv::XmlNode &element, bool useCache)
{
    ZVContainer::initWithElement(element, useCache);
    setAudioFormat(QStringLiteral("mp3"));
}

void ZVItem::validateForElement(const zv::XmlNode &element)
{
    ZVContainer::validateForElement(element);

    // Read everything first, without holding this object's lock (nested objects come
    // through the cache and take locks of their own), then store it in one go.
    const bool cached = useCache();
    struct Read
    {
        bool has = false;
        std::optional<double> value;
    };
    Read price, priceUSD, priceEUR, priceGBP, discountUSD, discountEUR, discountGBP;
    bool hasDateAdded = false, hasDateReleased = false, hasLabel = false, hasGenre = false;
    QDateTime dateAdded, dateReleased;
    ZVLabelPtr label;
    ZVGenrePtr genre;
    QList<ZVPerformerPtr> performers;
    bool validTerritory = true;
    QString fulfillment = QStringLiteral("purchase");
    // Performers already held stay as they are (the first role met wins): a refresh reads
    // only the others.
    QList<qint64> heldPerformers;
    {
        QList<ZVPerformerPtr> held;
        {
            QMutexLocker locker(&fieldLock());
            if (_performers)
                held = *_performers;
        }
        for (const ZVPerformerPtr &performer : held)
            if (performer && typeid(*performer) == typeid(ZVPerformer))
                if (const auto identifier = performer->identifierValue())
                    heldPerformers.append(*identifier);
    }

    for (const zv::XmlNode &child : element.eachChildElement()) {
        const std::string_view name = child.unprefixedName();
        if (name == "price")
            price = {true, priceFromText(child.stringValue())};
        else if (name == "priceUSD")
            priceUSD = {true, priceFromText(child.stringValue())};
        else if (name == "priceEUR")
            priceEUR = {true, priceFromText(child.stringValue())};
        else if (name == "priceGBP")
            priceGBP = {true, priceFromText(child.stringValue())};
        else if (name == "discountPriceUSD")
            discountUSD = {true, discountFromText(child.stringValue())};
        else if (name == "discountPriceEUR")
            discountEUR = {true, discountFromText(child.stringValue())};
        else if (name == "discountPriceGBP")
            discountGBP = {true, discountFromText(child.stringValue())};
        else if (name == "dateAdded") {
            hasDateAdded = true;
            dateAdded = ZVText::lenientDate(child.stringValue());
        } else if (name == "dateReleased") {
            hasDateReleased = true;
            dateReleased = ZVText::lenientDate(child.stringValue());
        } else if (name == "label") {
            hasLabel = true;
            label = zvObjectForElement<ZVLabel>(child, cached, false);
        } else if (name == "genre") {
            hasGenre = true;
            genre = zvObjectForElement<ZVGenre>(child, cached, false);
        } else if (name == "performer") {
            if (!heldPerformers.isEmpty()) {
                const QString identifier = child.attribute("id");
                if (!identifier.isNull()
                    && heldPerformers.contains(ZVText::leadingInteger(identifier)))
                    continue;
            }
            performers.append(ZVCacheable::create<ZVPerformer>(child, cached));
        } else if (name == "territories") {
            validTerritory = isValidTerritoryForElement(child);
        } else if (name == "fulfillment") {
            fulfillment = child.attribute("type");
        }
    }

    QMutexLocker locker(&fieldLock());
    if (price.has)
        _price = price.value;
    if (priceUSD.has)
        _priceUSD = priceUSD.value;
    if (priceEUR.has)
        _priceEUR = priceEUR.value;
    if (priceGBP.has)
        _priceGBP = priceGBP.value;
    if (discountUSD.has)
        _discountPriceUSD = discountUSD.value;
    if (discountEUR.has)
        _discountPriceEUR = discountEUR.value;
    if (discountGBP.has)
        _discountPriceGBP = discountGBP.value;
    if (hasDateAdded)
        _dateAdded = dateAdded;
    if (hasDateReleased)
        _dateReleased = dateReleased;
    if (hasLabel)
        _label = label;
    if (hasGenre)
        _genre = genre;
    _fulfillment = fulfillment;
    _isValidTerritory = validTerritory;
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
        QList<ZVPerformerPtr> sorted = *_performers;
        locker.unlock();
        sortByName(sorted);
        locker.relock();
        // Another refresh may have added performers meanwhile: keep them, in order.
        for (const auto &performer : *_performers)
            if (!sorted.contains(performer))
                sorted.append(performer);
        _performers = sorted;
    }
}

std::optional<double> ZVItem::price() const
{
    const QString currency
        = zv::UserDefaults::standard().stringForKey(QStringLiteral("currencyId"));
    QMutexLocker locker(&fieldLock());
    std::optional<double> chosen;
    if (currency == QLatin1String("1"))
        chosen = _discountPriceUSD ? _discountPriceUSD : _priceUSD;
    else if (currency == QLatin1String("2"))
        chosen = _discountPriceGBP ? _discountPriceGBP : _priceGBP;
    else if (currency == QLatin1String("3"))
        chosen = _discountPriceEUR ? _discountPriceEUR : _priceEUR;
    return chosen ? chosen : _price;
}

#define ZV_OPTIONAL_PRICE_ACCESSORS(getter, setter, field)                                         \
    std::optional<double> ZVItem::getter() const                                                   \
    {                                                                                              \
        QMutexLocker locker(&fieldLock());                                                         \
        return field;                                                                              \
    }                                                                                              \
    void ZVItem::setter(std::optional<double> price)                                               \
    {                                                                                              \
        QMutexLocker locker(&fieldLock());                                                         \
        field = price;                                                                             \
    }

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
    QMutexLocker locker(&fieldLock());
    return _dateAdded;
}

void ZVItem::setDateAdded(const QDateTime &date)
{
    QMutexLocker locker(&fieldLock());
    _dateAdded = date;
}

QDateTime ZVItem::dateReleased() const
{
    QMutexLocker locker(&fieldLock());
    return _dateReleased;
}

void ZVItem::setDateReleased(const QDateTime &date)
{
    QMutexLocker locker(&fieldLock());
    _dateReleased = date;
}

ZVLabelPtr ZVItem::label() const
{
    QMutexLocker locker(&fieldLock());
    return _label;
}

void ZVItem::setLabel(const ZVLabelPtr &label)
{
    QMutexLocker locker(&fieldLock());
    _label = label;
}

ZVGenrePtr ZVItem::genre() const
{
    QMutexLocker locker(&fieldLock());
    return _genre;
}

void ZVItem::setGenre(const ZVGenrePtr &genre)
{
    QMutexLocker locker(&fieldLock());
    _genre = genre;
}

QList<ZVPerformerPtr> ZVItem::performers() const
{
    QMutexLocker locker(&fieldLock());
    return _performers.value_or(QList<ZVPerformerPtr>());
}

bool ZVItem::hasPerformers() const
{
    QMutexLocker locker(&fieldLock());
    return _performers.has_value();
}

void ZVItem::setPerformers(const QList<ZVPerformerPtr> &performers)
{
    QMutexLocker locker(&fieldLock());
    _performers = performers;
}

QList<ZVPerformerPtr> ZVItem::performersForRef(const QString &ref) const
{
    QList<ZVPerformerPtr> result;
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
    QMutexLocker locker(&fieldLock());
    if (_audioFormat.isEmpty())
        const_cast<ZVItem *>(this)->_audioFormat = QStringLiteral("mp3");
    return _audioFormat;
}

void ZVItem::setAudioFormat(const QString &format)
{
    QMutexLocker locker(&fieldLock());
    _audioFormat = format;
}

QString ZVItem::storedAudioFormat() const
{
    QMutexLocker locker(&fieldLock());
    return _audioFormat;
}

bool ZVItem::isValidTerritory() const
{
    QMutexLocker locker(&fieldLock());
    return _isValidTerritory;
}

void ZVItem::setIsValidTerritory(bool valid)
{
    QMutexLocker locker(&fieldLock());
    _isValidTerritory = valid;
}

void ZVItem::validateTerritory(const zv::XmlNode &territories)
{
    setIsValidTerritory(isValidTerritoryForElement(territories));
}

bool ZVItem::isValidTerritoryForElement(const zv::XmlNode &territories)
{
    const QString territory
        = zv::UserDefaults::standard().stringForKey(QStringLiteral("territoryId"));
    if (territory.isEmpty())
        return false;
    const QString restriction = territories.attribute("restriction_type");
    if (restriction == QLatin1String("WORLDWIDE"))
        return true;
    if (restriction == QLatin1String("RESTRICTED")) {
        for (const zv::XmlNode &child : territories.eachChildElement())
            if (child.stringValue() == territory)
                return true;
    }
    const QString text = territories.stringValue();
    if (text == QLatin1String("WORLDWIDE"))
        return true;
    if (text == QLatin1String("RESTRICTED"))
        return false;
    const QStringList parts = text.split(QLatin1Char(','));
    return parts.contains(territory);
}

QString ZVItem::fulfillment() const
{
    QMutexLocker locker(&fieldLock());
    return _fulfillment;
}

void ZVItem::setFulfillment(const QString &fulfillment)
{
    QMutexLocker locker(&fieldLock());
    _fulfillment = fulfillment;
}

QVariantMap ZVItem::asDictionary(bool shallow) const
{
    QVariantMap dictionary = ZVContainer::asDictionary(shallow);
    if (hasPerformers())
        dictionary.insert(QStringLiteral("artists"), ZVModel::dictionaries(performers(), shallow));
    if (const auto itemLabel = label())
        dictionary.insert(QStringLiteral("label"), itemLabel->asDictionary(shallow));
    if (const auto itemGenre = genre())
        dictionary.insert(QStringLiteral("genres"), QVariantList{itemGenre->asDictionary(shallow)});
    return dictionary;
}

void ZVItem::readDictionary(const QVariantMap &dictionary)
{
    ZVContainer::readDictionary(dictionary);
    setAudioFormat(QStringLiteral("mp3"));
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

ZVCacheablePtr ZVItem::makeEmpty() const
{
    return std::make_shared<ZVItem>();
}

void ZVItem::copyFieldsTo(ZVCacheable &copy) const
{
    ZVContainer::copyFieldsTo(copy);
    auto &target = static_cast<ZVItem &>(copy);
    QMutexLocker locker(&fieldLock());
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
    return QStringList{QStringLiteral("ZVItem")} + ZVContainer::archiveClassHierarchy();
}

void ZVItem::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVContainer::encodeWithCoder(coder);
    ZVModel::encodeOptionalNumber(coder, price(), QStringLiteral("price"));
    ZVModel::encodeOptionalNumber(coder, priceUSD(), QStringLiteral("priceUSD"));
    ZVModel::encodeOptionalNumber(coder, priceEUR(), QStringLiteral("priceEUR"));
    ZVModel::encodeOptionalNumber(coder, priceGBP(), QStringLiteral("priceGBP"));
    ZVModel::encodeOptionalNumber(coder, discountPriceUSD(), QStringLiteral("discountPriceUSD"));
    ZVModel::encodeOptionalNumber(coder, discountPriceEUR(), QStringLiteral("discountPriceEUR"));
    ZVModel::encodeOptionalNumber(coder, discountPriceGBP(), QStringLiteral("discountPriceGBP"));
    coder.encodeDate(dateAdded(), QStringLiteral("dateAdded"));
    coder.encodeDate(dateReleased(), QStringLiteral("dateReleased"));
    coder.encodeObject(label(), QStringLiteral("label"));
    coder.encodeObject(genre(), QStringLiteral("genre"));
    if (hasPerformers())
        coder.encodeArrayOfObjects(performers(), QStringLiteral("performers"));
    else
        coder.encodeObject(QVariant(), QStringLiteral("performers"));
    coder.encodeString(storedAudioFormat(), QStringLiteral("audioFormat"));
    coder.encodeBool(isValidTerritory(), QStringLiteral("isValidTerritory"));
    coder.encodeString(fulfillment(), QStringLiteral("fulfillment"));
}
