#pragma once

#include "ZVObject.h"

#include <QList>

// A record label with its top downloads, popular and featured releases and related artists.
class ZVLabel : public ZVObject
{
public:
    ZVLabel();
    explicit ZVLabel(zv::KeyedUnarchiver &coder);
    ~ZVLabel() override;

    // The object's reading, then each list whose path finds nodes ("./list/track",
    // "./feature[2]/release", "./feature[1]/release", "./related[3]/performer"); a list whose
    // path finds nothing is kept.
    void validateForElement(const zv::XmlNode &element) override;
    // True when it has top downloads and images.
    bool isComplete() const override;

    QString type() const override;

    QList<ZVTrackPtr> topDownloads() const;
    void setTopDownloads(const QList<ZVTrackPtr> &tracks);
    QList<ZVReleasePtr> popularReleases() const;
    void setPopularReleases(const QList<ZVReleasePtr> &releases);
    QList<ZVReleasePtr> featuredReleases() const;
    void setFeaturedReleases(const QList<ZVReleasePtr> &releases);
    QList<ZVPerformerPtr> relatedArtists() const;
    void setRelatedArtists(const QList<ZVPerformerPtr> &performers);

    QUrl linkURL() const override;

    QVariantMap asDictionary(bool shallow) const override;
    QVariant valueForKey(const QString &key) const override;

    void dropReferences() override;

    ZVLabelPtr copy() const { return std::static_pointer_cast<ZVLabel>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;

protected:
    void visitReferencesLocked(ZVReferenceVisitor &visitor) const override;
    ZVCacheablePtr makeEmpty() const override;

private:
    QList<ZVTrackPtr> _topDownloads;
    QList<ZVReleasePtr> _popularReleases;
    QList<ZVReleasePtr> _featuredReleases;
    QList<ZVPerformerPtr> _relatedArtists;
};

Q_DECLARE_METATYPE(ZVLabelPtr)
