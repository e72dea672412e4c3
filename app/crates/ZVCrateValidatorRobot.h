#pragma once

#include "ZVAccessorDelegate.h"
#include "ZVInterfacePointer.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Operation.h"
#include "objectstore/ManagedObjectContext.h"

#include <QObject>
#include <QPointer>

#include <memory>

class ZVCrateValidatorRobot;

// Hears, on the main thread, that a robot's run that was not cancelled is over. Optional; the
// delegate must also be a QObject.
class ZVCrateValidatorRobotDelegate
{
public:
    virtual ~ZVCrateValidatorRobotDelegate() = default;
    virtual void crateValidatorRobotDidFinish(ZVCrateValidatorRobot *robot) { Q_UNUSED(robot) }
};

// Completes the release entries of the crates that entered without their track count: for
// each release entry whose stored release has no track count it fetches the release's
// details from the store, synchronously on its own thread, and stores the full release in
// the entry. Runs on the application's shared queue with a context of its own on the shared
// coordinator; it saves once at the end, under the coordinator's lock, writing only the
// entries it completed, and the main context merges that save on the main thread. A
// cancelled robot saves nothing. Made on the main thread, run once.
class ZVCrateValidatorRobot : public QObject, public zv::Operation, public ZVAccessorDelegate
{
    Q_OBJECT

public:
    // Takes the application's coordinator and model from its main context.
    explicit ZVCrateValidatorRobot(ZVCrateValidatorRobotDelegate *delegate = nullptr);
    ~ZVCrateValidatorRobot() override;

    static std::shared_ptr<ZVCrateValidatorRobot> create(ZVCrateValidatorRobotDelegate *delegate
                                                         = nullptr)
    {
        return std::make_shared<ZVCrateValidatorRobot>(delegate);
    }

    ZVCrateValidatorRobotDelegate *delegate() const;
    void setDelegate(ZVCrateValidatorRobotDelegate *delegate);

    // ZVAccessorDelegate: the answers of the release-details requests, on the robot's thread.
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override;
    void requestDidFail(ZVAccessor *accessor, const zv::Error &error,
                        const QString &operation) override;

    // Hands the robot's save to the main context, to be merged on the main thread.
    void managedObjectContextDidSave(const zv::Notification &notification);

protected:
    void main() override;

private:
    void validateReleases();
    void save();

    ZVInterfacePointer<ZVCrateValidatorRobotDelegate> _delegate;
    zv::PersistentStoreCoordinatorPtr _coordinator;
    std::unique_ptr<zv::ManagedObjectContext> _managedObjectContext;
    zv::ManagedObjectModelPtr _managedObjectModel;
};
