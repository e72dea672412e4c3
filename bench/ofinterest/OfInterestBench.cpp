// The update robot's matching at scale: 100,000 generated catalogue releases, in pages of 100,
// against 1,000 watched artists, labels and genres, on a real store file, with the records, their
// archived releases and their links written and saved page by page. The peer is SQLite alone on
// the same data: the same releases and performers loaded as rows with their archives, then one
// INSERT ... SELECT joining them with the criteria that writes the matching records. Ours saves
// each page as the robot does, without waiting for the disk, and syncs them all at the end; the
// peer's one commit is a synced one. Both run in the same process one after the other; the
// ratio and our time split (lookups and inserts, archiving, saves) are reported.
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

#include "support/BenchSummary.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>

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
    QList<QByteArray> archives; // each release's keyed archive, for the peer
    // The watched entries: 800 performers, 198 labels and 2 genres.
    QList<qint64> performers, labels, genres;
};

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
        for (int i = 0; i < 800; ++i)
            c.performers.append(200001 + i * (kPerformers / 800));
        for (int i = 0; i < 198; ++i)
            c.labels.append(100001 + i * (kLabels / 198));
        c.genres = {3, 7};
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
    for (qint64 id : catalogue().performers)
        add("PerformerOfInterest", id);
    for (qint64 id : catalogue().labels)
        add("LabelOfInterest", id);
    for (qint64 id : catalogue().genres)
        add("GenreOfInterest", id);
    if (!context.save())
        std::abort();
    return coordinator;
}

// This thread's CPU time in seconds (what the work itself costs, without the waits for the
// disk's syncs and for the other processes of a loaded machine).
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall and CPU seconds of one part of the work.
struct Timed
{
    double wall = 0, cpu = 0;
};

struct Split
{
    Timed lookups, archiving, saves;
    int inserted = 0;
    double total() const { return lookups.wall + archiving.wall + saves.wall; }
    double totalCpu() const { return lookups.cpu + archiving.cpu + saves.cpu; }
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
    const auto &releases = catalogue().releases;
    for (int first = 0; first < releases.size(); first += kPage) {
        addTimed(split.lookups, [&] {
            Error error;
            if (!matcher.matchReleases(releases.mid(first, kPage), &error))
                std::abort();
        });
        addTimed(split.archiving, [&] {
            for (const auto &o : context.insertedObjects())
                benchmark::DoNotOptimize(o->archivedDataForKey("object"));
        });
        addTimed(split.saves, [&] {
            coordinator->lock();
            const bool saved = context.saveDeferringSync();
            coordinator->unlock();
            if (!saved)
                std::abort();
        });
    }
    // The run's end, as the robot's: the final save, then every page's commit synced.
    addTimed(split.saves, [&] {
        coordinator->lock();
        const bool durable = context.save() && coordinator->makeDurable();
        coordinator->unlock();
        if (!durable)
            std::abort();
    });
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

// The peer: the same catalogue as rows, and one statement for the matches.
struct PeerRun
{
    Timed time;
    int inserted = 0;
};

PeerRun runPeer(const QString &path)
{
    freshStore(path).reset();
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    const auto start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    exec(db, "BEGIN IMMEDIATE;"
             "CREATE TEMP TABLE release_row (id INTEGER PRIMARY KEY, label INTEGER, genre "
             "INTEGER, archive BLOB);"
             "CREATE TEMP TABLE performer_row (release INTEGER, performer INTEGER, role TEXT);");
    sqlite3_stmt *release = nullptr, *performer = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO release_row VALUES (?, ?, ?, ?)", -1, &release, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO performer_row VALUES (?, ?, ?)", -1, &performer, nullptr);
    const auto &c = catalogue();
    for (int i = 0; i < c.releases.size(); ++i) {
        const auto &r = c.releases[i];
        sqlite3_bind_int64(release, 1, r->identifier());
        sqlite3_bind_int64(release, 2, r->label()->identifier());
        sqlite3_bind_int64(release, 3, r->genre()->identifier());
        sqlite3_bind_blob(release, 4, c.archives[i].constData(), int(c.archives[i].size()),
                          SQLITE_STATIC);
        sqlite3_step(release);
        sqlite3_reset(release);
        for (const auto &p : r->performers()) {
            const QByteArray role = p->ref().toUtf8();
            sqlite3_bind_int64(performer, 1, r->identifier());
            sqlite3_bind_int64(performer, 2, p->identifier());
            sqlite3_bind_text(performer, 3, role.constData(), int(role.size()), SQLITE_TRANSIENT);
            sqlite3_step(performer);
            sqlite3_reset(performer);
        }
    }
    sqlite3_finalize(release);
    sqlite3_finalize(performer);
    exec(db, "CREATE INDEX temp.performer_row_release ON performer_row (release);"
             "INSERT INTO \"ReleaseOfInterest\" (\"_opt\", identifier, object, dateAdded, user, "
             "viewed, played, label, genre) "
             "SELECT 1, r.id, r.archive, julianday('now'), 'dj', 0, 0, l.\"_pk\", g.\"_pk\" "
             "FROM release_row r "
             "LEFT JOIN \"LabelOfInterest\" l ON l.identifier = r.label AND l.ignore = 0 "
             "  AND (l.user = 'dj' OR l.user IS NULL) "
             "LEFT JOIN \"GenreOfInterest\" g ON g.identifier = r.genre AND g.ignore = 0 "
             "  AND (g.user = 'dj' OR g.user IS NULL) "
             "WHERE (l.\"_pk\" IS NOT NULL OR g.\"_pk\" IS NOT NULL OR EXISTS (SELECT 1 FROM "
             "  performer_row x JOIN \"PerformerOfInterest\" p ON p.identifier = x.performer "
             "  AND p.ignore = 0 AND (p.user = 'dj' OR p.user IS NULL) "
             "  WHERE x.release = r.id AND x.role IN ('Artist', 'Remixer'))) "
             "AND NOT EXISTS (SELECT 1 FROM \"ReleaseOfInterest\" s WHERE s.identifier = r.id);"
             "COMMIT;");
    PeerRun run;
    run.time.cpu = threadCpuSeconds() - cpuStart;
    run.time.wall = since(start);
    run.inserted = sqlite3_changes(db);
    sqlite3_close(db);
    return run;
}

