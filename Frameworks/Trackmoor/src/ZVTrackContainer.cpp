/*
 * Adds a list of tracks and a track count to an item. The count is a field of its own: reading an
 * element sets it to the size of the list, while setTracks() and dropReferences() leave it alone.
 * A container can therefore know how many tracks there are without holding them, and isComplete()
 * looks at the list only. Both fields are guarded by fieldLock().
 */
#include "ZVTrackContainer.h"

#include "ZVTrack.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration
    registerZVTrackContainer(QStringLiteral("ZVTrackContainer"),
                             [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                 return std::make_shared<ZVTrackContainer>(coder);
                             });

ZVTrackContainer::ZVTrackContainer() = default;

ZVTrackContainer::ZVTrackContainer(zv::KeyedUnarchiver &coder)
    : ZVItem(coder)
{
    _numberOfTracks = coder.decodeIntForKey(QStringLiteral("numberOfTracks"));
    // The list is optional in an archive. encodeWithCoder() of this class writes only the count,
    // so a container restored from that alone has a count but is not complete.
    if (coder.containsValueForKey(QStringLiteral("tracks")))
        _tracks = coder.decodeArrayOfObjectsOfClass<ZVTrack>(QStringLiteral("tracks"));
}

ZVTrackContainer::~ZVTrackContainer() = default;

void ZVTrackContainer::validateForElement(const zv::XmlNode &element)
{
    ZVItem::validateForElement(element);
    // The tracks are built in a local list first, so parsing does not run under the lock.
    QList<ZVTrackPtr> read;
    for (const zv::XmlNode &child : element.childElements(QStringLiteral("track")))
        read.append(ZVCacheable::create<ZVTrack>(child, useCache()));

    QMutexLocker locker(fieldLock());
    if (!read.isEmpty() && _tracks.isEmpty())
        _tracks.reserve(10);
    // Each track is compared with the growing list, so repeats within one element are dropped as
    // well: holding A and B and reading B, C, C gives A, B, C and a count of 3.
    for (const auto &track : read)
        if (!ZVModel::containsEqual(_tracks, *track))
            _tracks.append(track);
    _numberOfTracks = int(_tracks.size());
}

bool ZVTrackContainer::isComplete() const
{
    QMutexLocker locker(fieldLock());
    return !_tracks.isEmpty();
}

QList<ZVTrackPtr> ZVTrackContainer::tracks() const
{
    QMutexLocker locker(fieldLock());
    return _tracks;
}

void ZVTrackContainer::setTracks(const QList<ZVTrackPtr> &tracks)
{
    QMutexLocker locker(fieldLock());
    _tracks = tracks;
}

int ZVTrackContainer::numberOfTracks() const
{
    QMutexLocker locker(fieldLock());
    return _numberOfTracks;
}

void ZVTrackContainer::setNumberOfTracks(int count)
{
    QMutexLocker locker(fieldLock());
    _numberOfTracks = count;
}

QVariantMap ZVTrackContainer::asDictionary(bool shallow) const
{
    QVariantMap dictionary = ZVItem::asDictionary(shallow);
    const QList<ZVTrackPtr> held = tracks();
    // A shallow dictionary leaves the tracks out, and so does an empty list, so readers must not
    // expect the key.
    if (!held.isEmpty() && !shallow)
        dictionary.insert(QStringLiteral("tracks"), ZVModel::dictionaries(held, shallow));
    return dictionary;
}

QVariant ZVTrackContainer::valueForKey(const QString &key) const
{
    if (key == QLatin1String("tracks"))
        return zvObjectVariantList(tracks());
    if (key == QLatin1String("numberOfTracks"))
        return numberOfTracks();
    return ZVItem::valueForKey(key);
}

void ZVTrackContainer::visitReferencesLocked(ZVReferenceVisitor &visitor) const
{
    ZVItem::visitReferencesLocked(visitor);
    // Reads the list without locking, so the caller must hold fieldLock().
    zvVisitEach(_tracks, visitor);
}

void ZVTrackContainer::dropReferences()
{
    QList<ZVTrackPtr> tracks; // released after the lock
    ZVItem::dropReferences();
    QMutexLocker locker(fieldLock());
    // Swapping empties the field under the lock, and the tracks are let go after it is released.
    tracks.swap(_tracks);
}

ZVCacheablePtr ZVTrackContainer::makeEmpty() const
{
    return std::make_shared<ZVTrackContainer>();
}

void ZVTrackContainer::copyFieldsTo(ZVCacheable &copy) const
{
    ZVItem::copyFieldsTo(copy);
    auto &target = static_cast<ZVTrackContainer &>(copy);
    // The copy gets its own list but shares the track objects, so a change to a track shows in
    // both containers.
    target.setTracks(tracks());
    target.setNumberOfTracks(numberOfTracks());
}

QString ZVTrackContainer::archiveClassName() const
{
    return QStringLiteral("ZVTrackContainer");
}

QStringList ZVTrackContainer::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVTrackContainer")} + ZVItem::archiveClassHierarchy();
    return hierarchy;
}

void ZVTrackContainer::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVItem::encodeWithCoder(coder);
    coder.encodeInt(numberOfTracks(), QStringLiteral("numberOfTracks"));
}
