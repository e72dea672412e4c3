/*
 * Makes an order item hold a chart: the base class keeps the held object, while the overrides here
 * say how to build it from XML, which empty object a copy starts from and which names the archive
 * uses.
 */
#include "ZVChartOrderItem.h"

#include "ZVCache.h"
#include "ZVChart.h"

#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration
    registerZVChartOrderItem(QStringLiteral("ZVChartOrderItem"),
                             [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                 return std::make_shared<ZVChartOrderItem>(coder);
                             });

ZVChartOrderItem::ZVChartOrderItem() = default;

ZVChartOrderItem::ZVChartOrderItem(zv::KeyedUnarchiver &coder)
    : ZVOrderItem(coder)
{
    // Decoded at this level because, while the base constructor runs, a virtual call cannot yet
    // reach this class's heldKeys().
    setHeldObject(coder.decodeObjectOfClass<ZVChart>(QStringLiteral("chart")));
}

ZVChartOrderItem::~ZVChartOrderItem() = default;

ZVObjectPtr ZVChartOrderItem::heldObjectForElement(const zv::XmlNode &child) const
{
    return zvObjectForElement<ZVChart>(child, useCache(), false);
}

ZVChartPtr ZVChartOrderItem::chart() const
{
    // The cast is unchecked, so the held object must be a ZVChart or null, as the writers in this
    // class ensure.
    return std::static_pointer_cast<ZVChart>(heldObject());
}

void ZVChartOrderItem::setChart(const ZVChartPtr &chart)
{
    setHeldObject(chart);
}

ZVCacheablePtr ZVChartOrderItem::makeEmpty() const
{
    return std::make_shared<ZVChartOrderItem>();
}

QString ZVChartOrderItem::archiveClassName() const
{
    return QStringLiteral("ZVChartOrderItem");
}

QStringList ZVChartOrderItem::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVChartOrderItem")} + ZVOrderItem::archiveClassHierarchy();
    return hierarchy;
}
