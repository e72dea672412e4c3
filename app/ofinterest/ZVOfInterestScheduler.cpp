/*
 * Starts the update and index robots, reacts to the end of an update run, and purges old rows. A
 * due tick in checkForUpdates, or an Update by hand, ends in runOfInterestRobot, which asks for a
 * password and hands it to runOfInterestRobotWithPassword; the finished run then leads to the
 * index robot, a new prompt or an error. The last run and check times, the intervals and the
 * has-seen flag are read from the user defaults at each use, so the timers carry no settings of
 * their own. _prompting and the kept run hold off a second prompt or update run.
 */
#include "ZVOfInterestScheduler.h"

#include "OfInterestSourceGroupItem.h"
#include "ZVErrors.h"
#include "ZVExtensions.h"
#include "AppControllerInterface.h"
#include "ZVLoginDetailsController.h"
#include "ZVMessage.h"
#include "ZVOfInterestRobot.h"
#include "ZVStoreStack.h"

#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"

#include <chrono>
#include <functional>
#include <utility>

namespace {

// Both lambdas share ownership of the robot, so it lives as long as the returned run or a copy of
// either function does. Without a store the run comes back empty, and its null operation is what
// makes runOfInterestRobotWithPassword give up.
ZVOfInterestRobotRun makeUpdateRobot(ZVStoreStack *store, const QString &user,
                                     const QString &password)
{
    if (!store)
        return {};
    std::shared_ptr<ZVOfInterestRobot> robot = ZVOfInterestRobot::create(user, password, *store);
    return {robot, [robot] { return robot->hasEnded(); }, [robot] { return robot->error(); }};
}

zv::UserDefaults &robotDefaults()
{
    return zv::UserDefaults::standard();
}

// Keeps a repeating timer of owner's running while run is set (the one already running stays
// as it is) and deletes it when stop is; neither leaves it alone.
void keepRepeating(QPointer<QTimer> &timer, QObject *owner, bool run, bool stop,
                   std::chrono::milliseconds every, std::function<void()> fire)
{
    if (run) {
        // The running timer is kept rather than restarted, so calling this again does not push the
        // next tick back.
        if (timer)
            return;
        timer = new QTimer(owner);
        timer->setInterval(every);
        QObject::connect(timer, &QTimer::timeout, owner, std::move(fire));
        timer->start();
    } else if (stop) {
        // The QPointer turns null with the deletion, so a later call with run set makes a new
        // timer; deleting a null one does nothing.
        delete timer;
    }
}

} // namespace

ZVOfInterestScheduler::ZVOfInterestScheduler(ZVOfInterestController &controller)
    : _controller(controller)
{}

void ZVOfInterestScheduler::logIn(const QString &message, const QString &information, bool failed,
                                  std::function<void(const std::optional<QString> &)> then)
{
    if (_prompting)
        return; // the log-in under way starts the run
    _prompting = true;
    auto done = [this, then = std::move(then)](const ZVLoginDetailsController::LogInResult &result) {
        // Cleared before then runs, so that whatever then starts finds no log-in under way. Until
        // done is called the flag stays set, and both logIn and checkForUpdates hold back.
        _prompting = false;
        then(result.loggedIn() ? std::optional<QString>(result.password) : std::nullopt);
    };
    const auto &custom = _controller.services().logIn;
    if (custom)
        custom(&_controller, message, information, failed, std::move(done));
    else
        ZVApplication::logIn(&_controller, message, information, failed, std::move(done));
}

void ZVOfInterestScheduler::postponeCheck()
{
    // The last run time stays, so the next run still starts where the last good one ended.
    robotDefaults().setObject(_controller.now(), ZVOfInterestController::kLastCheckTimeKey);
}

void ZVOfInterestScheduler::update()
{
    // The flag has to be set before the run below gets its turn, since runOfInterestRobot only
    // postpones while it is unset.
    if (!robotDefaults().boolForKey(ZVOfInterestController::kHasSeenOfInterestKey)) {
        robotDefaults().setBool(true, ZVOfInterestController::kHasSeenOfInterestKey);
        scheduleOfInterestRobotTimer();
    }
    QTimer::singleShot(0, &_controller, [this] { runOfInterestRobot(); });
}

