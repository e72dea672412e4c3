/*
 * Makes a general order item hold a release. The base class keeps the held object as a plain
 * ZVObjectPtr, and this class fixes its type wherever one enters: from the XML child, from the
 * archive and from the setter. releaseInfo() depends on that when it casts back.
 */
#include "ZVReleaseOrderItem.h"

#include "ZVCache.h"
#include "ZVRelease.h"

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
    // The key has to match the second name in heldKeys(), under which the release is archived.
    setHeldObject(coder.decodeObjectOfClass<ZVRelease>(QStringLiteral("releaseInfo")));
}

ZVReleaseOrderItem::~ZVReleaseOrderItem() = default;

ZVObjectPtr ZVReleaseOrderItem::heldObjectForElement(const zv::XmlNode &child) const
{
    return zvObjectForElement<ZVRelease>(child, useCache(), false);
}

ZVReleasePtr ZVReleaseOrderItem::releaseInfo() const
{
    // The cast is unchecked, so passing setHeldObject() anything but a release would break this
    // getter.
    return std::static_pointer_cast<ZVRelease>(heldObject());
}

void ZVReleaseOrderItem::setReleaseInfo(const ZVReleasePtr &releaseInfo)
{
    setHeldObject(releaseInfo);
}

ZVCacheablePtr ZVReleaseOrderItem::makeEmpty() const
{
    return std::make_shared<ZVReleaseOrderItem>();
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
