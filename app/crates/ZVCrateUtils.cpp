/*
 * Keeps the rules by which store items enter crates and builds the menus that offer crates as
 * targets. An item is first sorted into a kind, which picks the entity its entry is stored as and
 * the fetch template that finds it again; an item of no kind is refused. Adding checks for a
 * duplicate and a lock, settles the purchase question, removes the single tracks a release covers,
 * inserts the entry and saves. The add menus test purchase rules and locks in advance with the
 * same helpers. State lives in the object store and the user defaults, not in the class.
 */
#include "ZVCrateUtils.h"

#include "CratesLogging.h"
#include "CratesResources.h"
#include "AppControllerInterface.h"
#include "ZVCrateEntities.h"

#include "ImageNamed.h"
#include "NamesInPlace.h"
#include "ZVExtensions.h"
#include "ZVItemState.h"
#include "ZVRememberedQuestion.h"

#include "ZVChart.h"
#include "ZVObject.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "desktop/DesktopNotifier.h"
#include "foundation/Logging.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "ui/Alert.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace {

constexpr QLatin1StringView kClassName{"ZVCrateUtils"};

// These strings are the keys under which the settings are stored, so a change of spelling would
// lose the saved answers. This one is both the preference tested before a bought item is added and
// the answer key handed to the remembered question.
constexpr QLatin1StringView kAddAlreadyPurchasedItems{"addAlreadyPurchasedItems"};
constexpr QLatin1StringView kSupressAlreadyPurchasedWarning{"supressAlreadyPurchasedWarning"};
constexpr QLatin1StringView kSupressCrateReplaceTracksInfo{"supressCrateReplaceTracksInfo"};

// The class is no QObject and has no tr() of its own, so its methods use this one too. The context
// string must stay the one the translations are filed under, or the texts fall back to the source
// language.
QString tr(const char *text)
{
    return QCoreApplication::translate("ZVCrateUtils", text);
}

zv::UserDefaults &defaults()
{
    return zv::UserDefaults::standard();
}

// The values index kEntries, so the order here and the order of its rows must change together.
enum class Kind { None, Track, Release, Chart };

// Tells the kind by the item's dynamic type; an item that is none of the three gives None, whose
// row in kEntries is blank.
Kind kindOf(const ZVItem &item)
{
    if (dynamic_cast<const ZVTrack *>(&item))
        return Kind::Track;
    if (dynamic_cast<const ZVRelease *>(&item))
        return Kind::Release;
    if (dynamic_cast<const ZVChart *>(&item))
        return Kind::Chart;
    return Kind::None;
}

// The crate entries of each kind, by Kind: their entity and the template that finds an
// item's entry in a crate.
const struct
{
    QString entity;
    QString inCrateTemplate;
} kEntries[] = {
    {},
    {QStringLiteral("TrackInCrate"), QStringLiteral("trackInCrateForIdentifier")},
    {QStringLiteral("ReleaseInCrate"), QStringLiteral("releaseInCrateForIdentifier")},
    {QStringLiteral("ChartInCrate"), QStringLiteral("chartInCrateForIdentifier")},
};

// Empty for an item of no kind, which callers take as "cannot lie in a crate". A release, for
// example, has the value 2 and so reads the third row.
QString inCrateTemplate(const ZVItem &item)
{
    return kEntries[int(kindOf(item))].inCrateTemplate;
}

QString entryEntity(const ZVItem &item)
{
    return kEntries[int(kindOf(item))].entity;
}

// Counts the purchase records with the track's identifier. A track without an identifier cannot be
// looked up and counts as not bought, and so does a negative count, which marks a failed fetch.
bool trackPurchased(const ZVItem &track, zv::ManagedObjectContext &context)
{
    if (!track.identifierValue())
        return false;
    return ZVExtensions::countFor(context, *track.identifierValue(),
                                  QStringLiteral("purchasedForIdentifier"))
           > 0;
}

