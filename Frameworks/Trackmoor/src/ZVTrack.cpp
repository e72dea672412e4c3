/*
 * Fills a track from an XML element, an archive or another track, and gives it out as text, links,
 * dictionaries and values by key. Archiving, copying and dictionary building let ZVItem do its
 * share first and then add the track's own fields. Those fields are guarded by fieldLock(), which
 * each getter and setter takes for itself, so methods that combine several values go through the
 * getters and hold no lock in between. The release is owned, while the chart is a weak back
 * reference that is neither archived nor copied.
 */
#include "ZVTrack.h"

#include "ZVCache.h"
#include "ZVChart.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVStringAdditions.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

#include <QVarLengthArray>

#include <climits>

// The name given here must stay equal to archiveClassName(), since it ties an archived track to
// the factory that rebuilds it.
static zv::ArchiveRegistration registerZVTrack(QStringLiteral("ZVTrack"),
                                               [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                                   return std::make_shared<ZVTrack>(coder);
                                               });

ZVTrack::ZVTrack() = default;

ZVTrack::ZVTrack(zv::KeyedUnarchiver &coder)
    : ZVItem(coder)
{
    // The keys and value types mirror encodeWithCoder(), so a change to one side needs the same
    // change to the other. No lock is taken because no other thread can have the object yet.
    _url = coder.decodeStringForKey(QStringLiteral("url"));
    _mixName = coder.decodeStringForKey(QStringLiteral("mixName"));
    _trackLength = coder.decodeStringForKey(QStringLiteral("trackLength"));
    _trackNumber = coder.decodeIntForKey(QStringLiteral("trackNumber"));
    _releaseInfo = coder.decodeObjectOfClass<ZVRelease>(QStringLiteral("releaseInfo"));
}

ZVTrack::~ZVTrack() = default;

namespace {

// What ZVTrack reads of an element's children, in the walk it shares with the item's
// reading; the releases (through the cache) are read afterwards, in their order.
class ZVTrackChildren final : public ZVChildElementReader
{
public:
    // Collects into plain members and leaves the track untouched. When a child is repeated, the
    // last mix name, number or length wins, whereas the releases are all kept.
    void readChild(std::string_view name, const zv::XmlNode &child) override
    {
        if (name == "mixName") {
            hasMixName = true;
            mixName = flattenHTML(ZVText::trimBlanksAndTabs(child.stringValue()));
        } else if (name == "trackNumber") {
            hasNumber = true;
            // The number is first parsed straight from the node's own text, which saves building a
            // QString. The slower path runs when that text can't be had in place or yields no
            // number.
            std::string_view text;
            std::optional<qint64> value;
            if (child.stringValueInPlace(&text) == zv::XmlNode::InPlace::Text)
                value = ZVText::leadingIntegerInPlace(text);
            if (!value)
                value = ZVText::leadingInteger(child.stringValue());
            // Clamps before narrowing, as a plain cast could wrap: 3000000000 becomes 2147483647
            // here and not -1294967296.
            number = int(qBound<qint64>(qint64(INT_MIN), *value, qint64(INT_MAX)));
        } else if (name == "trackLength") {
            hasLength = true;
            length = child.stringValue();
        } else if (name == "release") {
            releaseElements.append(child);
        }
    }

    // The flags tell an absent child from one that is present but empty, which the values alone
    // can't show.
    bool hasMixName = false, hasNumber = false, hasLength = false;
    QString mixName, length;
    int number = 0;
    // Two nodes fit without a heap allocation, and further ones still work.
    QVarLengthArray<zv::XmlNode, 2> releaseElements;
};

} // namespace

