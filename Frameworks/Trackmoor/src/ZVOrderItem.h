#pragma once

#include "ZVObject.h"

// One line of the store cart: its price and audio format. The subclasses hold the item.
class ZVOrderItem : public ZVObject
{
public:
    ZVOrderItem();
    explicit ZVOrderItem(zv::KeyedUnarchiver &coder);
    ~ZVOrderItem() override;

    // The object's reading, then "price" (the number at the start of its text) and "format".
    void validateForElement(const zv::XmlNode &element) override;

    double price() const;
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
    double _price = 0.0;
    QString _format;
};

Q_DECLARE_METATYPE(ZVOrderItemPtr)
