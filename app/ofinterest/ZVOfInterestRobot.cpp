/*
 * Carries out one of-interest update from log-in to final save and announces its start and end on
 * the main thread. run() issues synchronous requests one after the other; their answers come back
 * through Delegate to requestDidFinish, which sorts them by operation name and passes them to the
 * matcher. Failures met inside those callbacks are left in _error and _storeFailed under the
 * mutex, and run() asks shouldStop() between its steps. Log-in comes first, then the sources of
 * criteria, then the matching of releases and charts, and the last run time is written at the very
 * end.
 */
#include "ZVOfInterestRobot.h"

#include "OfInterestLogging.h"
#include "ZVOfInterestMatcher.h"

#include "ZVAccountAccessor.h"
#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVDownload.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVReleaseAccessor.h"
#include "ZVStoreStack.h"
#include "ZVSubscription.h"
#include "ZVTrack.h"

#include "foundation/ErrorDomains.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"

#include <QDebug>
#include <QObject>

#include <mutex>

using namespace zv;

namespace {

constexpr QLatin1StringView kSourceMyTrackmoorKey{"ofInterestSourceMyTrackmoor"};
constexpr QLatin1StringView kSourceMyDownloadsKey{"ofInterestSourceMyDownloads"};
constexpr QLatin1StringView kMatchArtistKey{"ofInterestMatchArtist"};
constexpr QLatin1StringView kMatchRemixerKey{"ofInterestMatchRemixer"};
constexpr QLatin1StringView kMatchLabelKey{"ofInterestMatchLabel"};
constexpr QLatin1StringView kMatchGenreKey{"ofInterestMatchGenre"};
constexpr QLatin1StringView kCheckLimitKey{"ofInterestCheckLimit"};
constexpr QLatin1StringView kLastRunTimeKey{"ofInterestLastRunTime"};
constexpr QLatin1StringView kUsernameKey{"trackmoorUsername"};

// Values that hold no T are dropped, so the result has no null entries and may be shorter than the
// list.
template<class T>
QList<std::shared_ptr<T>> objectsOf(const QVariantList &list)
{
    QList<std::shared_ptr<T>> objects;
    objects.reserve(list.size());
    for (const QVariant &value : list)
        if (auto object = zvObjectFromVariant<T>(value))
            objects.append(object);
    return objects;
}

} // namespace

// The store client's delegate on the run's thread: a QObject made there, handing every
// message to the robot.
class ZVOfInterestRobot::Delegate : public QObject, public ZVAccessorDelegate
{
public:
    explicit Delegate(ZVOfInterestRobot &robot)
        : _robot(robot)
    {}
    void requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                          const QString &operation) override
    {
        _robot.requestDidFinish(accessor, result, operation);
    }
    void requestDidFail(ZVAccessor *, const zv::Error &error, const QString &) override
    {
        _robot.requestDidFail(error);
    }

private:
    // The robot owns the delegate and resets it in main(), so the reference stays valid for the
    // delegate's whole life.
    ZVOfInterestRobot &_robot;
};

ZVOfInterestRobot::ZVOfInterestRobot(QString username, QString password, ZVStoreStack &store,
                                     UserDefaults &defaults)
    : _username(std::move(username))
    , _password(std::move(password))
    , _store(store)
    , _defaults(defaults)
{}

ZVOfInterestRobot::~ZVOfInterestRobot() = default;

// This and the getters below lock because other threads may ask while the run's thread writes.
Error ZVOfInterestRobot::error() const
{
    QMutexLocker locker(&_mutex);
    return _error;
}

bool ZVOfInterestRobot::succeeded() const
{
    QMutexLocker locker(&_mutex);
    return _succeeded;
}

bool ZVOfInterestRobot::hasEnded() const
{
    QMutexLocker locker(&_mutex);
    return _ended;
}

bool ZVOfInterestRobot::holdsPassword() const
{
    QMutexLocker locker(&_mutex);
    return !_password.isEmpty();
}

