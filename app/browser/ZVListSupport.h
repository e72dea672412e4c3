#pragma once

#include "ZVModelTypes.h"
#include "ZVObject.h"
#include "ZVTableColumn.h"
#include "foundation/NotificationCenter.h"
#include "ui/ArrayController.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace zv {
class ManagedObject;
}

class QMenu;
class QObject;
class ZVController;
class ZVItem;
class ZVObject;
class ZVTableView;

// What the catalogue's lists, panes and panel share: the player's current track, their
// observations and the texts of their tooltips. Main thread only.
namespace ZVListSupport {

// The track last handed to the player, or null.
ZVTrackPtr currentTrack();
// Redraws one column of a table (nothing when the table has no such column).
void redrawColumn(ZVTableView *table, const QString &columnIdentifier);

// Observes the three playback notifications (any sender); the observers go with context.
QList<zv::ObserverToken>
observePlayback(QObject *context, const std::function<void(const zv::Notification &)> &handler);
// Observes the changes of the application's main store context: the handler hears each of
// them; the observer goes with context.
zv::ObserverToken
observeMainContextChanges(QObject *context,
                          const std::function<void(const zv::Notification &)> &handler);
// Observes changes of the of-interest rules.
zv::ObserverToken observeOfInterestCriteria(QObject *context, const std::function<void()> &handler);
void removeObservers(QList<zv::ObserverToken> &tokens);
// Keeps a list of store objects current: its played column is redrawn at each playback change
// while the controller's view is on screen, and its rows forget their cached relevance when
// the of-interest rules change. The observers go with the controller.
QList<zv::ObserverToken> observePlayedAndRelevance(ZVController *controller, ZVTableView *table,
                                                   zv::ArrayController *rows,
                                                   const QString &playedColumn);
// Empties the menu and fills it with the crate entries for the item (none without an item);
// choosing one hands its crate to choose while context lives.
void fillCrateMenu(QMenu *menu, const ZVItemPtr &item, QObject *context,
                   std::function<void(const std::shared_ptr<zv::ManagedObject> &crate)> choose);
// Buys the item into the crate a crate menu's entry holds, or, given none, into the default
// crate (the notice names it).
void buyInto(const QVariant &crate, const ZVItemPtr &item);
// Highlights the rows of items of interest, in a crate, bought, and not for sale to the user.
void highlightItemStates(ZVTableView *table);

// Whether the change holds, among its inserted (and, when asked, deleted) objects, an entry
// of one of the entities whose stored item ("object") passes the test.
bool changeHasEntry(const zv::Notification &notification, const QStringList &entityNames,
                    bool lookAtDeleted, const std::function<bool(const ZVObjectPtr &)> &matches);

// Forgets the cached of-interest relevance of each row's store object.
void resetRelevance(const QVariantList &rows);

// Tooltips: "Playing" for the item of the current track, else "Played" once played, else
// none; "This item is "Of Interest"" for relevance 2, else none; the reason the item cannot
// be bought, or none.
QString playedStatusToolTip(const ZVItem &item);
QString flagsToolTip(const ZVObject &object);
QString buyToolTip(const ZVItem &item);

// The tooltip of a "Played Status" or "Flags" cell of the item's row; none for other columns.
QString markToolTip(const ZVItem &item, const QString &columnIdentifier);

// The columns the item lists share, each under its English name: "Played Status" (the played
// mark of the store object at keyPath) and "Flags" (the of-interest flag), narrow and headed
// by an image; "Artist" or "Remixer" (hidden at first: the performers of that role, linked);
// "Artist / Remixer" (the performers of every role, linked), "Label" (the item's label, a
// link whose click sends the action with the table) and "Released / Price" (the release date
// over the price).
ZVTableColumn playedColumn(const QString &keyPath = QStringLiteral("self"));
ZVTableColumn flagsColumn();
ZVTableColumn performerColumn(const QString &role);
ZVTableColumn artistRemixerColumn();
ZVTableColumn labelColumn(const std::function<void(ZVTableView *)> &action);
ZVTableColumn releasedPriceColumn();

// The arranged rows of the controller that are store objects of the class T, in order.
template<class T>
QList<std::shared_ptr<T>> arrangedObjectsOfClass(const zv::ArrayController &controller)
{
    QList<std::shared_ptr<T>> objects;
    for (const QVariant &row : controller.arrangedObjects())
        if (std::shared_ptr<T> object = zvObjectFromVariant<T>(row))
            objects.append(object);
    return objects;
}

// Selects the row and scrolls the table to it.
void selectAndShowRow(zv::ArrayController &controller, ZVTableView *table, int row);

// Selects and shows the first of the arranged objects of class T with the identifier; false
// when none has it.
template<class T>
bool selectObjectWithIdentifier(zv::ArrayController &controller, ZVTableView *table,
                                qint64 identifier)
{
    const QList<std::shared_ptr<T>> objects = arrangedObjectsOfClass<T>(controller);
    for (int row = 0; row < objects.size(); ++row) {
        if (objects.at(row)->identifier() == identifier) {
            selectAndShowRow(controller, table, row);
            return true;
        }
    }
    return false;
}

// Whether the item is of the class T and the controller arranges one with its identifier.
template<class T>
bool arrangesItemOfClass(const zv::ArrayController &controller, const ZVObjectPtr &item)
{
    const auto wanted = std::dynamic_pointer_cast<T>(item);
    if (!wanted)
        return false;
    for (const QVariant &row : controller.arrangedObjects()) {
        const std::shared_ptr<T> listed = zvObjectFromVariant<T>(row);
        if (listed && listed->identifier() == wanted->identifier())
            return true;
    }
    return false;
}

} // namespace ZVListSupport
