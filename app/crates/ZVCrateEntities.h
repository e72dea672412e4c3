#pragma once

#include "ZVModelTypes.h"
#include "ZVObject.h"
#include "objectstore/ManagedObject.h"

#include <QDateTime>
#include <QString>

// Typed reads and writes of the crate entities' attributes, for the crates code. The store
// keeps them under their names ("name", "default", "object", ...), which its predicates,
// fetch templates and the interface's bindings go on using.

// A crate: a VirtualCrate object.
class ZVVirtualCrate
{
public:
    ZVVirtualCrate() = delete;

    static QString name(const zv::ManagedObject &crate) { return text(crate, u"name"); }
    static void setName(zv::ManagedObject &crate, const QString &name)
    {
        crate.setValue(name, QStringLiteral("name"));
    }
    // The crate that takes items added without a crate chosen.
    static bool isDefault(const zv::ManagedObject &crate) { return flag(crate, u"default"); }
    static void setDefault(zv::ManagedObject &crate, bool isDefault)
    {
        crate.setValue(isDefault, QStringLiteral("default"));
    }
    // Taken by a running upload to the store cart: it takes no items meanwhile.
    static bool isLocked(const zv::ManagedObject &crate) { return flag(crate, u"locked"); }
    static void setLocked(zv::ManagedObject &crate, bool locked)
    {
        crate.setValue(locked, QStringLiteral("locked"));
    }
    static void setDateCreated(zv::ManagedObject &crate, const QDateTime &date)
    {
        crate.setValue(date, QStringLiteral("dateCreated"));
    }
    // The crate-sharing service's identifier, link and expiry of the crate's share.
    static QString shareID(const zv::ManagedObject &crate) { return text(crate, u"shareID"); }
    static void setShareID(zv::ManagedObject &crate, const QString &identifier)
    {
        crate.setValue(identifier, QStringLiteral("shareID"));
    }
    static QString shareURL(const zv::ManagedObject &crate) { return text(crate, u"shareURL"); }
    static void setShareURL(zv::ManagedObject &crate, const QString &url)
    {
        crate.setValue(url, QStringLiteral("shareURL"));
    }
    static QDateTime shareValidUntil(const zv::ManagedObject &crate)
    {
        return crate.valueForKey(QStringLiteral("shareValidUntil")).toDateTime();
    }
    static void setShareValidUntil(zv::ManagedObject &crate, const QDateTime &until)
    {
        crate.setValue(until, QStringLiteral("shareValidUntil"));
    }

private:
    // The key of a literal, without a copy.
    static QString key(QStringView literal)
    {
        return QString::fromRawData(literal.data(), literal.size());
    }
    static QString text(const zv::ManagedObject &crate, QStringView name)
    {
        return crate.valueForKey(key(name)).toString();
    }
    static bool flag(const zv::ManagedObject &crate, QStringView name)
    {
        return crate.valueForKey(key(name)).toBool();
    }
};

// An entry of a crate: a TrackInCrate, ReleaseInCrate or ChartInCrate object.
class ZVCrateEntry
{
public:
    ZVCrateEntry() = delete;

    // The entry's store item (the decoded "object") as a T; null when it has none, or when
    // it is not a T.
    template<class T = ZVItem>
    static std::shared_ptr<T> object(const zv::ManagedObject &entry)
    {
        return zvObjectFromVariant<T>(entry.valueForKey(QStringLiteral("object")));
    }
    static void setObject(zv::ManagedObject &entry, const ZVObjectPtr &item)
    {
        entry.setValue(zvObjectVariant(item), QStringLiteral("object"));
    }
    // The store item's identifier.
    static void setIdentifier(zv::ManagedObject &entry, qint64 identifier)
    {
        entry.setValue(identifier, QStringLiteral("identifier"));
    }
    // "mp3", "mp4" or "wav".
    static QString audioFormat(const zv::ManagedObject &entry)
    {
        return entry.valueForKey(QStringLiteral("audioFormat")).toString();
    }
    static void setAudioFormat(zv::ManagedObject &entry, const QString &format)
    {
        entry.setValue(format, QStringLiteral("audioFormat"));
    }
    static void setDateAddedToCrate(zv::ManagedObject &entry, const QDateTime &date)
    {
        entry.setValue(date, QStringLiteral("dateAddedToCrate"));
    }
    // The currency and the store account in force when the item was added.
    static void setCurrencyId(zv::ManagedObject &entry, const QString &currency)
    {
        entry.setValue(currency, QStringLiteral("currencyId"));
    }
    static void setUser(zv::ManagedObject &entry, const QString &user)
    {
        entry.setValue(user, QStringLiteral("user"));
    }
};
