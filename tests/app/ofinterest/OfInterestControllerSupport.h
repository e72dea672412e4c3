/*
 * Builds a ZVOfInterestController whose services are lambdas over the fixture's own members. A
 * test steers the controller through the clock and password members and reads what it did from the
 * recorded lists. Rows added to the main context stay unsaved until commit, and finishRobot plays
 * the end of the latest robot run. The constructor prepares the user defaults, application context
 * and item rules before it creates the controller, and the destructor takes the controller down
 * before those rules.
 */
#pragma once

// A controller over a fresh store file with a set clock, a scripted password prompt, fake
// robots that are queued but never run, and the dock badge recorded.
#include "OfInterestTestSupport.h"

#include "ZVChart.h"
#include "ZVErrors.h"
#include "ZVItemState.h"
#include "ZVMessage.h"
#include "ZVOfInterestController.h"
#include "ZVOfInterestRobot.h"

#include "app/shell/ShellTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "objectstore/ManagedObjectContext.h"

#include <QDateTime>

#include <optional>

namespace ofinterest_test {

// Shared between the fixture's list and the lambdas of the run handed to the controller, so a
// change made here by a test is what the controller reads next.
struct FakeRobotState
{
    bool ended = false;
    zv::Error error;
};

// The service lambdas capture this, so the fixture has to stay at one address for as long as the
// controller lives.
class ControllerFixture
{
public:
    ControllerFixture()
    {
        auto &defaults = zv::UserDefaults::standard();
        // The standard defaults are shared by the tests of a process; times, selections or a
        // filter state left by an earlier test would otherwise leak into this one.
        for (const QString &key :
             {ZVOfInterestController::kLastRunTimeKey, ZVOfInterestController::kLastCheckTimeKey,
              ZVOfInterestController::kHasSeenOfInterestKey,
              ZVOfInterestController::kSelectedReleaseKey,
              ZVOfInterestController::kSelectedChartKey, ZVOfInterestController::kFilterHiddenKey})
            defaults.removeObjectForKey(key);
        // These three get fixed values instead of being removed, so the start does not depend on
        // any fallback value.
        defaults.setInteger(0, ZVOfInterestController::kCheckIntervalKey);
        defaults.setInteger(3, ZVOfInterestController::kRemoveIntervalKey);
        defaults.setInteger(0, ZVOfInterestController::kBadgeTypeKey);
        // The item rules read the main context and the current track from the application.
        testApp.context = &store.main();
        ZVItemState::install();

        ZVOfInterestController::Services services;
        services.store = store.stack.get();
        // Reads the member at each call, so a test moves time by assigning to now, even after the
        // controller exists.
        services.clock = [this] { return now; };
        // Holding the pointer keeps the operation alive for inspection; nothing here starts it.
        services.enqueue = [this](const zv::OperationPtr &op) { queued.append(op); };
        // The log-in path answered at once: logged in with the password, or cancelled.
        services.logIn = [this](QObject *, const QString &message, const QString &, bool failed,
                                const ZVLoginDetailsController::LogInHandler &done) {
            prompts.append({message, failed});
            using Result = ZVLoginDetailsController::LogInResult;
            // The handler runs before logIn returns, so the caller must be ready for its answer
            // inside its own call.
            done(password ? Result{Result::LoggedIn, *password, {}} : Result{});
        };
        services.makeRobot = [this](const QString &, const QString &) {
            // The lambdas hold their own reference to the state, so a run stays readable even if
            // the robots list is cleared.
            auto state = std::make_shared<FakeRobotState>();
            robots.append(state);
            ZVOfInterestRobotRun run;
            run.operation = zv::BlockOperation::create([] {});
            run.hasEnded = [state] { return state->ended; };
            run.error = [state] { return state->error; };
            return run;
        };
        services.makeIndexRobot = [this](ZVOfInterestIndexRobotDelegate *) {
            auto op = zv::BlockOperation::create([] {});
            indexRobots.append(op);
            return zv::OperationPtr(op);
        };
        services.setDockBadge = [this](qint64 count) { dockBadges.append(count); };
        // Comes last because the services are moved in here and must be complete. The members they
        // capture are already initialised when the constructor body runs.
        controller = std::make_unique<ZVOfInterestController>(std::move(services));
    }
    ~ControllerFixture()
    {
        // Reset by hand because members are destroyed after this body, which would leave the
        // controller alive while the item rules are uninstalled.
        controller.reset();
        ZVItemState::uninstall();
    }

    // Ends the last fake robot's run as the robot does: the flag, then the notice.
    void finishRobot(const zv::Error &error = {})
    {
        // A failed assertion returns from this helper alone; the calling test carries on.
        ASSERT_FALSE(robots.isEmpty());
        // Flag and error are set before the notice is posted, so an observer that asks the run
        // during the notice finds it ended with its result.
        robots.last()->ended = true;
        robots.last()->error = error;
        zv::NotificationCenter::defaultCenter().post(ofInterestRobotDidFinishNotification,
                                                     nullptr);
    }
    // Wraps a displayable message in the error's user info, under the key for message errors,
    // together with the login code.
    static zv::Error invalidLogin()
    {
        ZVMessage message;
        message.setDisplayHeader(QStringLiteral("Invalid Login"));
        return zv::Error(QStringLiteral("ZVErrorDomain"), ZVErrorCode::Login,
                         {{ZVMessageErrorKey, QVariant::fromValue(message)}});
    }

    // Without an object, the row gets a minimal release with the same identifier, so row and
    // object still agree.
    ManagedObjectPtr addRelease(qint64 identifier, const QDateTime &added, bool viewed = false,
                                bool played = false, const ZVReleasePtr &object = nullptr)
    {
        auto row = store.main().insertNewObjectForEntity(QStringLiteral("ReleaseOfInterest"));
        row->setValue(identifier, "identifier");
        row->setValue(added, "dateAdded");
        row->setValue(viewed, "viewed");
        row->setValue(played, "played");
        row->setValue(zvObjectVariant(object ? object : release(identifier, 0, 0, {})), "object");
        return row;
    }
    ManagedObjectPtr addChart(qint64 identifier, const QDateTime &added, bool viewed = false,
                              bool played = false)
    {
        auto row = store.main().insertNewObjectForEntity(QStringLiteral("ChartOfInterest"));
        row->setValue(identifier, "identifier");
        row->setValue(added, "dateAdded");
        row->setValue(viewed, "viewed");
        row->setValue(played, "played");
        row->setValue(zvObjectVariant(storeObject<ZVChart>(identifier)), "object");
        return row;
    }
    // Saves and lets the change notice reach the observers.
    void commit()
    {
        store.main().processPendingChanges();
        ASSERT_TRUE(store.save());
    }

    // The store and application are declared before the controller, so they are built earlier and
    // destroyed later than it is.
    StoreFixture store;
    TestAppController testApp;
    QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    // Clear it to make the next prompt end as cancelled.
    std::optional<QString> password = QStringLiteral("secret");
    struct Prompt
    {
        QString message;
        bool failed;
    };
    QList<Prompt> prompts;
    QList<zv::OperationPtr> queued;
    QList<std::shared_ptr<FakeRobotState>> robots;
    QList<zv::OperationPtr> indexRobots;
    QList<qint64> dockBadges;
    std::unique_ptr<ZVOfInterestController> controller;
};

} // namespace ofinterest_test
