#pragma once

#include "ZVObject.h"

#include <optional>

// One line of the store cart: its price and audio format. The subclasses hold the item.
class ZVOrderItem : public ZVObject
{
public:
    ZVOrderItem();
    explicit ZVOrderItem(zv::KeyedUnarchiver &coder);
    ~ZVOrderItem() override;

    // The object's reading, then "price" (the number at the start of its text) and "format".
    void validateForElement(const zv::XmlNode &element) override;

    // The line's price; 0 when it has none (a line made here and never priced).
    double price() const;
    bool hasPrice() const;
    void setPrice(double price);
    QString format() const;
    void setFormat(const QString &format);

    QVariant valueForKey(const QString &key) const override;

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    std::optional<double> _price; // none: archived as nil
    QString _format;
};

Q_DECLARE_METATYPE(ZVOrderItemPtr)
