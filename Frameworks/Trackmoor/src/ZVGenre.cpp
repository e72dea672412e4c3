/*
 * Adds a hidden flag to a container and carries it through decoding, copying, key lookup and
 * encoding, while parsing resets it. Decoding, parsing, copying and encoding run the ZVContainer
 * part first and then handle the flag, which its accessors guard with the inherited fieldLock().
 * The archive key "isHidden" ties the decoding constructor to encodeWithCoder().
 */
#include "ZVGenre.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration registerZVGenre(QStringLiteral("ZVGenre"),
                                               [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                                   return std::make_shared<ZVGenre>(coder);
                                               });

ZVGenre::ZVGenre() = default;

ZVGenre::ZVGenre(zv::KeyedUnarchiver &coder)
    : ZVContainer(coder)
{
    _isHidden = coder.decodeBoolForKey(QStringLiteral("isHidden"));
}

ZVGenre::~ZVGenre() = default;

void ZVGenre::initWithElement(const zv::XmlNode &element, bool useCache)
{
    ZVContainer::initWithElement(element, useCache);
    // Clears a flag left from earlier use when the same object is initialised again.
    setIsHidden(false);
}

bool ZVGenre::isComplete() const
{
    return !features().isEmpty();
}

bool ZVGenre::isHidden() const
{
    QMutexLocker locker(fieldLock());
    return _isHidden;
}

void ZVGenre::setIsHidden(bool hidden)
{
    QMutexLocker locker(fieldLock());
    _isHidden = hidden;
}

QVariantMap ZVGenre::asDictionary(bool shallow) const
{
    QVariantMap dictionary = ZVContainer::asDictionary(shallow);
    // Inserted after the container's entries, so it replaces a "type" already among them.
    dictionary.insert(QStringLiteral("type"), QStringLiteral("genre"));
    return dictionary;
}

QVariant ZVGenre::valueForKey(const QString &key) const
{
    if (key == QLatin1String("isHidden"))
        return isHidden();
    return ZVContainer::valueForKey(key);
}

ZVCacheablePtr ZVGenre::makeEmpty() const
{
    return std::make_shared<ZVGenre>();
}

void ZVGenre::copyFieldsTo(ZVCacheable &copy) const
{
    ZVContainer::copyFieldsTo(copy);
    // The unchecked cast needs a ZVGenre, the type makeEmpty() creates. isHidden() has released
    // this object's lock before setIsHidden() takes the copy's, so this line never holds both.
    static_cast<ZVGenre &>(copy).setIsHidden(isHidden());
}

QString ZVGenre::archiveClassName() const
{
    return QStringLiteral("ZVGenre");
}

QStringList ZVGenre::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVGenre")} + ZVContainer::archiveClassHierarchy();
    return hierarchy;
}

void ZVGenre::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVContainer::encodeWithCoder(coder);
    coder.encodeBool(isHidden(), QStringLiteral("isHidden"));
}
