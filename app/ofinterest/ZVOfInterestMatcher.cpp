#include "ZVOfInterestMatcher.h"

#include "OfInterestLogging.h"

#include "ZVChart.h"
#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/Archivable.h"

using namespace zv;
using Op = Predicate::Operator;

namespace {

const QString kReleaseEntity = QStringLiteral("ReleaseOfInterest");
const QString kChartEntity = QStringLiteral("ChartOfInterest");

// What the templates add to IDENTIFIER for the account: every account for "*", else the
// account's own entries and those stored without one.
Predicate accountPredicate(const QString &user)
{
    if (user == QLatin1String("*"))
        return Predicate::truePredicate();
    return Predicate::orPredicate(
        {Predicate::compare("user", Op::Equal, user), Predicate::compare("user", Op::Equal, {})});
}

Predicate withAccount(const Predicate &predicate, const QString &user)
{
    const Predicate account = accountPredicate(user);
    return account.isTrue() ? predicate : Predicate::andPredicate({predicate, account});
}

} // namespace

const ZVOfInterestKindNames &zvOfInterestNames(ZVOfInterestKind kind)
{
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

bool ZVOfInterestCriteriaIndex::rebuild(ManagedObjectContext &context, const QString &user,
                                        Error *error)
{
    const Predicate visible = withAccount(Predicate::compare("ignore", Op::Equal, false), user);
    for (int k = 0; k < 3; ++k) {
        _entries[k].clear();
        Error fetchError;
        const auto entries = context.executeFetchRequest(
            FetchRequest::forEntity(zvOfInterestNames(ZVOfInterestKind(k)).entity, visible),
            &fetchError);
        if (fetchError) {
            for (auto &table : _entries)
                table.clear();
            if (error)
                *error = fetchError;
            return false;
        }
        _entries[k].reserve(entries.size());
        for (const auto &entry : entries)
            _entries[k].insert(entry->valueForKey("identifier").toLongLong(), entry);
    }
    return true;
}

ManagedObjectPtr ZVOfInterestCriteriaIndex::find(ZVOfInterestKind kind, qint64 identifier) const
{
    return _entries[int(kind)].value(identifier);
}

void ZVOfInterestCriteriaIndex::add(ZVOfInterestKind kind, const ManagedObjectPtr &entry)
{
    const qint64 identifier = entry->valueForKey("identifier").toLongLong();
    if (!_entries[int(kind)].contains(identifier))
        _entries[int(kind)].insert(identifier, entry);
}

// ZVOfInterestMatcher

ZVOfInterestMatcher::ZVOfInterestMatcher(ManagedObjectContext &context, QString accountName,
                                         Switches switches, std::function<QDateTime()> now)
    : _context(context)
    , _accountName(std::move(accountName))
    , _switches(switches)
    , _now(std::move(now))
{}

QString ZVOfInterestMatcher::templateUser() const
{
    return _accountName.isEmpty() ? QStringLiteral("*") : _accountName;
}

qint64 ZVOfInterestMatcher::count(const QString &templateName, qint64 identifier, Error *error)
{
    Error countError;
    auto request = _context.managedObjectModel().fetchRequestFromTemplate(
        templateName, {{"IDENTIFIER", identifier}, {"USER", templateUser()}}, &countError);
    const qint64 n = request ? _context.countForFetchRequest(*request, &countError) : -1;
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
    if (!object)
        return true;
    const ZVOfInterestKindNames &names = zvOfInterestNames(kind);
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
    if (!_accountName.isEmpty())
        entry->setValue(_accountName, "user");
    _index.add(kind, entry);
    return true;
}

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
        for (const auto &performer : track->performers())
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
        if (n == 0) {
            auto record = _context.insertNewObjectForEntity(QStringLiteral("Purchased"));
            record->setValue(track->identifier(), "identifier");
            if (!_accountName.isEmpty())
                record->setValue(_accountName, "user");
        }
    }
    return true;
}

