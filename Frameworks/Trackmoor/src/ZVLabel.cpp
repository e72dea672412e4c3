/*
 * Fills a label from its XML element and keeps its four lists under the field lock inherited from
 * ZVObject. Reading runs in three steps: the base reads its part, the nodes are gathered and
 * turned into objects without the lock, then the lists are stored together under it. The getters
 * hand out copies of the lists, and key lookup goes through those getters. Reference visiting
 * works on the fields directly and relies on its caller for the lock.
 */
#include "ZVLabel.h"

#include "ZVCache.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/KeyedUnarchiver.h"

// The name given here has to match archiveClassName(), since it ties an archived label to the
// constructor that reads it back.
static zv::ArchiveRegistration registerZVLabel(QStringLiteral("ZVLabel"),
                                               [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                                   return std::make_shared<ZVLabel>(coder);
                                               });

namespace {

// "./<parent>[position]/<name>": the children named name of the position-th child named
// parent (counting from 1).
QList<zv::XmlNode> childrenOfNth(const zv::XmlNode &element, const QString &parent, int position,
                                 const QString &name)
{
    const QList<zv::XmlNode> parents = element.childElements(parent);
    // Position 2 of three parents reads index 1; position 2 of a single parent gives an empty
    // list, which validateForElement takes as "keep what is held".
    if (position < 1 || position > parents.size())
        return {};
    return parents.at(position - 1).childElements(name);
}

// Takes the children of every parent, not of one: two parents with 3 and 2 matching children give
// 5 nodes, grouped by parent.
QList<zv::XmlNode> grandchildren(const zv::XmlNode &element, const QString &parent,
                                 const QString &name)
{
    QList<zv::XmlNode> nodes;
    for (const zv::XmlNode &child : element.childElements(parent))
        nodes.append(child.childElements(name));
    return nodes;
}

// A node that yields no object is skipped, so the result can be shorter than nodes. That is why
// validateForElement tests the nodes and not this result.
template<class T>
QList<std::shared_ptr<T>> objectsFor(const QList<zv::XmlNode> &nodes, bool useCache)
{
    QList<std::shared_ptr<T>> objects;
    objects.reserve(qMax<qsizetype>(10, nodes.size()));
    for (const zv::XmlNode &node : nodes)
        if (auto object = zvObjectForElement<T>(node, useCache, true))
            objects.append(object);
    return objects;
}

} // namespace

ZVLabel::ZVLabel() = default;

// Restores what ZVObject archives. The four lists are not archived, so they start empty and
// isComplete() is false until top downloads are set or read.
ZVLabel::ZVLabel(zv::KeyedUnarchiver &coder)
    : ZVObject(coder)
{}

ZVLabel::~ZVLabel() = default;

void ZVLabel::validateForElement(const zv::XmlNode &element)
{
    // The base reads name and images first, taking and releasing the field lock itself, so the
    // lock must not be held here.
    ZVObject::validateForElement(element);
    const bool cached = useCache();

    const QList<zv::XmlNode> trackNodes
        = grandchildren(element, QStringLiteral("list"), QStringLiteral("track"));
    const QList<zv::XmlNode> popularNodes
        = childrenOfNth(element, QStringLiteral("feature"), 2, QStringLiteral("release"));
    const QList<zv::XmlNode> featuredNodes
        = childrenOfNth(element, QStringLiteral("feature"), 1, QStringLiteral("release"));
    const QList<zv::XmlNode> relatedNodes
        = childrenOfNth(element, QStringLiteral("related"), 3, QStringLiteral("performer"));

    // Tracks come straight from create, without the null filter of objectsFor: one entry is
    // appended for each node.
    QList<ZVTrackPtr> tracks;
    for (const zv::XmlNode &node : trackNodes)
        tracks.append(ZVCacheable::create<ZVTrack>(node, cached));
    const auto popular = objectsFor<ZVRelease>(popularNodes, cached);
    const auto featured = objectsFor<ZVRelease>(featuredNodes, cached);
    const auto related = objectsFor<ZVPerformer>(relatedNodes, cached);

    // Locked only now, so building objects and any use of the cache happen outside the lock, and
    // the lists change in one step for other threads. If a path found nodes but none gave an
    // object, its list becomes empty.
    QMutexLocker locker(fieldLock());
    if (!trackNodes.isEmpty())
        _topDownloads = tracks;
    if (!popularNodes.isEmpty())
        _popularReleases = popular;
    if (!featuredNodes.isEmpty())
        _featuredReleases = featured;
    if (!relatedNodes.isEmpty())
        _relatedArtists = related;
}

