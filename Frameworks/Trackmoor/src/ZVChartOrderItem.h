#pragma once

#include "ZVOrderItem.h"

// A cart line holding a chart.
class ZVChartOrderItem : public ZVOrderItem
{
public:
    ZVChartOrderItem();
    explicit ZVChartOrderItem(zv::KeyedUnarchiver &coder);
    ~ZVChartOrderItem() override;

    // Read from the line's last "chart" child; archived and answered as "chart".
    ZVChartPtr chart() const;
    void setChart(const ZVChartPtr &chart);

    ZVChartOrderItemPtr copy() const
    {
        return std::static_pointer_cast<ZVChartOrderItem>(copyObject());
    }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;

protected:
    HeldKeys heldKeys() const override
    {
        return {QLatin1StringView("chart"), QLatin1StringView("chart")};
    }
    ZVObjectPtr heldObjectForElement(const zv::XmlNode &child) const override;
    ZVCacheablePtr makeEmpty() const override;
};

Q_DECLARE_METATYPE(ZVChartOrderItemPtr)
