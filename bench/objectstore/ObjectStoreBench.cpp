// Object store vs. direct SQLite at 1,000, 10,000 and 100,000 rows. Each benchmark runs the
// same work both ways by turns: "ratio_to_sqlite" is the store's median wall time over the
// direct run's and "cpu_ratio_to_sqlite" the same in CPU time (the summary shows both), beside the
// cost per row of each. BM_StoreFetchAllMemory reports the peak resident memory of fetching
// 100,000 rows at once, beside the size of the SQLite file.
#include "objectstore/ManagedObjectContext.h"
#include "objectstore/MigrationManager.h"
#include "objectstore/PersistentStoreCoordinator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/BenchSummary.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

using namespace zv;
using Op = Predicate::Operator;

namespace {

const std::vector<int64_t> kSizes{1000, 10000, 100000};

ManagedObjectModelPtr benchModel()
{
    static const ManagedObjectModelPtr model = [] {
        auto m = std::make_shared<ManagedObjectModel>("Bench", "1");
        EntityDescription entry("Entry");
        entry.addAttribute("identifier", AttributeType::Integer64, {}, true)
            .addAttribute("user", AttributeType::String)
            .addAttribute("audioFormat", AttributeType::String)
            .addAttribute("dateAdded", AttributeType::Date)
            .addAttribute("viewed", AttributeType::Boolean, false);
        m->addEntity(entry);
        m->setFetchRequestTemplate(
            {"entryForIdentifier",
             "Entry",
             Predicate::andPredicate(
                 {Predicate::compareToVariable("identifier", Op::Equal, "IDENTIFIER"),
                  Predicate::orPredicate(
                      {Predicate::comparison(Expression::variable("USER"), Op::Equal,
                                             Expression::constant(QStringLiteral("*"))),
                       Predicate::compareToVariable("user", Op::Equal, "USER"),
                       Predicate::compare("user", Op::Equal, QVariant())})}),
             {{"USER", QStringLiteral("*")}}});
        return ManagedObjectModelPtr(m);
    }();
    return model;
}

QString scratchPath(const char *name)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name));
    MigrationManager::removeStoreFiles(path);
    return path;
}

void fillStore(const QString &path, int count)
{
    auto coordinator = PersistentStoreCoordinator::create(benchModel());
    coordinator->addPersistentStore(kSQLiteStoreType, path);
    ManagedObjectContext context(coordinator);
    const double now = 1.7e9;
    // Keys made once, as a caller keeps its key constants.
    const QString entryName = QStringLiteral("Entry");
    const QString identifier = QStringLiteral("identifier");
    const QString user = QStringLiteral("user");
    const QString audioFormat = QStringLiteral("audioFormat");
    const QString dateAdded = QStringLiteral("dateAdded");
    for (int i = 0; i < count; ++i) {
        auto entry = context.insertNewObjectForEntity(entryName);
        entry->setValue(qint64(i + 1), identifier);
        entry->setValue(QStringLiteral("alice"), user);
        entry->setValue(QStringLiteral("mp3"), audioFormat);
        entry->setValue(now + i, dateAdded);
    }
    std::lock_guard lock(*coordinator);
    if (!context.save())
        std::abort();
}

void storeInsert(int count)
{
    fillStore(scratchPath("store-insert.sqlite"), count);
}

// The direct side opens its file with the store's journal mode and syncs.
sqlite3 *openDirect(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                 nullptr);
    return db;
}

