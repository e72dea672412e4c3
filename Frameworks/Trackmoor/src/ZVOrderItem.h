#pragma once

#include "ZVObject.h"

#include <QLatin1StringView>

#include <optional>

// One line of the store cart: its price and audio format, and the store object it is for
// (a track, a release or a chart), which each subclass names and types.
class ZVOrderItem : public ZVObject
{
public:
    ZVOrderItem();
    explicit ZVOrderItem(zv::KeyedUnarchiver &coder);
    ~ZVOrderItem() override;

    // The object's reading, then "price" (the number at the start of its text) and "format";
    // then the held object from the last child element of its name, whose name the line
    // takes (a line without that child keeps both).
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
    // What a subclass holds: the element it reads the object from and the key it archives
    // and answers it under (the base holds nothing: both empty).
    struct HeldKeys
    {
        QLatin1StringView element;
        QLatin1StringView key;
    };
    virtual HeldKeys heldKeys() const { return {}; }
    // The held object read from its element (of the subclass's type).
    virtual ZVObjectPtr heldObjectForElement(const zv::XmlNode &child) const;
    ZVObjectPtr heldObject() const;
    void setHeldObject(const ZVObjectPtr &object);

    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    std::optional<double> _price; // none: archived as nil
    QString _format;
    ZVObjectPtr _held;
};

Q_DECLARE_METATYPE(ZVOrderItemPtr)
