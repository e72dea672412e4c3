#pragma once

#include "ZVTrackContainer.h"

// A chart: a list of tracks sold as a whole.
class ZVChart : public ZVTrackContainer
{
public:
    ZVChart();
    explicit ZVChart(zv::KeyedUnarchiver &coder);
    ~ZVChart() override;

    // The container's reading, then "description" (the empty text when there is none).
    void validateForElement(const zv::XmlNode &element) override;

    QString type() const override;

    QString information() const;
    void setInformation(const QString &information);

    QString copyText() const override;
    QString linkHTML() const override;
    QUrl linkURL() const override;

    QVariantMap asDictionary(bool shallow) const override;
    QVariant valueForKey(const QString &key) const override;

    ZVChartPtr copy() const { return std::static_pointer_cast<ZVChart>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    QString _information;
};

Q_DECLARE_METATYPE(ZVChartPtr)