void ZVTrack::initWithElement(const zv::XmlNode &element, bool useCache)
{
    // The item's initialisation (the cacheable's, the item's reading with this class's
    // children in the same walk, relevance not computed, audio format "mp3"); then the
    // releases, the preview URL and the rest stored.
    ZVCacheable::initWithElement(element, useCache);
    ZVTrackChildren children;
    readItemElement(element, &children);
    setStoredRelevance(0);
    setAudioFormat(QStringLiteral("mp3"));
    // Each release element is turned into an object, but only the last result is kept.
    ZVReleasePtr release;
    for (const zv::XmlNode &releaseElement : children.releaseElements)
        release = zvObjectForElement<ZVRelease>(releaseElement, useCache, false);
    const QString url = element.attribute("url");
    // Taken only after parsing and release building are finished, so none of that work runs under
    // the track's lock.
    QMutexLocker locker(fieldLock());
    // A child that was absent leaves its field as it was. The URL below has no such test and is
    // replaced even when the element has no "url" attribute.
    if (children.hasMixName)
        _mixName = children.mixName;
    if (children.hasNumber)
        _trackNumber = children.number;
    if (children.hasLength)
        _trackLength = children.length;
    if (!children.releaseElements.isEmpty())
        _releaseInfo = release;
    _url = url;
}

QString ZVTrack::type() const
{
    return QStringLiteral("Track");
}

QString ZVTrack::url() const
{
    QMutexLocker locker(fieldLock());
    return _url;
}

void ZVTrack::setUrl(const QString &url)
{
    QMutexLocker locker(fieldLock());
    _url = url;
}

QString ZVTrack::trackLength() const
{
    QMutexLocker locker(fieldLock());
    return _trackLength;
}

void ZVTrack::setTrackLength(const QString &length)
{
    QMutexLocker locker(fieldLock());
    _trackLength = length;
}

QString ZVTrack::mixName() const
{
    QMutexLocker locker(fieldLock());
    return _mixName;
}

void ZVTrack::setMixName(const QString &mixName)
{
    QMutexLocker locker(fieldLock());
    _mixName = mixName;
}

int ZVTrack::trackNumber() const
{
    QMutexLocker locker(fieldLock());
    return _trackNumber;
}

void ZVTrack::setTrackNumber(int number)
{
    QMutexLocker locker(fieldLock());
    _trackNumber = number;
}

ZVReleasePtr ZVTrack::releaseInfo() const
{
    QMutexLocker locker(fieldLock());
    return _releaseInfo;
}

void ZVTrack::setReleaseInfo(const ZVReleasePtr &release)
{
    QMutexLocker locker(fieldLock());
    _releaseInfo = release;
}

ZVChartPtr ZVTrack::chart() const
{
    QMutexLocker locker(fieldLock());
    // Gives null once the chart is gone. Otherwise the returned pointer keeps the chart alive for
    // as long as the caller holds it.
    return _chart.lock();
}

void ZVTrack::setChart(const ZVChartPtr &chart)
{
    QMutexLocker locker(fieldLock());
    _chart = chart;
}

QString ZVTrack::presentationValue() const
{
    // Read once, so the test and the text use the same value even if another thread changes the
    // mix name in between.
    const QString mix = mixName();
    if (mix.isEmpty())
        return name();
    // Name "Aurora" with mix "Dub" gives "Aurora (Dub)". The two-argument arg() fills both places
    // in one pass, so a "%2" inside the name is not replaced by the mix.
    return QStringLiteral("%1 (%2)").arg(name(), mix);
}

QString ZVTrack::copyText() const
{
    QString text = presentationValue();
    if (!performers().isEmpty())
        text += QStringLiteral(" - ") + performerText();
    return text;
}

QString ZVTrack::linkHTML() const
{
    // Builds the same text as copyText(), so a change to the wording there belongs here too.
    QString text = presentationValue();
    if (!performers().isEmpty())
        text += QStringLiteral(" - ") + performerText();
    return anchor(linkURL(), text);
}