void directInsert(int count)
{
    sqlite3 *db = openDirect(scratchPath("direct-insert.sqlite"));
    sqlite3_exec(db,
                 "BEGIN IMMEDIATE;"
                 "CREATE TABLE \"Entry\" (\"_pk\" INTEGER PRIMARY KEY, \"_opt\" INTEGER NOT "
                 "NULL DEFAULT 1, identifier INTEGER, user TEXT, audioFormat TEXT, dateAdded "
                 "REAL, viewed INTEGER NOT NULL DEFAULT 0);"
                 "CREATE INDEX e_id ON \"Entry\" (identifier); COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"Entry\" (\"_opt\", identifier, user, audioFormat, "
                       "dateAdded, viewed) VALUES (1, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        sqlite3_bind_int64(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, "alice", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, "mp3", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 4, 1.7e9 + i);
        sqlite3_bind_int64(insert, 5, 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// A store of that many rows, made once.
const QString &fetchStore(int count)
{
    static std::map<int, QString> paths;
    QString &path = paths[count];
    if (path.isEmpty()) {
        path = scratchPath(("fetch-" + std::to_string(count) + ".sqlite").c_str());
        fillStore(path, count);
    }
    return path;
}

void storeFetch(const PersistentStoreCoordinatorPtr &coordinator, int count)
{
    const ManagedObjectModel &model = *benchModel();
    ManagedObjectContext context(coordinator);
    // Names made once, as a caller keeps its key constants.
    const QString templateName = QStringLiteral("entryForIdentifier");
    const QString identifier = QStringLiteral("IDENTIFIER");
    const QString user = QStringLiteral("USER");
    const QString alice = QStringLiteral("alice");
    const QString audioFormat = QStringLiteral("audioFormat");
    for (int i = 1; i <= count; ++i) {
        const auto request = model.fetchRequestFromTemplate(
            templateName, {{identifier, qint64(i)}, {user, alice}});
        const auto found = context.executeFetchRequest(*request);
        if (found.size() != 1)
            std::abort();
        benchmark::DoNotOptimize(found.first()->valueForKey(audioFormat));
    }
}

void directFetch(sqlite3_stmt *select, int count)
{
    for (int i = 1; i <= count; ++i) {
        sqlite3_bind_int64(select, 1, i);
        sqlite3_bind_text(select, 2, "alice", -1, SQLITE_STATIC);
        sqlite3_bind_text(select, 3, "*", -1, SQLITE_STATIC);
        sqlite3_bind_text(select, 4, "alice", -1, SQLITE_STATIC);
        sqlite3_bind_null(select, 5);
        int rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            ++rows;
            benchmark::DoNotOptimize(sqlite3_column_text(select, 4));
        }
        sqlite3_reset(select);
        if (rows != 1)
            std::abort();
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The pairs of each benchmark's last run at each size, CPU and wall (for the summary).
std::map<std::string, BenchPairs> &ratios()
{
    static std::map<std::string, BenchPairs> values;
    return values;
}

// This thread's CPU time in seconds (what the work itself costs, whatever else the machine runs).
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs the store's work and the direct work by turns, each round timing both (wall and this
// thread's CPU time), in alternating order, and reports the median time of each, their ratios and
// the cost per row. The wall times include waiting for the disk's syncs and for the other processes
// of a loaded machine; the CPU times do not.
template<typename Store, typename Direct>
void sideBySide(benchmark::State &state, const char *name, Store store, Direct direct)
{
    const int count = int(state.range(0));
    std::vector<double> storeSeconds;
    std::vector<double> directSeconds;
    std::vector<double> storeCpu;
    std::vector<double> directCpu;
    auto timed = [&](auto &&work, std::vector<double> &wall, std::vector<double> &cpu) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        work(count);
        cpu.push_back(threadCpuSeconds() - cpuStart);
        wall.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    // Each side goes first in every other round (what the side before leaves behind, in the
    // allocator and the file system, falls on both alike).
    bool storeFirst = true;
    for (auto _ : state) {
        if (storeFirst) {
            timed(store, storeSeconds, storeCpu);
            timed(direct, directSeconds, directCpu);
        } else {
            timed(direct, directSeconds, directCpu);
            timed(store, storeSeconds, storeCpu);
        }
        storeFirst = !storeFirst;
    }
    const double s = median(storeSeconds);
    const double d = median(directSeconds);
    const double sc = median(storeCpu);
    const double dc = median(directCpu);
    state.counters["store_us_per_row"] = s / count * 1e6;
    state.counters["sqlite_us_per_row"] = d / count * 1e6;
    state.counters["ratio_to_sqlite"] = s / d;
    state.counters["store_cpu_us_per_row"] = sc / count * 1e6;
    state.counters["sqlite_cpu_us_per_row"] = dc / count * 1e6;
    state.counters["cpu_ratio_to_sqlite"] = sc / dc;
    ratios()[std::string(name) + "/" + std::to_string(count)] = {storeCpu, directCpu};
    ratios()[std::string(name) + "/" + std::to_string(count) + "/wall"]
        = {storeSeconds, directSeconds};
}

void BM_Insert(benchmark::State &state)
{
    sideBySide(state, "insert", storeInsert, directInsert);
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond)->ArgsProduct({kSizes})->MinTime(2.0);

void BM_FetchByIdentifier(benchmark::State &state)
{
    const int count = int(state.range(0));
    auto coordinator = PersistentStoreCoordinator::create(benchModel());
    coordinator->addPersistentStore(kSQLiteStoreType, fetchStore(count));
    sqlite3 *db = openDirect(fetchStore(count));
    sqlite3_stmt *select = nullptr;
    // The statement the template compiles to.
    sqlite3_prepare_v2(db,
                       "SELECT \"_pk\", \"_opt\", identifier, user, audioFormat, dateAdded, "
                       "viewed FROM \"Entry\" WHERE ((identifier IS ?) AND ((? IS ?) OR (user "
                       "IS ?) OR (user IS ?))) ORDER BY \"_pk\"",
                       -1, &select, nullptr);
    sideBySide(
        state, "fetch", [&](int n) { storeFetch(coordinator, n); },
        [&](int n) { directFetch(select, n); });
    sqlite3_finalize(select);
    sqlite3_close(db);
}
BENCHMARK(BM_FetchByIdentifier)->Unit(benchmark::kMillisecond)->ArgsProduct({kSizes})->MinTime(2.0);

// The process's resident memory in kB: now ("VmRSS") or its peak ("VmHWM").
qint64 residentKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1)
                .trimmed()
                .split(' ')
                .value(0)
                .toLongLong();
    return -1;
}

// Every row of a 100,000-row store in one fetch, each object's values read.
void BM_StoreFetchAllMemory(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString &path = fetchStore(count);
    qint64 added = 0;
    for (auto _ : state) {
        // What earlier benchmarks freed goes back to the system first, so that the peak below
        // counts this fetch's memory rather than reuse of a heap left large.
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // the peak starts again from the current size
        clear.close();
        const qint64 before = residentKilobytes("VmRSS:");
        {
            auto coordinator = PersistentStoreCoordinator::create(benchModel());
            coordinator->addPersistentStore(kSQLiteStoreType, path);
            ManagedObjectContext context(coordinator);
            FetchRequest request;
            request.entityName = QStringLiteral("Entry");
            const auto found = context.executeFetchRequest(request);
            if (found.size() != count)
                std::abort();
            for (const auto &object : found)
                benchmark::DoNotOptimize(object->valueForKey("audioFormat"));
        }
        added = residentKilobytes("VmHWM:") - before;
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["peak_added_MB"] = double(added) * 1024 / 1e6;
    state.counters["peak_over_file"] = double(added) * 1024 / double(QFileInfo(path).size());
}
BENCHMARK(BM_StoreFetchAllMemory)->Unit(benchmark::kMillisecond)->Arg(100000)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto &r = ratios();
    const auto record = [&](const char *key, const char *benchmark, const char *peer) {
        const auto found = r.find(key);
        if (found != r.end() && found->second.ratio() > 0)
            recordBenchPairs(benchmark, peer, found->second, 1.5);
    };
    record("insert/10000", "object store insert, 10,000 rows (CPU)",
           "raw SQLite inserts in one transaction");
    record("insert/10000/wall", "object store insert, 10,000 rows (wall)",
           "raw SQLite inserts in one transaction");
    record("fetch/10000", "object store fetch by identifier, 10,000 rows (CPU)",
           "raw SQLite prepared look-ups");
    record("fetch/10000/wall", "object store fetch by identifier, 10,000 rows (wall)",
           "raw SQLite prepared look-ups");
    return 0;
}
