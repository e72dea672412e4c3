#pragma once

#include "ZVObject.h"

#include <QHash>

// A catalogue object that may carry the store's features (named groups of releases, charts
// and labels) found anywhere below its element.
class ZVContainer : public ZVObject
{
public:
    ZVContainer();
    explicit ZVContainer(zv::KeyedUnarchiver &coder);
    ~ZVContainer() override;

    // The object's reading, then the features of every ".//feature" element, those of one
    // type merged into one feature.
    void validateForElement(const zv::XmlNode &element) override;

    QHash<QString, ZVFeaturePtr> features() const;
    void setFeatures(const QHash<QString, ZVFeaturePtr> &features);

    void dropReferences() override;

    ZVContainerPtr copy() const { return std::static_pointer_cast<ZVContainer>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;

protected:
    void visitReferencesLocked(ZVReferenceVisitor &visitor) const override;
    ZVCacheablePtr makeEmpty() const override;
    // This class's share of validateForElement: the features (after the object's reading).
    void readFeatures(const zv::XmlNode &element);
    // The two halves of readFeatures: the features read (without the lock: they come through
    // the cache), then stored with fieldLock() held by the caller.
    QHash<QString, ZVFeaturePtr> readFeatureElements(const zv::XmlNode &element) const;
    void storeFeaturesLocked(QHash<QString, ZVFeaturePtr> features)
    {
        _features = std::move(features);
    }
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    QHash<QString, ZVFeaturePtr> _features;
};

Q_DECLARE_METATYPE(ZVContainerPtr)