// Asks whether a bought item goes in once more; false when it does not. A ticked box
// remembers the question as answered.
bool confirmAlreadyPurchased(const ZVItem &item)
{
    QString message;
    switch (kindOf(item)) {
    case Kind::Release:
        message = tr("You have already purchased a track in this release, are you sure you want "
                     "to buy it?");
        break;
    case Kind::Chart:
        message = tr("You have already purchased a track in this chart, are you sure you want to "
                     "buy it?");
        break;
    // Tracks land here; an item of no kind does not come this far, as addToCrate turns it away
    // before asking.
    default:
        message = tr("You have already purchased this track, are you sure you want to buy it "
                     "again?");
        break;
    }
    const ZVRememberedQuestion question{kSupressAlreadyPurchasedWarning, kAddAlreadyPurchasedItems};
    return question.ask(message, tr("Buy"), tr("Cancel"));
}

// Tells which track entries a release replaced, each as "track (crate)".
void tellReplacedTracks(const QStringList &lines)
{
    // Nothing replaced means no alert, so the caller may pass its list without testing it.
    if (lines.isEmpty() || defaults().boolForKey(kSupressCrateReplaceTracksInfo))
        return;
    zv::Alert alert;
    alert.setStyle(zv::Alert::Informational);
    alert.setMessageText(
        tr("The following items in your crates have been replaced by the item you just added."));
    // Joined with nothing between, since each line already ends in its own line break.
    alert.setInformativeText(lines.join(QString()));
    alert.addButton(tr("OK"));
    alert.setShowsSuppressionButton(true);
    alert.setSuppressionButtonTitle(tr("Do not inform me again"));
    alert.runModal(ZVApplication::mainWindow());
    // Read after the modal run has ended, when the box has its final state. The setting is only
    // ever switched on here.
    if (alert.isSuppressionChecked())
        defaults().setBool(true, kSupressCrateReplaceTracksInfo);
}

ZVItemPtr storedItem(const zv::ManagedObjectPtr &entry)
{
    return entry ? ZVCrateEntry::object(*entry) : nullptr;
}

QString crateName(const zv::ManagedObjectPtr &crate)
{
    return crate ? ZVVirtualCrate::name(*crate) : QString();
}

// Every crate by name, or none with the failure logged for method.
std::optional<QList<zv::ManagedObjectPtr>> cratesByName(const QString &method)
{
    zv::ManagedObjectContext *context = ZVApplication::context();
    if (!context) {
        ZV_LOG_CLASS(lcCrates, kClassName, method, QStringLiteral("no store"));
        return std::nullopt;
    }
    zv::FetchRequest request = zv::FetchRequest::forEntity(QStringLiteral("VirtualCrate"));
    request.sortDescriptors = {{QStringLiteral("name"), true}};
    zv::Error error;
    QList<zv::ManagedObjectPtr> crates = context->executeFetchRequest(request, &error);
    if (error) {
        ZV_LOG_CLASS(lcCrates, kClassName, method, error.localizedDescription());
        return std::nullopt;
    }
    return crates;
}

// Builds one menu entry for a crate. The title arrives with its %1 still open, and the crate
// itself travels in the entry's data, where crateOfMenuItem finds it again.
QAction *crateMenuItem(const zv::ManagedObjectPtr &crate, const QString &title, QObject *parent,
                       const ZVCrateUtils::MenuAction &action)
{
    // A crate name is shown as it stands (an ampersand is no shortcut mark), a long one
    // elided with the whole in the tool tip.
    auto *item = new QAction(parent);
    zvSetMenuItemName(item, title, crateName(crate));
    item->setData(QVariant::fromValue(crate));
    // An empty std::function throws when called, so nothing is connected without an action. The
    // lambda keeps its own copy of the action, and with the entry as context object the connection
    // ends when the entry is destroyed.
    if (action)
        QObject::connect(item, &QAction::triggered, item, [item, action] { action(item); });
    return item;
}

// The tool tip's reason, under the whole title of an elided crate name.
void addToolTipLine(QAction *item, const QString &line)
{
    const QString whole = zvWholeMenuItemTitle(item);
    // With one part empty the sum is just the other part, so no stray line break appears; with
    // both, the title stands above the reason. Both branches are made QString so that they have
    // one type even when Qt's string builder is in use.
    item->setToolTip(whole.isEmpty() || line.isEmpty() ? QString(whole + line)
                                                       : QString(whole + QLatin1Char('\n') + line));
}

