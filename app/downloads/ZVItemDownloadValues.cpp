/*
 * Turns an item's release date, performers and identifier into text for the naming templates. The
 * date functions share one helper and differ in their pattern alone, and the two performer
 * functions pass the same list to one formatter with a different role.
 */
#include "ZVItemDownloadValues.h"

#include "ZVItem.h"
#include "ZVPerformer.h"

#include <QDateTime>

namespace {

// Local time is applied before formatting, so an instant of 23:30 UTC on 31 December gives the
// next year at UTC+1.
QString releasedWith(const ZVItem &item, const char *pattern)
{
    const QDateTime released = item.dateReleased();
    if (!released.isValid())
        return QString();
    // QDateTime formats in the Gregorian calendar whatever the locale's own calendar is.
    return released.toLocalTime().toString(QLatin1String(pattern));
}

} // namespace

QString zvReleasedYear(const ZVItem &item)
{
    return releasedWith(item, "yyyy");
}

QString zvReleasedMonth(const ZVItem &item)
{
    return releasedWith(item, "MM");
}

QString zvReleasedDayOfMonth(const ZVItem &item)
{
    return releasedWith(item, "dd");
}

QString zvArtists(const ZVItem &item)
{
    return ZVPerformer::formatPerformers(item.performers(), QStringLiteral("Artist"));
}

QString zvRemixers(const ZVItem &item)
{
    return ZVPerformer::formatPerformers(item.performers(), QStringLiteral("Remixer"));
}

QString zvIdentifierAsString(const ZVObject &object)
{
    return QString::number(object.identifier());
}
