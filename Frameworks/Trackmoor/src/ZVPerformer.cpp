/*
 * Reads a performer with its role, top tracks and featured releases from store XML, and converts
 * it to and from item dictionaries and archives. validateForElement gathers the child nodes in one
 * walk, builds the tracks and releases without holding the lock, then stores the results together
 * under fieldLock(). Later elements can fill in or replace the lists, while a role already held is
 * kept. The getters hand out copies of the lists that still share the track and release objects.
 */
#include "ZVPerformer.h"

#include "ZVCache.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration
    registerZVPerformer(QStringLiteral("ZVPerformer"),
                        [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                            return std::make_shared<ZVPerformer>(coder);
                        });

namespace {

// Gathers nodes only and builds nothing during the walk. Nodes from several "list" or "Release"
// feature children run on in document order, so track positions count across all the lists.
class ZVPerformerChildren final : public ZVChildElementReader
{
public:
    void readChild(std::string_view name, const zv::XmlNode &child) override
    {
        if (name == "list")
            trackNodes.append(child.childElements(QStringLiteral("track")));
        else if (name == "feature" && child.attribute("type") == QLatin1String("Release"))
            releaseNodes.append(child.childElements(QStringLiteral("release")));
    }

    QList<zv::XmlNode> trackNodes;
    QList<zv::XmlNode> releaseNodes;
};

} // namespace

ZVPerformer::ZVPerformer() = default;

ZVPerformer::ZVPerformer(zv::KeyedUnarchiver &coder)
    : ZVObject(coder)
{
    _ref = coder.decodeStringForKey(QStringLiteral("ref"));
}

ZVPerformer::~ZVPerformer() = default;

void ZVPerformer::validateForElement(const zv::XmlNode &element)
{
    // The object's children, the tracks of "list" children and the releases of "Release"
    // features, in one walk.
    ObjectChildren objectChildren;
    ZVPerformerChildren children;
    readChildElements(element, {&objectChildren, &children});
    // Stored before fieldLock() is taken below: this variant is for callers that do not hold the
    // lock, unlike storeObjectChildrenLocked.
    storeObjectChildren(objectChildren);
    const bool cached = useCache();
    const QList<zv::XmlNode> &trackNodes = children.trackNodes;
    const QList<zv::XmlNode> &releaseNodes = children.releaseNodes;

    // A track's number is its position in this list. A track shared through the cache is
    // numbered on a copy, so the number does not leak into other lists.
    QList<ZVTrackPtr> tracks;
    int position = 0;
    for (const zv::XmlNode &node : trackNodes) {
        // Counted before the null check, so a track that cannot be built leaves a gap: if the
        // second of three fails, the others keep numbers 1 and 3.
        ++position;
        ZVTrackPtr track;
        if (cached) {
            track = ZVCache::sharedInstance().objectForElement<ZVTrack>(node, true);
            if (track)
                track = track->copy();
        } else {
            track = ZVCacheable::create<ZVTrack>(node, false);
        }
        if (!track)
            continue;
        track->setTrackNumber(position);
        tracks.append(track);
    }
    QList<ZVReleasePtr> releases;
    for (const zv::XmlNode &node : releaseNodes)
        if (auto release = zvObjectForElement<ZVRelease>(node, cached, true))
            releases.append(release);
    // The store's two roles come as shared constants (no string made per performer).
    QString role;
    std::string_view inPlace;
    // inPlace is compared only when the call reports Text; in other cases, and for other roles,
    // the attribute is read as an ordinary string.
    const bool readInPlace
        = element.attributeInPlace("ref", &inPlace) == zv::XmlNode::InPlace::Text;
    if (readInPlace && inPlace == "Artist")
        role = QStringLiteral("Artist");
    else if (readInPlace && inPlace == "Remixer")
        role = QStringLiteral("Remixer");
    else
        role = element.attribute("ref");

    // Taken only now, so that building tracks and releases, which may go through the shared cache,
    // does not run under this object's lock.
    QMutexLocker locker(fieldLock());
    // The test is on the nodes, not on the built list: an element without track nodes keeps the
    // earlier tracks, while one whose nodes all fail to build empties the list. Releases follow
    // the same rule.
    if (!trackNodes.isEmpty())
        _topDownloads = tracks;
    if (!releaseNodes.isEmpty())
        _featuredReleases = releases;
    // The first role read wins: a performer held as "Artist" stays so when a later element says
    // "Remixer". setRef() does replace it.
    if (_ref.isEmpty())
        _ref = role;
}

// One of three signs is enough: a top track, an image or a role. Featured releases do not count.
// The images are asked for before the lock is taken, so no other accessor is called while it is
// held.
bool ZVPerformer::isComplete() const
{
    const bool imagesHeld = hasImages();
    QMutexLocker locker(fieldLock());
    return !_topDownloads.isEmpty() || imagesHeld || !_ref.isEmpty();
}

