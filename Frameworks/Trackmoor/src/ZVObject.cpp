/*
 * Holds what the model objects share: name, images by ref, display images and relevance, with
 * reading from XML, from a dictionary and from an archive. XML children are gathered in one pass
 * without a lock and then stored together under the field lock. Methods ending in Locked leave
 * locking to their caller, while the public accessors lock for themselves, so one must not be
 * called with the lock held. Values can also be looked up by key or dotted key path, and relevance
 * goes through a process-wide hook when one is set.
 */
#include "ZVObject.h"

#include "ZVStringAdditions.h"
#include "ZVURLCache.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "foundation/UserDefaults.h"

#include <QMutex>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

static zv::ArchiveRegistration
    registerZVObject(QStringLiteral("ZVObject"),
                     [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                         return std::make_shared<ZVObject>(coder);
                     });

namespace {

// Made on first use, as is the hook's slot, so both exist even when asked for during the static
// initialisation of another file.
QMutex &hookMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<ZVRelevanceHook> &hookSlot()
{
    static std::shared_ptr<ZVRelevanceHook> hook;
    return hook;
}

} // namespace

ZVRelevanceHook::~ZVRelevanceHook() = default;

ZVObject::ZVObject() = default;

ZVObject::ZVObject(zv::KeyedUnarchiver &coder)
    : ZVCacheable(coder)
{
    const QVariant identifier = coder.decodeNumberForKey(QStringLiteral("identifier"));
    qint64 value = 0;
    // A null identifier leaves the object without one. A number such as 42.0 is accepted as 42,
    // while 42.5 or the text "42" fails the decoding.
    if (ZVModel::integerFromJson(identifier, &value))
        setIdentifier(value);
    else if (!identifier.isNull())
        coder.failWithError(
            zv::KeyedUnarchiver::corruptError(QStringLiteral("The identifier is not an integer.")));
    _name = coder.decodeStringForKey(QStringLiteral("name"));

    // After an earlier failure the images are not decoded at all.
    if (coder.error())
        return;
    const zv::ArchiveDictionary dictionary
        = coder.decodeArchiveDictionaryForKey(QStringLiteral("images"));
    for (const auto &[key, value] : dictionary.entries()) {
        // The cast gives null for anything but an image, so one wrong value fails the whole
        // archive instead of being skipped.
        auto image = zv::archivableCast<ZVImage>(value);
        if (key.metaType() != QMetaType::fromType<QString>() || !image) {
            coder.failWithError(zv::KeyedUnarchiver::corruptError(
                QStringLiteral("The images dictionary holds something other than images.")));
            return;
        }
        // No lock is needed yet: the object is still being constructed and no other thread can
        // know it.
        storeImageLocked(key.toString(), std::move(image));
    }
}

ZVObject::~ZVObject() = default;

void ZVObject::initWithElement(const zv::XmlNode &element, bool useCache)
{
    ZVCacheable::initWithElement(element, useCache);
    // Virtual, so a subclass reads its own fields here too; ZVLabel fills its lists this way. The
    // stored relevance is reset afterwards without asking the hook.
    validateForElement(element);
    setStoredRelevance(0);
}

void ZVObject::validateForElement(const zv::XmlNode &element)
{
    ObjectChildren children;
    readChildElements(element, {&children});
    storeObjectChildren(children);
}

// One walk over the children serves all the readers. Each reader is offered every child, even one
// that another reader has used, and must ignore names it does not know.
void ZVObject::readChildElements(const zv::XmlNode &element,
                                 std::initializer_list<ZVChildElementReader *> readers)
{
    for (const zv::XmlNode &child : element.eachChildElement()) {
        const std::string_view name = child.unprefixedName();
        for (ZVChildElementReader *reader : readers)
            reader->readChild(name, child);
    }
}