void ZVOfInterestScheduler::runOfInterestRobot()
{
    if (!robotDefaults().boolForKey(ZVOfInterestController::kHasSeenOfInterestKey)) {
        postponeCheck();
        return;
    }
    logIn(tr("Trackmoor account details required"),
          tr("The \"Of Interest\" feature requires you to enter your Trackmoor account details "
             "so that it can access your previously purchased items."),
          false, [this](const std::optional<QString> &password) {
              if (password)
                  runOfInterestRobotWithPassword(*password);
              else
                  postponeCheck();
          });
}

void ZVOfInterestScheduler::runOfInterestRobotWithPassword(const QString &password)
{
    const ZVOfInterestController::Services &services = _controller.services();
    // A run in progress is left alone and the new password dropped, which also keeps
    // _ofInterestRobot from being overwritten while its hasEnded and error are still needed.
    if (ofInterestRobotIsRunning() || !services.enqueue)
        return;
    const QString user = robotDefaults().stringForKey(QStringLiteral("trackmoorUsername"));
    ZVOfInterestRobotRun run = services.makeRobot
                                   ? services.makeRobot(user, password)
                                   : makeUpdateRobot(_controller.store(), user, password);
    if (!run.operation)
        return;
    // Stored before it is queued, so that a robot starting at once finds ofInterestRobotIsRunning
    // and ofInterestRobotDidFinish already looking at this run.
    _ofInterestRobot = std::move(run);
    services.enqueue(_ofInterestRobot.operation);
}

bool ZVOfInterestScheduler::ofInterestRobotIsRunning() const
{
    // A run without a hasEnded function counts as not running, as does the empty one held before
    // the first start. An ended run stays stored, so ofInterestRobotDidFinish can still read its
    // error.
    return _ofInterestRobot.operation && _ofInterestRobot.hasEnded && !_ofInterestRobot.hasEnded();
}

void ZVOfInterestScheduler::runIndexRobot()
{
    const ZVOfInterestController::Services &services = _controller.services();
    if (ofInterestRobotIsRunning() || !services.enqueue)
        return;
    if (_ofInterestIndexRobot && _ofInterestIndexRobot->isExecuting())
        _ofInterestIndexRobot->cancel();
    zv::OperationPtr robot;
    if (services.makeIndexRobot)
        robot = services.makeIndexRobot(&_controller);
    else if (ZVStoreStack *store = _controller.store())
        robot = std::make_shared<ZVOfInterestIndexRobot>(&_controller, *store);
    if (!robot)
        return;
    _ofInterestIndexRobot = robot;
    services.enqueue(robot);
}

void ZVOfInterestScheduler::resetLastUpdateTime()
{
    // With both times gone, checkForUpdates has no valid time to count from and skips its due
    // test.
    robotDefaults().removeObjectForKey(ZVOfInterestController::kLastRunTimeKey);
    robotDefaults().removeObjectForKey(ZVOfInterestController::kLastCheckTimeKey);
}

void ZVOfInterestScheduler::ofInterestRobotDidStart()
{
    _controller.ofInterestSourceGroupItem()->setStatusType(SourceItem::kStatusBusy);
}

void ZVOfInterestScheduler::ofInterestRobotDidFinish()
{
    _controller.ofInterestSourceGroupItem()->setStatusType(SourceItem::kStatusCount);
    _controller.redrawSourceList();
    const zv::Error error = _ofInterestRobot.error ? _ofInterestRobot.error() : zv::Error();
    if (!error) {
        // Works only once the run reports itself ended, because runIndexRobot returns while
        // ofInterestRobotIsRunning is true.
        runIndexRobot();
        return;
    }
    const ZVMessage message = error.userInfoValue(ZVMessageErrorKey).value<ZVMessage>();
    if (error.code() == ZVErrorCode::Login
        && message.displayHeader() == QLatin1String("Invalid Login")) {
        logIn(tr("Failed to log in to Trackmoor"),
              tr("Check that your account details are correct."), true,
              [this](const std::optional<QString> &password) {
                  if (password)
                      runOfInterestRobotWithPassword(*password);
              });
        return;
    }
    _controller.presentError(error);
}