// The same answer for every role, remixers included; the role itself is in ref().
QString ZVPerformer::type() const
{
    return QStringLiteral("Artist");
}

QString ZVPerformer::ref() const
{
    QMutexLocker locker(fieldLock());
    return _ref;
}

void ZVPerformer::setRef(const QString &ref)
{
    QMutexLocker locker(fieldLock());
    _ref = ref;
}

QList<ZVTrackPtr> ZVPerformer::topDownloads() const
{
    QMutexLocker locker(fieldLock());
    return _topDownloads;
}

void ZVPerformer::setTopDownloads(const QList<ZVTrackPtr> &tracks)
{
    QMutexLocker locker(fieldLock());
    _topDownloads = tracks;
}

QList<ZVReleasePtr> ZVPerformer::featuredReleases() const
{
    QMutexLocker locker(fieldLock());
    return _featuredReleases;
}

void ZVPerformer::setFeaturedReleases(const QList<ZVReleasePtr> &releases)
{
    QMutexLocker locker(fieldLock());
    _featuredReleases = releases;
}

// Joins names in list order: one gives "A", two "A and B", three "A, B and C". A null ref takes
// every performer, whereas an empty but non-null ref takes only those without a role. Null entries
// are skipped before counting, so they do not disturb the separators.
QString ZVPerformer::formatPerformers(const QList<ZVPerformerPtr> &performers, const QString &ref)
{
    QStringList names;
    for (const auto &performer : performers)
        if (performer && (ref.isNull() || performer->ref() == ref))
            names.append(performer->name());
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i == 0)
            text += names.at(i);
        else if (i == names.size() - 1)
            text += QStringLiteral(" and ") + names.at(i);
        else
            text += QStringLiteral(", ") + names.at(i);
    }
    return text;
}

QVariantMap ZVPerformer::asDictionary(bool shallow) const
{
    QVariantMap dictionary = ZVObject::asDictionary(shallow);
    const QString role = ref();
    // The "type" key carries the role here, not the answer of type(), and replaces any value the
    // parent put there. readDictionary reads it back the same way.
    if (!role.isNull())
        dictionary.insert(QStringLiteral("type"), role);
    return dictionary;
}

void ZVPerformer::readDictionary(const QVariantMap &dictionary)
{
    ZVObject::readDictionary(dictionary);
    const QVariant role = dictionary.value(QStringLiteral("type"));
    if (ZVModel::isString(role))
        setRef(role.toString());
}

QVariant ZVPerformer::valueForKey(const QString &key) const
{
    if (key == QLatin1String("ref"))
        return ref();
    if (key == QLatin1String("topDownloads"))
        return zvObjectVariantList(topDownloads());
    if (key == QLatin1String("featuredReleases"))
        return zvObjectVariantList(featuredReleases());
    return ZVObject::valueForKey(key);
}

// Reads the lists directly, because fieldLock() is expected to be held by the caller and the
// getters would take it again.
void ZVPerformer::visitReferencesLocked(ZVReferenceVisitor &visitor) const
{
    ZVObject::visitReferencesLocked(visitor);
    zvVisitEach(_topDownloads, visitor);
    zvVisitEach(_featuredReleases, visitor);
}

// Swaps the lists into locals declared ahead of the locker. Locals are destroyed in reverse order,
// so the lock is released first and any destructor of a last reference runs outside it. Declaring
// them after the locker would undo that.
void ZVPerformer::dropReferences()
{
    // Released after the lock.
    QList<ZVTrackPtr> topDownloads;
    QList<ZVReleasePtr> featuredReleases;
    ZVObject::dropReferences();
    QMutexLocker locker(fieldLock());
    topDownloads.swap(_topDownloads);
    featuredReleases.swap(_featuredReleases);
}

ZVCacheablePtr ZVPerformer::makeEmpty() const
{
    return std::make_shared<ZVPerformer>();
}

// The target must be a ZVPerformer, as the cast is unchecked. Its track list is its own but points
// to the same tracks, so renumbering one shows in both performers.
void ZVPerformer::copyFieldsTo(ZVCacheable &copy) const
{
    ZVObject::copyFieldsTo(copy);
    auto &target = static_cast<ZVPerformer &>(copy);
    target.setRef(ref());
    target.setTopDownloads(topDownloads());
}

QString ZVPerformer::archiveClassName() const
{
    return QStringLiteral("ZVPerformer");
}

QStringList ZVPerformer::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVPerformer")} + ZVObject::archiveClassHierarchy();
    return hierarchy;
}

// Only the role is added to the parent's share, matching what the decoding constructor reads; the
// track and release lists are not written here.
void ZVPerformer::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVObject::encodeWithCoder(coder);
    coder.encodeString(ref(), QStringLiteral("ref"));
}
