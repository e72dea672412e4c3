/*
 * Holds a typed group of releases, charts and labels in one list of base-class pointers.
 * Initialisation reads the type, validation builds a fresh list from the element's children and
 * replaces the old one, and a container may later append the items of another feature of the same
 * type. The list and the type are guarded by the field lock.
 */
#include "ZVFeature.h"

#include "ZVCache.h"
#include "ZVChart.h"
#include "ZVLabel.h"
#include "ZVRelease.h"

#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration
    registerZVFeature(QStringLiteral("ZVFeature"),
                      [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                          return std::make_shared<ZVFeature>(coder);
                      });

ZVFeature::ZVFeature() = default;

ZVFeature::ZVFeature(zv::KeyedUnarchiver &coder)
    : ZVObject(coder)
{}

ZVFeature::~ZVFeature() = default;

void ZVFeature::initWithElement(const zv::XmlNode &element, bool useCache)
{
    ZVObject::initWithElement(element, useCache);
    // The type is read only at initialisation; validateForElement leaves it alone, so reading an
    // element again changes the items but not the type.
    setType(element.attribute("type"));
}

void ZVFeature::validateForElement(const zv::XmlNode &element)
{
    ZVObject::validateForElement(element);
    const bool cached = useCache();
    QList<ZVObjectPtr> items;
    // Only a starting capacity; the list grows past 10 when needed.
    items.reserve(10);
    // Drops null objects, so users of the list built here need no null check.
    auto add = [&items](const ZVObjectPtr &object) {
        if (object)
            items.append(object);
    };
    // One pass per kind groups the items by kind, not by document order: children chart, release,
    // label end up as release, chart, label.
    for (const zv::XmlNode &child : element.childElements(QStringLiteral("release")))
        add(zvObjectForElement<ZVRelease>(child, cached, true));
    for (const zv::XmlNode &child : element.childElements(QStringLiteral("chart")))
        add(zvObjectForElement<ZVChart>(child, cached, true));
    for (const zv::XmlNode &child : element.childElements(QStringLiteral("label")))
        add(zvObjectForElement<ZVLabel>(child, cached, true));
    // Locked only now, after the objects are built. The assignment replaces the whole list,
    // including items that appendItems added earlier.
    QMutexLocker locker(fieldLock());
    _items = items;
}

// One item is enough to count as complete; a feature whose element had no usable children, or
// whose references were dropped, is not.
bool ZVFeature::isComplete() const
{
    QMutexLocker locker(fieldLock());
    return !_items.isEmpty();
}

QString ZVFeature::type() const
{
    QMutexLocker locker(fieldLock());
    return _type;
}

void ZVFeature::setType(const QString &type)
{
    QMutexLocker locker(fieldLock());
    _type = type;
}

QList<ZVObjectPtr> ZVFeature::items() const
{
    QMutexLocker locker(fieldLock());
    return _items;
}

void ZVFeature::setItems(const QList<ZVObjectPtr> &items)
{
    QMutexLocker locker(fieldLock());
    _items = items;
}

// Adds at the end without looking for duplicates, so an item found in two merged features is
// listed twice.
void ZVFeature::appendItems(const QList<ZVObjectPtr> &items)
{
    QMutexLocker locker(fieldLock());
    _items.append(items);
}

QVariant ZVFeature::valueForKey(const QString &key) const
{
    if (key == QLatin1String("items"))
        return zvObjectVariantList(items());
    return ZVObject::valueForKey(key);
}

void ZVFeature::visitReferencesLocked(ZVReferenceVisitor &visitor) const
{
    ZVObject::visitReferencesLocked(visitor);
    zvVisitEach(_items, visitor);
}

void ZVFeature::dropReferences()
{
    // The swap leaves _items empty under the lock, while the old items live on in this local until
    // the locker, declared after it, is gone.
    QList<ZVObjectPtr> items; // released after the lock
    ZVObject::dropReferences();
    QMutexLocker locker(fieldLock());
    items.swap(_items);
}

ZVCacheablePtr ZVFeature::makeEmpty() const
{
    return std::make_shared<ZVFeature>();
}

QString ZVFeature::archiveClassName() const
{
    return QStringLiteral("ZVFeature");
}

QStringList ZVFeature::archiveClassHierarchy() const
{
    // Built once and then shared: this class's name first, followed by those of its bases.
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVFeature")} + ZVObject::archiveClassHierarchy();
    return hierarchy;
}
