#include "ZVTrackOrderItem.h"

#include "ZVCache.h"
#include "ZVTrack.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration
    registerZVTrackOrderItem(QStringLiteral("ZVTrackOrderItem"),
                             [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                 return std::make_shared<ZVTrackOrderItem>(coder);
                             });

ZVTrackOrderItem::ZVTrackOrderItem() = default;

ZVTrackOrderItem::ZVTrackOrderItem(zv::KeyedUnarchiver &coder)
    : ZVOrderItem(coder)
{
    _track = coder.decodeObjectOfClass<ZVTrack>(QStringLiteral("track"));
}

ZVTrackOrderItem::~ZVTrackOrderItem() = default;

void ZVTrackOrderItem::validateForElement(const zv::XmlNode &element)
{
    ZVOrderItem::validateForElement(element);
    ZVTrackPtr held;
    bool found = false;
    for (const zv::XmlNode &child : element.childElements(QStringLiteral("track"))) {
        found = true;
        held = ZVCacheable::create<ZVTrack>(child, useCache());
    }
    if (!found)
        return;
    setTrack(held);
    setName(held ? held->name() : QString());
}

ZVTrackPtr ZVTrackOrderItem::track() const
{
    QMutexLocker locker(fieldLock());
    return _track;
}

void ZVTrackOrderItem::setTrack(const ZVTrackPtr &track)
{
    QMutexLocker locker(fieldLock());
    _track = track;
}

QVariant ZVTrackOrderItem::valueForKey(const QString &key) const
{
    if (key == QLatin1String("track"))
        return zvObjectVariant(track());
    return ZVOrderItem::valueForKey(key);
}

ZVCacheablePtr ZVTrackOrderItem::makeEmpty() const
{
    return std::make_shared<ZVTrackOrderItem>();
}

void ZVTrackOrderItem::copyFieldsTo(ZVCacheable &copy) const
{
    ZVOrderItem::copyFieldsTo(copy);
    static_cast<ZVTrackOrderItem &>(copy).setTrack(track());
}

QString ZVTrackOrderItem::archiveClassName() const
{
    return QStringLiteral("ZVTrackOrderItem");
}

QStringList ZVTrackOrderItem::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVTrackOrderItem")} + ZVOrderItem::archiveClassHierarchy();
    return hierarchy;
}

void ZVTrackOrderItem::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVOrderItem::encodeWithCoder(coder);
    coder.encodeObject(track(), QStringLiteral("track"));
}