// The date window

QDateTime ZVOfInterestRobot::limitDate(int checkLimit, const QDateTime &now)
{
    // Calendar steps on the local wall clock, as the user's calendar counts them.
    const QDateTime local = now.toLocalTime();
    // At 10:00 on the 20th, 0 gives 10:00 on the 13th, even if a clock change makes that 167 or
    // 169 hours. A month back from 31 March is the last day of February. Value 4 and unknown
    // values give now itself.
    switch (checkLimit) {
    case 0:
        return local.addDays(-7);
    case 1:
        return local.addDays(-14);
    case 2:
        return local.addDays(-21);
    case 3:
        return local.addMonths(-1);
    default:
        return now;
    }
}

QDateTime ZVOfInterestRobot::makeDateWithinLimits(const QDateTime &date, int checkLimit,
                                                  const QDateTime &now)
{
    if (checkLimit == 4)
        return date;
    const QDateTime limit = checkLimit >= 0 && checkLimit <= 3 ? limitDate(checkLimit, now) : now;
    // With limit 0, a date three days back is kept and one ten days back becomes the limit, seven
    // days back. An invalid date also gives the limit.
    return date.isValid() && date > limit ? date : limit;
}

QDateTime ZVOfInterestRobot::startDate(const QDateTime &lastRunTime, int checkLimit,
                                       const QDateTime &now)
{
    if (lastRunTime.isValid())
        return makeDateWithinLimits(lastRunTime, checkLimit, now);
    // limitDate would return now for 4, and a first run would then have an empty window.
    if (checkLimit == 4)
        return now.toLocalTime().addMonths(-1);
    return limitDate(checkLimit, now);
}

QDateTime ZVOfInterestRobot::toStoreClock(const QDateTime &date)
{
    // Only the offset changes: 12:00 UTC becomes 05:00 at -07:00, and both compare as equal.
    return date.toOffsetFromUtc(kStoreOffsetSeconds);
}

// The run

void ZVOfInterestRobot::main()
{
    postNotification(ofInterestRobotDidStartNotification);
    const bool success = run();
    // What the run's thread made goes with it; a finished robot keeps its error only.
    _delegate.reset();
    // The matcher was built on a reference to the context, and the context on the coordinator, so
    // they go in this order.
    _matcher.reset();
    _managedObjectContext.reset();
    _coordinator.reset();
    {
        QMutexLocker locker(&_mutex);
        _succeeded = success;
        _ended = true;
        // Needed for a run that ends before the log-in, such as one without a coordinator.
        _password.clear();
    }
    postNotification(ofInterestRobotDidFinishNotification);
}

void ZVOfInterestRobot::postNotification(const QString &name)
{
    // The captured pointer keeps the robot alive until the main thread has posted the
    // notification. It requires that a shared_ptr owns the robot, as create() provides.
    auto self = std::static_pointer_cast<ZVOfInterestRobot>(shared_from_this());
    runOnMainThread(
        [self, name] {
            NotificationCenter::defaultCenter().post(name, static_cast<const void *>(self.get()));
        },
        false);
}

bool ZVOfInterestRobot::shouldStop() const
{
    QMutexLocker locker(&_mutex);
    // Nothing clears _error during a run, so one failed chart request, after which the other
    // charts are still read, makes run() stop at the end of the charts step.
    return _error || _storeFailed || isCancelled();
}

template<class T>
std::shared_ptr<T> ZVOfInterestRobot::makeAccessor()
{
    // Synchronous, delivered on this thread, with fresh model objects.
    auto accessor = std::make_shared<T>(_delegate.get(), false, false);
    accessor->setUseCache(false);
    return accessor;
}

