#pragma once

#include "ZVOfInterestController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

// When the section's robots run, and their runs: the update robot on a check every minute
// (due hourly or daily, as the check interval says), on Update and on the first visit, each
// run after asking for the account's password (one prompt at a time; a failed log-in asks
// again); the index robot after every good run and whenever the watched artists, labels or
// genres change; the hourly purge of the rows older than the remove interval. Owned by the
// of-interest controller, whose services, store and timers these are. Main thread only.
class ZVOfInterestScheduler
{
    Q_DECLARE_TR_FUNCTIONS(ZVOfInterestController)

public:
    explicit ZVOfInterestScheduler(ZVOfInterestController &controller);

    // The first Update starts the periodic check; each runs the update robot on the next
    // loop turn.
    void update();
    // Asks for the password and runs the update robot; without one the check waits an
    // interval.
    void runOfInterestRobot();
    void runOfInterestRobotWithPassword(const QString &password);
    bool ofInterestRobotIsRunning() const;
    void runIndexRobot();
    // The next check runs the robot at once.
    void resetLastUpdateTime();
    // The update robot's notifications: the group's busy mark, the index robot after a good
    // run, a new prompt after a refused log-in, other errors presented.
    void ofInterestRobotDidStart();
    void ofInterestRobotDidFinish();
    void checkForUpdates();
    void purgeItems();
    void scheduleOfInterestRobotTimer();
    void scheduleOfInterestPurgeTimer();
    // The configuration has loaded: the check (once the section was visited) and the purge.
    void configurationDidLoad();

    QTimer *ofInterestUpdateTimer() const { return _ofInterestUpdateTimer; }
    QTimer *ofInterestPurgeTimer() const { return _ofInterestPurgeTimer; }
    zv::OperationPtr ofInterestRobot() const { return _ofInterestRobot.operation; }
    zv::OperationPtr ofInterestIndexRobot() const { return _ofInterestIndexRobot; }

private:
    // Logs in through the one log-in path; then(password) with the password the store took,
    // or none when the log-in was cancelled or failed. Nothing while a log-in is under way.
    void logIn(const QString &message, const QString &information, bool failed,
               std::function<void(const std::optional<QString> &password)> then);
    // No run now: the periodic check waits one interval before asking again.
    void postponeCheck();

    ZVOfInterestController &_controller;
    ZVOfInterestRobotRun _ofInterestRobot;
    zv::OperationPtr _ofInterestIndexRobot;
    QPointer<QTimer> _ofInterestUpdateTimer;
    QPointer<QTimer> _ofInterestPurgeTimer;
    bool _prompting = false;
};
