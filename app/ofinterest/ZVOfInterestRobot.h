#pragma once

#include "ZVModelTypes.h"
#include "ZVOfInterestMatcher.h"
#include "foundation/NotificationCenter.h"

#include "foundation/Error.h"
#include "foundation/Operation.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

class ZVAccessor;
class ZVStoreStack;

// Posted on the main thread, with the robot as object, when a run begins and when it ends.
inline constexpr zv::NotificationName ofInterestRobotDidStartNotification{
    "ofInterestRobotDidStartNotification"};
inline constexpr zv::NotificationName ofInterestRobotDidFinishNotification{
    "ofInterestRobotDidFinishNotification"};

// One update of the of-interest data, run on the application's shared operation queue: logs
// in, optionally reads the account's subscriptions and its two download lists (criteria and
// purchase records), then stores the new releases and charts of the date window that match
// the watched artists, labels and genres, linked to what made them match. It works in a
// context of its own on the store's coordinator, saves each download page, and each page of
// releases and each stored chart unless the last commit is too recent to make another one
// (ZVOfInterestSaveSchedule), under the coordinator's lock without waiting for the disk; each
// save is merged into the main context on the main thread. The final save then syncs all of
// the run's commits to the disk.
//
// "ofInterestLastRunTime" becomes the window's end only once the final save and sync have
// succeeded; a failed request, count, lookup, final save or sync ends the run without success, and
// the next run reads the same window again (what is stored already is skipped).
//
// A robot runs once. The store must outlive it and the main-thread merges it queues.
class ZVOfInterestRobot : public zv::Operation
{
public:
    // The store's clock: a fixed offset of seven hours behind UTC, without daylight saving.
    static constexpr int kStoreOffsetSeconds = -7 * 3600;

    // Main thread. The password is kept only until the log-in request has gone out.
    ZVOfInterestRobot(QString username, QString password, ZVStoreStack &store,
                      zv::UserDefaults &defaults = zv::UserDefaults::standard());
    ~ZVOfInterestRobot() override;

    static std::shared_ptr<ZVOfInterestRobot> create(QString username, QString password,
                                                     ZVStoreStack &store)
    {
        return std::make_shared<ZVOfInterestRobot>(std::move(username), std::move(password), store);
    }

    // The time the robot takes as now (the current time by default); for tests.
    void setClock(std::function<QDateTime()> clock) { _clock = std::move(clock); }
    // How long after a commit the pages and charts that follow are held for the next one
    // (ZVOfInterestSaveSchedule); for tests. Set before the run.
    void setSaveInterval(std::chrono::milliseconds interval) { _schedule.setInterval(interval); }

    // The error of the last failed request (or failed store step) of the run; null after a
    // success or a cancellation. Any thread.
    zv::Error error() const;
    // Whether the run ended with its final save done.
    bool succeeded() const;
    // Whether the run has ended (set before the finish notification is posted, which may be
    // delivered before the queue counts the operation finished).
    bool hasEnded() const;
    // Whether the password is still held (only until the log-in request has gone out).
    bool holdsPassword() const;

    // The date window, for a given now and "ofInterestCheckLimit" (0-4; other values: now).
    // The limit date: now minus the limit's period in the local calendar (4: none).
    static QDateTime limitDate(int checkLimit, const QDateTime &now);
    // For 0-3 the later of the limit date and date; for 4 date; otherwise the later of now and
    // date.
    static QDateTime makeDateWithinLimits(const QDateTime &date, int checkLimit,
                                          const QDateTime &now);
    // The window's start: makeDateWithinLimits of the last run time, or, without one, now
    // minus the period (4 counts as one month; other values give now).
    static QDateTime startDate(const QDateTime &lastRunTime, int checkLimit, const QDateTime &now);
    // The same instant on the store's clock (a date at the store's offset).
    static QDateTime toStoreClock(const QDateTime &date);

protected:
    void main() override;

private:
    class Delegate;
    friend class Delegate;

    bool run();
    void postNotification(const QString &name);
    bool shouldStop() const;
    QDateTime now() const { return _clock ? _clock() : QDateTime::currentDateTimeUtc(); }
    template<class T>
    std::shared_ptr<T> makeAccessor();

    void requestDidFinish(ZVAccessor *accessor, const QVariant &result, const QString &operation);
    void requestDidFail(const zv::Error &error);
    void failStoreStep(const zv::Error &error, ZVAccessor *accessor);
    void downloadPage(ZVAccessor *accessor, const QVariantList &page);
    bool isUpdateRequired(const QVariantList &page) const;
    // "ofInterestLastRunTime", a time later than now counting as now; null when none.
    QDateTime lastRunTime() const;
    void processSubscriptions(const QVariantMap &subscriptions);
    void fetchChartDetails(ZVAccessor *accessor, const QVariantList &page);
    // intermediate: a save before the run's final one, whose commit is synced by the run's end.
    bool saveOfInterestData(bool intermediate = true);
    // A page of releases or a chart was matched: saved now or held (_schedule).
    void saveMatchedAnswer();
    // The end of the releases or charts step: what is held is saved, also when the run ends
    // here (a failure or a cancel keeps what the step matched before it). False when the run
    // stops.
    bool endMatchingStep();

    QString _username;
    QString _password;
    ZVStoreStack &_store;
    zv::UserDefaults &_defaults;
    std::function<QDateTime()> _clock;

    // Used on the run's thread only.
    zv::PersistentStoreCoordinatorPtr _coordinator;
    std::unique_ptr<zv::ManagedObjectContext> _managedObjectContext;
    std::unique_ptr<ZVOfInterestMatcher> _matcher;
    std::unique_ptr<Delegate> _delegate;
    ZVOfInterestSaveSchedule _schedule;

    mutable QMutex _mutex; // guards the four below and the password
    zv::Error _error;
    bool _succeeded = false;
    bool _ended = false;
    bool _storeFailed = false;
};
