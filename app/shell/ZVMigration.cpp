#include "ZVMigration.h"

#include "foundation/UserDefaults.h"

#include <QList>
#include <QVariant>

namespace {
constexpr QLatin1StringView kOfInterestCheckInterval{"ofInterestCheckInterval"};
constexpr QLatin1StringView kArtworkTaggingTemplate{"artworkTaggingTemplate"};
constexpr QLatin1StringView kLastRunVersion{"lastRunVersion"};
constexpr QLatin1StringView kTableDefaultsPrefix{"NSTableView"};
// Versions up to 1.5.9 saved table layouts that later versions cannot read, and a check
// interval of 0 that no longer means what it did. Old versions stored their short version
// with the dots removed (1.5.9 as 159); we store the version text.
constexpr qint64 kLastVersionWithOldTables = 159;
constexpr QLatin1StringView kLastVersionWithOldTablesText{"1.5.9"};

QList<int> versionComponents(const QString &version)
{
    QList<int> components;
    for (const QString &part : version.trimmed().split(QLatin1Char('.'))) {
        bool ok = false;
        const int value = part.toInt(&ok);
        components.append(ok && value >= 0 ? value : 0);
    }
    while (!components.isEmpty() && components.last() == 0)
        components.removeLast();
    return components;
}

} // namespace

int ZVMigration::compareVersions(const QString &a, const QString &b)
{
    const QList<int> left = versionComponents(a);
    const QList<int> right = versionComponents(b);
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        const int l = i < left.size() ? left.at(i) : 0;
        const int r = i < right.size() ? right.at(i) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

bool ZVMigration::lastRunVersionIsOld() const
{
    const QVariant stored = _defaults->objectForKey(kLastRunVersion);
    if (stored.typeId() == QMetaType::QString)
        return compareVersions(stored.toString(), kLastVersionWithOldTablesText) <= 0;
    return _defaults->integerForKey(kLastRunVersion) <= kLastVersionWithOldTables;
}

ZVMigration::ZVMigration(zv::UserDefaults *defaults)
    : _defaults(defaults ? defaults : &zv::UserDefaults::standard())
{}

void ZVMigration::migrate()
{
    const bool old = lastRunVersionIsOld();
    // Only an old version's 0: this version's 0 is "Every hour", which the user chose.
    if (old && _defaults->integerForKey(kOfInterestCheckInterval) == 0)
        _defaults->setInteger(1, kOfInterestCheckInterval);
    if (_defaults->integerForKey(kArtworkTaggingTemplate) > 2)
        _defaults->setInteger(1, kArtworkTaggingTemplate);
    if (old)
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
