/*
 * Decides which releases and charts touch the performers, labels and genres of interest, and
 * inserts records for them into a managed object context without saving. The index is rebuilt
 * first from three fetches and then answers lookups from memory. Releases go through it page by
 * page, and those that match are checked against the store in batches. Charts rely on a rebuild
 * made beforehand and are counted one at a time. New criteria enter both the context and the
 * index, so later matches see them at once. New records also queue up for a worker that makes
 * their archives ahead of the save.
 */
#include "ZVOfInterestMatcher.h"

#include "OfInterestLogging.h"

#include "ZVChart.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/Archivable.h"
#include "foundation/ErrorDomains.h"
#include "objectstore/ArchivedValue.h"
#include "objectstore/ManagedObjectModel.h"

#include <algorithm>

using namespace zv;
using Op = Predicate::Operator;

namespace {

constexpr QLatin1StringView kReleaseEntity{"ReleaseOfInterest"};
constexpr QLatin1StringView kChartEntity{"ChartOfInterest"};

// What the templates add to IDENTIFIER for the account: every account for "*", else the
// account's own entries and those stored without one.
Predicate accountPredicate(const QString &user)
{
    // "*" is what templateUser() gives when there is no account name, so a matcher without an
    // account sees the entries of all accounts.
    if (user == QLatin1String("*"))
        return Predicate::truePredicate();
    // The empty value compares with a missing user. For user "ann" this lets through entries of
    // "ann" and entries without a user, but not those of "bob".
    return Predicate::orPredicate(
        {Predicate::compare("user", Op::Equal, user), Predicate::compare("user", Op::Equal, {})});
}

Predicate withAccount(const Predicate &predicate, const QString &user)
{
    const Predicate account = accountPredicate(user);
    // A condition that is true for everything is dropped rather than joined on, so the query for
    // "*" has only the caller's own terms.
    return account.isTrue() ? predicate : Predicate::andPredicate({predicate, account});
}

} // namespace

const ZVOfInterestKindNames &zvOfInterestNames(ZVOfInterestKind kind)
{
    // The rows are indexed by the enum's number, so their order must stay Performer 0, Label 1,
    // Genre 2. The array is static, which keeps the returned reference valid after the call.
    static const ZVOfInterestKindNames names[3] = {
        {QStringLiteral("PerformerOfInterest"), QStringLiteral("performerOfInterestForIdentifier"),
         QStringLiteral("visiblePerformersOfInterest")},
        {QStringLiteral("LabelOfInterest"), QStringLiteral("labelOfInterestForIdentifier"),
         QStringLiteral("visibleLabelsOfInterest")},
        {QStringLiteral("GenreOfInterest"), QStringLiteral("genreOfInterestForIdentifier"),
         QStringLiteral("visibleGenresOfInterest")},
    };
    return names[int(kind)];
}

// ZVOfInterestCriteriaIndex

namespace {

constexpr QLatin1StringView kMatcherIdentifierKey{"identifier"};
constexpr QLatin1StringView kMatcherObjectKey{"object"};
constexpr QLatin1StringView kMatcherDateAddedKey{"dateAdded"};
constexpr QLatin1StringView kMatcherUserKey{"user"};
// A release record links to one genre and one label, set with setObject, but to several
// performers. Chart records use the plural keys "genres" and "labels" instead, because a chart
// gathers them from many tracks.
constexpr QLatin1StringView kMatcherGenreKey{"genre"};
constexpr QLatin1StringView kMatcherLabelKey{"label"};
constexpr QLatin1StringView kMatcherPerformersKey{"performers"};

qint64 matcherIdentifierOf(const ManagedObject &entry)
{
    // A missing identifier converts to 0 here rather than failing.
    return entry.valueForKey(kMatcherIdentifierKey).toLongLong();
}

} // namespace

