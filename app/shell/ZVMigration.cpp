#include "ZVMigration.h"

#include "foundation/UserDefaults.h"

namespace {
const QString kOfInterestCheckInterval = QStringLiteral("ofInterestCheckInterval");
const QString kArtworkTaggingTemplate = QStringLiteral("artworkTaggingTemplate");
const QString kLastRunVersion = QStringLiteral("lastRunVersion");
const QString kTableDefaultsPrefix = QStringLiteral("NSTableView");
// Versions up to 1.5.9 saved table layouts that later versions cannot read.
constexpr qint64 kLastVersionWithOldTables = 159;
} // namespace

ZVMigration::ZVMigration(zv::UserDefaults *defaults)
    : _defaults(defaults ? defaults : &zv::UserDefaults::standard())
{}

void ZVMigration::migrate()
{
    if (_defaults->integerForKey(kOfInterestCheckInterval) == 0)
        _defaults->setInteger(1, kOfInterestCheckInterval);
    if (_defaults->integerForKey(kArtworkTaggingTemplate) > 2)
        _defaults->setInteger(1, kArtworkTaggingTemplate);
    if (_defaults->integerForKey(kLastRunVersion) <= kLastVersionWithOldTables)
        clearTableDefaults();
}

void ZVMigration::clearTableDefaults()
{
    const QStringList keys = _defaults->dictionaryRepresentation().keys();
    for (const QString &key : keys) {
        if (key.startsWith(kTableDefaultsPrefix))
            _defaults->removeObjectForKey(key);
    }
}
