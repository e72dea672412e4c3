/*
 * Adds one text, the description, to a track container and carries it through reading, copying,
 * the dictionary, key lookup and archiving. Reading, copying, the dictionary and archiving let the
 * container do its share first, while key lookup tries the chart's own key before passing on the
 * rest. The chart also supplies its own wording and page address for links.
 */
#include "ZVChart.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"

// Registered during static initialisation, so an archive that names ZVChart can be decoded. The
// name here has to stay equal to the one archiveClassName answers.
static zv::ArchiveRegistration registerZVChart(QStringLiteral("ZVChart"),
                                               [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                                   return std::make_shared<ZVChart>(coder);
                                               });

ZVChart::ZVChart() = default;

ZVChart::ZVChart(zv::KeyedUnarchiver &coder)
    : ZVTrackContainer(coder)
{
    _information = coder.decodeStringForKey(QStringLiteral("information"));
}

ZVChart::~ZVChart() = default;

void ZVChart::validateForElement(const zv::XmlNode &element)
{
    ZVTrackContainer::validateForElement(element);
    const zv::XmlNode description = element.firstChildElement(QStringLiteral("description"));
    // Taken only after the container has read its share: QMutex is not recursive, so holding it
    // across a parent call that locks the same fields would deadlock.
    QMutexLocker locker(fieldLock());
    // An element without a description keeps the text from an earlier, fuller answer. Only a text
    // that is still null becomes the empty one.
    if (!description.isNull())
        _information = description.stringValue();
    if (_information.isNull())
        _information = QLatin1String("");
}

QString ZVChart::type() const
{
    return QStringLiteral("Chart");
}

QString ZVChart::information() const
{
    QMutexLocker locker(fieldLock());
    return _information;
}

void ZVChart::setInformation(const QString &information)
{
    QMutexLocker locker(fieldLock());
    _information = information;
}

QString ZVChart::copyText() const
{
    return QStringLiteral("Trackmoor Chart - %1").arg(name());
}

QString ZVChart::linkHTML() const
{
    return anchor(linkURL(), QStringLiteral("Trackmoor Chart - %1").arg(name()));
}

QUrl ZVChart::linkURL() const
{
    return storePageURL(QStringLiteral("chartUri"), identifierValue());
}

QVariantMap ZVChart::asDictionary(bool shallow) const
{
    QVariantMap dictionary = ZVTrackContainer::asDictionary(shallow);
    dictionary.insert(QStringLiteral("type"), QStringLiteral("chart"));
    const QString text = information();
    // The key is left out when the text is empty, so readers of the dictionary must expect it to
    // be absent.
    if (!text.isEmpty())
        dictionary.insert(QStringLiteral("description"), text);
    if (const ZVImagePtr image = imageForRef(ZVImageChartRef))
        dictionary.insert(QStringLiteral("images"), image->asDictionary());
    return dictionary;
}

QVariant ZVChart::valueForKey(const QString &key) const
{
    if (key == QLatin1String("information"))
        return information();
    return ZVTrackContainer::valueForKey(key);
}

ZVCacheablePtr ZVChart::makeEmpty() const
{
    return std::make_shared<ZVChart>();
}

void ZVChart::copyFieldsTo(ZVCacheable &copy) const
{
    ZVTrackContainer::copyFieldsTo(copy);
    // information() lets go of this object's lock before the setter takes the copy's, so this step
    // never holds both at once.
    static_cast<ZVChart &>(copy).setInformation(information());
}

QString ZVChart::archiveClassName() const
{
    return QStringLiteral("ZVChart");
}

QStringList ZVChart::archiveClassHierarchy() const
{
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVChart")} + ZVTrackContainer::archiveClassHierarchy();
    return hierarchy;
}

void ZVChart::encodeWithCoder(zv::KeyedArchiver &coder) const
{
    ZVTrackContainer::encodeWithCoder(coder);
    coder.encodeString(information(), QStringLiteral("information"));
}