bool ZVOfInterestRobot::run()
{
    _coordinator = _store.persistentStoreCoordinator();
    if (!_coordinator) {
        QMutexLocker locker(&_mutex);
        _error = Error::withDescription(kCocoaErrorDomain, ObjectStoreError::PersistentStoreOpen,
                                        QStringLiteral("The local store is not available."));
        return false;
    }
    _managedObjectContext = std::make_unique<ManagedObjectContext>(_coordinator);
    // What another context saved meanwhile (a viewed mark) wins over this run's reading.
    _managedObjectContext->setMergePolicy(MergePolicy::StoreTrump);
    _delegate = std::make_unique<Delegate>(*this);
    // Read once, so a setting changed during the run does not affect its matching.
    ZVOfInterestMatcher::Switches switches;
    switches.artist = _defaults.boolForKey(kMatchArtistKey);
    switches.remixer = _defaults.boolForKey(kMatchRemixerKey);
    switches.label = _defaults.boolForKey(kMatchLabelKey);
    switches.genre = _defaults.boolForKey(kMatchGenreKey);
    // The clock is handed on as a function, so a clock set with setClock also governs the matcher.
    _matcher = std::make_unique<ZVOfInterestMatcher>(*_managedObjectContext,
                                                     _defaults.stringForKey(kUsernameKey), switches,
                                                     [this] { return now(); });

    {
        auto login = makeAccessor<ZVAccountAccessor>();
        QString password;
        {
            // Copied so that the mutex is free during the request. A failure is delivered on this
            // thread to requestDidFail, which takes the same non-recursive mutex and would
            // deadlock.
            QMutexLocker locker(&_mutex);
            password = _password;
        }
        login->loginWithUser(_username, password);
        QMutexLocker locker(&_mutex);
        _password.clear();
    }
    if (shouldStop())
        return false;

    // Both optional sources can add criteria, so they must be read before the releases and charts
    // are matched.
    if (_defaults.boolForKey(kSourceMyTrackmoorKey)) {
        makeAccessor<ZVAccountAccessor>()->subscriptions();
        if (shouldStop())
            return false;
    }
    if (_defaults.boolForKey(kSourceMyDownloadsKey)) {
        makeAccessor<ZVAccountAccessor>()->availableDownloads();
        if (shouldStop())
            return false;
        makeAccessor<ZVAccountAccessor>()->downloadedDownloads();
        if (shouldStop())
            return false;
    }

    const int checkLimit = int(_defaults.integerForKey(kCheckLimitKey));
    // Taken once, so that both ends of the window belong to the same moment. With limit 0 and a
    // last run ten days ago, the window is the seven days up to runNow.
    const QDateTime runNow = now();
    const QDateTime lastRun = lastRunTime();
    const QDateTime from = toStoreClock(startDate(lastRun, checkLimit, runNow));
    const QDateTime to = toStoreClock(runNow);

    auto releases = makeAccessor<ZVReleaseAccessor>();
    releases->setResultsPerPage(100);
    releases->newReleasesFrom(from, to);
    if (!endMatchingStep())
        return false;

    // The limit date again at this moment, compared with from as instants.
    const QDateTime chartsFrom = toStoreClock(makeDateWithinLimits(from, checkLimit, now()));
    auto charts = makeAccessor<ZVChartAccessor>();
    charts->setResultsPerPage(100);
    // If from lay exactly on the limit and the releases took ten minutes, the charts start ten
    // minutes later than from; a from well inside the limit is unchanged.
    charts->chartsFrom(chartsFrom, to);
    if (!endMatchingStep())
        return false;

    if (!saveOfInterestData(false)) {
        QMutexLocker locker(&_mutex);
        // saveOfInterestData logs its error without storing it, so error() would otherwise be null
        // after this failure.
        if (!_error)
            _error
                = Error::withDescription(kCocoaErrorDomain, ObjectStoreError::PersistentStoreSave,
                                         QStringLiteral("The of-interest data was not saved."));
        return false;
    }
    // Written only now: the next run starts where this window ended.
    _defaults.setObject(to.toUTC(), kLastRunTimeKey);
    return true;
}