bool ZVOfInterestMatcher::storedReleases(const QList<ZVReleasePtr> &releases, QSet<qint64> &stored,
                                         Error *error)
{
    QList<Predicate> identifiers;
    identifiers.reserve(releases.size());
    for (const auto &release : releases)
        if (release)
            identifiers.append(Predicate::compare("identifier", Op::Equal, release->identifier()));
    if (identifiers.isEmpty())
        return true;
    Error fetchError;
    const auto found = _context.executeFetchRequest(
        FetchRequest::forEntity(kReleaseEntity,
                                withAccount(Predicate::orPredicate(identifiers), templateUser())),
        &fetchError);
    if (fetchError) {
        qCWarning(lcOfInterest).noquote()
            << QStringLiteral("[ofInterestContains]: %1").arg(fetchError.localizedDescription());
        if (error)
            *error = fetchError;
        return false;
    }
    for (const auto &record : found)
        stored.insert(record->valueForKey("identifier").toLongLong());
    return true;
}

ManagedObjectPtr ZVOfInterestMatcher::createRecord(const QString &entity, const ZVItemPtr &item)
{
    auto record = _context.insertNewObjectForEntity(entity);
    record->setValue(item->identifier(), "identifier");
    record->setValue(archivableVariant(item), "object");
    record->setValue(_now(), "dateAdded");
    if (!_accountName.isEmpty())
        record->setValue(_accountName, "user");
    return record;
}

bool ZVOfInterestMatcher::matches(const ZVPerformerPtr &performer) const
{
    const QString role = performer->ref();
    return (role == QLatin1String("Artist") && _switches.artist)
           || (role == QLatin1String("Remixer") && _switches.remixer);
}

bool ZVOfInterestMatcher::matchReleases(const QList<ZVReleasePtr> &releases, Error *error)
{
    if (!_index.rebuild(_context, templateUser(), error)) {
        qCWarning(lcOfInterest).noquote()
            << QStringLiteral("[ofInterestContains]: %1")
                   .arg(error ? error->localizedDescription() : QString());
        return false;
    }
    QSet<qint64> stored;
    if (!storedReleases(releases, stored, error))
        return false;
    for (const auto &release : releases) {
        if (!release || stored.contains(release->identifier()))
            continue;
        ManagedObjectPtr record;
        const auto genre = release->genre() ? _index.find(ZVOfInterestKind::Genre,
                                                          release->genre()->identifier())
                                            : nullptr;
        if (_switches.genre && genre)
            record = createRecord(kReleaseEntity, release);
        const auto label = release->label() ? _index.find(ZVOfInterestKind::Label,
                                                          release->label()->identifier())
                                            : nullptr;
        if (_switches.label && label && !record)
            record = createRecord(kReleaseEntity, release);
        QList<ManagedObjectPtr> performers;
        for (const auto &performer : release->performers()) {
            const auto found = _index.find(ZVOfInterestKind::Performer, performer->identifier());
            if (!found)
                continue;
            if (!performers.contains(found))
                performers.append(found);
            if (!record && matches(performer))
                record = createRecord(kReleaseEntity, release);
        }
        if (!record)
            continue;
        if (genre)
            record->setObject(genre, "genre");
        if (label)
            record->setObject(label, "label");
        for (const auto &performer : performers)
            record->addObject(performer, "performers");
        stored.insert(release->identifier());
        ++_insertedReleases;
    }
    return true;
}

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
    const qint64 n
        = count(QStringLiteral("chartOfInterestForIdentifier"), chart->identifier(), error);
    if (n < 0)
        return false;
    if (n > 0) {
        *stored = true;
        return true;
    }
    ManagedObjectPtr record;
    QList<ManagedObjectPtr> genres, labels, performers;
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
        if (_switches.genre && genre && !record)
            record = createRecord(kChartEntity, chart);
        const auto label = track->label()
                               ? _index.find(ZVOfInterestKind::Label, track->label()->identifier())
                               : nullptr;
        collect(labels, label);
        if (_switches.label && label && !record)
            record = createRecord(kChartEntity, chart);
        for (const auto &performer : track->performers()) {
            const auto found = _index.find(ZVOfInterestKind::Performer, performer->identifier());
            if (!found)
                continue;
            collect(performers, found);
            if (!record && matches(performer))
                record = createRecord(kChartEntity, chart);
        }
    }
    if (!record)
        return true;
    for (const auto &genre : genres)
        record->addObject(genre, "genres");
    for (const auto &label : labels)
        record->addObject(label, "labels");
    for (const auto &performer : performers)
        record->addObject(performer, "performers");
    ++_insertedCharts;
    return true;
}