double gRatio = 0;
double gCpuRatio = 0;

void BM_MatchReleases(benchmark::State &state)
{
    static QTemporaryDir dir;
    catalogue();
    Split ours;
    PeerRun peer;
    for (auto _ : state) {
        ours = runOurs(dir.filePath("ours.zarveldoc"));
        peer = runPeer(dir.filePath("peer.zarveldoc"));
    }
    if (ours.inserted != peer.inserted) {
        std::fprintf(stderr, "matches differ: ours %d, SQLite %d\n", ours.inserted, peer.inserted);
        std::abort();
    }
    gRatio = ours.total() / peer.time.wall;
    gCpuRatio = ours.totalCpu() / peer.time.cpu;
    state.counters["matches"] = ours.inserted;
    state.counters["ours_s"] = ours.total();
    state.counters["sqlite_s"] = peer.time.wall;
    state.counters["ratio_to_sqlite"] = gRatio;
    state.counters["ours_cpu_s"] = ours.totalCpu();
    state.counters["sqlite_cpu_s"] = peer.time.cpu;
    state.counters["cpu_ratio_to_sqlite"] = gCpuRatio;
    state.counters["lookups_share"] = ours.lookups.wall / ours.total();
    state.counters["archiving_share"] = ours.archiving.wall / ours.total();
    state.counters["saves_share"] = ours.saves.wall / ours.total();
    state.counters["lookups_cpu_s"] = ours.lookups.cpu;
    state.counters["archiving_cpu_s"] = ours.archiving.cpu;
    state.counters["saves_cpu_s"] = ours.saves.cpu;
}
BENCHMARK(BM_MatchReleases)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gRatio > 0)
        recordBenchRatio("of-interest matching, 100,000 releases in pages of 100 (wall)",
                         "one INSERT ... SELECT in SQLite", gRatio, 2.0);
    if (gCpuRatio > 0)
        recordBenchRatio("of-interest matching, 100,000 releases in pages of 100 (CPU)",
                         "one INSERT ... SELECT in SQLite", gCpuRatio, 2.0);
    return 0;
}
