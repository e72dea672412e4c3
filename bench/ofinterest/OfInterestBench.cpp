// The update robot's matching at scale: 100,000 generated catalogue releases, in pages of 100,
// against 100, 1,000 and 10,000 watched artists, labels and genres (a row each), on a real store
// file, with the records, their archived releases and their links written and saved as the robot
// saves them. The floor is what any program holding the same releases in memory must do: read the
// watched entries into hash tables, look each release up in them, and insert the matching records
// and their performer links with SQLite in one synced transaction. That floor's archives are made
// before it is timed, so ours pays for its archiving and it does not; a second floor does the same
// and makes each matched release's archive as it inserts it (with the same archiver, on its one
// thread), as a program holding the releases in memory must before it can write their rows. Ours
// saves as the robot does: a page at once when the last commit is old enough, otherwise with the
// next commit (ZVOfInterestSaveSchedule), without waiting for the disk, and syncs them all at the
// end; the number of its commits is reported. Ours archives on a worker thread beside the matching:
// its CPU time is that of the whole process, the worker's included. The three take turns in the
// same process, ours first in one iteration and last in the next; the ratios are of their medians,
// wall and CPU, and our time split (look-ups and inserts, handing the archiving over, saves: this
// thread's; the archiving worker's) is reported.
#include "ZVOfInterestMatcher.h"

#include "ZVGenre.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVStoreModel.h"

#include "objectstore/ArchivedValue.h"
#include "objectstore/MigrationManager.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include "foundation/Archivable.h"
#include "foundation/KeyedArchiver.h"

#include "support/BenchSummary.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace zv;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kReleases = 100000;
constexpr int kPage = 100;
constexpr int kLabels = 5000;
constexpr int kPerformers = 50000;
const QString kUser = QStringLiteral("dj");

template<class T>
std::shared_ptr<T> object(qint64 identifier)
{
    auto o = std::make_shared<T>();
    o->setIdentifier(identifier);
    o->setName(QStringLiteral("Object %1").arg(identifier));
    return o;
}

struct Catalogue
{
    QList<ZVReleasePtr> releases;
    QList<QByteArray> archives; // each release's keyed archive, for the floor
};

// How many entries are watched in the run being measured.
int gWatchedCount = 1000;

// The watched entries, gWatchedCount in all: four in five performers, the rest labels but for
// 2 genres (at 1,000: 800 performers, 198 labels and 2 genres).
struct Watched
{
    QList<qint64> performers, labels, genres;
};

Watched watched()
{
    Watched w;
    const int performers = gWatchedCount * 4 / 5;
    const int labels = gWatchedCount - performers - 2;
    for (int i = 0; i < performers; ++i)
        w.performers.append(200001 + i * (kPerformers / performers));
    for (int i = 0; i < labels; ++i)
        w.labels.append(100001 + i * (kLabels / labels));
    w.genres = {3, 7};
    return w;
}

const Catalogue &catalogue()
{
    static const Catalogue c = [] {
        Catalogue c;
        std::mt19937 rng(7);
        QList<ZVLabelPtr> labels;
        for (int i = 1; i <= kLabels; ++i)
            labels.append(object<ZVLabel>(100000 + i));
        QList<ZVGenrePtr> genres;
        for (int i = 1; i <= 12; ++i)
            genres.append(object<ZVGenre>(i));
        c.releases.reserve(kReleases);
        for (int i = 0; i < kReleases; ++i) {
            auto r = object<ZVRelease>(300001 + i);
            r->setLabel(labels[int(rng() % kLabels)]);
            r->setGenre(genres[int(rng() % 12)]);
            QList<ZVPerformerPtr> performers;
            const int count = 1 + int(rng() % 3);
            for (int k = 0; k < count; ++k) {
                auto p = object<ZVPerformer>(200001 + qint64(rng() % kPerformers));
                p->setRef(k == 2 ? QStringLiteral("Remixer") : QStringLiteral("Artist"));
                performers.append(p);
            }
            r->setPerformers(performers);
            c.releases.append(r);
            c.archives.append(ArchivedValue::fromValue(archivableVariant(r))->data());
        }
        return c;
    }();
    return c;
}

