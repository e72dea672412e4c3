#include "ZVChartOrderItem.h"

#include "ZVCache.h"
#include "ZVChart.h"

#include "foundation/KeyedArchiver.h"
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
    _chart = coder.decodeObjectOfClass<ZVChart>(QStringLiteral("chart"));
}

ZVChartOrderItem::~ZVChartOrderItem() = default;

void ZVChartOrderItem::validateForElement(const zv::XmlNode &element)
{
    ZVOrderItem::validateForElement(element);
    ZVChartPtr held;
    bool found = false;
    for (const zv::XmlNode &child : element.childElements(QStringLiteral("chart"))) {
        found = true;
        held = zvObjectForElement<ZVChart>(child, useCache(), false);
    }
    if (!found)
        return;
    setChart(held);
    setName(held ? held->name() : QString());
}

ZVChartPtr ZVChartOrderItem::chart() const
{
    QMutexLocker locker(fieldLock());
    return _chart;
}

void ZVChartOrderItem::setChart(const ZVChartPtr &chart)
{
    QMutexLocker locker(fieldLock());
    _chart = chart;
}

QVariant ZVChartOrderItem::valueForKey(const QString &key) const
{
    if (key == QLatin1String("chart"))
        return zvObjectVariant(chart());
    return ZVOrderItem::valueForKey(key);
}

ZVCacheablePtr ZVChartOrderItem::makeEmpty() const
{
    return std::make_shared<ZVChartOrderItem>();
}

void ZVChartOrderItem::copyFieldsTo(ZVCacheable &copy) const
{
    ZVOrderItem::copyFieldsTo(copy);
    static_cast<ZVChartOrderItem &>(copy).setChart(chart());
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

void ZVChartOrderItem::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVOrderItem::encodeWithCoder(coder);
    coder.encodeObject(chart(), QStringLiteral("chart"));
}
