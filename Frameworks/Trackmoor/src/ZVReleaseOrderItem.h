#pragma once

#include "ZVOrderItem.h"

// A cart line holding a release.
class ZVReleaseOrderItem : public ZVOrderItem
{
public:
    ZVReleaseOrderItem();
    explicit ZVReleaseOrderItem(zv::KeyedUnarchiver &coder);
    ~ZVReleaseOrderItem() override;

    // The line's reading, then its release (the last "release" child); the line takes its name.
    void validateForElement(const zv::XmlNode &element) override;

    ZVReleasePtr releaseInfo() const;
    void setReleaseInfo(const ZVReleasePtr &releaseInfo);

    QVariant valueForKey(const QString &key) const override;

    ZVReleaseOrderItemPtr copy() const
    {
        return std::static_pointer_cast<ZVReleaseOrderItem>(copyObject());
    }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    ZVReleasePtr _releaseInfo;
};

Q_DECLARE_METATYPE(ZVReleaseOrderItemPtr)
