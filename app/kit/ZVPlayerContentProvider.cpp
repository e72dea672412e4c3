/*
 * Builds the provider with its selection and resolves its rows to playable items. The factories
 * fill the content first and select afterwards, since a selection is an index into that content.
 * The playback methods then hand the shared provider itself to ZVServices, and continuous playback
 * finds its place in the arranged rows again by identifier, not by the selection.
 */
#include "ZVPlayerContentProvider.h"

#include "ZVServices.h"

#include "ZVItem.h"
#include "ZVObject.h"

#include "foundation/UserDefaults.h"

std::shared_ptr<ZVPlayerContentProvider>
ZVPlayerContentProvider::withTracks(const QVariantList &items, const QVariant &selecting)
{
    // The constructor is private, which std::make_shared could not reach. The object has to be
    // owned by a shared_ptr before play() or addToPlaylist() calls shared_from_this().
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
    // A row that does not lead to an item is skipped, so the result can be shorter than the
    // selection.
    for (qsizetype index : selectionIndexes())
        if (ZVItemPtr item = itemAt(index))
            items.append(item);
    return items;
}

void ZVPlayerContentProvider::play()
{
    ZVServices::play(shared_from_this());
}

void ZVPlayerContentProvider::addToPlaylist()
{
    ZVServices::addToPlaylist(shared_from_this());
}

void ZVPlayerContentProvider::handleDoubleClick(QObject *)
{
    if (zv::UserDefaults::standard().integerForKey(kDoubleClickKey) == 0)
        play();
    else
        addToPlaylist();
}

ZVItemPtr ZVPlayerContentProvider::nextContentAfter(const ZVObjectPtr &item) const
{
    if (!item) {
        const QList<qsizetype> selection = selectionIndexes();
        return selection.isEmpty() ? nullptr : itemAt(selection.first());
    }
    const qsizetype index = indexOfItemForIdentifier(item->identifier());
    // The last row has no successor: with three rows, index 2 gives 2 + 1 >= 3 and so null.
    if (index < 0 || index + 1 >= arrangedCount())
        return nullptr;
    return itemAt(index + 1);
}

qsizetype ZVPlayerContentProvider::indexOfItemForIdentifier(qint64 identifier) const
{
    const QVariantList &rows = arrangedObjects();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (auto object = zv::archivableCast<ZVObject>(rows.at(i))) {
            if (object->hasIdentifier() && object->identifier() == identifier)
                return i;
            continue;
        }
        // A failed conversion yields 0, so without ok such a row would match the identifier 0.
        bool ok = false;
        const qint64 own
            = valueForKeyPath(rows.at(i), QStringLiteral("identifier")).toLongLong(&ok);
        if (ok && own == identifier)
            return i;
    }
    return -1;
}
