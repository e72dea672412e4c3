#pragma once

#include "ZVObject.h"

#include <QList>

// An artist or remixer: the role in the item that named it, top downloads and featured
// releases.
class ZVPerformer : public ZVObject
{
public:
    ZVPerformer();
    explicit ZVPerformer(zv::KeyedUnarchiver &coder);
    ~ZVPerformer() override;

    // The object's reading, then the top downloads ("./list/track", numbered by their
    // position in that list), the featured releases and, once, the role (attribute "ref").
    void validateForElement(const zv::XmlNode &element) override;
    // True when it has top downloads, images or a role.
    bool isComplete() const override;

    QString type() const override;

    QString ref() const;
    void setRef(const QString &ref);
    QList<ZVTrackPtr> topDownloads() const;
    void setTopDownloads(const QList<ZVTrackPtr> &tracks);
    QList<ZVReleasePtr> featuredReleases() const;
    void setFeaturedReleases(const QList<ZVReleasePtr> &releases);

    // Names joined for display: "A", "A and B", "A, B and C"; only performers of the role
    // when one is given, in the given order.
    static QString formatPerformers(const QList<ZVPerformerPtr> &performers, const QString &ref);

    QVariantMap asDictionary(bool shallow) const override;
    void readDictionary(const QVariantMap &dictionary) override;
    QVariant valueForKey(const QString &key) const override;

    void dropReferences() override;

    ZVPerformerPtr copy() const { return std::static_pointer_cast<ZVPerformer>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    void visitReferencesLocked(ZVReferenceVisitor &visitor) const override;
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    QString _ref;
    QList<ZVTrackPtr> _topDownloads;
    QList<ZVReleasePtr> _featuredReleases;
};

Q_DECLARE_METATYPE(ZVPerformerPtr)