// Does nothing when the application has no notifier, so callers need not check for one.
void postNotice(const QString &title, const QString &description)
{
    if (zv::DesktopNotifier *notifier = ZVApplication::notifier())
        notifier->notify(title, description);
}

} // namespace

bool ZVCrateUtils::crateContainsItem(const ZVItem &item, zv::ManagedObjectContext &context)
{
    const QString templateName = inCrateTemplate(item);
    if (templateName.isEmpty() || !item.identifierValue())
        return false;
    const qint64 count = ZVExtensions::countFor(context, *item.identifierValue(), templateName);
    // A failed count comes back negative and must be caught before the last test, where it would
    // read as "not in a crate" and let a duplicate in.
    if (count < 0) {
        ZV_LOG_CLASS(lcCrates, kClassName, QStringLiteral("crateContainsItem"),
                     QStringLiteral("count failed for %1").arg(*item.identifierValue()));
        return true;
    }
    return count > 0;
}

bool ZVCrateUtils::crateContainsItem(const ZVItem &item)
{
    zv::ManagedObjectContext *context = ZVApplication::context();
    // Without a store nothing may be added: answer as for a failed count.
    return !context || crateContainsItem(item, *context);
}

bool ZVCrateUtils::hasItemAlreadyBeenPurchased(const ZVItem &item,
                                               zv::ManagedObjectContext &context)
{
    if (zv::UserDefaults::standard().stringForKey(QStringLiteral("trackmoorUsername")).isEmpty())
        return false;
    if (dynamic_cast<const ZVTrack *>(&item))
        return trackPurchased(item, context);
    // A release or chart counts as bought with the first bought track found. Only the tracks the
    // item itself lists are looked at, and null ones are passed over.
    if (const auto *container = dynamic_cast<const ZVTrackContainer *>(&item)) {
        for (const ZVTrackPtr &track : container->tracks()) {
            if (track && trackPurchased(*track, context))
                return true;
        }
    }
    return false;
}

bool ZVCrateUtils::hasItemAlreadyBeenPurchased(const ZVItem &item)
{
    // Without a store the answer is false, the reverse of crateContainsItem: here it means no
    // purchase is known, there it bars adding.
    zv::ManagedObjectContext *context = ZVApplication::context();
    return context && hasItemAlreadyBeenPurchased(item, *context);
}

// The silent refusals come first, so the user is not asked about an item that could not go in
// anyway. Null means that nothing was inserted.
zv::ManagedObjectPtr ZVCrateUtils::addToCrate(const zv::ManagedObjectPtr &crate,
                                              const ZVItemPtr &item)
{
    if (!crate || !item || kindOf(*item) == Kind::None)
        return nullptr;
    zv::ManagedObjectContext *context = crate->managedObjectContext();
    if (!context)
        return nullptr;
    // The duplicate test covers all crates, not just the target, so an item lying in another crate
    // is refused here as well.
    if (crateContainsItem(*item, *context) || ZVCrateUtils::isLocked(crate))
        return nullptr;
    // One step of Edit > Undo: the entry, and the tracks a release replaces.
    zv::ManagedObjectContext::UndoableChanges undoable(context);
    // With the preference off a bought item is refused without a word; the question comes up only
    // when the preference is on, and a "no" there refuses the item too.
    if (hasItemAlreadyBeenPurchased(*item, *context)) {
        if (!defaults().boolForKey(kAddAlreadyPurchasedItems) || !confirmAlreadyPurchased(*item))
            return nullptr;
    }

    // Applies to releases alone; adding a chart leaves the track entries of its tracks where they
    // are.
    if (const auto release = std::dynamic_pointer_cast<ZVRelease>(item)) {
        QStringList replaced;
        // The entries are gathered into a finished list before the first one is deleted, so the
        // deletions do not disturb the loop.
        for (const zv::ManagedObjectPtr &entry : tracksInCrateForRelease(*release)) {
            const ZVItemPtr track = storedItem(entry);
            // The track and crate names are read before the entry is deleted below. A track "A"
            // lying in crate "B" gives the line "A (B)".
            replaced.append(
                QStringLiteral("%1 (%2)\n")
                    .arg(track ? track->name() : QString(),
                         crateName(entry->objectForKey(QStringLiteral("virtualCrate")))));
            context->deleteObject(entry);
        }
        tellReplacedTracks(replaced);
    }

    zv::ManagedObjectPtr entry = context->insertNewObjectForEntity(entryEntity(*item));
    if (!entry)
        return nullptr;
    ZVCrateEntry::setIdentifier(*entry, item->identifier());
    // The format preference is copied into the entry at this moment; the entry holds its own value
    // from here on.
    ZVCrateEntry::setAudioFormat(*entry,
                                 defaults().stringForKey(QStringLiteral("defaultAudioFormat")));
    ZVCrateEntry::setObject(*entry, item);
    // This relation is what places the entry in the crate; crateForItem and the replaced-track
    // message read the same key.
    entry->setObject(crate, QStringLiteral("virtualCrate"));
    ZVCrateEntry::setDateAddedToCrate(*entry, QDateTime::currentDateTimeUtc());
    ZVCrateEntry::setCurrencyId(*entry, defaults().stringForKey(QStringLiteral("currencyId")));
    ZVCrateEntry::setUser(*entry, defaults().stringForKey(QStringLiteral("trackmoorUsername")));
    saveContext(*context, kClassName, QStringLiteral("addToCrate:item"));
    return entry;
}

