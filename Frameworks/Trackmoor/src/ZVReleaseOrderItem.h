#pragma once

#include "ZVOrderItem.h"

// A cart line holding a release.
class ZVReleaseOrderItem : public ZVOrderItem
{
public:
    ZVReleaseOrderItem();
    explicit ZVReleaseOrderItem(zv::KeyedUnarchiver &coder);
    ~ZVReleaseOrderItem() override;

    // Read from the line's last "release" child; archived and answered as "releaseInfo".
    ZVReleasePtr releaseInfo() const;
    void setReleaseInfo(const ZVReleasePtr &releaseInfo);

    ZVReleaseOrderItemPtr copy() const
    {
        return std::static_pointer_cast<ZVReleaseOrderItem>(copyObject());
    }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;

protected:
    HeldKeys heldKeys() const override
    {
        return {QLatin1StringView("release"), QLatin1StringView("releaseInfo")};
    }
    ZVObjectPtr heldObjectForElement(const zv::XmlNode &child) const override;
    ZVCacheablePtr makeEmpty() const override;
};

Q_DECLARE_METATYPE(ZVReleaseOrderItemPtr)
