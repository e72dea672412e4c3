#pragma once

#include "ZVModelTypes.h"

#include "foundation/Error.h"
#include "foundation/OperationQueue.h"
#include "objectstore/ManagedObjectContext.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// The three kinds of entries of interest, with their entity and templates.
enum class ZVOfInterestKind { Performer = 0, Label = 1, Genre = 2 };

struct ZVOfInterestKindNames
{
    QString entity;  // "PerformerOfInterest"
    QString all;     // "performerOfInterestForIdentifier": hidden or not
    QString visible; // "visiblePerformersOfInterest"
};
const ZVOfInterestKindNames &zvOfInterestNames(ZVOfInterestKind kind);

// The visible performers, labels and genres of interest of one context, by store identifier,
// as the "visible...OfInterest" templates select them for an account (hidden entries out,
// entries without an account in, the context's unsaved inserts in). Made in three fetches, so
// that a page of releases is matched without a query per release. A rebuild whose fetch
// answers the same objects as the last one keeps the tables and reads again only the
// identifiers of entries whose version changed.
class ZVOfInterestCriteriaIndex
{
public:
    // Reads every visible entry of the three kinds; false with the error when a fetch failed
    // (the index is then empty). user: the account name, "*" for every account.
    bool rebuild(zv::ManagedObjectContext &context, const QString &user, zv::Error *error);
    // The first entry the template would answer for the identifier, or null.
    zv::ManagedObjectPtr find(ZVOfInterestKind kind, qint64 identifier) const;
    // A visible entry inserted since the rebuild; an identifier already held keeps its entry.
    void add(ZVOfInterestKind kind, const zv::ManagedObjectPtr &entry);

private:
    // One kind's table and the fetch answer it was made from.
    struct Table
    {
        QHash<qint64, zv::ManagedObjectPtr> entries;
        // The last fetch's answer with the objects' versions (kept from fetch to fetch).
        zv::RepeatedFetchAnswer answer;
        // What `entries` was made from: the objects in the answer's order, the versions seen
        // since and each object's identifier.
        std::vector<zv::ManagedObjectPtr> madeFrom;
        std::vector<qint64> madeFromVersions;
        std::vector<qint64> identifiers;
        // False after add() or a failed fetch: the next rebuild makes the table anew.
        bool current = false;
    };
    bool answerMatchesTable(const Table &table) const;
    void makeTable(Table &table);
    void clear();

    Table _tables[3];
    // The fetches' predicate and the account it was made for.
    std::optional<zv::Predicate> _visible;
    QString _visibleUser;
};

// The matching of the update robot on one context: criteria found in the account's lists,
// purchase records, and the releases and charts of interest with their links. Nothing here
// saves; the caller saves when a step is done. Used on the context's thread.
class ZVOfInterestMatcher
{
public:
    // The four "ofInterestMatch..." settings.
    struct Switches
    {
        bool artist = true;
        bool remixer = true;
        bool label = true;
        bool genre = true;
    };

    // accountName: what new records carry in `user` (empty: none); the templates are asked
    // for it, or for every account ("*") when it is empty. now: the time of insertion.
    ZVOfInterestMatcher(zv::ManagedObjectContext &context, QString accountName, Switches switches,
                        std::function<QDateTime()> now);

    // Inserts a type-0 entry for the object unless the kind's template counts one (hidden or
    // not, saved or not). False with the error when the count failed: nothing is inserted.
    bool addCriterion(ZVOfInterestKind kind, const ZVObjectPtr &object, zv::Error *error);
    // The label, every performer and the genre of each track, then a purchase record for
    // each track not recorded yet. Stops at the first failed count.
    bool addCriteriaAndPurchasesOfTracks(const QList<ZVTrackPtr> &tracks, zv::Error *error);

    // Matches one page of new releases: the index is rebuilt and the releases already stored
    // are found in one query of the store's rows (the context's unsaved release records must be
    // this matcher's). False with the error when a query failed (nothing inserted for the page).
    bool matchReleases(const QList<ZVReleasePtr> &releases, zv::Error *error);
    // Rebuilds the index before a page of charts.
    bool prepareForCharts(zv::Error *error);
    // Matches one chart with its tracks against the index; *stored tells whether the chart was
    // already stored (then nothing changed). False with the error when the count failed.
    bool matchChart(const ZVChartPtr &chart, bool *stored, zv::Error *error);

    // Has the keyed archives of the records inserted since the last call made on a worker
    // thread while the caller goes on matching; the save that writes a record then finds its
    // archive made, waits for the one being made, or makes it itself (each value is archived
    // once, under its own lock), so the bytes written are the same. Called right after a
    // match, while the matched objects are still in the processor's shared cache.
    void archiveNewRecords();

    // The release records inserted so far.
    int insertedReleases() const { return _insertedReleases; }
    const ZVOfInterestCriteriaIndex &index() const { return _index; }

private:
    QString templateUser() const;
    qint64 count(const QString &templateName, qint64 identifier, zv::Error *error);
    // The identifiers among releases of the records the store holds for the account.
    bool storedReleases(const QList<qint64> &releases, QSet<qint64> &stored, zv::Error *error);
    zv::ManagedObjectPtr createRecord(const QString &entity, const ZVItemPtr &item);
    zv::ManagedObjectPtr createRecord(const QString &entity, const ZVItemPtr &item,
                                      qint64 identifier);
    bool matches(const ZVPerformerPtr &performer) const;

    zv::ManagedObjectContext &_context;
    QString _accountName;
    Switches _switches;
    std::function<QDateTime()> _now;
    ZVOfInterestCriteriaIndex _index;
    // The identifiers of the release records inserted into the context by this matcher.
    QSet<qint64> _recordedReleases;
    // storedReleases()' query: identifier == $ID0 OR ... for the account, made on first use,
    // and the values of its variables.
    static constexpr int kStoredQuerySlots = 32;
    zv::Predicate _storedQuery;
    QVariantMap _storedQueryValues;
    // Records not yet given to archiveNewRecords().
    std::vector<zv::ManagedObjectPtr> _unarchived;
    int _insertedReleases = 0;
    // archiveNewRecords()' worker, started on first use; last, so that it ends first.
    std::unique_ptr<zv::OperationQueue> _archiving;
};

// When the update robot commits the pages and charts it matched. One is saved at once when the
// run has made no commit yet or its last commit is at least the interval old; otherwise it is
// held, to go with the next commit, and the request step it belongs to ends with a save of what
// is held. Answers that come slower than the interval are saved one by one; answers that come
// back to back share one transaction per interval instead of paying one each. Nothing held has
// been merged or reported yet, so a run that dies loses only what it never reported, and the
// next run reads that window again.
class ZVOfInterestSaveSchedule
{
public:
    static constexpr std::chrono::milliseconds kDefaultInterval{100};

    explicit ZVOfInterestSaveSchedule(std::chrono::milliseconds interval = kDefaultInterval)
        : _interval(interval)
    {}
    void setInterval(std::chrono::milliseconds interval) { _interval = interval; }

    // A page or chart was matched: true when it is to be saved now, false when it is held.
    bool answerMatched()
    {
        if (!_sinceCommit.isValid() || _sinceCommit.elapsed() >= _interval.count())
            return true;
        _holding = true;
        return false;
    }
    // Whether matched answers wait for a save.
    bool isHolding() const { return _holding; }
    // A save was made; a failed one keeps what is held waiting.
    void saved(bool succeeded)
    {
        _sinceCommit.start();
        if (succeeded)
            _holding = false;
    }

private:
    std::chrono::milliseconds _interval;
    QElapsedTimer _sinceCommit;
    bool _holding = false;
};