void ZVOfInterestScheduler::checkForUpdates()
{
    // A tick while a log-in is under way waits for its answer.
    if (ofInterestRobotIsRunning() || _prompting
        || ZVLoginDetailsController::sharedInstance().inProgress())
        return;
    const qint64 interval
        = robotDefaults().integerForKey(ZVOfInterestController::kCheckIntervalKey);
    if (interval != 0 && interval != 1)
        return;
    const QDateTime now = _controller.now();
    // A time in the future was written under a clock set wrong since put right: it counts as
    // now, and is stored so, or no check would come due before the clock caught up with it.
    for (const QString &key :
         {ZVOfInterestController::kLastRunTimeKey, ZVOfInterestController::kLastCheckTimeKey}) {
        // Say it is 12:00 and 18:00 is stored: hourly checks would wait until after 19:00.
        // Rewritten as 12:00, the next comes due after 13:00. The times are read again below to
        // pick up the correction.
        const QDateTime stored = robotDefaults().objectForKey(key).toDateTime();
        if (stored.isValid() && stored > now)
            robotDefaults().setObject(now, key);
    }
    QDateTime last
        = robotDefaults().objectForKey(ZVOfInterestController::kLastRunTimeKey).toDateTime();
    const QDateTime checked
        = robotDefaults().objectForKey(ZVOfInterestController::kLastCheckTimeKey).toDateTime();
    // The later of the two times counts. After a run at 09:00 and a cancelled prompt at 09:40, the
    // hourly check comes due after 10:40, not 10:00.
    if (checked.isValid() && (!last.isValid() || checked > last))
        last = checked;
    if (last.isValid()) {
        // The daily step is taken in local time, so it keeps the clock time across a
        // daylight-saving change and then spans 23 or 25 hours. The comparison is strict: at
        // exactly the due time the check still waits for the next tick.
        const QDateTime due = interval == 0 ? last.addSecs(3600) : last.toLocalTime().addDays(1);
        if (!(due < now))
            return;
    }
    runOfInterestRobot();
}

void ZVOfInterestScheduler::purgeItems()
{
    const qint64 interval
        = robotDefaults().integerForKey(ZVOfInterestController::kRemoveIntervalKey);
    // Calendar steps in local time: on 31 March one month back gives the last day of February, as
    // Qt shortens the day to fit the month.
    const QDateTime local = _controller.now().toLocalTime();
    QDateTime cutOff;
    if (interval == 0)
        cutOff = local.addDays(-1);
    else if (interval == 1)
        cutOff = local.addDays(-7);
    else if (interval == 2)
        cutOff = local.addMonths(-1);
    else
        return;
    zv::ManagedObjectContext *main = _controller.openContext();
    if (!main)
        return;
    const zv::Predicate old = zv::Predicate::compare(QStringLiteral("dateAdded"),
                                                     zv::Predicate::Operator::Less, cutOff.toUTC());
    bool deleted = false;
    for (const QString &entity :
         {ZVOfInterestController::kReleaseEntity, ZVOfInterestController::kChartEntity}) {
        const QList<zv::ManagedObjectPtr> rows = ZVExtensions::fetchForEntity(*main, entity, old);
        ZVExtensions::removeManagedObjects(*main, rows);
        deleted = deleted || !rows.isEmpty();
    }
    if (!deleted)
        return;
    // Saved at once (under the coordinator's lock), so no later robot save collides with
    // the deletions; the lists, badges and dock follow.
    _controller.saveMainContext();
    _controller.redrawSourceList();
    _controller.updateDockTile();
}

void ZVOfInterestScheduler::scheduleOfInterestRobotTimer()
{
    // Intervals 0 and 1 check every minute; 2 is never.
    const qint64 interval
        = robotDefaults().integerForKey(ZVOfInterestController::kCheckIntervalKey);
    // A change between 0 and 1 needs no new timer, since each tick reads the interval again.
    keepRepeating(_ofInterestUpdateTimer, &_controller, interval == 0 || interval == 1,
                  interval == 2, std::chrono::minutes(1), [this] { checkForUpdates(); });
}

void ZVOfInterestScheduler::scheduleOfInterestPurgeTimer()
{
    // Intervals 0 to 2 purge every hour; 3 is never.
    const qint64 interval
        = robotDefaults().integerForKey(ZVOfInterestController::kRemoveIntervalKey);
    keepRepeating(_ofInterestPurgeTimer, &_controller, interval >= 0 && interval <= 2,
                  interval == 3, std::chrono::hours(1), [this] { purgeItems(); });
}

void ZVOfInterestScheduler::configurationDidLoad()
{
    if (robotDefaults().boolForKey(ZVOfInterestController::kHasSeenOfInterestKey)) {
        // The timer's first tick is a minute away, so one check runs on the next loop turn.
        QTimer::singleShot(0, &_controller, [this] { checkForUpdates(); });
        scheduleOfInterestRobotTimer();
    }
    QTimer::singleShot(0, &_controller,
                       [this] { _controller.whenStoreOpen([this] { purgeItems(); }); });
    scheduleOfInterestPurgeTimer();
}
