/*
 * Holds the URLs of one picture in up to three sizes and picks the one to show. Parsed elements
 * fill only the small or the large slot, chosen by their height; the medium slot is filled by
 * decoding or by its setter. One mutex guards all four strings, and it is not recursive, so
 * methods that already hold it read the fields directly instead of calling the accessors.
 */
#include "ZVImage.h"

#include "ZVStringAdditions.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration registerZVImage(QStringLiteral("ZVImage"),
                                               [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                                   return std::make_shared<ZVImage>(coder);
                                               });

ZVImage::ZVImage() = default;

ZVImage::ZVImage(const QString &ref)
    : _ref(ref)
{}

ZVImage::ZVImage(zv::KeyedUnarchiver &coder)
{
    setRef(coder.decodeStringForKey(QStringLiteral("ref")));
    _largeUrl = coder.decodeStringForKey(QStringLiteral("largeUrl"));
    _mediumUrl = coder.decodeStringForKey(QStringLiteral("mediumUrl"));
    _smallUrl = coder.decodeStringForKey(QStringLiteral("smallUrl"));
}

ZVImage::~ZVImage() = default;

ZVImagePtr ZVImage::create(const zv::XmlNode &element, const QString &ref)
{
    auto image = std::make_shared<ZVImage>(ref);
    image->addImageWithElement(element);
    return image;
}

int ZVImage::imageSizeForElement(const zv::XmlNode &element)
{
    // A height of 59 gives Small and 60 gives Large; Medium is never returned.
    return ZVText::leadingInteger(element.attribute("height")) < 60 ? Small : Large;
}

void ZVImage::addImageWithElement(const zv::XmlNode &element)
{
    const QString url = element.attribute("url");
    const int size = imageSizeForElement(element);
    // Taken only once the element has been read, so parsing happens outside the lock.
    QMutexLocker locker(&_lock);
    if (size == Small)
        _smallUrl = url;
    else
        _largeUrl = url;
}

QString ZVImage::imageUrlForSize(int size) const
{
    QString picked;
    {
        // The lock covers only the choice of string; picked is a copy, so the URL is built below
        // without holding it.
        QMutexLocker locker(&_lock);
        switch (size) {
        case Large:
            // The fallback goes one step only: with just a small URL stored, Large finds the
            // medium slot empty as well and the result is null, while Medium returns the small
            // URL.
            picked = _largeUrl.isEmpty() ? _mediumUrl : _largeUrl;
            break;
        case Medium:
            picked = _mediumUrl.isEmpty() ? _smallUrl : _mediumUrl;
            break;
        case Small:
            picked = _smallUrl;
            break;
        default:
            return QString();
        }
    }
    if (picked.isEmpty())
        return QString();
    // Matches by prefix and case-sensitively, so a bare file name beginning with "http" would also
    // be returned unchanged.
    if (picked.startsWith(QLatin1String("http")))
        return picked;
    return trackmoorImageURL(picked);
}

QString ZVImage::ref() const
{
    QMutexLocker locker(&_lock);
    return _ref;
}

void ZVImage::setRef(const QString &ref)
{
    QMutexLocker locker(&_lock);
    _ref = ref;
}

QString ZVImage::largeUrl() const
{
    QMutexLocker locker(&_lock);
    return _largeUrl;
}

void ZVImage::setLargeUrl(const QString &url)
{
    QMutexLocker locker(&_lock);
    _largeUrl = url;
}

QString ZVImage::mediumUrl() const
{
    QMutexLocker locker(&_lock);
    return _mediumUrl;
}

void ZVImage::setMediumUrl(const QString &url)
{
    QMutexLocker locker(&_lock);
    _mediumUrl = url;
}

QString ZVImage::smallUrl() const
{
    QMutexLocker locker(&_lock);
    return _smallUrl;
}

void ZVImage::setSmallUrl(const QString &url)
{
    QMutexLocker locker(&_lock);
    _smallUrl = url;
}

QString ZVImage::description() const
{
    QMutexLocker locker(&_lock);
    // Only a null string prints as "(null)"; an empty but non-null one prints as nothing, which
    // keeps the two apart in logs.
    auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("(null)") : s; };
    return QStringLiteral("[Image ref=%1 largeUrl=%2 mediumUrl=%3 smallUrl=%4]")
        .arg(text(_ref), text(_largeUrl), text(_mediumUrl), text(_smallUrl));
}

QVariantMap ZVImage::asDictionary() const
{
    QMutexLocker locker(&_lock);
    QVariantMap dictionary;
    // Sizes without a URL get no key at all, so an image without URLs gives an empty map.
    auto add = [&dictionary](const QString &key, const QString &url) {
        if (!url.isEmpty())
            dictionary.insert(key, QVariantMap{{QStringLiteral("url"), url}});
    };
    add(QStringLiteral("large"), _largeUrl);
    add(QStringLiteral("medium"), _mediumUrl);
    add(QStringLiteral("small"), _smallUrl);
    return dictionary;
}

QString ZVImage::archiveClassName() const
{
    return QStringLiteral("ZVImage");
}

void ZVImage::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    // Held across all four writes, so the archive gets a consistent set even if another thread
    // calls a setter meanwhile.
    QMutexLocker locker(&_lock);
    coder.encodeString(_ref, QStringLiteral("ref"));
    coder.encodeString(_largeUrl, QStringLiteral("largeUrl"));
    coder.encodeString(_mediumUrl, QStringLiteral("mediumUrl"));
    coder.encodeString(_smallUrl, QStringLiteral("smallUrl"));
}