QUrl ZVTrack::linkURL() const
{
    // The local pointer keeps the release alive between the check and its use, even if another
    // thread replaces it. A track without an identified release falls back to the item's own link.
    const ZVReleasePtr release = releaseInfo();
    if (!release || !release->hasIdentifier())
        return ZVItem::linkURL();
    return storePageURL(QStringLiteral("releaseUri"), release->identifierValue());
}

QVariantMap ZVTrack::asDictionary(bool shallow) const
{
    QVariantMap dictionary = ZVItem::asDictionary(shallow);
    dictionary.insert(QStringLiteral("type"), QStringLiteral("track"));
    const QString mix = mixName();
    // Tests for null and not for empty, so an empty but non-null mix name is still written,
    // although presentationValue() ignores it.
    if (!mix.isNull())
        dictionary.insert(QStringLiteral("mixName"), mix);
    if (const ZVImagePtr image = imageForRef(ZVImageReleaseRef))
        dictionary.insert(QStringLiteral("images"), image->asDictionary());
    return dictionary;
}

QVariant ZVTrack::valueForKey(const QString &key) const
{
    // The track's own keys are tested before the item's, so they win if both classes know the same
    // key.
    if (key == QLatin1String("url"))
        return url();
    if (key == QLatin1String("trackLength"))
        return trackLength();
    if (key == QLatin1String("mixName"))
        return mixName();
    if (key == QLatin1String("trackNumber"))
        return trackNumber();
    if (key == QLatin1String("releaseInfo"))
        return zvObjectVariant(releaseInfo());
    if (key == QLatin1String("chart"))
        return zvObjectVariant(chart());
    if (key == QLatin1String("presentationValue"))
        return presentationValue();
    return ZVItem::valueForKey(key);
}

void ZVTrack::visitReferencesLocked(ZVReferenceVisitor &visitor) const
{
    // Takes no lock and reads the fields directly, so the caller must hold fieldLock() during the
    // visit.
    ZVItem::visitReferencesLocked(visitor);
    zvVisit(_releaseInfo, visitor);
    // Reported as weak, so the visitor can tell this back reference from the owned release.
    if (const ZVChartPtr chart = _chart.lock())
        visitor.weakReference(chart);
}

void ZVTrack::dropReferences()
{
    ZVReleasePtr release; // released after the lock
    ZVItem::dropReferences();
    QMutexLocker locker(fieldLock());
    // Locals are destroyed in reverse order, so the locker unlocks before the old release is let
    // go. If this was its last owner, its destructor runs outside the lock.
    release.swap(_releaseInfo);
}

ZVCacheablePtr ZVTrack::makeEmpty() const
{
    return std::make_shared<ZVTrack>();
}

void ZVTrack::copyFieldsTo(ZVCacheable &copy) const
{
    ZVItem::copyFieldsTo(copy);
    // The cast is unchecked and relies on the copy being a ZVTrack, as makeEmpty() creates it. The
    // copy shares the same release object and starts without a chart.
    auto &target = static_cast<ZVTrack &>(copy);
    target.setMixName(mixName());
    target.setTrackLength(trackLength());
    target.setTrackNumber(trackNumber());
    target.setUrl(url());
    target.setReleaseInfo(releaseInfo());
}

QString ZVTrack::archiveClassName() const
{
    return QStringLiteral("ZVTrack");
}

QStringList ZVTrack::archiveClassHierarchy() const
{
    // Lists the most derived class first and is built once, on the first call.
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVTrack")} + ZVItem::archiveClassHierarchy();
    return hierarchy;
}

void ZVTrack::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVItem::encodeWithCoder(coder);
    coder.encodeString(url(), QStringLiteral("url"));
    coder.encodeString(mixName(), QStringLiteral("mixName"));
    coder.encodeString(trackLength(), QStringLiteral("trackLength"));
    coder.encodeInt(trackNumber(), QStringLiteral("trackNumber"));
    coder.encodeObject(releaseInfo(), QStringLiteral("releaseInfo"));
}