bool ZVLabel::isComplete() const
{
    // hasImages() takes the field lock itself, so it is asked before locking here; a plain QMutex
    // locked twice by one thread would deadlock.
    const bool imagesHeld = hasImages();
    QMutexLocker locker(fieldLock());
    return !_topDownloads.isEmpty() && imagesHeld;
}

QString ZVLabel::type() const
{
    return QStringLiteral("Label");
}

// Gives a copy that the caller can walk without the lock. The list is a snapshot, but its tracks
// are the shared objects.
QList<ZVTrackPtr> ZVLabel::topDownloads() const
{
    QMutexLocker locker(fieldLock());
    return _topDownloads;
}

void ZVLabel::setTopDownloads(const QList<ZVTrackPtr> &tracks)
{
    QMutexLocker locker(fieldLock());
    _topDownloads = tracks;
}

QList<ZVReleasePtr> ZVLabel::popularReleases() const
{
    QMutexLocker locker(fieldLock());
    return _popularReleases;
}

void ZVLabel::setPopularReleases(const QList<ZVReleasePtr> &releases)
{
    QMutexLocker locker(fieldLock());
    _popularReleases = releases;
}

QList<ZVReleasePtr> ZVLabel::featuredReleases() const
{
    QMutexLocker locker(fieldLock());
    return _featuredReleases;
}

void ZVLabel::setFeaturedReleases(const QList<ZVReleasePtr> &releases)
{
    QMutexLocker locker(fieldLock());
    _featuredReleases = releases;
}

QList<ZVPerformerPtr> ZVLabel::relatedArtists() const
{
    QMutexLocker locker(fieldLock());
    return _relatedArtists;
}

void ZVLabel::setRelatedArtists(const QList<ZVPerformerPtr> &performers)
{
    QMutexLocker locker(fieldLock());
    _relatedArtists = performers;
}

QUrl ZVLabel::linkURL() const
{
    return storePageURL(QStringLiteral("labelUri"), identifierValue());
}

// Under "images" goes the dictionary of the single image with the label ref, not a map by ref;
// without that image the key is left out. The four lists are not part of the dictionary.
QVariantMap ZVLabel::asDictionary(bool shallow) const
{
    QVariantMap dictionary = ZVObject::asDictionary(shallow);
    dictionary.insert(QStringLiteral("type"), QStringLiteral("label"));
    if (const ZVImagePtr image = imageForRef(ZVImageLabelRef))
        dictionary.insert(QStringLiteral("images"), image->asDictionary());
    return dictionary;
}

// No lock is held here because the getters take it themselves. Keys not known here fall through to
// ZVObject.
QVariant ZVLabel::valueForKey(const QString &key) const
{
    if (key == QLatin1String("topDownloads"))
        return zvObjectVariantList(topDownloads());
    if (key == QLatin1String("popularReleases"))
        return zvObjectVariantList(popularReleases());
    if (key == QLatin1String("featuredReleases"))
        return zvObjectVariantList(featuredReleases());
    if (key == QLatin1String("relatedArtists"))
        return zvObjectVariantList(relatedArtists());
    return ZVObject::valueForKey(key);
}

// The caller must already hold the field lock. The fields are read directly because the getters
// would lock a second time.
void ZVLabel::visitReferencesLocked(ZVReferenceVisitor &visitor) const
{
    ZVObject::visitReferencesLocked(visitor);
    zvVisitEach(_topDownloads, visitor);
    zvVisitEach(_popularReleases, visitor);
    zvVisitEach(_featuredReleases, visitor);
    zvVisitEach(_relatedArtists, visitor);
}

void ZVLabel::dropReferences()
{
    // Released after the lock.
    QList<ZVTrackPtr> topDownloads;
    QList<ZVReleasePtr> popularReleases;
    QList<ZVReleasePtr> featuredReleases;
    QList<ZVPerformerPtr> relatedArtists;
    ZVObject::dropReferences();
    // Declared after the four local lists, so it is destroyed before them: the lock is let go
    // first, and a track or release whose last reference ends here is destroyed outside it.
    QMutexLocker locker(fieldLock());
    topDownloads.swap(_topDownloads);
    popularReleases.swap(_popularReleases);
    featuredReleases.swap(_featuredReleases);
    relatedArtists.swap(_relatedArtists);
}

ZVCacheablePtr ZVLabel::makeEmpty() const
{
    return std::make_shared<ZVLabel>();
}

QString ZVLabel::archiveClassName() const
{
    return QStringLiteral("ZVLabel");
}

QStringList ZVLabel::archiveClassHierarchy() const
{
    // Built once, on the first call, with the class's own name ahead of those of its bases.
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVLabel")} + ZVObject::archiveClassHierarchy();
    return hierarchy;
}
