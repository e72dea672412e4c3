/*
 * Holds one downloadable purchase: the data read from its XML element, plus the state of its
 * transfer. Accessors take the field lock for each call, so single values are consistent across
 * threads, but several calls in a row are not one snapshot. The purchase data and the local file
 * are archived and copied; status, message, progress, received bytes and destination folder are
 * not.
 */
#include "ZVDownload.h"

#include "ZVStringAdditions.h"
#include "ZVTrack.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration
    registerZVDownload(QStringLiteral("ZVDownload"),
                       [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                           return std::make_shared<ZVDownload>(coder);
                       });

ZVDownload::ZVDownload() = default;

// Fields are set directly, without the lock, as no other thread can know the object yet. The keys
// and types must match encodeWithCoder. Transfer state keeps its initial values, so status is 0
// here, not the 1 that initWithElement sets.
ZVDownload::ZVDownload(zv::KeyedUnarchiver &coder)
    : ZVObject(coder)
{
    _track = coder.decodeObjectOfClass<ZVTrack>(QStringLiteral("track"));
    _fileSize = coder.decodeInt64ForKey(QStringLiteral("fileSize"));
    _url = coder.decodeStringForKey(QStringLiteral("url"));
    _format = coder.decodeStringForKey(QStringLiteral("format"));
    _receivedDate = coder.decodeDateForKey(QStringLiteral("receivedDate"));
    _localFile = coder.decodeStringForKey(QStringLiteral("localFile"));
}

ZVDownload::~ZVDownload() = default;

void ZVDownload::initWithElement(const zv::XmlNode &element, bool useCache)
{
    ZVObject::initWithElement(element, useCache);
    // Both resets must follow the base call, which reads the element, so that they have the last
    // word. Unarchiving does not pass through here, which is why an archived local file survives.
    setStatus(1);
    setLocalFile(QString());
}

void ZVDownload::validateForElement(const zv::XmlNode &element)
{
    ZVObject::validateForElement(element);
    // Unknown children are skipped, and a repeated one overwrites the earlier value. A missing
    // child leaves its field as it was, which matters when an object that already has values is
    // read again.
    for (const zv::XmlNode &child : element.eachChildElement()) {
        const std::string_view name = child.unprefixedName();
        if (name == "format")
            setFormat(child.stringValue());
        else if (name == "downloadUrl")
            setUrl(child.stringValue());
        else if (name == "receivedDate")
            setReceivedDate(ZVText::lenientDate(child.stringValue()));
        else if (name == "track")
            setTrack(ZVCacheable::create<ZVTrack>(child, useCache()));
    }
    // Without the attribute the known size is kept, not set to 0.
    if (element.hasAttribute(QStringLiteral("fileSize")))
        setFileSize(ZVText::leadingInteger(element.attribute("fileSize")));
}

// Defines a getter and setter pair that lock around one field. The getter returns by value, and
// that copy is made before the locker is destroyed, so a caller never holds a reference into a
// field another thread is writing. The scalar fields and the progress are written out below.
#define ZV_DOWNLOAD_ACCESSORS(Type, getter, setter, field)                                         \
    Type ZVDownload::getter() const                                                                \
    {                                                                                              \
        QMutexLocker locker(fieldLock());                                                         \
        return field;                                                                              \
    }                                                                                              \
    void ZVDownload::setter(const Type &value)                                                     \
    {                                                                                              \
        QMutexLocker locker(fieldLock());                                                         \
        field = value;                                                                             \
    }

ZV_DOWNLOAD_ACCESSORS(QString, format, setFormat, _format)
ZV_DOWNLOAD_ACCESSORS(QDateTime, receivedDate, setReceivedDate, _receivedDate)
ZV_DOWNLOAD_ACCESSORS(QString, url, setUrl, _url)
ZV_DOWNLOAD_ACCESSORS(ZVTrackPtr, track, setTrack, _track)
ZV_DOWNLOAD_ACCESSORS(QString, message, setMessage, _message)
ZV_DOWNLOAD_ACCESSORS(QString, localFile, setLocalFile, _localFile)
ZV_DOWNLOAD_ACCESSORS(QString, destinationFolder, setDestinationFolder, _destinationFolder)
#undef ZV_DOWNLOAD_ACCESSORS

