#pragma once

#include "ZVItem.h"

// One track: its preview URL, length, mix name, position, release and chart. Final: its
// initialisation reads the item's share of the element itself (one walk for both).
class ZVTrack final : public ZVItem
{
public:
    ZVTrack();
    explicit ZVTrack(zv::KeyedUnarchiver &coder);
    ~ZVTrack() override;

    // The item's initialisation, then mix name, number, length, release and the preview URL
    // (attribute "url"). A refresh re-reads only the item's fields.
    void initWithElement(const zv::XmlNode &element, bool useCache) override;

    QString type() const override;

    QString url() const;
    void setUrl(const QString &url);
    QString trackLength() const;
    void setTrackLength(const QString &length);
    QString mixName() const;
    void setMixName(const QString &mixName);
    int trackNumber() const;
    void setTrackNumber(int number);
    ZVReleasePtr releaseInfo() const;
    void setReleaseInfo(const ZVReleasePtr &release);
    // The chart the track was listed in. Held weakly: the chart holds its tracks.
    ZVChartPtr chart() const;
    void setChart(const ZVChartPtr &chart);

    // "name (mix name)", or the name without a mix name.
    QString presentationValue() const;

    QString copyText() const override;
    QString linkHTML() const override;
    QUrl linkURL() const override;

    QVariantMap asDictionary(bool shallow) const override;
    QVariant valueForKey(const QString &key) const override;

    void dropReferences() override;

    ZVTrackPtr copy() const { return std::static_pointer_cast<ZVTrack>(copyObject()); }

    QString archiveClassName() const override;
    QStringList archiveClassHierarchy() const override;
    void encodeWithCoder(zv::KeyedArchiver &coder) const override;

protected:
    void visitReferencesLocked(ZVReferenceVisitor &visitor) const override;
    ZVCacheablePtr makeEmpty() const override;
    void copyFieldsTo(ZVCacheable &copy) const override;

private:
    QString _url;
    QString _trackLength;
    QString _mixName;
    int _trackNumber = 0;
    ZVReleasePtr _releaseInfo;
    std::weak_ptr<ZVChart> _chart;
};

Q_DECLARE_METATYPE(ZVTrackPtr)