void ZVObject::ObjectChildren::readChild(std::string_view name, const zv::XmlNode &child)
{
    // Compared inline: this runs for every child of every object read.
    if (name.size() == 4 && std::memcmp(name.data(), "name", 4) == 0) {
        _name = flattenHTML(ZVText::trimBlanksAndTabs(child.stringValue()));
        // Tells a missing name from an empty one: without a name child the stored name is kept,
        // with an empty one it is replaced. Of several name children the last counts.
        _hasName = true;
    } else if (name.size() == 5 && std::memcmp(name.data(), "image", 5) == 0) {
        // Only gathered here: whether an element makes a new image or extends one depends on the
        // images held, which may be looked at only under the lock.
        _imageElements.append(child);
    }
}

void ZVObject::storeObjectChildren(const ObjectChildren &children)
{
    QMutexLocker locker(fieldLock());
    storeObjectChildrenLocked(children);
}

void ZVObject::storeObjectChildrenLocked(const ObjectChildren &children)
{
    if (children._hasName)
        _name = children._name;
    if (children._imageElements.isEmpty())
        return;
    for (const zv::XmlNode &imageElement : children._imageElements) {
        const QString ref = imageElement.attribute("ref");
        // With two elements of ref "a" and none held, the first creates the image and the second
        // is added to it. A ref held with a null image gets a new one. The pointer is looked up
        // afresh for each element, as storing may move the entries.
        const ImageEntry *held = findImageLocked(ref);
        if (!held || !held->second)
            storeImageLocked(ref, ZVImage::create(imageElement, ref));
        else
            held->second->addImageWithElement(imageElement);
    }
}

// The pointer leads into _images, so it is valid only while the lock is held and the list is
// unchanged.
const ZVObject::ImageEntry *ZVObject::findImageLocked(const QString &ref) const
{
    for (const ImageEntry &entry : _images)
        if (entry.first == ref)
            return &entry;
    return nullptr;
}

// Replaces the image of a known ref in place and appends otherwise, so a ref occurs once in the
// list and the first match of a search is the only one.
void ZVObject::storeImageLocked(const QString &ref, ZVImagePtr image)
{
    for (ImageEntry &entry : _images) {
        if (entry.first == ref) {
            entry.second = std::move(image);
            return;
        }
    }
    _images.emplaceBack(ref, std::move(image));
}

QVariantMap ZVObject::imagesMapLocked() const
{
    QVariantMap map;
    for (const ImageEntry &entry : _images)
        map.insert(entry.first, zv::archivableVariant(entry.second));
    return map;
}

QString ZVObject::name() const
{
    QMutexLocker locker(fieldLock());
    return _name;
}

void ZVObject::setName(const QString &name)
{
    QMutexLocker locker(fieldLock());
    _name = name;
}

int ZVObject::relevance() const
{
    // The hook is held by a local shared pointer and called after its mutex is released. It
    // therefore lives through the call even if another thread replaces it. A hook that needs the
    // object's own value must use storedRelevance(), as relevance() would lead back to the hook.
    if (auto hook = relevanceHook())
        return hook->relevance(*this);
    return storedRelevance();
}

void ZVObject::setRelevance(int relevance)
{
    if (auto hook = relevanceHook()) {
        hook->setRelevance(*this, relevance);
        return;
    }
    setStoredRelevance(relevance);
}

int ZVObject::storedRelevance() const
{
    QMutexLocker locker(fieldLock());
    return _relevance;
}

void ZVObject::setStoredRelevance(int relevance)
{
    QMutexLocker locker(fieldLock());
    _relevance = relevance;
}

// A null hook brings back the stored values.
void ZVObject::setRelevanceHook(std::shared_ptr<ZVRelevanceHook> hook)
{
    QMutexLocker locker(&hookMutex());
    hookSlot() = std::move(hook);
}

std::shared_ptr<ZVRelevanceHook> ZVObject::relevanceHook()
{
    QMutexLocker locker(&hookMutex());
    return hookSlot();
}

QHash<QString, ZVImagePtr> ZVObject::images() const
{
    QMutexLocker locker(fieldLock());
    QHash<QString, ZVImagePtr> images;
    for (const ImageEntry &entry : _images)
        images.insert(entry.first, entry.second);
    return images;
}

