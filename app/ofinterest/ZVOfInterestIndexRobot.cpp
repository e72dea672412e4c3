/*
 * Walks the stored ReleaseOfInterest records and makes their label, genre and performer links
 * agree with an index of the entries of interest that is built when the run starts. main drives
 * it: it opens a context on the store's coordinator, lets indexReleases edit the records there,
 * and calls save only if that returned true and the run was not cancelled. The context and
 * coordinator are held in members just while main runs, so both helpers work only when called from
 * it.
 */
#include "ZVOfInterestIndexRobot.h"

#include "OfInterestLogging.h"
#include "ZVOfInterestMatcher.h"

#include "ZVExtensions.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVStoreStack.h"

#include "foundation/Logging.h"
#include "foundation/MainThread.h"

#include <mutex>

using namespace zv;

ZVOfInterestIndexRobot::ZVOfInterestIndexRobot(ZVOfInterestIndexRobotDelegate *delegate,
                                               ZVStoreStack &store)
    : _delegate(delegate)
    , _store(store)
{}

ZVOfInterestIndexRobot::~ZVOfInterestIndexRobot() = default;

void ZVOfInterestIndexRobot::main()
{
    _coordinator = _store.persistentStoreCoordinator();
    if (!_coordinator)
        return;
    _managedObjectContext = std::make_unique<ManagedObjectContext>(_coordinator);
    _managedObjectContext->setMergePolicy(MergePolicy::StoreTrump);
    const bool indexed = indexReleases();
    // Cancellation is tested again here because the loop looks at it only before each record; a
    // run cancelled during the last record would otherwise still save.
    if (!isCancelled()) {
        if (indexed)
            save();
        // The delegate is also told after a failed read of the entries or a failed save, so the
        // call means that the run ended, not that links changed.
        if (auto *delegate = _delegate) {
            ZVOfInterestIndexRobot *self = this;
            runOnMainThread([delegate, self] { delegate->ofInterestIndexRobotDidFinish(self); },
                            true);
        }
    }
    // The context goes first because it was built on the coordinator.
    _managedObjectContext.reset();
    _coordinator.reset();
}

bool ZVOfInterestIndexRobot::indexReleases()
{
    ManagedObjectContext &context = *_managedObjectContext;
    ZVOfInterestCriteriaIndex index;
    Error error;
    // The lookups pass no account: every account's visible entries count.
    if (!index.rebuild(context, QStringLiteral("*"), &error)) {
        ZV_LOG_LINE(lcOfInterest, error.localizedDescription());
        return false;
    }
    const auto records
        = ZVExtensions::fetchAllForEntity(context, QStringLiteral("ReleaseOfInterest"));
    for (const auto &record : records) {
        if (isCancelled())
            return false;
        const auto release = zvObjectFromVariant<ZVRelease>(record->valueForKey("object"));
        if (!release)
            continue;
        const struct
        {
            ZVOfInterestKind kind;
            ZVObjectPtr object;
            const char *key;
        } links[] = {{ZVOfInterestKind::Label, release->label(), "label"},
                     {ZVOfInterestKind::Genre, release->genre(), "genre"}};
        for (const auto &link : links) {
            const QString key = QString::fromLatin1(link.key);
            // A release without a label or genre yields null here, so a link left from earlier is
            // cleared below.
            const auto found
                = link.object ? index.find(link.kind, link.object->identifier()) : nullptr;
            const auto current = record->objectForKey(key);
            // Only a difference in presence causes a write: found without a link sets it, a link
            // without found clears it, and both or neither leave the record unmodified.
            if (found && !current)
                record->setObject(found, key);
            else if (!found && current)
                record->setObject(nullptr, key);
        }
        auto linked = record->objectsForKey(QStringLiteral("performers"));
        for (const auto &performer : release->performers()) {
            const auto found = index.find(ZVOfInterestKind::Performer, performer->identifier());
            if (found && !linked.contains(found)) {
                // The local list grows along with the record, so a performer named twice by the
                // release is linked once.
                record->addObject(found, QStringLiteral("performers"));
                linked.append(found);
            }
        }
    }
    return true;
}

void ZVOfInterestIndexRobot::save()
{
    // Filled inside the callback through the reference capture and read after it; a failure is
    // logged and goes no further.
    Error error;
    const bool ok = _store.saveWorkerContext(*_managedObjectContext, [&] {
        std::lock_guard lock(*_coordinator);
        return _managedObjectContext->save(&error);
    });
    if (!ok)
        ZV_LOG_LINE(lcOfInterest, error.localizedDescription());
}