qint64 ZVDownload::fileSize() const
{
    QMutexLocker locker(fieldLock());
    return _fileSize;
}

void ZVDownload::setFileSize(qint64 size)
{
    QMutexLocker locker(fieldLock());
    _fileSize = size;
}

int ZVDownload::status() const
{
    QMutexLocker locker(fieldLock());
    return _status;
}

void ZVDownload::setStatus(int status)
{
    QMutexLocker locker(fieldLock());
    _status = status;
}

std::optional<ZVDownload::Progress> ZVDownload::progress() const
{
    QMutexLocker locker(fieldLock());
    return _progress;
}

void ZVDownload::setProgress(const std::optional<Progress> &progress)
{
    QMutexLocker locker(fieldLock());
    _progress = progress;
}

quint64 ZVDownload::bytesReceived() const
{
    QMutexLocker locker(fieldLock());
    return _bytesReceived;
}

void ZVDownload::setBytesReceived(quint64 bytes)
{
    QMutexLocker locker(fieldLock());
    _bytesReceived = bytes;
}

// Answers by name through the locking getters; other keys go to the base class. The progress bar
// has no key here, so it must be read through progress().
QVariant ZVDownload::valueForKey(const QString &key) const
{
    if (key == QLatin1String("fileSize"))
        return fileSize();
    if (key == QLatin1String("format"))
        return format();
    if (key == QLatin1String("receivedDate"))
        return receivedDate();
    if (key == QLatin1String("url"))
        return url();
    // A shared pointer to an object is wrapped by zvObjectVariant, while the plain values convert
    // to QVariant by themselves.
    if (key == QLatin1String("track"))
        return zvObjectVariant(track());
    if (key == QLatin1String("status"))
        return status();
    if (key == QLatin1String("message"))
        return message();
    if (key == QLatin1String("bytesReceived"))
        return bytesReceived();
    if (key == QLatin1String("localFile"))
        return localFile();
    if (key == QLatin1String("destinationFolder"))
        return destinationFolder();
    return ZVObject::valueForKey(key);
}

ZVCacheablePtr ZVDownload::makeEmpty() const
{
    return std::make_shared<ZVDownload>();
}

// Carries over the same six fields that are archived, so a new persistent field belongs in both
// places and in the decoding constructor. The track is shared with the copy, not duplicated. Each
// getter has released its lock before the setter takes the target's, so this method never holds
// both.
void ZVDownload::copyFieldsTo(ZVCacheable &copy) const
{
    ZVObject::copyFieldsTo(copy);
    auto &target = static_cast<ZVDownload &>(copy);
    target.setTrack(track());
    target.setFileSize(fileSize());
    target.setUrl(url());
    target.setFormat(format());
    target.setReceivedDate(receivedDate());
    target.setLocalFile(localFile());
}

QString ZVDownload::archiveClassName() const
{
    return QStringLiteral("ZVDownload");
}

QStringList ZVDownload::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVDownload")} + ZVObject::archiveClassHierarchy();
    return hierarchy;
}

// Each key here is read back in the decoding constructor; renaming one on this side alone would
// lose that value on loading.
void ZVDownload::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVObject::encodeWithCoder(coder);
    coder.encodeObject(track(), QStringLiteral("track"));
    coder.encodeInt64(fileSize(), QStringLiteral("fileSize"));
    coder.encodeString(url(), QStringLiteral("url"));
    coder.encodeString(format(), QStringLiteral("format"));
    coder.encodeDate(receivedDate(), QStringLiteral("receivedDate"));
    coder.encodeString(localFile(), QStringLiteral("localFile"));
}
