#pragma once

#include "ZVContainer.h"

#include <QDateTime>
#include <QList>

#include <optional>

// What the store sells (tracks, releases, charts): prices in three currencies with optional
// discounts, dates, label, genre, performers, the audio format wanted, territory validity
// and the kind of sale.
class ZVItem : public ZVContainer
{
public:
    ZVItem();
    explicit ZVItem(zv::KeyedUnarchiver &coder);
    ~ZVItem() override;

    // The container's initialisation, then audio format "mp3".
    void initWithElement(const zv::XmlNode &element, bool useCache) override;
    void validateForElement(const zv::XmlNode &element) override;

    // The price to show in the configured currency ("currencyId" 1 USD, 2 GBP, 3 EUR): the
    // discount price when there is one, else the regular price; else the generic price.
    std::optional<double> price() const;
    void setPrice(std::optional<double> price); // the generic price
    std::optional<double> genericPrice() const;
    std::optional<double> priceUSD() const;
    void setPriceUSD(std::optional<double> price);
    std::optional<double> priceEUR() const;
    void setPriceEUR(std::optional<double> price);
    std::optional<double> priceGBP() const;
    void setPriceGBP(std::optional<double> price);
    std::optional<double> discountPriceUSD() const;
    void setDiscountPriceUSD(std::optional<double> price);
    std::optional<double> discountPriceEUR() const;
    void setDiscountPriceEUR(std::optional<double> price);
    std::optional<double> discountPriceGBP() const;
    void setDiscountPriceGBP(std::optional<double> price);
    // The name of the configured currency's price field ("priceUSD", "priceGBP",
    // "priceEUR", else "price").
    static QString priceAttribute();

    QDateTime dateAdded() const;
    void setDateAdded(const QDateTime &date);
    QDateTime dateReleased() const;
    void setDateReleased(const QDateTime &date);

    ZVLabelPtr label() const;
    void setLabel(const ZVLabelPtr &label);
    ZVGenrePtr genre() const;
    void setGenre(const ZVGenrePtr &genre);

    // Artists and remixers, sorted by name.
    QList<ZVPerformerPtr> performers() const;
    // Whether the item has a performer list at all (even an empty one).
    bool hasPerformers() const;
    void setPerformers(const QList<ZVPerformerPtr> &performers);
    // "All" gives every performer, another role those of that role; sorted by name.
    QList<ZVPerformerPtr> performersForRef(const QString &ref) const;
    // Names of the artists, then of the remixers (each sorted), each followed by a blank.
    QString sortablePerformersString() const;

    // "mp3" (and stored) when empty.
    QString audioFormat() const;
    void setAudioFormat(const QString &format);
    // The stored field as it is (may be empty).
    QString storedAudioFormat() const;

    bool isValidTerritory() const;
    void setIsValidTerritory(bool valid);
    // Sets isValidTerritory from a "territories" element and the "territoryId" setting.
    void validateTerritory(const zv::XmlNode &territories);
    static bool isValidTerritoryForElement(const zv::XmlNode &territories);

    QString fulfillment() const;
    void setFulfillment(const QString &fulfillment);

    QVariantMap asDictionary(bool shallow) const override;
    void readDictionary(const QVariantMap &dictionary) override;
    QVariant valueForKey(const QString &key) const override;

    void dropReferences() override;

    ZVItemPtr copy() const { return std::static_pointer_cast<ZVItem>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    void visitReferencesLocked(ZVReferenceVisitor &visitor) const override;
    ZVCacheablePtr makeEmpty() const override;
    // What validateForElement reads (the object's children, the features, the item's
    // children), with subclassChildren (when not null) taking its own in the same walk.
    void readItemElement(const zv::XmlNode &element, ZVChildElementReader *subclassChildren);
    void copyFieldsTo(ZVCacheable &copy) const override;
    // "P": all performers joined for display ("A, B and C").
    QString performerText() const;

private:
    std::optional<double> _price;
    std::optional<double> _priceUSD;
    std::optional<double> _priceEUR;
    std::optional<double> _priceGBP;
    std::optional<double> _discountPriceUSD;
    std::optional<double> _discountPriceEUR;
    std::optional<double> _discountPriceGBP;
    QDateTime _dateAdded;
    QDateTime _dateReleased;
    ZVLabelPtr _label;
    ZVGenrePtr _genre;
    std::optional<QList<ZVPerformerPtr>> _performers;
    QString _audioFormat;
    bool _isValidTerritory = false;
    QString _fulfillment;
};

Q_DECLARE_METATYPE(ZVItemPtr)