// The three kinds are refreshed in turn into tables that persist between calls. The index is
// complete only when this returns true.
bool ZVOfInterestCriteriaIndex::rebuild(ManagedObjectContext &context, const QString &user,
                                        Error *error)
{
    // Made once per account: its SQL text is then made once, not per rebuild.
    if (!_visible || _visibleUser != user) {
        _visible = withAccount(Predicate::compare("ignore", Op::Equal, false), user);
        _visibleUser = user;
    }
    const Predicate &visible = *_visible;
    for (int k = 0; k < 3; ++k) {
        Table &table = _tables[k];
        const QString &entityName = zvOfInterestNames(ZVOfInterestKind(k)).entity;
        Error fetchError;
        // The answer object is handed back in from the last rebuild, which lets the fetch update
        // it in place along with its versions.
        if (!context.executeRepeatedFetchRequest(FetchRequest::forEntity(entityName, visible),
                                                 table.answer, &fetchError)) {
            // All three tables are emptied, even those already refreshed in this pass, so that no
            // lookup mixes new entries of one kind with old ones of another.
            clear();
            if (error)
                *error = fetchError;
            return false;
        }
        if (answerMatchesTable(table))
            table.madeFromVersions = table.answer.versions;
        else
            makeTable(table);
    }
    return true;
}

// The same objects in the same order, each with the identifier the table holds it under.
bool ZVOfInterestCriteriaIndex::answerMatchesTable(const Table &table) const
{
    // A table changed by add() is not current, so it is remade even when the fetch gives the same
    // objects as before.
    if (!table.current || size_t(table.answer.objects.size()) != table.madeFrom.size())
        return false;
    for (size_t i = 0; i < table.madeFrom.size(); ++i) {
        const ManagedObject *entry = table.answer.objects.at(qsizetype(i)).get();
        // Comparing addresses is enough because madeFrom holds on to its objects, so a new object
        // cannot take the address of an old one.
        if (entry != table.madeFrom[i].get())
            return false;
        const qint64 version = table.answer.versions[i];
        // A negative version proves nothing about the entry, so its identifier is read again each
        // time. An equal, non-negative version spares that read.
        if ((version < 0 || version != table.madeFromVersions[i])
            && matcherIdentifierOf(*entry) != table.identifiers[i])
            return false;
    }
    return true;
}

void ZVOfInterestCriteriaIndex::makeTable(Table &table)
{
    const qsizetype count = table.answer.objects.size();
    table.entries.clear();
    table.entries.reserve(count);
    // The three vectors run parallel to the answer's order: index i means the same entry in
    // madeFrom, madeFromVersions and identifiers. answerMatchesTable() depends on this.
    table.madeFrom.assign(table.answer.objects.cbegin(), table.answer.objects.cend());
    table.madeFromVersions = table.answer.versions;
    table.identifiers.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const ManagedObjectPtr &entry = table.answer.objects.at(i);
        const qint64 identifier = matcherIdentifierOf(*entry);
        table.identifiers[size_t(i)] = identifier;
        table.entries.insert(identifier, entry);
    }
    table.current = true;
}

void ZVOfInterestCriteriaIndex::clear()
{
    // The predicate and its account are kept, since they do not depend on what was fetched and
    // serve the next rebuild.
    for (Table &table : _tables) {
        table.entries.clear();
        table.answer.clear();
        table.madeFrom.clear();
        table.madeFromVersions.clear();
        table.identifiers.clear();
        table.current = false;
    }
}

ManagedObjectPtr ZVOfInterestCriteriaIndex::find(ZVOfInterestKind kind, qint64 identifier) const
{
    // An unknown identifier gives a null pointer, which callers take as "not of interest".
    return _tables[int(kind)].entries.value(identifier);
}

void ZVOfInterestCriteriaIndex::add(ZVOfInterestKind kind, const ManagedObjectPtr &entry)
{
    Table &table = _tables[int(kind)];
    const qint64 identifier = matcherIdentifierOf(*entry);
    if (!table.entries.contains(identifier))
        table.entries.insert(identifier, entry);
    // The new entry is in the hash but not in madeFrom or identifiers, so the table can no longer
    // be compared with a fetch answer and has to be remade.
    table.current = false;
}

// ZVOfInterestMatcher

