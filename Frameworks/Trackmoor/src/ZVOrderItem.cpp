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

ZVOrderItem::ZVOrderItem(zv::KeyedUnarchiver &coder)
    : ZVObject(coder)
{
    _format = coder.decodeStringForKey(QStringLiteral("format"));
    _price = coder.decodeDoubleForKey(QStringLiteral("price"));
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
}

double ZVOrderItem::price() const
{
    QMutexLocker locker(fieldLock());
    return _price;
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
    if (key == QLatin1String("price"))
        return price();
    if (key == QLatin1String("format"))
        return format();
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
    target.setPrice(price());
    target.setFormat(format());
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
    coder.encodeNumber(price(), QStringLiteral("price"));
}
