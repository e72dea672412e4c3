/*
 * Keeps a cart line's price, format and held store object, and carries them through store XML,
 * key-value access, copies and archives. The steps are written once here; a subclass steers them
 * through heldKeys(), which names the element and the key, and heldObjectForElement(), which
 * builds the object. The base answers empty keys, so the steps for a held object are skipped for a
 * plain line. The accessors take fieldLock() themselves.
 */
#include "ZVOrderItem.h"

#include "ZVStringAdditions.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration
    registerZVOrderItem(QStringLiteral("ZVOrderItem"),
                        [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                            return std::make_shared<ZVOrderItem>(coder);
                        });

ZVOrderItem::ZVOrderItem() = default;

// A call to heldKeys() from here would reach the base version, because the subclass part is not
// built yet. So only format and price are read, and a subclass has to decode its held object
// itself.
ZVOrderItem::ZVOrderItem(zv::KeyedUnarchiver &coder)
    : ZVObject(coder)
{
    _format = coder.decodeStringForKey(QStringLiteral("format"));
    const QVariant price = coder.decodeNumberForKey(QStringLiteral("price"));
    if (price.isValid())
        _price = price.toDouble();
}

ZVOrderItem::~ZVOrderItem() = default;

void ZVOrderItem::validateForElement(const zv::XmlNode &element)
{
    ZVObject::validateForElement(element);
    for (const zv::XmlNode &child : element.eachChildElement()) {
        const std::string_view name = child.unprefixedName();
        if (name == "price")
            setPrice(ZVText::leadingDouble(child.stringValue()));
        else if (name == "format")
            setFormat(child.stringValue());
    }
    const HeldKeys keys = heldKeys();
    if (keys.element.isEmpty())
        return;
    ZVObjectPtr held;
    bool found = false;
    // Each matching child is built, but the last one decides, even when it yields null.
    for (const zv::XmlNode &child : element.childElements(QString(keys.element))) {
        found = true;
        held = heldObjectForElement(child);
    }
    if (!found)
        return;
    // The line's name follows the held object, replacing one the parent read from a "name" child;
    // a null object clears it.
    setHeldObject(held);
    setName(held ? held->name() : QString());
}

ZVObjectPtr ZVOrderItem::heldObjectForElement(const zv::XmlNode &) const
{
    return nullptr;
}

ZVObjectPtr ZVOrderItem::heldObject() const
{
    QMutexLocker locker(fieldLock());
    return _held;
}

void ZVOrderItem::setHeldObject(const ZVObjectPtr &object)
{
    QMutexLocker locker(fieldLock());
    _held = object;
}

double ZVOrderItem::price() const
{
    QMutexLocker locker(fieldLock());
    return _price.value_or(0.0);
}

bool ZVOrderItem::hasPrice() const
{
    QMutexLocker locker(fieldLock());
    return _price.has_value();
}

void ZVOrderItem::setPrice(double price)
{
    QMutexLocker locker(fieldLock());
    _price = price;
}

QString ZVOrderItem::format() const
{
    QMutexLocker locker(fieldLock());
    return _format;
}

void ZVOrderItem::setFormat(const QString &format)
{
    QMutexLocker locker(fieldLock());
    _format = format;
}

QVariant ZVOrderItem::valueForKey(const QString &key) const
{
    // Null for an unpriced line, which sets it apart from a line priced at 0; price() answers 0
    // for both.
    if (key == QLatin1String("price"))
        return hasPrice() ? QVariant(price()) : QVariant();
    if (key == QLatin1String("format"))
        return format();
    if (const QLatin1StringView held = heldKeys().key; !held.isEmpty() && key == held)
        return zvObjectVariant(heldObject());
    return ZVObject::valueForKey(key);
}

ZVCacheablePtr ZVOrderItem::makeEmpty() const
{
    return std::make_shared<ZVOrderItem>();
}

void ZVOrderItem::copyFieldsTo(ZVCacheable &copy) const
{
    ZVObject::copyFieldsTo(copy);
    auto &target = static_cast<ZVOrderItem &>(copy);
    // Copied as an optional, because going through price() and setPrice() would turn a missing
    // price into 0. The source's lock is released before the target's is taken, so the two are not
    // held together.
    std::optional<double> price;
    {
        QMutexLocker locker(fieldLock());
        price = _price;
    }
    {
        QMutexLocker locker(target.fieldLock());
        target._price = price;
    }
    target.setFormat(format());
    target.setHeldObject(heldObject());
}

QString ZVOrderItem::archiveClassName() const
{
    return QStringLiteral("ZVOrderItem");
}

QStringList ZVOrderItem::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVOrderItem")} + ZVObject::archiveClassHierarchy();
    return hierarchy;
}

void ZVOrderItem::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVObject::encodeWithCoder(coder);
    coder.encodeString(format(), QStringLiteral("format"));
    coder.encodeNumber(hasPrice() ? QVariant(price()) : QVariant(), QStringLiteral("price"));
    if (const QLatin1StringView held = heldKeys().key; !held.isEmpty())
        coder.encodeObject(heldObject(), QString(held));
}