ZVOfInterestMatcher::ZVOfInterestMatcher(ManagedObjectContext &context, QString accountName,
                                         Switches switches, std::function<QDateTime()> now)
    : _context(context)
    , _accountName(std::move(accountName))
    , _switches(switches)
    , _now(std::move(now))
{}

// The account name is fixed when the matcher is made, so this value stays the same for its
// lifetime and queries built from it can be kept.
QString ZVOfInterestMatcher::templateUser() const
{
    return _accountName.isEmpty() ? QStringLiteral("*") : _accountName;
}

// Fills in a named template of the model and counts its matches. Failure is -1 and 0 means none
// found, so callers must test for a negative result before they insert.
qint64 ZVOfInterestMatcher::count(const QString &templateName, qint64 identifier, Error *error)
{
    Error countError;
    auto request = _context.managedObjectModel().fetchRequestFromTemplate(
        templateName, {{"IDENTIFIER", identifier}, {"USER", templateUser()}}, &countError);
    const qint64 n = request ? _context.countForFetchRequest(*request, &countError) : -1;
    // A negative count is a failure even when no error came with it; the caller's error may then
    // be empty.
    if (countError || n < 0) {
        qCWarning(lcOfInterest).noquote()
            << QStringLiteral("[ofInterestContains]: %1").arg(countError.localizedDescription());
        if (error)
            *error = countError;
        return -1;
    }
    return n;
}

bool ZVOfInterestMatcher::addCriterion(ZVOfInterestKind kind, const ZVObjectPtr &object,
                                       Error *error)
{
    // A track without a label or genre is ordinary, so a missing object counts as success.
    if (!object)
        return true;
    const ZVOfInterestKindNames &names = zvOfInterestNames(kind);
    // The template that includes hidden entries is asked, not the visible one. Otherwise an entry
    // the user removed by hiding it would be inserted again with the next track.
    const qint64 n = count(names.all, object->identifier(), error);
    if (n < 0)
        return false;
    if (n > 0)
        return true;
    auto entry = _context.insertNewObjectForEntity(names.entity);
    entry->setValue(object->identifier(), "identifier");
    entry->setValue(object->name(), "name");
    entry->setValue(qint64(0), "type");
    entry->setValue(_now(), "dateAdded");
    // An entry left without a user is later matched for every account, as accountPredicate()
    // accepts a missing user.
    if (!_accountName.isEmpty())
        entry->setValue(_accountName, "user");
    // Releases and charts matched after this find the entry without another rebuild.
    _index.add(kind, entry);
    return true;
}

// A failed count ends the run but takes nothing back: entries and purchases inserted up to then
// remain unsaved in the context, for the caller to save or discard.
bool ZVOfInterestMatcher::addCriteriaAndPurchasesOfTracks(const QList<ZVTrackPtr> &tracks,
                                                          Error *error)
{
    // In the order of the robot's steps: labels, performers, genres, then purchases.
    for (const auto &track : tracks)
        if (track && !addCriterion(ZVOfInterestKind::Label, track->label(), error))
            return false;
    for (const auto &track : tracks) {
        if (!track)
            continue;
        const QList<ZVPerformerPtr> performers = track->performers();
        for (const auto &performer : performers)
            if (!addCriterion(ZVOfInterestKind::Performer, performer, error))
                return false;
    }
    for (const auto &track : tracks)
        if (track && !addCriterion(ZVOfInterestKind::Genre, track->genre(), error))
            return false;
    for (const auto &track : tracks) {
        if (!track)
            continue;
        const qint64 n
            = count(QStringLiteral("purchasedForIdentifier"), track->identifier(), error);
        if (n < 0)
            return false;
        // Each track is counted before its record is inserted, so one already recorded as
        // purchased gets no second record.
        if (n == 0) {
            auto record = _context.insertNewObjectForEntity(QStringLiteral("Purchased"));
            record->setValue(track->identifier(), "identifier");
            if (!_accountName.isEmpty())
                record->setValue(_accountName, "user");
        }
    }
    return true;
}

