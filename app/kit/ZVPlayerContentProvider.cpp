#include "ZVPlayerContentProvider.h"

#include "ZVKitServices.h"

#include "ZVItem.h"

std::shared_ptr<ZVPlayerContentProvider>
ZVPlayerContentProvider::withTracks(const QVariantList &items, const QVariant &selecting)
{
    std::shared_ptr<ZVPlayerContentProvider> provider(new ZVPlayerContentProvider);
    provider->setContent(items);
    const qsizetype index = provider->indexOfContentObject(selecting);
    if (index >= 0)
        provider->setSelectionIndex(index);
    return provider;
}

std::shared_ptr<ZVPlayerContentProvider>
ZVPlayerContentProvider::withContent(const QVariantList &items)
{
    std::shared_ptr<ZVPlayerContentProvider> provider(new ZVPlayerContentProvider);
    provider->setContent(items);
    provider->setSelectionIndex(items.isEmpty() ? -1 : 0);
    return provider;
}

std::shared_ptr<ZVPlayerContentProvider>
ZVPlayerContentProvider::withContent(const QVariantList &items, const QVariant &selecting)
{
    return withTracks(items, selecting);
}

ZVItemPtr ZVPlayerContentProvider::itemAt(qsizetype index) const
{
    return zv::archivableCast<ZVItem>(valueForKeyPath(arrangedObjectAt(index), _prefix));
}

QList<ZVItemPtr> ZVPlayerContentProvider::selectedItems() const
{
    QList<ZVItemPtr> items;
    for (qsizetype index : selectionIndexes())
        if (ZVItemPtr item = itemAt(index))
            items.append(item);
    return items;
}

void ZVPlayerContentProvider::play()
{
    ZVKitServices::play(shared_from_this());
}

void ZVPlayerContentProvider::addToPlaylist()
{
    ZVKitServices::addToPlaylist(shared_from_this());
}
