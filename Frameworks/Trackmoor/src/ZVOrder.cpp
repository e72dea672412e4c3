/*
 * Reads a cart's totals from store XML and answers them as three integer counts.
 * validateForElement passes each recognised total to its setter, and the getters and valueForKey
 * read the counts back. A count is read or written under fieldLock(), taken for that one field, so
 * the three do not change as a unit.
 */
#include "ZVOrder.h"

#include "ZVStringAdditions.h"

#include "foundation/KeyedUnarchiver.h"

static zv::ArchiveRegistration registerZVOrder(QStringLiteral("ZVOrder"),
                                               [](zv::KeyedUnarchiver &coder) -> zv::ArchivablePtr {
                                                   return std::make_shared<ZVOrder>(coder);
                                               });

ZVOrder::ZVOrder() = default;

ZVOrder::ZVOrder(zv::KeyedUnarchiver &coder)
    : ZVObject(coder)
{}

ZVOrder::~ZVOrder() = default;

void ZVOrder::validateForElement(const zv::XmlNode &element)
{
    ZVObject::validateForElement(element);
    // A type the element leaves out keeps its earlier count, an unknown type is ignored, and when
    // a type repeats the last one wins.
    for (const zv::XmlNode &total : element.childElements(QStringLiteral("total"))) {
        const QString totalType = total.attribute("type");
        // Clamped before narrowing: a parsed 3000000000 is stored as 2147483647, where a bare cast
        // to int would wrap to -1294967296.
        const int value = int(qBound<qint64>(
            qint64(INT_MIN), ZVText::leadingInteger(total.attribute("value")), qint64(INT_MAX)));
        if (totalType == QLatin1String("track"))
            setTracks(value);
        else if (totalType == QLatin1String("release"))
            setReleases(value);
        else if (totalType == QLatin1String("chart"))
            setCharts(value);
    }
}

int ZVOrder::tracks() const
{
    QMutexLocker locker(fieldLock());
    return _tracks;
}

void ZVOrder::setTracks(int count)
{
    QMutexLocker locker(fieldLock());
    _tracks = count;
}

int ZVOrder::releases() const
{
    QMutexLocker locker(fieldLock());
    return _releases;
}

void ZVOrder::setReleases(int count)
{
    QMutexLocker locker(fieldLock());
    _releases = count;
}

int ZVOrder::charts() const
{
    QMutexLocker locker(fieldLock());
    return _charts;
}

void ZVOrder::setCharts(int count)
{
    QMutexLocker locker(fieldLock());
    _charts = count;
}

QVariant ZVOrder::valueForKey(const QString &key) const
{
    if (key == QLatin1String("tracks"))
        return tracks();
    if (key == QLatin1String("releases"))
        return releases();
    if (key == QLatin1String("charts"))
        return charts();
    return ZVObject::valueForKey(key);
}

ZVCacheablePtr ZVOrder::makeEmpty() const
{
    return std::make_shared<ZVOrder>();
}

QString ZVOrder::archiveClassName() const
{
    return QStringLiteral("ZVOrder");
}

QStringList ZVOrder::archiveClassHierarchy() const
{
    // Built once, on the first call, with this class first and its parents after it.
    static const QStringList hierarchy
        = QStringList{QStringLiteral("ZVOrder")} + ZVObject::archiveClassHierarchy();
    return hierarchy;
}
