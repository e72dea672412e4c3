#include "ZVCrateUtils.h"

#include "CratesLogging.h"

#include "ZVExtensions.h"

#include "ZVChart.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/Logging.h"
#include "foundation/UserDefaults.h"

namespace {

const QString kClassName = QStringLiteral("ZVCrateUtils");

QString inCrateTemplate(const ZVItem &item)
{
    if (dynamic_cast<const ZVTrack *>(&item))
        return QStringLiteral("trackInCrateForIdentifier");
    if (dynamic_cast<const ZVRelease *>(&item))
        return QStringLiteral("releaseInCrateForIdentifier");
    if (dynamic_cast<const ZVChart *>(&item))
        return QStringLiteral("chartInCrateForIdentifier");
    return {};
}

bool trackPurchased(const ZVItem &track, zv::ManagedObjectContext &context)
{
    if (!track.identifierValue())
        return false;
    return ZVExtensions::countFor(context, *track.identifierValue(),
                                  QStringLiteral("purchasedForIdentifier"))
           > 0;
}

} // namespace

bool ZVCrateUtils::crateContainsItem(const ZVItem &item, zv::ManagedObjectContext &context)
{
    const QString templateName = inCrateTemplate(item);
    if (templateName.isEmpty() || !item.identifierValue())
        return false;
    const qint64 count = ZVExtensions::countFor(context, *item.identifierValue(), templateName);
    if (count < 0) {
        ZV_LOG_CLASS(lcCrates, kClassName, QStringLiteral("crateContainsItem"),
                     QStringLiteral("count failed for %1").arg(*item.identifierValue()));
        return true;
    }
    return count > 0;
}

bool ZVCrateUtils::hasItemAlreadyBeenPurchased(const ZVItem &item,
                                               zv::ManagedObjectContext &context)
{
    if (zv::UserDefaults::standard().stringForKey(QStringLiteral("trackmoorUsername")).isEmpty())
        return false;
    if (dynamic_cast<const ZVTrack *>(&item))
        return trackPurchased(item, context);
    if (const auto *container = dynamic_cast<const ZVTrackContainer *>(&item)) {
        for (const ZVTrackPtr &track : container->tracks()) {
            if (track && trackPurchased(*track, context))
                return true;
        }
    }
    return false;
}

void ZVCrateUtils::addItemToDefaultCrate(const ZVItemPtr &item, bool notify)
{
    if (!item)
        return;
    qCInfo(lcCrates).noquote() << zv::classLogLine(
        kClassName, QStringLiteral("addItemToDefaultCrate"),
        QStringLiteral("%1 (notify %2): no crates yet")
            .arg(item->identifierValue().value_or(0))
            .arg(notify ? QStringLiteral("yes") : QStringLiteral("no")));
}
