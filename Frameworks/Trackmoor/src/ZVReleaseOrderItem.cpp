#include "ZVReleaseOrderItem.h"

#include "ZVCache.h"
#include "ZVRelease.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration
    registerZVReleaseOrderItem(QStringLiteral("ZVReleaseOrderItem"),
                               [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                   return std::make_shared<ZVReleaseOrderItem>(coder);
                               });

ZVReleaseOrderItem::ZVReleaseOrderItem() = default;

ZVReleaseOrderItem::ZVReleaseOrderItem(zv::KeyedUnarchiver &coder)
    : ZVOrderItem(coder)
{
    _releaseInfo = coder.decodeObjectOfClass<ZVRelease>(QStringLiteral("releaseInfo"));
}

ZVReleaseOrderItem::~ZVReleaseOrderItem() = default;

void ZVReleaseOrderItem::validateForElement(const zv::XmlNode &element)
{
    ZVOrderItem::validateForElement(element);
    ZVReleasePtr held;
    bool found = false;
    for (const zv::XmlNode &child : element.childElements(QStringLiteral("release"))) {
        found = true;
        held = zvObjectForElement<ZVRelease>(child, useCache(), false);
    }
    if (!found)
        return;
    setReleaseInfo(held);
    setName(held ? held->name() : QString());
}

ZVReleasePtr ZVReleaseOrderItem::releaseInfo() const
{
    QMutexLocker locker(fieldLock());
    return _releaseInfo;
}

void ZVReleaseOrderItem::setReleaseInfo(const ZVReleasePtr &releaseInfo)
{
    QMutexLocker locker(fieldLock());
    _releaseInfo = releaseInfo;
}

QVariant ZVReleaseOrderItem::valueForKey(const QString &key) const
{
    if (key == QLatin1String("releaseInfo"))
        return zvObjectVariant(releaseInfo());
    return ZVOrderItem::valueForKey(key);
}

ZVCacheablePtr ZVReleaseOrderItem::makeEmpty() const
{
    return std::make_shared<ZVReleaseOrderItem>();
}

void ZVReleaseOrderItem::copyFieldsTo(ZVCacheable &copy) const
{
    ZVOrderItem::copyFieldsTo(copy);
    static_cast<ZVReleaseOrderItem &>(copy).setReleaseInfo(releaseInfo());
}

QString ZVReleaseOrderItem::archiveClassName() const
{
    return QStringLiteral("ZVReleaseOrderItem");
}

QStringList ZVReleaseOrderItem::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVReleaseOrderItem")} + ZVOrderItem::archiveClassHierarchy();
    return hierarchy;
}

void ZVReleaseOrderItem::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVOrderItem::encodeWithCoder(coder);
    coder.encodeObject(releaseInfo(), QStringLiteral("releaseInfo"));
}
