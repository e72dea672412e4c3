/*
 * Fills a menu's of-interest entries from the selection of the focused table and carries out what
 * those entries trigger. Entries are recognised by a number kept as a property on their action, so
 * building, updating and enabling a menu share tags and no pointers. The objects an entry stands
 * for travel in the action's data, and the commands read them from there instead of asking for the
 * selection again. Single entries ask for a save with their change, while add-all and remove-all
 * make all their changes first and then save once through the controller.
 */
#include "ZVOfInterestMenus.h"

#include "ZVOfInterestController.h"
#include "ZVOfInterestUtils.h"
#include "ZVActions.h"

#include "ZVGenre.h"
#include "ZVItem.h"
#include "ZVItemState.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVTableView.h"

#include "ui/Responder.h"

#include <QAction>
#include <QMenu>

#include <type_traits>

namespace {

// The order matters to performEntryAction: the position modulo 3 gives the kind, and positions 0
// to 2 mean add. removeLabelFromOfInterest at position 4 therefore reads as label (4 % 3 = 1) and
// remove.
const QStringList kSingleEntryActions{
    zv::actions::addPerformerToOfInterest,  zv::actions::addLabelToOfInterest,
    zv::actions::addGenreToOfInterest,      zv::actions::removePerformerFromOfInterest,
    zv::actions::removeLabelFromOfInterest, zv::actions::removeGenreFromOfInterest};

// Searches the menu's own level, not its submenus. The first match wins, and null means the menu
// has no such entry, which the callers test for.
QAction *actionWithTag(QMenu *menu, int tag)
{
    for (QAction *action : menu->actions()) {
        bool ok = false;
        // An action without the property, such as a separator, converts to 0 and would pass for
        // tag 0; ok is false for it and keeps it out.
        if (action->property(ZVOfInterestController::kTagProperty).toInt(&ok) == tag && ok)
            return action;
    }
    return nullptr;
}

// Makes the performers, labels or genres of interest (add) or no longer.
template<class T>
void changeOfInterest(const QList<std::shared_ptr<T>> &objects, bool add, bool save,
                      ZVStoreStack &store)
{
    // The kind is settled at compile time, and a T that is neither performer nor label is handled
    // as a genre.
    if constexpr (std::is_same_v<T, ZVPerformer>)
        add ? ZVOfInterestUtils::addPerformers(objects, save, store)
            : ZVOfInterestUtils::removePerformers(objects, save, store);
    else if constexpr (std::is_same_v<T, ZVLabel>)
        add ? ZVOfInterestUtils::addLabels(objects, save, store)
            : ZVOfInterestUtils::removeLabels(objects, save, store);
    else
        add ? ZVOfInterestUtils::addGenres(objects, save, store)
            : ZVOfInterestUtils::removeGenres(objects, save, store);
}

// The object in value as a T, alone in a list (null when it is none).
template<class T>
QList<std::shared_ptr<T>> entryAs(const QVariant &value)
{
    return {zvObjectFromVariant<T>(value)};
}

} // namespace

ZVOfInterestMenus::ZVOfInterestMenus(ZVOfInterestController &controller)
    : _controller(controller)
{}

void ZVOfInterestMenus::addTaggedEntries(QMenu *menu)
{
    if (!menu)
        return;
    // The position in this array becomes the tag, so the order must match the fills table in
    // updateMainMenu. QT_TR_NOOP marks the texts for translation and tr() looks them up below.
    const char *const titles[]
        = {QT_TR_NOOP("Add Artist"),    QT_TR_NOOP("Add Label"),    QT_TR_NOOP("Add Genre"),
           QT_TR_NOOP("Remove Artist"), QT_TR_NOOP("Remove Label"), QT_TR_NOOP("Remove Genre")};
    for (int tag = 0; tag < 6; ++tag) {
        if (tag == 3)
            menu->addSeparator();
        QMenu *submenu = menu->addMenu(tr(titles[tag]));
        // The tag sits on the submenu's action because that is what the parent menu lists in
        // actions() and what actionWithTag therefore finds.
        submenu->menuAction()->setProperty(ZVOfInterestController::kTagProperty, tag);
        submenu->menuAction()->setEnabled(false);
    }
    menu->addSeparator();
    QAction *addAll = menu->addAction(tr("Add All to Of Interest"));
    addAll->setProperty(ZVOfInterestController::kTagProperty, 10);
    addAll->setEnabled(false);
    QAction *removeAll = menu->addAction(tr("Remove All from Of Interest"));
    removeAll->setProperty(ZVOfInterestController::kTagProperty, 11);
    removeAll->setEnabled(false);
}

void ZVOfInterestMenus::menuNeedsUpdate(QMenu *menu)
{
    if (!menu)
        return;
    // Either tag shows that the entries are there already, so a menu opened again does not get a
    // second set.
    if (!actionWithTag(menu, 0) && !actionWithTag(menu, 10))
        addTaggedEntries(menu);
    updateMainMenu(menu);
}

