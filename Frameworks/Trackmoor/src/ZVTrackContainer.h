#pragma once

#include "ZVItem.h"

// An item made of tracks (releases and charts).
class ZVTrackContainer : public ZVItem
{
public:
    ZVTrackContainer();
    explicit ZVTrackContainer(zv::KeyedUnarchiver &coder);
    ~ZVTrackContainer() override;

    // The item's reading, then every "track" child as a new track (never from the cache),
    // appended unless an equal one is held; a refresh keeps the tracks it had.
    void validateForElement(const zv::XmlNode &element) override;
    // True when it has tracks.
    bool isComplete() const override;

    QList<ZVTrackPtr> tracks() const;
    void setTracks(const QList<ZVTrackPtr> &tracks);
    int numberOfTracks() const;
    void setNumberOfTracks(int count);

    void dropReferences() override;
    QVariantMap asDictionary(bool shallow) const override;
    QVariant valueForKey(const QString &key) const override;

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    void visitReferencesLocked(ZVReferenceVisitor &visitor) const override;
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    QList<ZVTrackPtr> _tracks;
    int _numberOfTracks = 0;
};

Q_DECLARE_METATYPE(ZVTrackContainerPtr)