void ZVCrateUtils::addItemToDefaultCrate(const ZVItemPtr &item, bool notify)
{
    if (!item)
        return;
    QString reason;
    // The purchase rules are tested before the default crate is looked up, so an item that may not
    // be bought never raises the missing-crate alert.
    if (!ZVItemState::canPurchase(*item, &reason)) {
        if (notify)
            postNotice(tr("Track not added to crate"), tr("%1.").arg(reason));
        return;
    }
    zv::ManagedObjectContext *context = ZVApplication::context();
    // A missing store yields a null crate too and so ends in the same alert as a missing default
    // crate.
    const zv::ManagedObjectPtr crate = context ? ZVExtensions::fetchFirstUsingTemplate(
                                           *context, QStringLiteral("defaultVirtualCrate"))
                                               : nullptr;
    if (!crate) {
        zv::Alert alert;
        alert.setStyle(zv::Alert::Warning);
        alert.setMessageText(tr("No default crate has been set"));
        alert.setInformativeText(
            tr("Unable to add item as a default crate has not been set.  To set a default "
               "crate, right-click on a crate and select the option \"Set as Default Crate\"."));
        alert.addButton(tr("OK"));
        alert.runModal(ZVApplication::mainWindow());
        return;
    }
    // The success notice depends on the entry addToCrate returns; when it refuses the item, no
    // notice is posted from here.
    if (addToCrate(crate, item) && notify)
        postNotice(tr("Track added to crate"),
                   tr("Track added to crate \"%1\".").arg(crateName(crate)));
}

zv::ManagedObjectPtr ZVCrateUtils::objectForItem(const ZVItem &item)
{
    zv::ManagedObjectContext *context = ZVApplication::context();
    const QString templateName = inCrateTemplate(item);
    if (!context || templateName.isEmpty() || !item.identifierValue())
        return nullptr;
    return ZVExtensions::fetchFirstFor(*context, *item.identifierValue(), templateName);
}

zv::ManagedObjectPtr ZVCrateUtils::crateForItem(const ZVItem &item)
{
    const zv::ManagedObjectPtr entry = objectForItem(item);
    return entry ? entry->objectForKey(QStringLiteral("virtualCrate")) : nullptr;
}

