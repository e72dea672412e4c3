/*
 * Supplies the pieces that item lists have in common: observers, redraws, crate menus, tooltips
 * and ready-made columns. It keeps no state of its own: observers are tied to a context object
 * from the caller, and their tokens are returned for removeObservers().
 * observePlayedAndRelevance() joins the playback and of-interest observers with redrawColumn() and
 * resetRelevance(), so that the marks of a list are refreshed without replacing its rows.
 */
#include "ZVListSupport.h"

#include "ZVServices.h"
#include "ZVController.h"
#include "ZVItem.h"
#include "AppControllerInterface.h"
#include "ZVItemState.h"
#include "ZVLabelCell.h"
#include "ZVOfInterestFlagTransformer.h"
#include "ZVPerformerCell.h"
#include "ZVPlayerNotifications.h"
#include "ZVStandardTextCell.h"
#include "ZVTableView.h"
#include "ZVTrackPriceReleasedCell.h"
#include "ZVView.h"
#include "objectstore/ManagedObject.h"
#include "objectstore/ManagedObjectContext.h"
#include "ZVSharedNotifications.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace ZVListSupport {

ZVTrackPtr currentTrack()
{
    return ZVApplication::currentTrack();
}

void redrawColumn(ZVTableView *table, const QString &columnIdentifier)
{
    if (!table)
        return;
    const int column = table->columnWithIdentifier(columnIdentifier);
    if (column < 0 || table->isColumnHidden(column))
        return;
    // Only the strip of this column is repainted, over the full height of the viewport: a column
    // at x 230 and 22 wide in a viewport 400 high gives the rectangle (230, 0, 22, 400).
    QWidget *viewport = table->viewport();
    viewport->update(QRect(table->columnViewportPosition(column), 0, table->columnWidth(column),
                           viewport->height()));
}

QList<zv::ObserverToken>
observePlayback(QObject *context, const std::function<void(const zv::Notification &)> &handler)
{
    auto &center = zv::NotificationCenter::defaultCenter();
    QList<zv::ObserverToken> tokens;
    // All three names share one handler, which has to look at the notification itself to tell a
    // start from a stop or a finish.
    for (const zv::NotificationName name :
         {playbackDidStartNotification, playbackDidStopNotification, playbackDidFinishNotification})
        tokens.append(center.addObserver(name, nullptr, context, handler));
    return tokens;
}

zv::ObserverToken
observeMainContextChanges(QObject *context,
                          const std::function<void(const zv::Notification &)> &handler)
{
    return zv::NotificationCenter::defaultCenter().addObserver(
        zv::kManagedObjectContextObjectsDidChangeNotification, nullptr, context,
        [handler](const zv::Notification &notification) {
            // The observer is registered for any sender, so the changes of other contexts arrive
            // here too and are dropped at delivery.
            if (ZVApplication::isMainContext(notification.object))
                handler(notification);
        });
}

zv::ObserverToken observeOfInterestCriteria(QObject *context, const std::function<void()> &handler)
{
    return zv::NotificationCenter::defaultCenter().addObserver(
        ZVOfInterestMatchCriteriaDidChange, nullptr, context,
        [handler](const zv::Notification &) { handler(); });
}

QList<zv::ObserverToken> observePlayedAndRelevance(ZVController *controller, ZVTableView *table,
                                                   zv::ArrayController *rows,
                                                   const QString &playedColumn)
{
    // The handlers hold plain pointers to the table and the rows, but the observers live as long
    // as the controller; both objects must therefore last as long as it does, or the tokens be
    // removed first.
    QList<zv::ObserverToken> tokens
        = observePlayback(controller, [controller, table, playedColumn](const zv::Notification &) {
              if (controller->isViewOnScreen())
                  redrawColumn(table, playedColumn);
          });
    // Unlike the playback handler, this one doesn't ask whether the view is on screen: the
    // relevance is cached, and a list skipped now would keep its outdated values.
    tokens.append(observeOfInterestCriteria(controller, [table, rows] {
        resetRelevance(rows->arrangedObjects());
        table->viewport()->update();
    }));
    return tokens;
}

void selectAndShowRow(zv::ArrayController &controller, ZVTableView *table, int row)
{
    controller.setSelectionIndex(row);
    // The same number serves as the index among the arranged objects and as the model row, so the
    // table must be showing this controller's rows.
    table->scrollTo(table->model()->index(row, 0));
}

void buyInto(const QVariant &crate, const ZVItemPtr &item)
{
    // An invalid variant, such as a default-constructed one, means that no crate was chosen.
    if (crate.isValid())
        ZVServices::addToCrate(crate.value<zv::ManagedObjectPtr>(), item);
    else
        ZVServices::addItemToDefaultCrate(item, true); // the notice names the crate
}

void fillCrateMenu(QMenu *menu, const ZVItemPtr &item, QObject *context,
                   std::function<void(const std::shared_ptr<zv::ManagedObject> &crate)> choose)
{
    // Clearing comes before the test for an item, so that a menu filled for an earlier item
    // doesn't keep its entries when there is none now.
    menu->clear();
    if (!item)
        return;
    // The guard becomes null when the context is destroyed, and an entry chosen after that does
    // nothing. A null context makes the entries inert from the start.
    QPointer<QObject> alive(context);
    menu->addActions(ZVServices::crateMenuItems(
        item, menu, [alive, choose = std::move(choose)](const zv::ManagedObjectPtr &crate) {
            if (alive)
                choose(crate);
        }));
}

void highlightItemStates(ZVTableView *table)
{
    table->setHighlightItemsOfInterest(true);
    table->setHighlightItemsInCrate(true);
    table->setHighlightItemsPurchased(true);
    table->setHighlightItemsRestricted(true);
}

