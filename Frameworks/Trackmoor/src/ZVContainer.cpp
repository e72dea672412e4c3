/*
 * Collects the features found below a catalogue element into a hash keyed by feature type, and
 * carries that hash through copying, reference visits and release. Reading runs in two steps: the
 * features are built without the field lock, then the finished hash is stored under it. Readers
 * therefore see either the old set or the complete new one.
 */
#include "ZVContainer.h"

#include "ZVFeature.h"

#include "foundation/KeyedUnarchiver.h"

// The name registered here must equal archiveClassName(), or archived containers could not be
// matched to this factory.
static zv::ArchiveRegistration
    registerZVContainer(QStringLiteral("ZVContainer"),
                        [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                            return std::make_shared<ZVContainer>(coder);
                        });

ZVContainer::ZVContainer() = default;

ZVContainer::ZVContainer(zv::KeyedUnarchiver &coder)
    : ZVObject(coder)
{}

ZVContainer::~ZVContainer() = default;

void ZVContainer::validateForElement(const zv::XmlNode &element)
{
    ZVObject::validateForElement(element);
    readFeatures(element);
}

void ZVContainer::readFeatures(const zv::XmlNode &element)
{
    QHash<QString, ZVFeaturePtr> features = readFeatureElements(element);
    QMutexLocker locker(fieldLock());
    storeFeaturesLocked(std::move(features));
}

QHash<QString, ZVFeaturePtr> ZVContainer::readFeatureElements(const zv::XmlNode &element) const
{
    // Features at any depth (".//feature"), found by a walk over libxml2's tree.
    const QList<zv::XmlNode> featureElements = element.descendantElements("feature");
    QHash<QString, ZVFeaturePtr> features;
    for (const zv::XmlNode &featureElement : featureElements) {
        auto feature = ZVCacheable::create<ZVFeature>(featureElement, useCache());
        const QString featureType = feature->type();
        // The first feature of a type stays in the hash and takes over the items of later ones:
        // two elements of one type with 3 and 2 items give one feature with 5, in document order.
        const auto held = features.constFind(featureType);
        if (held != features.constEnd())
            held.value()->appendItems(feature->items());
        else
            features.insert(featureType, feature);
    }
    return features;
}

QHash<QString, ZVFeaturePtr> ZVContainer::features() const
{
    QMutexLocker locker(fieldLock());
    return _features;
}

void ZVContainer::setFeatures(const QHash<QString, ZVFeaturePtr> &features)
{
    QMutexLocker locker(fieldLock());
    _features = features;
}

void ZVContainer::visitReferencesLocked(ZVReferenceVisitor &visitor) const
{
    ZVObject::visitReferencesLocked(visitor);
    zvVisitEach(_features, visitor);
}

void ZVContainer::dropReferences()
{
    // Declared before the locker because locals are destroyed in reverse order: the lock is
    // released first, and only then can the last reference to a feature run its destructor.
    QHash<QString, ZVFeaturePtr> features; // released after the lock
    ZVObject::dropReferences();
    QMutexLocker locker(fieldLock());
    features.swap(_features);
}

ZVCacheablePtr ZVContainer::makeEmpty() const
{
    return std::make_shared<ZVContainer>();
}

void ZVContainer::copyFieldsTo(ZVCacheable &copy) const
{
    ZVObject::copyFieldsTo(copy);
    // The copy gets its own hash but shares the feature objects, so a change to a feature shows in
    // both containers.
    static_cast<ZVContainer &>(copy).setFeatures(features());
}

QString ZVContainer::archiveClassName() const
{
    return QStringLiteral("ZVContainer");
}

QStringList ZVContainer::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVContainer")} + ZVObject::archiveClassHierarchy();
    return hierarchy;
}
