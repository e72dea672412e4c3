/*
 * Fills in crate entries whose stored release has zero tracks, in one pass over a private object
 * context. The constructor takes the coordinator from the main context; main() then builds the
 * private context, walks the entries, saves and reports to the delegate. Each entry travels as the
 * user info of its accessor, which is how the answer callbacks know which entry they concern. The
 * private context lives only inside main(), so the saved changes are handed to the main context as
 * a notification.
 */
#include "ZVCrateValidatorRobot.h"

#include "CratesLogging.h"
#include "AppControllerInterface.h"
#include "ZVCrateEntities.h"

#include "ZVExtensions.h"

#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"

#include "foundation/Logging.h"
#include "foundation/MainThread.h"

ZVCrateValidatorRobot::ZVCrateValidatorRobot(ZVCrateValidatorRobotDelegate *delegate)
{
    setDelegate(delegate);
    // Without a main context or coordinator main() makes no context either: validateReleases() and
    // save() then return at once, and the delegate is still told of the end.
    if (zv::ManagedObjectContext *main = ZVApplication::context()) {
        _coordinator = main->persistentStoreCoordinator();
        _managedObjectModel = _coordinator ? _coordinator->managedObjectModelPtr() : nullptr;
    }
}

ZVCrateValidatorRobot::~ZVCrateValidatorRobot() = default;

ZVCrateValidatorRobotDelegate *ZVCrateValidatorRobot::delegate() const
{
    return _delegate.get();
}

void ZVCrateValidatorRobot::setDelegate(ZVCrateValidatorRobotDelegate *delegate)
{
    _delegate.set(delegate);
}

void ZVCrateValidatorRobot::main()
{
    if (_coordinator) {
        _coordinator->lock();
        _managedObjectContext = std::make_unique<zv::ManagedObjectContext>(_coordinator);
        _coordinator->unlock();
        // Only what this robot changed is written: a crate entry moved or edited in the main
        // context meanwhile keeps that change.
        _managedObjectContext->setMergePolicy(zv::MergePolicy::StoreTrump);
    }
    validateReleases();
    // Entries already completed are dropped here together with the context, unsaved, and the
    // delegate hears nothing.
    if (isCancelled()) {
        _managedObjectContext.reset();
        return;
    }
    save();
    _managedObjectContext.reset();
    zv::runOnMainThread(
        [this] {
            // The delegate is looked up inside the main-thread call, so one cleared in the
            // meantime is not called.
            if (ZVCrateValidatorRobotDelegate *receiver = delegate())
                receiver->crateValidatorRobotDidFinish(this);
        },
        true);
}

void ZVCrateValidatorRobot::validateReleases()
{
    if (!_managedObjectContext)
        return;
    const QList<zv::ManagedObjectPtr> entries
        = ZVExtensions::fetchAllForEntity(*_managedObjectContext, QStringLiteral("ReleaseInCrate"));
    for (const zv::ManagedObjectPtr &entry : entries) {
        if (isCancelled())
            break;
        const auto release = ZVCrateEntry::object<ZVRelease>(*entry);
        // Zero tracks means the details are still to be fetched; a release with 12 tracks is left
        // alone, and so is an entry without a release.
        if (!release || release->numberOfTracks() != 0)
            continue;
        // The answer comes on this thread before releaseDetails() returns, so the accessor need
        // not outlive this turn of the loop. The entry must be attached before the call, because
        // the callbacks read it back.
        auto accessor = std::make_shared<ZVReleaseAccessor>(this, false, false);
        accessor->setUserInfo(QVariant::fromValue(entry));
        accessor->releaseDetails(release);
    }
}

void ZVCrateValidatorRobot::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                             const QString &operation)
{
    Q_UNUSED(operation)
    const auto release = zvObjectFromVariant<ZVRelease>(result);
    const auto entry = accessor->userInfo().value<zv::ManagedObjectPtr>();
    if (release && entry)
        ZVCrateEntry::setObject(*entry, release);
}

// A failure is only logged: the entry keeps its release as it was and the loop goes on with the
// next one.
void ZVCrateValidatorRobot::requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                                           const QString &operation)
{
    Q_UNUSED(operation)
    const auto entry = accessor->userInfo().value<zv::ManagedObjectPtr>();
    ZV_LOG_LINE(lcCrates,
                QStringLiteral("Failed to validate item %1 \n %2")
                    .arg(entry ? entry->description() : QString(), error.localizedDescription()));
}

void ZVCrateValidatorRobot::save()
{
    if (!_managedObjectContext || !_managedObjectContext->hasChanges())
        return;
    zv::NotificationCenter &center = zv::NotificationCenter::defaultCenter();
    // Observed for this context alone and only around this one save, so that saves of other
    // contexts do not arrive here.
    const zv::ObserverToken token = center.addObserver(
        zv::kManagedObjectContextDidSaveNotification, _managedObjectContext.get(),
        [this](const zv::Notification &notification) {
            managedObjectContextDidSave(notification);
        });
    zv::Error error;
    _coordinator->lock();
    const bool saved = _managedObjectContext->save(&error);
    _coordinator->unlock();
    center.removeObserver(token);
    if (!saved)
        ZV_LOG_LINE(lcCrates, error.localizedDescription());
}

void ZVCrateValidatorRobot::managedObjectContextDidSave(const zv::Notification &notification)
{
    // The robot's context is gone by the time the main thread merges: only the changes go.
    zv::Notification changes = notification;
    changes.object = nullptr;
    // The lambda holds the copied notification and not the robot, so the merge does not depend on
    // the robot still existing.
    zv::runOnMainThread(
        [changes] {
            if (zv::ManagedObjectContext *main = ZVApplication::context())
                main->mergeChangesFromContextDidSaveNotification(changes);
        },
        false);
}
