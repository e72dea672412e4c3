/*
 * Makes an order line hold a track. ZVOrderItem stores the object, and this class creates it from
 * an element or an archive and gives it back with its real type.
 */
#include "ZVTrackOrderItem.h"

#include "ZVCache.h"
#include "ZVTrack.h"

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
    // Decoded here because virtual calls made in the base constructor would not yet reach this
    // class's overrides.
    setHeldObject(coder.decodeObjectOfClass<ZVTrack>(QStringLiteral("track")));
}

ZVTrackOrderItem::~ZVTrackOrderItem() = default;

ZVObjectPtr ZVTrackOrderItem::heldObjectForElement(const zv::XmlNode &child) const
{
    return ZVCacheable::create<ZVTrack>(child, useCache());
}

ZVTrackPtr ZVTrackOrderItem::track() const
{
    // The cast is unchecked, so nothing but a ZVTrack may be stored with setHeldObject(). A null
    // object stays null.
    return std::static_pointer_cast<ZVTrack>(heldObject());
}

void ZVTrackOrderItem::setTrack(const ZVTrackPtr &track)
{
    setHeldObject(track);
}

ZVCacheablePtr ZVTrackOrderItem::makeEmpty() const
{
    return std::make_shared<ZVTrackOrderItem>();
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