void ZVObject::setImages(const QHash<QString, ZVImagePtr> &images)
{
    // Built before locking to keep the lock short. The hash has one value per key, so the refs
    // stay unique without a check.
    QList<ImageEntry> entries;
    entries.reserve(images.size());
    for (auto it = images.constBegin(); it != images.constEnd(); ++it)
        entries.emplaceBack(it.key(), it.value());
    QMutexLocker locker(fieldLock());
    _images = std::move(entries);
}

bool ZVObject::hasImages() const
{
    QMutexLocker locker(fieldLock());
    return !_images.isEmpty();
}

ZVImagePtr ZVObject::imageForRef(const QString &ref) const
{
    QMutexLocker locker(fieldLock());
    const ImageEntry *held = findImageLocked(ref);
    // Null stands both for an unknown ref and for a ref held without an image.
    return held ? held->second : ZVImagePtr();
}

QImage ZVObject::displayImage() const
{
    QMutexLocker locker(fieldLock());
    return _displayImage;
}

void ZVObject::setDisplayImage(const QImage &image)
{
    QMutexLocker locker(fieldLock());
    _displayImage = image;
}

QImage ZVObject::smallDisplayImage() const
{
    QMutexLocker locker(fieldLock());
    return _smallDisplayImage;
}

void ZVObject::setSmallDisplayImage(const QImage &image)
{
    QMutexLocker locker(fieldLock());
    _smallDisplayImage = image;
}

QString ZVObject::type() const
{
    return QStringLiteral("Object");
}

// Compares identifiers only and leaves the class to isEqual(). Two objects without identifiers are
// equal only if they are the same object.
bool ZVObject::isEqualToObject(const ZVObject &other) const
{
    if (this == &other)
        return true;
    const auto mine = identifierValue();
    const auto theirs = other.identifierValue();
    return mine && theirs && *mine == *theirs;
}

bool ZVObject::isEqual(const ZVObject *other) const
{
    if (other == this)
        return true;
    // The exact class must match: a release and a track that both have identifier 7 are different,
    // and so are an object of a class and one of its subclass.
    if (!other || typeid(*other) != typeid(*this))
        return false;
    return isEqualToObject(*other);
}

bool ZVObject::isEqual(const ZVObjectPtr &a, const ZVObjectPtr &b)
{
    // Two null pointers are equal; a null one and an object are not.
    if (!a || !b)
        return a == b;
    return a->isEqual(b.get());
}

size_t ZVObject::hash() const
{
    // Uses the same two things as isEqual(), identifier and class, so equal objects get equal
    // hashes.
    return size_t(qHash(identifier())) ^ size_t(qHash(archiveClassName()));
}

QString ZVObject::copyText() const
{
    return name();
}

QUrl ZVObject::linkURL() const
{
    return QUrl(zv::UserDefaults::standard().stringForKey(QStringLiteral("defaultUrl")));
}

QString ZVObject::linkHTML() const
{
    return anchor(linkURL(), name());
}

QUrl ZVObject::storePageURL(const QString &pathSetting, const std::optional<qint64> &identifier)
{
    zv::UserDefaults &defaults = zv::UserDefaults::standard();
    const QString base = defaults.stringForKey(QStringLiteral("defaultUrl"));
    if (!identifier)
        return QUrl(base);
    // Nothing is put between the base and the path setting, so the setting must bring its own
    // slash: "/label" with identifier 42 ends the URL in "/label/42".
    return QUrl(QStringLiteral("%1%2/%3").arg(base, defaults.stringForKey(pathSetting),
                                              QString::number(*identifier)));
}

QString ZVObject::anchor(const QUrl &url, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(ZVText::escapeHTML(url.toString(QUrl::FullyEncoded)), ZVText::escapeHTML(text));
}

QString ZVObject::cachedImageUrlForRef(const QString &ref) const
{
    ZVImagePtr image = imageForRef(ref);
    // An image without a large URL counts as missing, and the default ref is tried instead. That
    // one may have no large URL either, so the result can be empty.
    if (!image || image->imageUrlForSize(ZVImage::Large).isEmpty())
        image = imageForRef(ZVImageDefaultRef);
    return image ? image->imageUrlForSize(ZVImage::Large) : QString();
}