void ZVOfInterestMenus::updateMainMenu(QMenu *menu)
{
    if (!menu)
        return;
    // addTaggedEntries makes no entry with tag 8, so a menu has one only if it was put there
    // elsewhere. It is handled before the early return below, so it follows the robot whatever has
    // the focus.
    if (QAction *update = actionWithTag(menu, 8))
        update->setEnabled(!_controller.ofInterestRobotIsRunning());

    // Null when nothing or something other than such a table has the focus; the entries are then
    // all disabled.
    auto *table = dynamic_cast<ZVTableView *>(zv::ResponderChain::firstResponder());
    const int tags[] = {0, 1, 2, 3, 4, 5, 10, 11};
    // The charts list's rows have no artists, labels or genres of their own to offer.
    if (!table || (_controller.hasScreens() && table == _controller.chartsOfInterestTableView())) {
        for (int tag : tags)
            if (QAction *entry = actionWithTag(menu, tag))
                entry->setEnabled(false);
        return;
    }
    // Selected objects that are not items are left out, so the list can be shorter than the
    // selection.
    QList<ZVItemPtr> items;
    for (const ZVObjectPtr &object : table->selectedItems())
        if (const auto item = std::dynamic_pointer_cast<ZVItem>(object))
            items.append(item);

    using Fill = void (*)(QMenu *, const QList<ZVItemPtr> &, zv::Responder *);
    // Indexed by tag, 0 to 5, in the order of the titles in addTaggedEntries.
    const Fill fills[]
        = {&ZVOfInterestUtils::updateAddArtistMenu,   &ZVOfInterestUtils::updateAddLabelMenu,
           &ZVOfInterestUtils::updateAddGenreMenu,    &ZVOfInterestUtils::updateRemoveArtistMenu,
           &ZVOfInterestUtils::updateRemoveLabelMenu, &ZVOfInterestUtils::updateRemoveGenreMenu};
    for (int tag = 0; tag < 6; ++tag) {
        QAction *entry = actionWithTag(menu, tag);
        if (!entry || !entry->menu())
            continue;
        fills[tag](entry->menu(), items, &_controller);
        // What the fill function left in the submenu decides: an empty submenu cannot be opened.
        entry->setEnabled(!entry->menu()->actions().isEmpty());
    }
    ZVOfInterestController *controller = &_controller;
    const auto setAll
        = [this, controller, menu](int tag, const QList<ZVObjectPtr> &objects, bool add) {
              QAction *entry = actionWithTag(menu, tag);
              if (!entry)
                  return;
              // The same action is updated at each opening. Without this, connections would pile
              // up and a click after the third opening would run the command three times.
              entry->disconnect(controller);
              if (objects.isEmpty()) {
                  entry->setEnabled(false);
                  return;
              }
              QVariantList list;
              for (const ZVObjectPtr &object : objects)
                  list.append(zvObjectVariant(object));
              entry->setData(list);
              entry->setEnabled(true);
              // The controller is the context object, so the connection ends with it; this object
              // is no QObject and could not end it itself.
              QObject::connect(entry, &QAction::triggered, controller, [this, entry, add] {
                  if (add)
                      addItemsOfInterest(entry);
                  else
                      removeItemsOfInterest(entry);
              });
          };
    setAll(10, ZVItemState::allNoneOfInterestItemsForItems(items), true);
    setAll(11, ZVItemState::allOfInterestItemsForItems(items), false);
}

void ZVOfInterestMenus::addItemsOfInterest(QObject *sender)
{
    changeItemsOfInterest(sender, true);
}

void ZVOfInterestMenus::removeItemsOfInterest(QObject *sender)
{
    changeItemsOfInterest(sender, false);
}

void ZVOfInterestMenus::changeItemsOfInterest(QObject *sender, bool add)
{
    auto *entry = qobject_cast<QAction *>(sender);
    ZVStoreStack *store = _controller.store();
    if (!entry || !store)
        return;
    // Each value is tried as performer, label and genre in turn, and one that is none of them is
    // skipped. The changes are made with save off.
    for (const QVariant &value : entry->data().toList()) {
        if (const auto performer = zvObjectFromVariant<ZVPerformer>(value))
            changeOfInterest<ZVPerformer>({performer}, add, false, *store);
        else if (const auto label = zvObjectFromVariant<ZVLabel>(value))
            changeOfInterest<ZVLabel>({label}, add, false, *store);
        else if (const auto genre = zvObjectFromVariant<ZVGenre>(value))
            changeOfInterest<ZVGenre>({genre}, add, false, *store);
    }
    _controller.saveMainContext();
}

bool ZVOfInterestMenus::isEntryAction(const QString &action)
{
    return kSingleEntryActions.contains(action);
}

void ZVOfInterestMenus::performEntryAction(const QString &action, QObject *sender)
{
    auto *entry = qobject_cast<QAction *>(sender);
    ZVStoreStack *store = _controller.store();
    if (!entry || !store)
        return;
    const QVariant value = entry->data();
    // The actions' order: the three kinds added, then the three removed.
    const int index = kSingleEntryActions.indexOf(action);
    const bool add = index < 3;
    // An unknown action has index -1, and -1 % 3 is -1 in C++, so it reaches the default case and
    // changes nothing, although add is true for it.
    switch (index % 3) {
    case 0:
        changeOfInterest(entryAs<ZVPerformer>(value), add, true, *store);
        break;
    case 1:
        changeOfInterest(entryAs<ZVLabel>(value), add, true, *store);
        break;
    case 2:
        changeOfInterest(entryAs<ZVGenre>(value), add, true, *store);
        break;
    default:
        break;
    }
}