// Adds to the set and does not empty it first. An empty list of releases runs no query and
// succeeds.
bool ZVOfInterestMatcher::storedReleases(const QList<qint64> &releases, QSet<qint64> &stored,
                                         Error *error)
{
    // The store is asked only for its rows: the context's unsaved records are this matcher's
    // own, which the caller knows without asking. One template of kStoredQuerySlots identifiers
    // serves the whole run, so its SQL is made and prepared once and each query only binds
    // values; slots a query does not need repeat its last identifier.
    const EntityDescription *entity = _context.managedObjectModel().entity(kReleaseEntity);
    // The entity is dereferenced when the variables are filled in below, so its absence must end
    // the call here.
    if (!entity) {
        if (error)
            *error = Error(
                kCocoaErrorDomain, ObjectStoreError::Fetch,
                {{kLocalizedDescriptionKey, QStringLiteral("No entity %1").arg(kReleaseEntity)}});
        return false;
    }
    // A default predicate is true for everything, which marks the query as not made yet. Once
    // built it is a chain of comparisons and this block is skipped.
    if (_storedQuery.isTrue()) {
        QList<Predicate> slots;
        slots.reserve(kStoredQuerySlots);
        for (int i = 0; i < kStoredQuerySlots; ++i) {
            const QString variable = QStringLiteral("ID%1").arg(i);
            slots.append(Predicate::compareToVariable(kMatcherIdentifierKey, Op::Equal, variable));
            _storedQueryValues.insert(variable, QVariant());
        }
        _storedQuery = withAccount(Predicate::orPredicate(slots), templateUser());
    }
    // With 40 releases there are two queries. The first binds positions 0 to 31; the second binds
    // 32 to 39 to eight slots and repeats position 39 in the other 24.
    for (qsizetype start = 0; start < releases.size(); start += kStoredQuerySlots) {
        const qsizetype end = std::min(releases.size(), start + kStoredQuerySlots);
        qsizetype at = start;
        // The map is ordered by name, so "ID10" comes before "ID2". That does no harm, since the
        // slots are joined by "or" and may hold the identifiers in any order.
        for (auto it = _storedQueryValues.begin(); it != _storedQueryValues.end(); ++it) {
            it.value() = releases[at];
            at = std::min(at + 1, end - 1);
        }
        Error fetchError;
        FetchRequest request = FetchRequest::forEntity(
            kReleaseEntity,
            _storedQuery.withSubstitutionVariables(_storedQueryValues, {}, *entity, &fetchError));
        request.includesPendingChanges = false;
        // A failed substitution skips the fetch, so that its error is the one reported below.
        const auto found = fetchError ? QList<ManagedObjectPtr>()
                                      : _context.executeFetchRequest(request, &fetchError);
        if (fetchError) {
            qCWarning(lcOfInterest).noquote() << QStringLiteral("[ofInterestContains]: %1")
                                                     .arg(fetchError.localizedDescription());
            if (error)
                *error = fetchError;
            return false;
        }
        for (const auto &record : found)
            stored.insert(matcherIdentifierOf(*record));
    }
    return true;
}

// For callers that have not read the identifier yet; matchReleases() passes the one it already
// holds and so avoids another locked read.
ManagedObjectPtr ZVOfInterestMatcher::createRecord(const QString &entity, const ZVItemPtr &item)
{
    return createRecord(entity, item, item->identifier());
}

ManagedObjectPtr ZVOfInterestMatcher::createRecord(const QString &entity, const ZVItemPtr &item,
                                                   qint64 identifier)
{
    auto record = _context.insertNewObjectForEntity(entity);
    record->setValue(identifier, kMatcherIdentifierKey);
    record->setValue(archivableVariant(item), kMatcherObjectKey);
    record->setValue(_now(), kMatcherDateAddedKey);
    if (!_accountName.isEmpty())
        record->setValue(_accountName, kMatcherUserKey);
    // The record waits here for archiveNewRecords(), which is the only place that empties the
    // list.
    _unarchived.push_back(record);
    return record;
}

