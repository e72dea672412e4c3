#pragma once

#include <QString>
#include <QVariant>

namespace zv {
class ManagedObject;
}

// What a crate (a VirtualCrate object) will cost, computed from its entries at each read:
// the prices of its tracks, releases and charts in the currency now set ("currencyId"), the
// surcharge for entries in "wav", and their sum. Nothing is stored. On the crate's thread.
namespace ZVCrateExtensions {

double tracksTotalPrice(const zv::ManagedObject &crate);
double releasesTotalPrice(const zv::ManagedObject &crate);
double chartsTotalPrice(const zv::ManagedObject &crate);
// 1.0 per "wav" track, the track count of a "wav" release, 10.0 per "wav" chart.
double wavFee(const zv::ManagedObject &crate);
double totalPrice(const zv::ManagedObject &crate);

// All of the above from one read of the entries each needs (total is their sum, added as
// totalPrice() adds it), for a view that shows them together.
struct Totals
{
    double tracks = 0.0;
    double releases = 0.0;
    double charts = 0.0;
    double wavFee = 0.0;
    double total = 0.0;
};
Totals totals(const zv::ManagedObject &crate);

// The value of "tracksTotalPrice", "releasesTotalPrice", "chartsTotalPrice", "wavFee" or
// "totalPrice" as a double; null for any other key.
QVariant valueForKey(const zv::ManagedObject &crate, const QString &key);

} // namespace ZVCrateExtensions
