#pragma once

#include "ZVOrderItem.h"

// A cart line holding a chart.
class ZVChartOrderItem : public ZVOrderItem
{
public:
    ZVChartOrderItem();
    explicit ZVChartOrderItem(zv::KeyedUnarchiver &coder);
    ~ZVChartOrderItem() override;

    // The line's reading, then its chart (the last "chart" child); the line takes its name.
    void validateForElement(const zv::XmlNode &element) override;

    ZVChartPtr chart() const;
    void setChart(const ZVChartPtr &chart);

    QVariant valueForKey(const QString &key) const override;

    ZVChartOrderItemPtr copy() const
    {
        return std::static_pointer_cast<ZVChartOrderItem>(copyObject());
    }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    ZVChartPtr _chart;
};

Q_DECLARE_METATYPE(ZVChartOrderItemPtr)
