#pragma once

#include "ZVObject.h"

// The totals of the store cart: how many tracks, releases and charts it holds.
class ZVOrder : public ZVObject
{
public:
    ZVOrder();
    explicit ZVOrder(zv::KeyedUnarchiver &coder);
    ~ZVOrder() override;

    // The object's reading, then every "total" child by its "type" and "value".
    void validateForElement(const zv::XmlNode &element) override;

    int tracks() const;
    void setTracks(int count);
    int releases() const;
    void setReleases(int count);
    int charts() const;
    void setCharts(int count);

    QVariant valueForKey(const QString &key) const override;

    ZVOrderPtr copy() const { return std::static_pointer_cast<ZVOrder>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;

protected:
    ZVCacheablePtr makeEmpty() const override;

private:
    int _tracks = 0;
    int _releases = 0;
    int _charts = 0;
};

Q_DECLARE_METATYPE(ZVOrderPtr)