// Looks only in the cache and never starts a download. An empty URL, an uncached one and data that
// is no readable image all give a null QImage.
QImage ZVObject::cachedImageForRef(const QString &ref) const
{
    const QString url = cachedImageUrlForRef(ref);
    if (url.isEmpty())
        return QImage();
    const auto data = ZVURLCache::sharedCache().cachedData(url);
    if (!data)
        return QImage();
    return QImage::fromData(*data);
}

// A missing identifier or a null name is left out, not written as null. The flag makes no
// difference at this level.
QVariantMap ZVObject::asDictionary(bool) const
{
    QVariantMap dictionary;
    if (const auto identifier = identifierValue())
        dictionary.insert(QStringLiteral("id"), *identifier);
    const QString objectName = name();
    if (!objectName.isNull())
        dictionary.insert(QStringLiteral("name"), objectName);
    return dictionary;
}

// An entry that is missing or of the wrong type leaves its field as it was, but the stored
// relevance is reset in any case.
void ZVObject::readDictionary(const QVariantMap &dictionary)
{
    qint64 identifier = 0;
    if (ZVModel::integerFromJson(dictionary.value(QStringLiteral("id")), &identifier))
        setIdentifier(identifier);
    const QVariant objectName = dictionary.value(QStringLiteral("name"));
    if (ZVModel::isString(objectName))
        setName(objectName.toString());
    setStoredRelevance(0);
}

QVariant ZVObject::valueForKey(const QString &key) const
{
    if (key == QLatin1String("name"))
        return name();
    if (key == QLatin1String("identifier")) {
        const auto identifier = identifierValue();
        return identifier ? QVariant(*identifier) : QVariant();
    }
    if (key == QLatin1String("type"))
        return type();
    if (key == QLatin1String("relevance"))
        return relevance();
    if (key == QLatin1String("copyText"))
        return copyText();
    if (key == QLatin1String("linkHTML"))
        return linkHTML();
    if (key == QLatin1String("linkURL"))
        return linkURL();
    if (key == QLatin1String("displayImage"))
        return displayImage();
    if (key == QLatin1String("smallDisplayImage"))
        return smallDisplayImage();
    if (key == QLatin1String("images")) {
        // Locked for this branch alone: the others call methods that lock for themselves, so a
        // lock at the top would be taken twice.
        QMutexLocker locker(fieldLock());
        return imagesMapLocked();
    }
    // An unknown key and an object without identifier both answer with an invalid QVariant.
    return QVariant();
}

namespace {

QVariant valueForPath(const QVariant &value, QStringView path);

QVariant valueOfObject(const ZVObject &object, QStringView path)
{
    // Splits at the first dot: "a.b.c" asks this object for "a" and passes "b.c" on to the answer.
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    const QVariant first
        = object.valueForKey(dot < 0 ? path.toString() : path.left(dot).toString());
    if (dot < 0)
        return first;
    return valueForPath(first, path.mid(dot + 1));
}

// The rest of a key path applied to a value: an object answers its key, a list answers the
// list of its entries' values.
QVariant valueForPath(const QVariant &value, QStringView path)
{
    if (auto object = zv::archivableCast<ZVObject>(value))
        return valueOfObject(*object, path);
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        // The result keeps the length and order of the list. An entry that cannot answer leaves an
        // invalid value in its place.
        QVariantList values;
        for (const QVariant &entry : value.toList())
            values.append(valueForPath(entry, path));
        return values;
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        const qsizetype dot = path.indexOf(QLatin1Char('.'));
        const QVariant first
            = value.toMap().value(dot < 0 ? path.toString() : path.left(dot).toString());
        return dot < 0 ? first : valueForPath(first, path.mid(dot + 1));
    }
    // A path that goes on past a plain value, as "name.x" does past a string, ends here.
    return QVariant();
}

} // namespace