// A fresh store file holding the watched entries.
PersistentStoreCoordinatorPtr freshStore(const QString &path)
{
    MigrationManager::removeStoreFiles(path);
    auto coordinator = PersistentStoreCoordinator::create(ZVStoreModel::modelVersion1_1());
    if (!coordinator->addPersistentStore(kSQLiteStoreType, path))
        std::abort();
    ManagedObjectContext context(coordinator);
    const auto add = [&](const char *entity, qint64 identifier) {
        auto e = context.insertNewObjectForEntity(QString::fromLatin1(entity));
        e->setValue(identifier, "identifier");
        e->setValue(QStringLiteral("Watched %1").arg(identifier), "name");
        e->setValue(kUser, "user");
    };
    const Watched w = watched();
    for (qint64 id : w.performers)
        add("PerformerOfInterest", id);
    for (qint64 id : w.labels)
        add("LabelOfInterest", id);
    for (qint64 id : w.genres)
        add("GenreOfInterest", id);
    if (!context.save())
        std::abort();
    return coordinator;
}

// CPU time in seconds of this thread or of the whole process (what the work itself costs,
// without the waits for the disk's syncs and for the other processes of a loaded machine).
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double threadCpuSeconds()
{
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}
double processCpuSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// Wall and CPU seconds (this thread's) of one part of the work.
struct Timed
{
    double wall = 0, cpu = 0;
};

struct Split
{
    Timed lookups, archiving, saves;
    int inserted = 0;
    int commits = 0;
    double total() const { return lookups.wall + archiving.wall + saves.wall; }
    // The process's CPU time from the first page to the end of the final save (the worker's
    // between the parts included).
    double processCpu = 0;
    double totalCpu() const { return processCpu; }
    // What the other threads (the archiving worker) spent meanwhile.
    double workerCpu() const { return processCpu - lookups.cpu - archiving.cpu - saves.cpu; }
};

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Adds f's wall and CPU time to sum.
template<typename F>
void addTimed(Timed &sum, F &&f)
{
    const auto start = Clock::now();
    const double cpu = threadCpuSeconds();
    f();
    sum.cpu += threadCpuSeconds() - cpu;
    sum.wall += since(start);
}

Split runOurs(const QString &path)
{
    auto coordinator = freshStore(path);
    Split split;
    ManagedObjectContext context(coordinator);
    context.setMergePolicy(MergePolicy::StoreTrump);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ZVOfInterestMatcher matcher(context, kUser, {}, [now] { return now; });
    ZVOfInterestSaveSchedule schedule;
    const auto &releases = catalogue().releases;
    const double processCpu = processCpuSeconds();
    for (int first = 0; first < releases.size(); first += kPage) {
        addTimed(split.lookups, [&] {
            Error error;
            if (!matcher.matchReleases(releases.mid(first, kPage), &error))
                std::abort();
        });
        addTimed(split.archiving, [&] { matcher.archiveNewRecords(); });
        if (!schedule.answerMatched())
            continue;
        addTimed(split.saves, [&] {
            coordinator->lock();
            const bool saved = context.saveDeferringSync();
            coordinator->unlock();
            if (!saved)
                std::abort();
            schedule.saved(true);
        });
        ++split.commits;
    }
    // The run's end, as the robot's: the final save, then every page's commit synced.
    ++split.commits;
    addTimed(split.saves, [&] {
        coordinator->lock();
        const bool durable = context.save() && coordinator->makeDurable();
        coordinator->unlock();
        if (!durable)
            std::abort();
    });
    split.processCpu = processCpuSeconds() - processCpu;
    split.inserted = matcher.insertedReleases();
    return split;
}

void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", message);
        std::abort();
    }
}

struct FloorRun
{
    Timed time;
    int inserted = 0;
    int links = 0;
};

sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
    return statement;
}

