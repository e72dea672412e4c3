#pragma once

#include "ZVObject.h"

#include <QList>

// One feature of a store answer: a typed group of releases, charts and labels.
class ZVFeature : public ZVObject
{
public:
    ZVFeature();
    explicit ZVFeature(zv::KeyedUnarchiver &coder);
    ~ZVFeature() override;

    // The object's initialisation, then the type from the attribute "type".
    void initWithElement(const zv::XmlNode &element, bool useCache) override;
    // The object's reading, then its items: "./release", "./chart", "./label" in that order.
    void validateForElement(const zv::XmlNode &element) override;
    // True when it has items.
    bool isComplete() const override;

    QString type() const override;
    void setType(const QString &type);
    QList<ZVObjectPtr> items() const;
    void setItems(const QList<ZVObjectPtr> &items);
    void appendItems(const QList<ZVObjectPtr> &items);

    QVariant valueForKey(const QString &key) const override;

    void dropReferences() override;

    ZVFeaturePtr copy() const { return std::static_pointer_cast<ZVFeature>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;

protected:
    void visitReferencesLocked(ZVReferenceVisitor &visitor) const override;
    ZVCacheablePtr makeEmpty() const override;

private:
    QString _type;
    QList<ZVObjectPtr> _items;
};

Q_DECLARE_METATYPE(ZVFeaturePtr)
