// The validator robot against the sample store: which releases it asks for, what it saves and
// when, and how its save reaches the main context.
#include "CrateStoreFixture.h"

#include "ZVCrateValidatorRobot.h"

#include "foundation/OperationQueue.h"

#include "support/MessageCapture.h"

#include <QMutex>

namespace {

using zv::test::CrateStoreFixture;

const QString kDetail = QStringLiteral("/catalog/releases/detail/id/%1");

class CrateValidatorRobotTest : public CrateStoreFixture
{
protected:
    void SetUp() override
    {
        CrateStoreFixture::SetUp();
        zv::NotificationCenter &center = zv::NotificationCenter::defaultCenter();
        // Saves of any context but the main one: the robot's, with what they wrote.
        _saves = center.addObserver(
            zv::kManagedObjectContextDidSaveNotification, nullptr,
            [this](const zv::Notification &n) {
                if (n.object == context)
                    return;
                QMutexLocker locker(&_mutex);
                robotSaves.append(n.userInfo.value(zv::kUpdatedObjectsKey).toList().size());
            });
        _changes = center.addObserver(
            zv::kManagedObjectContextObjectsDidChangeNotification, context,
            [this](const zv::Notification &n) {
                mergedUpdates += int(n.userInfo.value(zv::kUpdatedObjectsKey).toList().size());
            });
    }
    void TearDown() override
    {
        zv::NotificationCenter::defaultCenter().removeObserver(_saves);
        zv::NotificationCenter::defaultCenter().removeObserver(_changes);
        CrateStoreFixture::TearDown();
    }

    // A release as a list gives it: no tracks, no track count.
    static ZVReleasePtr listed(qint64 identifier) { return item<ZVRelease>(identifier); }

    std::shared_ptr<ZVCrateValidatorRobot> start()
    {
        auto robot = ZVCrateValidatorRobot::create();
        queue.addOperation(robot);
        return robot;
    }

    void finish(const std::shared_ptr<ZVCrateValidatorRobot> &robot)
    {
        ZV_WAIT_UNTIL(robot->isFinished());
        // The merge is queued to the main thread after the save.
        zv::test::spinEventLoop(std::chrono::milliseconds(100));
        context->processPendingChanges();
    }

    int trackCountOf(qint64 identifier)
    {
        const zv::ManagedObjectPtr entry
            = ZVCrateUtils::objectForItem(*item<ZVRelease>(identifier));
        const auto release = zvObjectFromVariant<ZVRelease>(entry->valueForKey("object"));
        return release ? release->numberOfTracks() : -1;
    }

    QList<int> savesSoFar()
    {
        QMutexLocker locker(&_mutex);
        return robotSaves;
    }

    int requestsFor(qint64 identifier) { return paths().count(kDetail.arg(identifier)); }

    zv::OperationQueue queue{1};
    QList<int> robotSaves;
    int mergedUpdates = 0;

private:
    QMutex _mutex;
    zv::ObserverToken _saves = 0;
    zv::ObserverToken _changes = 0;
};

TEST_F(CrateValidatorRobotTest, CompleteReleasesAreNeitherAskedForNorWritten)
{
    ZVReleasePtr complete = release(300003, {1000009, 1000010});
    crateWith({complete, item<ZVTrack>(1000020)});
    finish(start());
    EXPECT_TRUE(paths().isEmpty());
    EXPECT_TRUE(savesSoFar().isEmpty());
}

TEST_F(CrateValidatorRobotTest, IncompleteReleasesAreCompletedInOneSaveAndFailuresLeftAsTheyWere)
{
    zv::test::MessageCapture capture;
    crateWith({listed(300003), listed(300004), listed(300005)});
    zv::test::SampleStoreSwitch broken;
    broken.path = kDetail.arg(300004);
    broken.status = 500;
    ASSERT_TRUE(store().addSwitch(broken));
    mergedUpdates = 0;

    finish(start());

    EXPECT_EQ(savesSoFar(), QList<int>({2}));
    EXPECT_EQ(trackCountOf(300003), 3);
    EXPECT_EQ(trackCountOf(300004), 0);
    EXPECT_EQ(trackCountOf(300005), 5);
    EXPECT_EQ(mergedUpdates, 2) << "the main context hears of the merge as updates";
    EXPECT_TRUE(capture.anyContains(QStringLiteral("Failed to validate item")));
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(CrateValidatorRobotTest, ACancelledRobotSavesNothingAfterTheAnswerItWaitsFor)
{
    crateWith({listed(300003), listed(300004)});
    zv::test::SampleStoreSwitch slow;
    slow.path = kDetail.arg(300003);
    slow.delay = 1.0;
    ASSERT_TRUE(store().addSwitch(slow));
    const auto robot = start();
    ZV_WAIT_UNTIL(requestsFor(300003) == 1);
    robot->cancel();
    finish(robot);
    EXPECT_TRUE(savesSoFar().isEmpty());
    EXPECT_EQ(requestsFor(300004), 0);
    EXPECT_EQ(trackCountOf(300003), 0);
}

TEST_F(CrateValidatorRobotTest, AMoveSavedMeanwhileStands)
{
    const zv::ManagedObjectPtr first = crateWith({listed(300003)});
    const zv::ManagedObjectPtr second = crate(QStringLiteral("Second"));
    zv::test::SampleStoreSwitch slow;
    slow.path = kDetail.arg(300003);
    slow.delay = 0.5;
    ASSERT_TRUE(store().addSwitch(slow));
    const auto robot = start();
    ZV_WAIT_UNTIL(requestsFor(300003) == 1);
    const zv::ManagedObjectPtr entry = ZVCrateUtils::objectForItem(*item<ZVRelease>(300003));
    entry->setObject(second, QStringLiteral("virtualCrate"));
    ASSERT_TRUE(context->save());

    finish(robot);

    EXPECT_EQ(savesSoFar(), QList<int>({1}));
    // Read back from the file, as another run would.
    zv::ManagedObjectContext fresh(context->persistentStoreCoordinator());
    const zv::ManagedObjectPtr stored
        = ZVExtensions::fetchFirstFor(fresh, 300003, QStringLiteral("releaseInCrateForIdentifier"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->objectForKey(QStringLiteral("virtualCrate"))
                  ->valueForKey(QStringLiteral("name"))
                  .toString(),
              QStringLiteral("Second"));
    EXPECT_EQ(zvObjectFromVariant<ZVRelease>(stored->valueForKey("object"))->numberOfTracks(), 3);
    EXPECT_EQ(entry->objectForKey(QStringLiteral("virtualCrate")), second);
    EXPECT_EQ(trackCountOf(300003), 3);
    Q_UNUSED(first)
}

} // namespace
