/*
 * Adds performers, labels and genres to the of-interest entries, removes them, and fills the menus
 * that offer both. The public add and remove calls pass their list and its kind to the templates
 * add and remove, which share changeEntries: it looks up the entry of each object by identifier,
 * lets a lambda change it and saves at most once. The menu calls share fillMenu, which changes no
 * entry itself; a chosen item only sends its action name to the target.
 */
#include "ZVOfInterestUtils.h"

#include "OfInterestLogging.h"
#include "ZVOfInterestMatcher.h"
#include "ZVActions.h"

#include "NamesInPlace.h"
#include "ZVDataUtils.h"
#include "ZVExtensions.h"
#include "ZVGenre.h"
#include "ZVItemState.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVStoreStack.h"

#include "ui/Responder.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QPointer>

using namespace zv;

namespace {

// The entry of the object's kind with its identifier, hidden or not. False (logged) when the
// lookup failed: the object is then left alone, so nothing is added twice or deleted.
bool lookUp(ZVDataUtils &data, ZVOfInterestKind kind, qint64 identifier, ManagedObjectPtr *entry)
{
    // Without a context nothing can be looked up; this case returns false without a log line.
    ManagedObjectContext *context = data.managedObjectContext();
    if (!context)
        return false;
    const QString &templateName = zvOfInterestNames(kind).all;
    Error error;
    *entry = ZVExtensions::fetchFirstUsingTemplate(*context, templateName,
                                                   {{"IDENTIFIER", identifier}}, &error);
    // The error, not a null entry, tells a failed lookup. A null entry without an error means that
    // the object has none, and add then creates one.
    if (error) {
        qCWarning(lcOfInterest).noquote()
            << QStringLiteral("[ZVOfInterestUtils] (lookUp): %1 %2 - %3")
                   .arg(templateName, QString::number(identifier), error.localizedDescription());
        return false;
    }
    return true;
}

// Hands each object's entry (null when it has none) to change, passing over null objects and
// failed lookups; saves once at the end when asked.
template<class T, class Change>
void changeEntries(const QList<std::shared_ptr<T>> &objects, ZVOfInterestKind kind, bool save,
                   ZVStoreStack &store, Change change)
{
    ZVDataUtils data(store);
    for (const auto &object : objects) {
        ManagedObjectPtr entry;
        // The entry is declared anew for each object, so a change never receives the one found for
        // the object before.
        if (object && lookUp(data, kind, object->identifier(), &entry))
            change(data, *object, entry);
    }
    // The save does not depend on whether an entry was changed or a lookup failed.
    if (save)
        data.save();
}

// An entry hidden before is shown again from now; a new one is the user's (type 1).
template<class T>
void add(const QList<std::shared_ptr<T>> &objects, ZVOfInterestKind kind, bool save,
         ZVStoreStack &store)
{
    changeEntries(objects, kind, save, store,
                  [kind](ZVDataUtils &data, const T &object, ManagedObjectPtr entry) {
                      if (entry) {
                          // An entry that is already shown keeps its date. One shown again keeps
                          // its type: a robot's entry (type 0) that was hidden and is added here
                          // stays type 0, so removing it later hides it once more.
                          if (entry->valueForKey("ignore").toBool()) {
                              entry->setValue(false, "ignore");
                              entry->setValue(QDateTime::currentDateTimeUtc(), "dateAdded");
                          }
                          return;
                      }
                      entry = data.managedObjectForEntity(zvOfInterestNames(kind).entity);
                      if (!entry)
                          return;
                      // The identifier is what lookUp searches by, so a later add or remove finds
                      // this entry through it.
                      entry->setValue(object.identifier(), "identifier");
                      entry->setValue(object.name(), "name");
                      entry->setValue(QDateTime::currentDateTimeUtc(), "dateAdded");
                      // This value decides the later removal: removeEntry deletes an entry whose
                      // type is not 0.
                      entry->setValue(qint64(1), "type");
                  });
}

template<class T>
void remove(const QList<std::shared_ptr<T>> &objects, ZVOfInterestKind kind, bool save,
            ZVStoreStack &store)
{
    // An object without an entry is passed over. A robot's entry that is already hidden is found
    // as well and simply stays hidden.
    changeEntries(objects, kind, save, store,
                  [](ZVDataUtils &data, const T &, const ManagedObjectPtr &entry) {
                      if (entry)
                          ZVOfInterestUtils::removeEntry(data, entry);
                  });
}

template<class T>
void fillMenu(QMenu *menu, const QList<std::shared_ptr<T>> &objects, const QString &action,
              bool enabledWhenOfInterest, Responder *target)
{
    if (!menu)
        return;
    menu->clear();
    menu->setToolTipsVisible(true);
    // The target may be gone by the time an item is chosen. The QPointer is then null and the raw
    // pointer is not used; with a null target the items are still listed but do nothing.
    QPointer<QObject> guard = target ? target->responderObject() : nullptr;
    for (const auto &object : objects) {
        auto *item = menu->addAction(QString());
        zvSetMenuItemName(item, QStringLiteral("%1"), object->name());
        // The target receives only the action name and this QAction, so the object travels in the
        // action's data.
        item->setData(zvObjectVariant(object));
        item->setProperty(ZVOfInterestUtils::kActionProperty, action);
        // The add menus pass false and the remove menus true. With relevance 2 the comparison
        // gives true == false for an add item, which is disabled, and true == true for a remove
        // item, which is enabled; with any other relevance it is the reverse.
        item->setEnabled((ZVItemState::relevance(*object) == 2) == enabledWhenOfInterest);
        // The item is also the connection's context, so the lambda and the item pointer it holds
        // go when the item is deleted, for instance by the next clear().
        QObject::connect(item, &QAction::triggered, item, [guard, target, action, item] {
            if (guard)
                target->performAction(action, item);
        });
    }
}

} // namespace

