#pragma once

#include "ZVOrderItem.h"

// A cart line holding a track.
class ZVTrackOrderItem : public ZVOrderItem
{
public:
    ZVTrackOrderItem();
    explicit ZVTrackOrderItem(zv::KeyedUnarchiver &coder);
    ~ZVTrackOrderItem() override;

    // The line's reading, then its track (the last "track" child); the line takes its name.
    void validateForElement(const zv::XmlNode &element) override;

    ZVTrackPtr track() const;
    void setTrack(const ZVTrackPtr &track);

    QVariant valueForKey(const QString &key) const override;

    ZVTrackOrderItemPtr copy() const
    {
        return std::static_pointer_cast<ZVTrackOrderItem>(copyObject());
    }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    ZVTrackPtr _track;
};

Q_DECLARE_METATYPE(ZVTrackOrderItemPtr)