// Goes through all track entries and compares the release of each stored track with the given one.
// Entries whose stored object is no track, or whose track has no release, are skipped.
QList<zv::ManagedObjectPtr> ZVCrateUtils::tracksInCrateForRelease(const ZVRelease &release)
{
    QList<zv::ManagedObjectPtr> found;
    zv::ManagedObjectContext *context = ZVApplication::context();
    if (!context)
        return found;
    for (const zv::ManagedObjectPtr &entry :
         ZVExtensions::fetchAllForEntity(*context, QStringLiteral("TrackInCrate"))) {
        const auto track = std::dynamic_pointer_cast<ZVTrack>(storedItem(entry));
        const ZVReleasePtr trackRelease = track ? track->releaseInfo() : nullptr;
        if (trackRelease && trackRelease->identifier() == release.identifier())
            found.append(entry);
    }
    return found;
}

int ZVCrateUtils::countOfCrates()
{
    zv::ManagedObjectContext *context = ZVApplication::context();
    return context ? int(
               ZVExtensions::fetchAllForEntity(*context, QStringLiteral("VirtualCrate")).size())
                   : 0;
}

QString ZVCrateUtils::nextCrateName()
{
    zv::ManagedObjectContext *context = ZVApplication::context();
    if (!context) {
        ZV_LOG_CLASS(lcCrates, kClassName, QStringLiteral("nextCrateName"),
                     QStringLiteral("no store"));
        return {};
    }
    // Tries the numbers upwards from 1 and takes the first gap: with "My Crate 1" and "My Crate 3"
    // stored, the result is "My Crate 2". The name is searched in its translated form, so the
    // numbering runs separately for each language.
    for (int n = 1;; ++n) {
        const QString name = tr("My Crate %1").arg(n);
        zv::Error error;
        const QList<zv::ManagedObjectPtr> taken = ZVExtensions::fetchUsingTemplate(
            *context, QStringLiteral("crateForName"), {{QStringLiteral("NAME"), name}}, &error);
        // Must come before the test for an empty result, since a failed fetch could otherwise pass
        // for a free name.
        if (error) {
            ZV_LOG_CLASS(lcCrates, kClassName, QStringLiteral("nextCrateName"),
                         error.localizedDescription());
            return {};
        }
        if (taken.isEmpty())
            return name;
    }
}

zv::ManagedObjectPtr ZVCrateUtils::addCrate()
{
    const QString name = nextCrateName();
    zv::ManagedObjectContext *context = ZVApplication::context();
    // nextCrateName gives a null string on a store error, and then no crate is inserted.
    if (name.isNull() || !context)
        return nullptr;
    // Opened before the insertion, so that the new crate and its first values fall within one
    // undoable change.
    zv::ManagedObjectContext::UndoableChanges undoable(context);
    zv::ManagedObjectPtr crate = context->insertNewObjectForEntity(QStringLiteral("VirtualCrate"));
    ZVVirtualCrate::setName(*crate, name);
    ZVVirtualCrate::setDefault(*crate, false);
    ZVVirtualCrate::setDateCreated(*crate, QDateTime::currentDateTimeUtc());
    saveContext(*context, kClassName, QStringLiteral("addCrate"));
    return crate;
}

std::optional<QList<QAction *>>
ZVCrateUtils::menuItemsForItem(const ZVItemPtr &item, QObject *parent, const MenuAction &action)
{
    const auto crates = cratesByName(QStringLiteral("menuItemsForItem:target:action"));
    // A null item is answered like a store error, so menuForItem shows an empty menu for it.
    if (!crates || !item)
        return std::nullopt;
    zvInitCratesResources();
    QString reason;
    const bool purchasable = ZVItemState::canPurchase(*item, &reason);
    // The purchase records are consulted only for an item that may be bought, because the loop
    // looks at this value only in that case.
    const bool purchased = purchasable && hasItemAlreadyBeenPurchased(*item);
    QList<QAction *> items;
    for (const zv::ManagedObjectPtr &crate : *crates) {
        QAction *menuItem = crateMenuItem(crate, tr("Add to crate \"%1\""), parent, action);
        // This case wins over the bought one, so a locked crate shows no alert image. The reason
        // is added only when the item itself is the cause; a crate that is merely locked is
        // disabled without one.
        if (!purchasable || ZVCrateUtils::isLocked(crate)) {
            menuItem->setEnabled(false);
            if (!purchasable)
                addToolTipLine(menuItem, reason);
        } else if (purchased) {
            // Follows the same preference that addToCrate tests, so the menu does not offer an
            // entry that would be refused for that reason.
            menuItem->setEnabled(defaults().boolForKey(kAddAlreadyPurchasedItems));
            menuItem->setIcon(QIcon(QPixmap::fromImage(zvImageNamed(QStringLiteral("alert")))));
            switch (kindOf(*item)) {
            case Kind::Release:
                addToolTipLine(menuItem,
                               tr("This release contains a track you have already purchased"));
                break;
            case Kind::Chart:
                addToolTipLine(menuItem,
                               tr("This chart contains a track you hae already purchased"));
                break;
            default:
                addToolTipLine(menuItem, tr("You have already purchased this track"));
                break;
            }
        }
        items.append(menuItem);
    }
    return items;
}