QVariant ZVObject::valueForKeyPath(const QString &keyPath) const
{
    // The name, the most common sort key, directly: no class answers "name" but this one.
    if (keyPath == QLatin1String("name"))
        return name();
    // A single key, the most common path, is answered without copying it.
    if (!keyPath.contains(QLatin1Char('.')))
        return valueForKey(keyPath);
    return valueOfObject(*this, keyPath);
}

ZVCacheablePtr ZVObject::makeEmpty() const
{
    return std::make_shared<ZVObject>();
}

void ZVObject::copyFieldsTo(ZVCacheable &copy) const
{
    ZVCacheable::copyFieldsTo(copy);
    // Unchecked cast: the copy must be a ZVObject or a subclass, which holds for what makeEmpty()
    // returns.
    auto &target = static_cast<ZVObject &>(copy);
    target.setName(name());
    // The stored value only: copies are made on the store client's threads, and the
    // application computes relevance from the main thread's state (a copy with none stored
    // computes it when first asked there).
    target.setStoredRelevance(storedRelevance());
    QList<ImageEntry> images;
    {
        // This lock is released before the target's is taken. Holding both could deadlock two
        // threads that copy in opposite directions. The entries are copied, but the images behind
        // them stay shared.
        QMutexLocker locker(fieldLock());
        images = _images;
    }
    QMutexLocker locker(target.fieldLock());
    target._images = std::move(images);
}

QString ZVObject::archiveClassName() const
{
    return QStringLiteral("ZVObject");
}

QStringList ZVObject::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVObject")} + ZVCacheable::archiveClassHierarchy();
    return hierarchy;
}

void ZVObject::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVCacheable::encodeWithCoder(coder);
    const std::optional<qint64> identifier = identifierValue();
    QString objectName;
    QVariantMap map;
    {
        // Name and images are taken as one consistent pair, and the coder then runs without the
        // lock.
        QMutexLocker locker(fieldLock());
        objectName = _name;
        map = imagesMapLocked();
    }
    if (identifier)
        coder.encodeNumber(*identifier, QStringLiteral("identifier"));
    else
        coder.encodeObject(QVariant(), QStringLiteral("identifier"));
    coder.encodeString(objectName, QStringLiteral("name"));
    // An empty map is written as null, just as a missing identifier is, so both keys are always
    // present in the archive.
    coder.encodeObject(map.isEmpty() ? QVariant() : QVariant(map), QStringLiteral("images"));
}

namespace ZVModel {

// Accepts whole numbers of any listed numeric type and leaves out untouched when it returns false.
// Text and booleans are refused.
bool integerFromJson(const QVariant &value, qint64 *out)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        *out = value.toLongLong();
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const quint64 v = value.toULongLong();
        // An unsigned value above the largest qint64 would turn negative in the conversion.
        if (v > quint64(std::numeric_limits<qint64>::max()))
            return false;
        *out = qint64(v);
        return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // 7.0 gives 7, while 7.5, infinity and 1e16 are refused. The limit lies below 2 to the
        // power 53, up to which a double holds every whole number exactly.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
            return false;
        *out = qint64(d);
        return true;
    }
    default:
        return false;
    }
}

bool isString(const QVariant &value)
{
    // Asks for the exact type, with no conversion: a number is no string, but a null QString is
    // one.
    return value.metaType() == QMetaType::fromType<QString>();
}

bool isMap(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVariantMap>();
}

bool isList(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVariantList>();
}

QVariant optionalNumber(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

std::optional<double> optionalNumberFromVariant(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || value.metaType() == QMetaType::fromType<QString>())
        return std::nullopt;
    return d;
}

void encodeOptionalNumber(zv::KeyedArchiver &coder, const std::optional<double> &value,
                          const QString &key)
{
    // A missing value is written as null under its key, which keeps it apart from a stored 0.
    if (value)
        coder.encodeNumber(*value, key);
    else
        coder.encodeObject(QVariant(), key);
}

} // namespace ZVModel
