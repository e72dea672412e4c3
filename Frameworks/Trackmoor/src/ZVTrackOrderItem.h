#pragma once

#include "ZVOrderItem.h"

// A cart line holding a track.
class ZVTrackOrderItem : public ZVOrderItem
{
public:
    ZVTrackOrderItem();
    explicit ZVTrackOrderItem(zv::KeyedUnarchiver &coder);
    ~ZVTrackOrderItem() override;

    // Read from the line's last "track" child; archived and answered as "track".
    ZVTrackPtr track() const;
    void setTrack(const ZVTrackPtr &track);

    ZVTrackOrderItemPtr copy() const
    {
        return std::static_pointer_cast<ZVTrackOrderItem>(copyObject());
    }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;

protected:
    HeldKeys heldKeys() const override
    {
        return {QLatin1StringView("track"), QLatin1StringView("track")};
    }
    ZVObjectPtr heldObjectForElement(const zv::XmlNode &child) const override;
    ZVCacheablePtr makeEmpty() const override;
};

Q_DECLARE_METATYPE(ZVTrackOrderItemPtr)
