/*
 * Fills, answers and stores what a release adds to its track container: a discount, an exclusive
 * flag and a catalogue number. The values come in from an XML element, an archive or the setters,
 * and go out through the getters, the key lookup, a copy or an archive. Reading, copying,
 * archiving and the dictionary run the container's version first and then add the release's own
 * part. Once the object is built, its own fields are read and written under fieldLock().
 */
#include "ZVRelease.h"

#include "ZVStringAdditions.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

// The name has to equal archiveClassName(): an archive is read back by the class name it was
// written with.
static zv::ArchiveRegistration
    registerZVRelease(QStringLiteral("ZVRelease"),
                      [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                          return std::make_shared<ZVRelease>(coder);
                      });

ZVRelease::ZVRelease() = default;

ZVRelease::ZVRelease(zv::KeyedUnarchiver &coder)
    : ZVTrackContainer(coder)
{
    // These keys pair with the ones in encodeWithCoder(). The fields are set without the lock,
    // since no other thread can hold the object while it is being built.
    _discount = coder.decodeDoubleForKey(QStringLiteral("discount"));
    _exclusive = coder.decodeBoolForKey(QStringLiteral("exclusive"));
    _catalogNumber = coder.decodeStringForKey(QStringLiteral("catalogNumber"));
}

ZVRelease::~ZVRelease() = default;

void ZVRelease::validateForElement(const zv::XmlNode &element)
{
    ZVTrackContainer::validateForElement(element);
    // The flags tell a missing child from one that reads as zero or blank; without them an element
    // that lacks the child would wipe the value already held.
    bool hasDiscount = false, hasCatalogNumber = false;
    double discount = 0.0;
    QString catalogNumber;
    for (const zv::XmlNode &child : element.eachChildElement()) {
        const std::string_view name = child.unprefixedName();
        if (name == "discount") {
            hasDiscount = true;
            const QString text = child.stringValue().trimmed();
            // The number starts after the first character, so "$1.50" is read from "1.50". A text
            // of fewer than two characters has nothing left to read and counts as 0.0.
            discount = text.size() < 2 ? 0.0 : ZVText::leadingDouble(QStringView(text).mid(1));
        } else if (name == "catalogNumber") {
            hasCatalogNumber = true;
            catalogNumber = child.stringValue();
        }
    }
    const bool exclusive = ZVText::boolValue(element.attribute("exclusive"));
    // Parsing is done by now, so the lock covers just the assignments. The flag has no presence
    // test: every reading replaces it.
    QMutexLocker locker(fieldLock());
    if (hasDiscount)
        _discount = discount;
    if (hasCatalogNumber)
        _catalogNumber = catalogNumber;
    _exclusive = exclusive;
}

QString ZVRelease::type() const
{
    return QStringLiteral("Release");
}

bool ZVRelease::exclusive() const
{
    QMutexLocker locker(fieldLock());
    return _exclusive;
}

void ZVRelease::setExclusive(bool exclusive)
{
    QMutexLocker locker(fieldLock());
    _exclusive = exclusive;
}

double ZVRelease::discount() const
{
    QMutexLocker locker(fieldLock());
    return _discount;
}

void ZVRelease::setDiscount(double discount)
{
    QMutexLocker locker(fieldLock());
    _discount = discount;
}

QString ZVRelease::catalogNumber() const
{
    QMutexLocker locker(fieldLock());
    return _catalogNumber;
}

void ZVRelease::setCatalogNumber(const QString &catalogNumber)
{
    QMutexLocker locker(fieldLock());
    _catalogNumber = catalogNumber;
}

QString ZVRelease::copyText() const
{
    if (performers().isEmpty())
        return name();
    // Name "Blue" with performer text "A and B" gives "Blue - A and B". Both texts go in with one
    // arg() call, so a "%2" inside the name is not taken for a place marker.
    return QStringLiteral("%1 - %2").arg(name(), performerText());
}

QString ZVRelease::linkHTML() const
{
    if (performers().isEmpty())
        return ZVTrackContainer::linkHTML();
    return anchor(linkURL(), QStringLiteral("%1 - %2").arg(name(), performerText()));
}

QUrl ZVRelease::linkURL() const
{
    return storePageURL(QStringLiteral("releaseUri"), identifierValue());
}

QVariantMap ZVRelease::asDictionary(bool shallow) const
{
    QVariantMap dictionary = ZVTrackContainer::asDictionary(shallow);
    dictionary.insert(QStringLiteral("type"), QStringLiteral("release"));
    // Without an image under this reference, whatever the container put in the dictionary stays as
    // it is.
    if (const ZVImagePtr image = imageForRef(ZVImageReleaseRef))
        dictionary.insert(QStringLiteral("images"), image->asDictionary());
    return dictionary;
}

QVariant ZVRelease::valueForKey(const QString &key) const
{
    if (key == QLatin1String("exclusive"))
        return exclusive();
    if (key == QLatin1String("discount"))
        return discount();
    if (key == QLatin1String("catalogNumber"))
        return catalogNumber();
    return ZVTrackContainer::valueForKey(key);
}

ZVCacheablePtr ZVRelease::makeEmpty() const
{
    return std::make_shared<ZVRelease>();
}

void ZVRelease::copyFieldsTo(ZVCacheable &copy) const
{
    ZVTrackContainer::copyFieldsTo(copy);
    // The cast is unchecked: the target must be a ZVRelease, which is what makeEmpty() creates.
    auto &target = static_cast<ZVRelease &>(copy);
    target.setDiscount(discount());
    target.setExclusive(exclusive());
    target.setCatalogNumber(catalogNumber());
}

QString ZVRelease::archiveClassName() const
{
    return QStringLiteral("ZVRelease");
}

QStringList ZVRelease::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVRelease")} + ZVTrackContainer::archiveClassHierarchy();
    return hierarchy;
}

void ZVRelease::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVTrackContainer::encodeWithCoder(coder);
    coder.encodeNumber(discount(), QStringLiteral("discount"));
    coder.encodeBool(exclusive(), QStringLiteral("exclusive"));
    coder.encodeString(catalogNumber(), QStringLiteral("catalogNumber"));
}