// The visible watched entries of one kind for the account: store identifier to row key.
QHash<qint64, qint64> watchedRows(sqlite3 *db, const char *sql)
{
    QHash<qint64, qint64> rows;
    sqlite3_stmt *select = prepare(db, sql);
    while (sqlite3_step(select) == SQLITE_ROW)
        rows.insert(sqlite3_column_int64(select, 0), sqlite3_column_int64(select, 1));
    sqlite3_finalize(select);
    return rows;
}

// archives: whether each matched release is archived in the timed loop (else its archive is
// taken from those made beforehand).
FloorRun runFloor(const QString &path, bool archives)
{
    freshStore(path).reset();
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    // The link table of the records' performers, named by the store after the side that sorts
    // first; "src" is that side's row.
    bool performerIsSource = false;
    {
        sqlite3_stmt *find = prepare(
            db, "SELECT name FROM sqlite_master WHERE name IN ('_PerformerOfInterest_releases', "
                "'_ReleaseOfInterest_performers')");
        if (sqlite3_step(find) != SQLITE_ROW)
            std::abort();
        performerIsSource
            = std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(find, 0)),
                          "_PerformerOfInterest_releases")
              == 0;
        sqlite3_finalize(find);
    }
    const auto &c = catalogue();
    const double dateAdded = double(QDateTime::currentDateTimeUtc().toMSecsSinceEpoch()) / 1000.0;
    const QByteArray user = kUser.toUtf8();
    FloorRun run;
    const auto start = Clock::now();
    const double cpuStart = processCpuSeconds();
    const char *visible = " WHERE ignore = 0 AND (user = 'dj' OR user IS NULL)";
    const QHash<qint64, qint64> performers = watchedRows(
        db, (std::string("SELECT identifier, _pk FROM PerformerOfInterest") + visible).c_str());
    const QHash<qint64, qint64> labels = watchedRows(
        db, (std::string("SELECT identifier, _pk FROM LabelOfInterest") + visible).c_str());
    const QHash<qint64, qint64> genres = watchedRows(
        db, (std::string("SELECT identifier, _pk FROM GenreOfInterest") + visible).c_str());
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *record = prepare(
        db, "INSERT INTO ReleaseOfInterest (_opt, identifier, object, dateAdded, user, viewed, "
            "played, label, genre) VALUES (1, ?, ?, ?, ?, 0, 0, ?, ?)");
    sqlite3_stmt *link
        = prepare(db, performerIsSource
                          ? "INSERT INTO _PerformerOfInterest_releases (src, dst) VALUES (?, ?)"
                          : "INSERT INTO _ReleaseOfInterest_performers (src, dst) VALUES (?, ?)");
    std::vector<qint64> found;
    for (int i = 0; i < c.releases.size(); ++i) {
        const ZVReleasePtr &release = c.releases[i];
        const qint64 label = labels.value(release->label()->identifier(), 0);
        const qint64 genre = genres.value(release->genre()->identifier(), 0);
        bool wanted = label || genre;
        found.clear();
        const QList<ZVPerformerPtr> releasePerformers = release->performers();
        for (const ZVPerformerPtr &performer : releasePerformers) {
            const qint64 row = performers.value(performer->identifier(), 0);
            if (!row)
                continue;
            if (std::find(found.begin(), found.end(), row) == found.end())
                found.push_back(row);
            const QString role = performer->ref();
            wanted = wanted || role == QLatin1String("Artist") || role == QLatin1String("Remixer");
        }
        if (!wanted)
            continue;
        sqlite3_bind_int64(record, 1, release->identifier());
        const QByteArray archive = archives
                                       ? KeyedArchiver::archivedDataWithRootObject(release)
                                       : c.archives[i];
        sqlite3_bind_blob(record, 2, archive.constData(), int(archive.size()), SQLITE_STATIC);
        sqlite3_bind_double(record, 3, dateAdded);
        sqlite3_bind_text(record, 4, user.constData(), int(user.size()), SQLITE_STATIC);
        if (label)
            sqlite3_bind_int64(record, 5, label);
        else
            sqlite3_bind_null(record, 5);
        if (genre)
            sqlite3_bind_int64(record, 6, genre);
        else
            sqlite3_bind_null(record, 6);
        if (sqlite3_step(record) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(record);
        const qint64 key = sqlite3_last_insert_rowid(db);
        for (qint64 row : found) {
            sqlite3_bind_int64(link, 1, performerIsSource ? row : key);
            sqlite3_bind_int64(link, 2, performerIsSource ? key : row);
            if (sqlite3_step(link) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(link);
            ++run.links;
        }
        ++run.inserted;
    }
    sqlite3_finalize(record);
    sqlite3_finalize(link);
    exec(db, "COMMIT");
    run.time.cpu = processCpuSeconds() - cpuStart;
    run.time.wall = since(start);
    sqlite3_close(db);
    return run;
}

// The records and performer links in a store file, and a hash of the records' identifiers and
// archives in identifier order, to check that the runs wrote the same.
struct Written
{
    int records = -1;
    int links = -1;
    QByteArray archives;
    bool operator==(const Written &) const = default;
};

Written countRecords(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    std::pair<int, int> counts{-1, -1};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    sqlite3_stmt *rows
        = prepare(db, "SELECT identifier, object FROM ReleaseOfInterest ORDER BY identifier");
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const qint64 identifier = sqlite3_column_int64(rows, 0);
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&identifier),
                                    sizeof identifier));
        hash.addData(QByteArrayView(static_cast<const char *>(sqlite3_column_blob(rows, 1)),
                                    sqlite3_column_bytes(rows, 1)));
    }
    sqlite3_finalize(rows);
    sqlite3_stmt *records = prepare(db, "SELECT count(*) FROM ReleaseOfInterest");
    if (sqlite3_step(records) == SQLITE_ROW)
        counts.first = sqlite3_column_int(records, 0);
    sqlite3_finalize(records);
    sqlite3_stmt *links = prepare(db, "SELECT (SELECT count(*) FROM sqlite_master WHERE name = "
                                      "'_PerformerOfInterest_releases')");
    if (sqlite3_step(links) == SQLITE_ROW) {
        const char *sql = sqlite3_column_int(links, 0)
                              ? "SELECT count(*) FROM _PerformerOfInterest_releases"
                              : "SELECT count(*) FROM _ReleaseOfInterest_performers";
        sqlite3_stmt *count = prepare(db, sql);
        if (sqlite3_step(count) == SQLITE_ROW)
            counts.second = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_finalize(links);
    sqlite3_close(db);
    return {counts.first, counts.second, hash.result()};
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}