void ZVOfInterestMatcher::archiveNewRecords()
{
    // The worker is given the values themselves: it touches neither the records nor the
    // context, and keeps what it archives alive until it is done.
    std::vector<ArchivedValuePtr> values;
    values.reserve(_unarchived.size());
    for (const ManagedObjectPtr &record : _unarchived) {
        // A record deleted since its insertion needs no archive.
        if (record->isDeleted())
            continue;
        const int index = record->entity().attributeIndex(kMatcherObjectKey);
        const QVariant &stored = record->storedValueAt(index);
        // The cast is valid only for exactly this type, so a value held in another form is passed
        // over. Copying the pointer shares the value with the record, so the archive the worker
        // makes is the one the save finds.
        if (stored.metaType() == QMetaType::fromType<ArchivedValuePtr>())
            values.push_back(*static_cast<const ArchivedValuePtr *>(stored.constData()));
    }
    // Cleared before the early return, so each record is handed over at most once.
    _unarchived.clear();
    if (values.empty())
        return;
    if (!_archiving)
        _archiving = std::make_unique<OperationQueue>(1, QStringLiteral("of-interest archiving"));
    _archiving->addOperation([values = std::move(values)] {
        // Last first: a save that comes before the worker is done archives the records in
        // their order of insertion, so the two meet once in the list instead of the save
        // waiting at each record for the one the worker has just begun. A value that cannot
        // be archived is left as it is: its save fails with the error.
        for (auto value = values.rbegin(); value != values.rend(); ++value)
            (*value)->data();
    });
}

// Judges only the role a performer has on this item; whether the performer is of interest is the
// index's answer. A role other than these two never makes an item wanted.
bool ZVOfInterestMatcher::matches(const ZVPerformerPtr &performer) const
{
    const QString role = performer->ref();
    return (role == QLatin1String("Artist") && _switches.artist)
           || (role == QLatin1String("Remixer") && _switches.remixer);
}

// All queries run before the first insert, which is why a failure leaves nothing behind for the
// page.
bool ZVOfInterestMatcher::matchReleases(const QList<ZVReleasePtr> &releases, Error *error)
{
    if (!_index.rebuild(_context, templateUser(), error)) {
        qCWarning(lcOfInterest).noquote()
            << QStringLiteral("[ofInterestContains]: %1")
                   .arg(error ? error->localizedDescription() : QString());
        return false;
    }
    // The page is matched against the index first; only the releases that match are looked
    // up among the stored records (in one query): one that matches nothing is not inserted,
    // stored or not. The model's getters lock the object: each is read once.
    struct Match
    {
        // Points into the caller's list, so a Match must not outlive this call.
        const ZVReleasePtr *release;
        qint64 identifier;
        ManagedObjectPtr genre;
        ManagedObjectPtr label;
        QList<ManagedObjectPtr> performers;
    };
    std::vector<Match> matched;
    QList<qint64> candidates;
    for (const auto &release : releases) {
        if (!release)
            continue;
        Match match{&release, 0, nullptr, nullptr, {}};
        if (const ZVGenrePtr genre = release->genre())
            match.genre = _index.find(ZVOfInterestKind::Genre, genre->identifier());
        if (const ZVLabelPtr label = release->label())
            match.label = _index.find(ZVOfInterestKind::Label, label->identifier());
        // A switch decides whether a find is reason enough to record the release, not whether it
        // is linked. With the genre switch off, a release wanted for its label still gets its
        // genre link.
        bool wanted = (_switches.genre && match.genre) || (_switches.label && match.label);
        // Read through a const list: a loop over the returned copy itself would detach it.
        const QList<ZVPerformerPtr> performers = release->performers();
        for (const auto &performer : performers) {
            const auto found = _index.find(ZVOfInterestKind::Performer, performer->identifier());
            if (!found)
                continue;
            // The same performer may appear both as artist and as remixer; the entry is linked
            // once, while both roles are tested against the switches.
            if (!match.performers.contains(found))
                match.performers.append(found);
            wanted = wanted || matches(performer);
        }
        if (!wanted)
            continue;
        match.identifier = release->identifier();
        // Releases inserted for earlier pages may still be unsaved, and the query of stored rows
        // would not see them.
        if (_recordedReleases.contains(match.identifier))
            continue;
        candidates.append(match.identifier);
        matched.push_back(std::move(match));
    }
    QSet<qint64> stored;
    if (!storedReleases(candidates, stored, error))
        return false;
    for (const Match &match : matched) {
        // The second test catches a release listed twice on one page: both copies pass the check
        // above, then the first is recorded below and the second stops here.
        if (stored.contains(match.identifier) || _recordedReleases.contains(match.identifier))
            continue;
        const ManagedObjectPtr record
            = createRecord(kReleaseEntity, *match.release, match.identifier);
        if (match.genre)
            record->setObject(match.genre, kMatcherGenreKey);
        if (match.label)
            record->setObject(match.label, kMatcherLabelKey);
        for (const auto &performer : match.performers)
            record->addObject(performer, kMatcherPerformersKey);
        _recordedReleases.insert(match.identifier);
        ++_insertedReleases;
    }
    return true;
}