void ZVOfInterestRobot::requestDidFail(const Error &error)
{
    QMutexLocker locker(&_mutex);
    _error = error;
}

void ZVOfInterestRobot::failStoreStep(const Error &error, ZVAccessor *accessor)
{
    {
        QMutexLocker locker(&_mutex);
        // Kept apart from _error because the chart loop goes on after a failed request but must
        // stop after a failed lookup.
        _storeFailed = true;
        // A lookup that failed without saying why gets a general error, so the run does not end
        // with none.
        _error
            = error ? error
                    : Error::withDescription(kCocoaErrorDomain, ObjectStoreError::Fetch,
                                             QStringLiteral("A lookup in the local store failed."));
    }
    if (accessor)
        accessor->cancel();
}

void ZVOfInterestRobot::requestDidFinish(ZVAccessor *accessor, const QVariant &result,
                                         const QString &operation)
{
    // A cancel is noticed here as each answer arrives, and in shouldStop() between steps.
    if (isCancelled()) {
        // The run ends at this step; no further page is asked for.
        accessor->cancel();
        return;
    }
    if (operation == QLatin1String("availableDownloads")
        || operation == QLatin1String("downloadedDownloads")) {
        downloadPage(accessor, result.toList());
    } else if (operation == QLatin1String("subscriptions")) {
        processSubscriptions(result.toMap());
    } else if (operation == QLatin1String("newReleasesFrom")) {
        Error error;
        if (!_matcher->matchReleases(objectsOf<ZVRelease>(result.toList()), &error)) {
            failStoreStep(error, accessor);
            return;
        }
        saveMatchedAnswer();
    } else if (operation == QLatin1String("chartsFrom")) {
        // This sends requests of its own, whose chartDetails answers come back into this function
        // before the call returns.
        fetchChartDetails(accessor, result.toList());
    } else if (operation == QLatin1String("chartDetails")) {
        bool stored = false;
        Error error;
        if (!_matcher->matchChart(zvObjectFromVariant<ZVChart>(result), &stored, &error)) {
            failStoreStep(error, accessor);
            return;
        }
        // A chart the matcher reports as stored is neither archived nor counted by the schedule.
        if (!stored)
            saveMatchedAnswer();
    }
}

void ZVOfInterestRobot::saveMatchedAnswer()
{
    _matcher->archiveNewRecords();
    // When the schedule says no, the matched objects stay unsaved in the context until a later
    // answer or endMatchingStep saves them.
    if (_schedule.answerMatched())
        saveOfInterestData();
}

bool ZVOfInterestRobot::endMatchingStep()
{
    // A failed lookup inserted nothing of its answer, so what is held is whole pages and charts.
    if (_schedule.isHolding())
        saveOfInterestData();
    return !shouldStop();
}

bool ZVOfInterestRobot::isUpdateRequired(const QVariantList &page) const
{
    const auto downloads = objectsOf<ZVDownload>(page);
    if (downloads.isEmpty())
        return false;
    const QDateTime lastRun = lastRunTime();
    if (!lastRun.isValid())
        return true;
    // The first entry decides for the whole page. If it came a day after the last run, the page is
    // processed with its older entries too; if the next page starts with one from before the last
    // run, reading stops there.
    return downloads.first()->receivedDate() > lastRun;
}

QDateTime ZVOfInterestRobot::lastRunTime() const
{
    // A time in the future was written under a clock set wrong since: it counts as now, or the
    // window would end before it begins and no purchase would be newer than it.
    const QDateTime stored = _defaults.objectForKey(kLastRunTimeKey).toDateTime();
    const QDateTime current = now();
    // A stored 15:00 with the clock at 14:00 gives 14:00. A missing time stays invalid, which
    // startDate and isUpdateRequired take as no earlier run.
    return stored.isValid() && stored > current ? current : stored;
}