void BM_MatchReleases(benchmark::State &state)
{
    gWatchedCount = int(state.range(0));
    static QTemporaryDir dir;
    catalogue();
    const QString oursPath = dir.filePath("ours.zarveldoc");
    const QString floorPath = dir.filePath("floor.zarveldoc");
    const QString archivingFloorPath = dir.filePath("archivingfloor.zarveldoc");
    std::vector<double> oursWall, oursCpu, floorWall, floorCpu, archivingFloorWall,
        archivingFloorCpu, lookups, archiving, saves, worker, lookupsWall, savesWall;
    Split ours;
    FloorRun floor, archivingFloor;
    BenchPairs wallPairs, cpuPairs, archivingWallPairs, archivingCpuPairs;
    int pair = 0;
    for (auto _ : state) {
        // Ours first in one iteration, last in the next.
        if (pair % 2 == 0) {
            ours = runOurs(oursPath);
            floor = runFloor(floorPath, false);
            archivingFloor = runFloor(archivingFloorPath, true);
        } else {
            archivingFloor = runFloor(archivingFloorPath, true);
            floor = runFloor(floorPath, false);
            ours = runOurs(oursPath);
        }
        ++pair;
        for (BenchPairs *pairs : {&wallPairs, &archivingWallPairs})
            pairs->ours.push_back(ours.total());
        for (BenchPairs *pairs : {&cpuPairs, &archivingCpuPairs})
            pairs->ours.push_back(ours.totalCpu());
        wallPairs.peer.push_back(floor.time.wall);
        cpuPairs.peer.push_back(floor.time.cpu);
        archivingWallPairs.peer.push_back(archivingFloor.time.wall);
        archivingCpuPairs.peer.push_back(archivingFloor.time.cpu);
        oursWall.push_back(ours.total());
        oursCpu.push_back(ours.totalCpu());
        floorWall.push_back(floor.time.wall);
        floorCpu.push_back(floor.time.cpu);
        archivingFloorWall.push_back(archivingFloor.time.wall);
        archivingFloorCpu.push_back(archivingFloor.time.cpu);
        lookups.push_back(ours.lookups.cpu);
        archiving.push_back(ours.archiving.cpu);
        saves.push_back(ours.saves.cpu);
        worker.push_back(ours.workerCpu());
        lookupsWall.push_back(ours.lookups.wall);
        savesWall.push_back(ours.saves.wall);
        state.SetIterationTime(ours.total());
    }
    const auto oursCounts = countRecords(oursPath);
    const auto floorCounts = countRecords(floorPath);
    // The archives too: ours (made on the worker or by the save), the floor's made beforehand
    // and those made in the second floor's loop are the same bytes.
    if (ours.inserted != floor.inserted || oursCounts != floorCounts
        || floorCounts.links != floor.links || countRecords(archivingFloorPath) != floorCounts) {
        std::fprintf(stderr,
                     "matches differ: ours %d records and %d links, the floor %d and %d, or "
                     "their archives\n",
                     oursCounts.records, oursCounts.links, floorCounts.records, floorCounts.links);
        std::abort();
    }
    // The digest of the archives written, to compare builds by.
    std::fprintf(stderr, "archives sha256=%s\n", floorCounts.archives.toHex().constData());
    state.counters["matches"] = ours.inserted;
    state.counters["links"] = floor.links;
    state.counters["ours_s"] = medianOf(oursWall);
    state.counters["floor_s"] = medianOf(floorWall);
    state.counters["ratio_to_floor"] = wallPairs.ratio();
    state.counters["ours_cpu_s"] = medianOf(oursCpu);
    state.counters["floor_cpu_s"] = medianOf(floorCpu);
    state.counters["cpu_ratio_to_floor"] = cpuPairs.ratio();
    state.counters["archiving_floor_s"] = medianOf(archivingFloorWall);
    state.counters["archiving_floor_cpu_s"] = medianOf(archivingFloorCpu);
    state.counters["ratio_to_archiving_floor"] = archivingWallPairs.ratio();
    state.counters["cpu_ratio_to_archiving_floor"] = archivingCpuPairs.ratio();
    state.counters["lookups_cpu_s"] = medianOf(lookups);
    state.counters["archiving_cpu_s"] = medianOf(archiving);
    state.counters["saves_cpu_s"] = medianOf(saves);
    state.counters["worker_cpu_s"] = medianOf(worker);
    state.counters["lookups_s"] = medianOf(lookupsWall);
    state.counters["saves_s"] = medianOf(savesWall);
    state.counters["commits"] = ours.commits;
    const QString size = QStringLiteral("of-interest matching, %L1 watched, 100,000 releases "
                                        "in pages of 100")
                             .arg(gWatchedCount);
    // The processor time is held against the floor that archives too: every program that
    // stores these records makes their archives, and the floor that finds them made spends
    // none (its ratio is the counter cpu_ratio_to_floor).
    const struct
    {
        const char *measure;
        const char *peer;
        const BenchPairs &pairs;
    } rows[] = {
        {"wall", "look-ups in memory, one SQLite transaction", wallPairs},
        {"wall", "look-ups in memory, archiving, one SQLite transaction", archivingWallPairs},
        {"CPU", "look-ups in memory, archiving, one SQLite transaction", archivingCpuPairs},
    };
    for (const auto &row : rows) {
        const QByteArray name = (size + QStringLiteral(" (%1)").arg(QLatin1String(row.measure)))
                                    .toUtf8();
        recordBenchPairs(name.constData(), row.peer, row.pairs, 1.5);
    }
}
BENCHMARK(BM_MatchReleases)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