// Must succeed before matchChart() is called for the page, as that method only looks things up and
// never refreshes the index.
bool ZVOfInterestMatcher::prepareForCharts(Error *error)
{
    if (_index.rebuild(_context, templateUser(), error))
        return true;
    qCWarning(lcOfInterest).noquote()
        << QStringLiteral("[ofInterestContains]: %1")
               .arg(error ? error->localizedDescription() : QString());
    return false;
}

bool ZVOfInterestMatcher::matchChart(const ZVChartPtr &chart, bool *stored, Error *error)
{
    *stored = false;
    if (!chart)
        return true;
    // Charts are counted singly through a template, so no set of recorded identifiers is kept for
    // them as for releases.
    const qint64 n
        = count(QStringLiteral("chartOfInterestForIdentifier"), chart->identifier(), error);
    if (n < 0)
        return false;
    if (n > 0) {
        *stored = true;
        return true;
    }
    // The record is made at the first track that gives a reason, but the links are gathered from
    // all tracks, including those before it, and attached at the end.
    ManagedObjectPtr record;
    QList<ManagedObjectPtr> genres, labels, performers;
    // Ignores null and keeps each entry once, so twenty tracks of one genre give a single link.
    auto collect = [](QList<ManagedObjectPtr> &list, const ManagedObjectPtr &entry) {
        if (entry && !list.contains(entry))
            list.append(entry);
    };
    for (const auto &track : chart->tracks()) {
        if (!track)
            continue;
        const auto genre = track->genre()
                               ? _index.find(ZVOfInterestKind::Genre, track->genre()->identifier())
                               : nullptr;
        collect(genres, genre);
        // The test for an existing record keeps a chart with several matching tracks to one
        // record.
        if (_switches.genre && genre && !record)
            record = createRecord(kChartEntity, chart);
        const auto label = track->label()
                               ? _index.find(ZVOfInterestKind::Label, track->label()->identifier())
                               : nullptr;
        collect(labels, label);
        if (_switches.label && label && !record)
            record = createRecord(kChartEntity, chart);
        const QList<ZVPerformerPtr> trackPerformers = track->performers();
        for (const auto &performer : trackPerformers) {
            const auto found = _index.find(ZVOfInterestKind::Performer, performer->identifier());
            if (!found)
                continue;
            collect(performers, found);
            // A performer in the index is linked whatever the role; only a role that is switched
            // on can create the record.
            if (!record && matches(performer))
                record = createRecord(kChartEntity, chart);
        }
    }
    // Entries were found at most under switches that are off, so the gathered lists are dropped.
    // The result is still true, with *stored left false.
    if (!record)
        return true;
    for (const auto &genre : genres)
        record->addObject(genre, "genres");
    for (const auto &label : labels)
        record->addObject(label, "labels");
    for (const auto &performer : performers)
        record->addObject(performer, "performers");
    return true;
}