// The entry must not be null. Nothing is saved here, so the caller has to save through data
// afterwards.
void ZVOfInterestUtils::removeEntry(ZVDataUtils &data, const ManagedObjectPtr &entry)
{
    // An entry the robot found (type 0) is hidden, so that the robot does not add it again.
    if (entry->valueForKey("type").toLongLong() == 0)
        entry->setValue(true, "ignore");
    else
        data.removeManagedObject(entry);
}

void ZVOfInterestUtils::addPerformers(const QList<ZVPerformerPtr> &performers, bool save,
                                      ZVStoreStack &store)
{
    // The kind has to match the type of the list, because it selects both the fetch template and
    // the entity of a new entry.
    add(performers, ZVOfInterestKind::Performer, save, store);
}

void ZVOfInterestUtils::addLabels(const QList<ZVLabelPtr> &labels, bool save, ZVStoreStack &store)
{
    add(labels, ZVOfInterestKind::Label, save, store);
}

void ZVOfInterestUtils::addGenres(const QList<ZVGenrePtr> &genres, bool save, ZVStoreStack &store)
{
    add(genres, ZVOfInterestKind::Genre, save, store);
}

void ZVOfInterestUtils::removePerformers(const QList<ZVPerformerPtr> &performers, bool save,
                                         ZVStoreStack &store)
{
    remove(performers, ZVOfInterestKind::Performer, save, store);
}

void ZVOfInterestUtils::removeLabels(const QList<ZVLabelPtr> &labels, bool save,
                                     ZVStoreStack &store)
{
    remove(labels, ZVOfInterestKind::Label, save, store);
}

void ZVOfInterestUtils::removeGenres(const QList<ZVGenrePtr> &genres, bool save,
                                     ZVStoreStack &store)
{
    remove(genres, ZVOfInterestKind::Genre, save, store);
}

void ZVOfInterestUtils::updateAddArtistMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                            Responder *target)
{
    // Performers that are already of interest are listed too, but disabled.
    fillMenu(menu, ZVItemState::allPerformersForItems(items), zv::actions::addPerformerToOfInterest,
             false, target);
}

void ZVOfInterestUtils::updateAddLabelMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                           Responder *target)
{
    fillMenu(menu, ZVItemState::allLabelsForItems(items), zv::actions::addLabelToOfInterest, false,
             target);
}

void ZVOfInterestUtils::updateAddGenreMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                           Responder *target)
{
    fillMenu(menu, ZVItemState::allGenresForItems(items), zv::actions::addGenreToOfInterest, false,
             target);
}

void ZVOfInterestUtils::updateRemoveArtistMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                               Responder *target)
{
    // The list is the same as for the add menu; only the action and the enabling rule differ.
    fillMenu(menu, ZVItemState::allPerformersForItems(items),
             zv::actions::removePerformerFromOfInterest, true, target);
}

void ZVOfInterestUtils::updateRemoveLabelMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                              Responder *target)
{
    fillMenu(menu, ZVItemState::allLabelsForItems(items), zv::actions::removeLabelFromOfInterest,
             true, target);
}

void ZVOfInterestUtils::updateRemoveGenreMenu(QMenu *menu, const QList<ZVItemPtr> &items,
                                              Responder *target)
{
    fillMenu(menu, ZVItemState::allGenresForItems(items), zv::actions::removeGenreFromOfInterest,
             true, target);
}
