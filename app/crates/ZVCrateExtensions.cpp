/*
 * Works out a crate's cost by walking its track, release and chart entries. Prices come from the
 * entries' items, the surcharge from the entries' own format. totals() runs the four part sums and
 * adds them up, totalPrice() takes its answer from there, and valueForKey() reaches the same
 * functions by name.
 */
#include "ZVCrateExtensions.h"

#include "ZVCrateEntities.h"
#include "ZVItem.h"
#include "ZVObject.h"
#include "ZVTrackContainer.h"

#include "objectstore/ManagedObject.h"

namespace {

ZVItemPtr crateStoredItem(const zv::ManagedObjectPtr &entry)
{
    return ZVCrateEntry::object(*entry);
}

double sumOfPrices(const zv::ManagedObject &crate, const QString &relationship)
{
    double total = 0.0;
    for (const zv::ManagedObjectPtr &entry : crate.objectsForKey(relationship)) {
        // An entry without an item, or an item without a price, counts as 0.0 and does not stop
        // the sum.
        if (const ZVItemPtr item = crateStoredItem(entry))
            total += item->price().value_or(0.0);
    }
    return total;
}

bool isWav(const zv::ManagedObjectPtr &entry)
{
    return ZVCrateEntry::audioFormat(*entry) == QLatin1String("wav");
}

} // namespace

namespace ZVCrateExtensions {

double tracksTotalPrice(const zv::ManagedObject &crate)
{
    return sumOfPrices(crate, QStringLiteral("tracks"));
}

double releasesTotalPrice(const zv::ManagedObject &crate)
{
    return sumOfPrices(crate, QStringLiteral("releases"));
}

double chartsTotalPrice(const zv::ManagedObject &crate)
{
    return sumOfPrices(crate, QStringLiteral("charts"));
}

double wavFee(const zv::ManagedObject &crate)
{
    double fee = 0.0;
    for (const zv::ManagedObjectPtr &entry : crate.objectsForKey(QStringLiteral("tracks"))) {
        if (isWav(entry))
            fee += 1.0;
    }
    for (const zv::ManagedObjectPtr &entry : crate.objectsForKey(QStringLiteral("releases"))) {
        // Null when the item is missing or holds no tracks; such a release adds no fee, even in
        // "wav".
        const auto release = std::dynamic_pointer_cast<ZVTrackContainer>(crateStoredItem(entry));
        if (isWav(entry) && release)
            fee += double(release->numberOfTracks());
    }
    for (const zv::ManagedObjectPtr &entry : crate.objectsForKey(QStringLiteral("charts"))) {
        if (isWav(entry))
            fee += 10.0;
    }
    return fee;
}

double totalPrice(const zv::ManagedObject &crate)
{
    return totals(crate).total;
}

Totals totals(const zv::ManagedObject &crate)
{
    Totals totals;
    totals.tracks = tracksTotalPrice(crate);
    totals.releases = releasesTotalPrice(crate);
    totals.charts = chartsTotalPrice(crate);
    totals.wavFee = wavFee(crate);
    totals.total = totals.tracks + totals.releases + totals.charts + totals.wavFee;
    return totals;
}

QVariant valueForKey(const zv::ManagedObject &crate, const QString &key)
{
    using Computation = double (*)(const zv::ManagedObject &);
    static const QHash<QString, Computation> computations{
        {QStringLiteral("tracksTotalPrice"), &tracksTotalPrice},
        {QStringLiteral("releasesTotalPrice"), &releasesTotalPrice},
        {QStringLiteral("chartsTotalPrice"), &chartsTotalPrice},
        {QStringLiteral("wavFee"), &wavFee},
        {QStringLiteral("totalPrice"), &totalPrice},
    };
    // An unknown key yields a null function pointer and so a null variant, which callers can tell
    // from the 0.0 of an empty crate.
    const Computation computation = computations.value(key);
    return computation ? QVariant(computation(crate)) : QVariant();
}

} // namespace ZVCrateExtensions