void ZVOfInterestRobot::downloadPage(ZVAccessor *accessor, const QVariantList &page)
{
    if (!isUpdateRequired(page)) {
        // The list is newest first: nothing further down is newer either.
        accessor->cancel();
        return;
    }
    // Downloads without a track are passed over.
    QList<ZVTrackPtr> tracks;
    for (const auto &download : objectsOf<ZVDownload>(page))
        if (download->track())
            tracks.append(download->track());
    Error error;
    if (!_matcher->addCriteriaAndPurchasesOfTracks(tracks, &error)) {
        failStoreStep(error, accessor);
        return;
    }
    // Saved at once, without asking the schedule that spaces out the saves of releases and charts.
    saveOfInterestData();
}

void ZVOfInterestRobot::processSubscriptions(const QVariantMap &subscriptions)
{
    // Saved with the run's next save.
    const struct
    {
        const char *list;
        ZVOfInterestKind kind;
    } lists[] = {{"performers", ZVOfInterestKind::Performer}, {"labels", ZVOfInterestKind::Label}};
    // A key missing from the answer gives an empty list, so that kind simply adds nothing.
    for (const auto &list : lists) {
        for (const QVariant &value : subscriptions.value(QString::fromLatin1(list.list)).toList()) {
            const auto subscription = value.value<ZVSubscriptionPtr>();
            if (!subscription)
                continue;
            Error error;
            if (!_matcher->addCriterion(list.kind, subscription->object(), &error)) {
                // There is no accessor at hand to cancel here; run() stops at its shouldStop()
                // after the request.
                failStoreStep(error, nullptr);
                return;
            }
        }
    }
}

void ZVOfInterestRobot::fetchChartDetails(ZVAccessor *accessor, const QVariantList &page)
{
    Error error;
    // Done for each page before its first chart is requested, because the details are matched
    // while the loop below is still running.
    if (!_matcher->prepareForCharts(&error)) {
        failStoreStep(error, accessor);
        return;
    }
    // One request per chart, one after the other; a failed one leaves its error and the
    // others go on.
    for (const auto &chart : objectsOf<ZVChart>(page)) {
        {
            QMutexLocker locker(&_mutex);
            // shouldStop() would not do here, as it also reports a failed request, and that must
            // not end the loop.
            if (_storeFailed || isCancelled()) {
                locker.unlock();
                accessor->cancel();
                return;
            }
        }
        // The answer, its matching and perhaps a save are finished when this returns. They take
        // the mutex themselves, so it must not be held here.
        makeAccessor<ZVChartAccessor>()->chartDetails(chart);
    }
}

// Returns whether the commit, and for the final save also the sync, succeeded. A failed
// intermediate save is logged and the run goes on; run() looks at the result of the final one
// alone.
bool ZVOfInterestRobot::saveOfInterestData(bool intermediate)
{
    Error error;
    // What was committed is merged, also when the sync after it failed.
    const bool ok = _store.saveWorkerContext(*_managedObjectContext, [&] {
        // Held through the commit and, in the final save, the sync, and released when the function
        // returns.
        std::lock_guard lock(*_coordinator);
        // A run that dies before its end reads its window again, so only its end must reach
        // the disk: the saves before it do not wait for it, and the final one makes every
        // commit of the run durable (a save with nothing left to write syncs nothing itself).
        if (intermediate)
            return _managedObjectContext->saveDeferringSync(&error);
        // The sync is tried only after a successful commit, so error describes whichever of the
        // two failed.
        return _managedObjectContext->save(&error) && _coordinator->makeDurable(&error);
    });
    // The schedule hears of failed saves too, with ok telling them apart.
    _schedule.saved(ok);
    if (!ok) {
        QString information;
        QDebug(&information).noquote() << error.userInfo();
        qCWarning(lcOfInterest).noquote() << QStringLiteral("[saveOfInterestData]: %1 - %2")
                                                 .arg(error.localizedDescription(), information);
        return false;
    }
    return true;
}