QMenu *ZVCrateUtils::menuForItem(const ZVItemPtr &item, QWidget *parent, const MenuAction &action)
{
    auto *menu = new QMenu(tr("Crates"), parent);
    // QMenu does not show the tool tips of its actions by default, and the reasons for disabled
    // entries are given there.
    menu->setToolTipsVisible(true);
    // The menu is made the parent of its entries, so they are destroyed together with it.
    if (const auto items = menuItemsForItem(item, menu, action))
        menu->addActions(*items);
    return menu;
}

std::optional<QList<QAction *>> ZVCrateUtils::moveMenuItemsForItems(const QList<ZVItemPtr> &items,
                                                                    QObject *parent,
                                                                    const MenuAction &action)
{
    const auto crates = cratesByName(QStringLiteral("menuItemsForItems:target:action"));
    if (!crates)
        return std::nullopt;
    // The crates the items lie in now. An item in no crate adds a null, which rules out none of
    // the targets.
    QList<zv::ManagedObjectPtr> holding;
    for (const ZVItemPtr &item : items) {
        if (item)
            holding.append(crateForItem(*item));
    }
    QList<QAction *> menuItems;
    for (const zv::ManagedObjectPtr &crate : *crates) {
        QAction *menuItem = crateMenuItem(crate, tr("Move to crate \"%1\""), parent, action);
        // One item in a crate is enough to disable it as a target: with items in crates A and B,
        // and C unlocked, C stays enabled while A and B do not.
        menuItem->setEnabled(!holding.contains(crate) && !ZVCrateUtils::isLocked(crate));
        menuItems.append(menuItem);
    }
    return menuItems;
}

zv::ManagedObjectPtr ZVCrateUtils::crateOfMenuItem(const QAction *item)
{
    // An action without a crate in its data gives a default-constructed pointer, thus null, like a
    // null action.
    return item ? item->data().value<zv::ManagedObjectPtr>() : nullptr;
}

bool ZVCrateUtils::isLocked(const zv::ManagedObjectPtr &crate)
{
    // A null crate answers false, so "not locked" does not mean that there is a crate; addToCrate
    // tests for null first.
    return crate && ZVVirtualCrate::isLocked(*crate);
}

// For pointers held across other work: such a pointer can outlive the stored object, which is then
// marked deleted or no longer belongs to a context.
bool ZVCrateUtils::isAlive(const zv::ManagedObjectPtr &object)
{
    return object && !object->isDeleted() && object->managedObjectContext();
}

bool ZVCrateUtils::saveContext(zv::ManagedObjectContext &context, const QString &className,
                               const QString &method)
{
    // The lock is held around the whole save, not only its write: the change notification
    // the save posts first may start a robot, whose context reads the store once it has the
    // lock, and so sees what this save writes.
    zv::Error error;
    // The context must have a coordinator, as it is used without a null test.
    const zv::PersistentStoreCoordinatorPtr coordinator = context.persistentStoreCoordinator();
    coordinator->lock();
    const bool saved = context.save(&error);
    // Released before the result is examined, so both ways out leave the lock free and the logging
    // runs outside it.
    coordinator->unlock();
    if (saved)
        return true;
    ZV_LOG_CLASS(lcCrates, className, method, error.localizedDescription());
    return false;
}
