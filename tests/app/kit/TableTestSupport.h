#pragma once

#include "ZVServices.h"

#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVTrack.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

namespace tabletest {

inline ZVPerformerPtr performer(qint64 identifier, const QString &name, const QString &ref)
{
    auto object = std::make_shared<ZVPerformer>();
    object->setIdentifier(identifier);
    object->setName(name);
    object->setRef(ref);
    return object;
}

// A track with artists and remixers (identifiers from 100 up), a label and a genre.
inline ZVTrackPtr track(qint64 identifier, const QString &name,
                        const QStringList &artists = {}, const QStringList &remixers = {},
                        const QString &label = {})
{
    auto object = std::make_shared<ZVTrack>();
    object->setIdentifier(identifier);
    object->setName(name);
    object->setTrackNumber(int(identifier));
    QList<ZVPerformerPtr> performers;
    // Artists and remixers share one count, artists first: track 2 with two artists and one
    // remixer gets 201, 202 and 203.
    qint64 next = identifier * 100;
    for (const QString &artist : artists)
        performers.append(performer(++next, artist, QStringLiteral("Artist")));
    for (const QString &remixer : remixers)
        performers.append(performer(++next, remixer, QStringLiteral("Remixer")));
    object->setPerformers(performers);
    // An empty text leaves the track without a label.
    if (!label.isEmpty()) {
        auto record = std::make_shared<ZVLabel>();
        record->setIdentifier(identifier + 5000);
        record->setName(label);
        object->setLabel(record);
    }
    auto genre = std::make_shared<ZVGenre>();
    // Every track gets its own genre object, all with the same identifier and name.
    genre->setIdentifier(7);
    genre->setName(QStringLiteral("Techno"));
    object->setGenre(genre);
    return object;
}

// The application's item state, answered from sets of identifiers.
class ItemState : public QObject, public ZVItemStateService
{
public:
    ItemState() { ZVServices::setItemState(this); }
    ~ItemState() override { ZVServices::setItemState(nullptr); }

    bool hasBeenPurchased(const ZVItem &item) override
    {
        return purchased.contains(item.identifier());
    }
    bool isPurchaseRestricted(const ZVItem &item) override
    {
        return restricted.contains(item.identifier());
    }
    bool isInCrate(const ZVItem &item) override
    {
        return crated.contains(item.identifier());
    }

    // Looked up on every question, so a test may add identifiers after the service is installed.
    QSet<qint64> purchased, restricted, crated;
};

// The browser, recording what it was asked to open.
class Browser : public QObject, public ZVBrowserService
{
public:
    Browser() { ZVServices::setBrowser(this); }
    ~Browser() override { ZVServices::setBrowser(nullptr); }

    // Keeps only the name, in the order of the calls, and ignores the flag.
    void showObject(const ZVObjectPtr &object, bool) override { objects.append(object->name()); }
    void showPerformer(const ZVPerformerPtr &performer, bool) override
    {
        performers.append(performer->name());
    }
    void searchForAllMatching(const QString &text) override { searches.append(text); }

    QStringList objects, performers, searches;
};

} // namespace tabletest
