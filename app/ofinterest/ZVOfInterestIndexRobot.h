#pragma once

#include "foundation/Operation.h"
#include "objectstore/ManagedObjectContext.h"

#include <memory>

class ZVOfInterestIndexRobot;
class ZVStoreStack;

// Told on the main thread when an index run is complete (not after a cancelled one).
class ZVOfInterestIndexRobotDelegate
{
public:
    virtual ~ZVOfInterestIndexRobotDelegate() = default;
    virtual void ofInterestIndexRobotDidFinish(ZVOfInterestIndexRobot *robot) = 0;
};

// Brings the links of every release of interest up to date after the criteria changed: the
// label and genre links follow the visible entries of interest (set or cleared), performer
// links are only added (a hidden performer keeps its links). Runs on the application's shared
// operation queue in a context of its own, saves once under the coordinator's lock, and that
// save is merged into the main context on the main thread. Edits the store holds that are
// newer than what the run read win over the run's own (a viewed mark set meanwhile stays).
// A cancelled run saves nothing and tells nobody. The store and the delegate must outlive it.
class ZVOfInterestIndexRobot : public zv::Operation
{
public:
    // Main thread.
    ZVOfInterestIndexRobot(ZVOfInterestIndexRobotDelegate *delegate, ZVStoreStack &store);
    ~ZVOfInterestIndexRobot() override;

    ZVOfInterestIndexRobotDelegate *delegate() const { return _delegate; }
    void setDelegate(ZVOfInterestIndexRobotDelegate *delegate) { _delegate = delegate; }

protected:
    void main() override;

private:
    // False when the entries of interest could not be read (nothing changes then).
    bool indexReleases();
    void save();

    ZVOfInterestIndexRobotDelegate *_delegate;
    ZVStoreStack &_store;
    zv::PersistentStoreCoordinatorPtr _coordinator;
    std::unique_ptr<zv::ManagedObjectContext> _managedObjectContext;
};