void removeObservers(QList<zv::ObserverToken> &tokens)
{
    for (zv::ObserverToken token : std::as_const(tokens))
        zv::NotificationCenter::defaultCenter().removeObserver(token);
    // Emptying the list makes a second call harmless, as no token is removed twice.
    tokens.clear();
}

bool changeHasEntry(const zv::Notification &notification, const QStringList &entityNames,
                    bool lookAtDeleted, const std::function<bool(const ZVObjectPtr &)> &matches)
{
    // Updated objects are not looked at, only inserted and, on request, deleted ones. A key absent
    // from the notification yields an empty list.
    QStringList keys{zv::kInsertedObjectsKey};
    if (lookAtDeleted)
        keys.append(zv::kDeletedObjectsKey);
    for (const QString &key : std::as_const(keys)) {
        const QVariantList objects = notification.userInfo.value(key).toList();
        for (const QVariant &value : objects) {
            const auto entry = value.value<zv::ManagedObjectPtr>();
            if (!entry || !entityNames.contains(entry->entityName()))
                continue;
            // The test is applied to the item the entry refers to, not to the entry itself. An
            // entry without an item is skipped, so matches never receives null, and the first
            // match ends the search.
            const ZVObjectPtr item
                = zvObjectFromVariant<ZVObject>(entry->valueForKey(QStringLiteral("object")));
            if (item && matches(item))
                return true;
        }
    }
    return false;
}

void resetRelevance(const QVariantList &rows)
{
    for (const QVariant &row : rows)
        if (const ZVObjectPtr object = zvObjectFromVariant<ZVObject>(row))
            ZVItemState::setRelevance(*object, 0);
}

QString playedStatusToolTip(const ZVItem &item)
{
    // Playing is tested first, because an item that is playing may count as played as well.
    if (ZVItemState::isPlaying(item))
        return QCoreApplication::translate("ZVLists", "Playing");
    if (ZVItemState::played(item))
        return QCoreApplication::translate("ZVLists", "Played");
    return {};
}

QString flagsToolTip(const ZVObject &object)
{
    if (ZVItemState::relevance(object) == 2)
        return QCoreApplication::translate("ZVLists", "This item is \"Of Interest\"");
    return {};
}

QString buyToolTip(const ZVItem &item)
{
    QString reason;
    if (ZVItemState::canPurchase(item, &reason))
        return {};
    // A null string is returned only for an item that can be bought. A refusal without a reason
    // gives a string that is not null, so isNull() tells the two cases apart.
    return reason.isNull() ? QString(QLatin1String("")) : reason;
}

QString markToolTip(const ZVItem &item, const QString &columnIdentifier)
{
    // These are the untranslated identifiers set by playedColumn() and flagsColumn(); if one is
    // renamed in only one place, its tooltip disappears.
    if (columnIdentifier == QLatin1String("Played Status"))
        return playedStatusToolTip(item);
    if (columnIdentifier == QLatin1String("Flags"))
        return flagsToolTip(item);
    return {};
}

ZVTableColumn playedColumn(const QString &keyPath)
{
    ZVTableColumn played(QStringLiteral("Played Status"), {}, keyPath,
                         QStringLiteral("ZVPlayedTransformer"), new ZVStandardTextCell, 22, 22);
    played.headerImageName = QStringLiteral("played_header_16");
    played.alignment = Qt::AlignCenter;
    return played;
}

ZVTableColumn flagsColumn()
{
    // The key path "self" passes the whole object, which the transformer needs to read its
    // relevance. The transformer is referred to by name and so has to be registered under kName.
    ZVTableColumn flags(QStringLiteral("Flags"), {}, QStringLiteral("self"),
                        ZVOfInterestFlagTransformer::kName, new ZVStandardTextCell, 22, 22);
    flags.headerImageName = QStringLiteral("flag_header_16");
    flags.alignment = Qt::AlignCenter;
    return flags;
}

ZVTableColumn performerColumn(const QString &role)
{
    // Any role other than "Artist" is titled "Remixer", while the role itself stays untranslated
    // as the column's identifier and is what the cell receives.
    const QString title = role == QLatin1String("Artist")
                              ? QCoreApplication::translate("ZVListSupport", "Artist")
                              : QCoreApplication::translate("ZVListSupport", "Remixer");
    return {role, title, QStringLiteral("self"), {}, new ZVPerformerCell(role), 140, 20, true};
}

ZVTableColumn artistRemixerColumn()
{
    // The cell receives the whole object, so sorting needs a key path of its own that leads to
    // text.
    return ZVTableColumn::sorted(QStringLiteral("Artist / Remixer"),
                                 QCoreApplication::translate("ZVListSupport", "Artist / Remixer"),
                                 QStringLiteral("self"), new ZVPerformerCell(QStringLiteral("All")),
                                 160, QStringLiteral("sortablePerformersString"));
}

ZVTableColumn labelColumn(const std::function<void(ZVTableView *)> &action)
{
    auto *cell = new ZVLabelCell;
    cell->setAction(action);
    // The value shown is the label object; the rows are ordered by its name.
    return ZVTableColumn::sorted(QStringLiteral("Label"),
                                 QCoreApplication::translate("ZVListSupport", "Label"),
                                 QStringLiteral("label"), cell, 120, QStringLiteral("label.name"));
}

ZVTableColumn releasedPriceColumn()
{
    // Only the release date decides the order; the price has no part in it. The comparison is
    // given explicitly as Compare.
    return ZVTableColumn::sorted(QStringLiteral("Released / Price"),
                                 QCoreApplication::translate("ZVListSupport", "Released / Price"),
                                 QStringLiteral("self"), new ZVTrackPriceReleasedCell, 90,
                                 QStringLiteral("dateReleased"), zv::SortComparison::Compare);
}

} // namespace ZVListSupport
