// The releases-of-interest filter: a watched artist's entry and a search text applied to
// 10,000 stored releases (the rows fetched and their store objects decoded once, as the
// list on screen has them), against one SQL query that selects the same rows from plain
// tables of the same data in SQLite, in the same run.
#include "ZVOfInterestFilterController.h"

#include "ZVLabel.h"
#include "ZVManagedObjectFeed.h"
#include "ZVPerformer.h"
#include "ZVRelease.h"
#include "ZVStoreModel.h"

#include "objectstore/ManagedObjectContext.h"
#include "objectstore/PersistentStoreCoordinator.h"
#include "ui/ArrayController.h"

#include "support/BenchSummary.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <random>
#include <vector>

using namespace zv;

namespace {

// Also the number of ReleaseOfInterest rows in one store and of release_row rows in the other.
// Identifiers therefore run from 300001 to 310000 and stay clear of kWatched.
constexpr int kReleases = 10000;
constexpr qint64 kWatched = 200001;
const char *const kWords[] = {"Night", "Silver", "Lumen", "Cosmic", "Harbour", "Echo", "Drift",
                              "Polar", "Static", "Velvet", "Amber", "Orbit"};

// One generated release, from which both stores are filled. linked says whether the release
// belongs to the watched artist's entry.
struct Row
{
    qint64 identifier;
    QString name;
    QString label;
    QStringList performers;
    bool linked;
};

// Built once on the first call and then shared. Both stores must read this same list, because the
// benchmark aborts when their row counts differ. The fixed seed gives the generator the same
// number sequence in every run.
const QList<Row> &rows()
{
    static const QList<Row> list = [] {
        QList<Row> l;
        std::mt19937 rng(11);
        const auto word = [&] { return QString::fromLatin1(kWords[rng() % 12]); };
        for (int i = 0; i < kReleases; ++i) {
            // About one release in ten is linked to the watched entry, so roughly 1,000 of the
            // 10,000 rows are left for the text to narrow down.
            Row r{300001 + i, word() + u' ' + word() + QStringLiteral(" EP"),
                  word() + QStringLiteral(" Records"), {}, rng() % 10 == 0};
            // One to three performers: a remainder of 0 gives 1, a remainder of 2 gives 3.
            const int count = 1 + int(rng() % 3);
            for (int k = 0; k < count; ++k)
                r.performers.append(word() + QStringLiteral(" %1").arg(rng() % 500));
            l.append(r);
        }
        return l;
    }();
    return list;
}

// The odd case makes a match depend on ignoring case, since the generated word is "Night".
// SQLite's LIKE ignores case for ASCII letters by default, so both sides can select the same rows.
const QString kText = QStringLiteral("nIGHT");

// Fills a new store through a context that ends with this function. The benchmark opens its own
// context on the returned coordinator and so works from the saved data.
PersistentStoreCoordinatorPtr ourStore(const QString &path)
{
    QFile::remove(path);
    auto coordinator = PersistentStoreCoordinator::create(ZVStoreModel::modelVersion1_1());
    if (!coordinator->addPersistentStore(kSQLiteStoreType, path))
        std::abort();
    ManagedObjectContext context(coordinator);
    auto artist = context.insertNewObjectForEntity(QStringLiteral("PerformerOfInterest"));
    artist->setValue(kWatched, "identifier");
    artist->setValue(QStringLiteral("Watched"), "name");
    for (const Row &r : rows()) {
        auto release = std::make_shared<ZVRelease>();
        release->setIdentifier(r.identifier);
        release->setName(r.name);
        auto label = std::make_shared<ZVLabel>();
        // Label identifiers repeat every 300 releases: 300001 and 300301 both give 1. The label's
        // name is drawn for each release, so equal identifiers can come with different names.
        label->setIdentifier(r.identifier % 300);
        label->setName(r.label);
        release->setLabel(label);
        QList<ZVPerformerPtr> performers;
        for (const QString &name : r.performers) {
            auto p = std::make_shared<ZVPerformer>();
            // Hashing the name gives the same performer the same identifier in every release that
            // lists it.
            p->setIdentifier(qHash(name));
            p->setName(name);
            performers.append(p);
        }
        release->setPerformers(performers);
        auto row = context.insertNewObjectForEntity(QStringLiteral("ReleaseOfInterest"));
        row->setValue(r.identifier, "identifier");
        // The whole release, with its label and performers, goes into this one attribute. Only the
        // identifier is also stored on its own.
        row->setValue(zvObjectVariant(release), "object");
        if (r.linked)
            artist->addObject(row, "releases");
    }
    if (!context.save())
        std::abort();
    return coordinator;
}

void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", message);
        std::abort();
    }
}

// Writes the same rows as plain columns, one performer_row for each performer. The caller owns the
// returned connection and must close it.
sqlite3 *peerStore(const QString &path)
{
    // The folder outlives a single benchmark run, so a second run finds the old file here. CREATE
    // TABLE would then fail and exec would abort.
    QFile::remove(path);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // The trailing BEGIN keeps all the inserts in one transaction until the COMMIT below. Without
    // it SQLite would commit each insert separately, which is far slower.
    exec(db, "CREATE TABLE release_row (identifier INTEGER PRIMARY KEY, name TEXT, label TEXT);"
             "CREATE TABLE performer_row (release INTEGER, name TEXT);"
             "CREATE TABLE link_row (entry INTEGER, release INTEGER);"
             "CREATE INDEX performer_release ON performer_row (release);"
             "CREATE INDEX link_entry ON link_row (entry);"
             "BEGIN");
    sqlite3_stmt *release = nullptr, *performer = nullptr, *link = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO release_row VALUES (?, ?, ?)", -1, &release, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO performer_row VALUES (?, ?)", -1, &performer, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO link_row VALUES (?, ?)", -1, &link, nullptr);
    for (const Row &r : rows()) {
        const QByteArray name = r.name.toUtf8(), label = r.label.toUtf8();
        sqlite3_bind_int64(release, 1, r.identifier);
        // SQLITE_TRANSIENT makes SQLite copy the text, so the byte arrays may go away at the end
        // of each pass.
        sqlite3_bind_text(release, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(release, 3, label.constData(), int(label.size()), SQLITE_TRANSIENT);
        sqlite3_step(release);
        // A stepped statement has to be reset before it can be bound and run again.
        sqlite3_reset(release);
        for (const QString &p : r.performers) {
            const QByteArray text = p.toUtf8();
            sqlite3_bind_int64(performer, 1, r.identifier);
            sqlite3_bind_text(performer, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(performer);
            sqlite3_reset(performer);
        }
        if (r.linked) {
            sqlite3_bind_int64(link, 1, kWatched);
            sqlite3_bind_int64(link, 2, r.identifier);
            sqlite3_step(link);
            sqlite3_reset(link);
        }
    }
    sqlite3_finalize(release);
    sqlite3_finalize(performer);
    sqlite3_finalize(link);
    exec(db, "COMMIT");
    return db;
}

// Prepares, runs and finalizes the query on each call, so the time measured includes compiling the
// SQL.
int peerQuery(sqlite3 *db)
{
    // EXISTS yields a release once even when several of its performers match, where a join would
    // repeat it and raise the count. The one binding of ?2 serves all three LIKE tests.
    static const char *sql
        = "SELECT r.identifier FROM release_row r WHERE r.identifier IN "
          "(SELECT release FROM link_row WHERE entry = ?1) AND (r.name LIKE ?2 OR r.label LIKE ?2 "
          "OR EXISTS (SELECT 1 FROM performer_row p WHERE p.release = r.identifier AND p.name "
          "LIKE ?2))";
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    // The pattern becomes "%nIGHT%", a match anywhere in the text. kText holds neither % nor _, so
    // nothing needs escaping.
    const QByteArray pattern = (u'%' + kText + u'%').toUtf8();
    sqlite3_bind_int64(stmt, 1, kWatched);
    sqlite3_bind_text(stmt, 2, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
    int count = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ++count;
    sqlite3_finalize(stmt);
    return count;
}

// Stays 0 when the benchmark does not run, for example when a command-line filter leaves it out;
// main then records nothing.
double gRatio = 0;

// The calling thread's CPU time in seconds. Both sides run on this thread without waiting on
// anything, so CPU time measures their work while a shared machine preempts the process.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Takes a copy because nth_element reorders it. The list must not be empty. With 101 values the
// result is index 50, the true middle; an even count gives the upper of the two middle values.
double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void BM_FilterReleases(benchmark::State &state)
{
    static QTemporaryDir dir;
    const PersistentStoreCoordinatorPtr coordinator = ourStore(dir.filePath("ours.zarveldoc"));
    sqlite3 *db = peerStore(dir.filePath("peer.sqlite"));
    ManagedObjectContext context(coordinator);
    ZVOfInterestFilterController filter;
    ArrayController rows;
    filter.setContext(&context);
    filter.setContentController(&rows);
    ZVManagedObjectFeed feed(&rows);
    feed.setEntityName(QStringLiteral("ReleaseOfInterest"));
    feed.setContext(&context);
    // The list on screen has its rows' store objects decoded already.
    for (const QVariant &row : rows.content())
        benchmark::DoNotOptimize(row.value<ManagedObjectPtr>()->valueForKey("object"));
    // The store holds a single PerformerOfInterest, so index 0 is the watched artist. Selecting it
    // before the loop leaves only the text to change in each iteration.
    if (!filter.selectEntry(filter.performersController()->arrangedObjectAt(0)
                                .value<ManagedObjectPtr>()))
        std::abort();

    // Each side timed in every iteration, the two in turn; medians of thread CPU time.
    std::vector<double> ours, peer;
    int ourCount = 0, peerCount = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        filter.searchField()->setText(kText); // applies the entry and the text
        // Read inside the timed span, so the measurement ends with the filtered count in hand.
        ourCount = int(rows.arrangedCount());
        ours.push_back(threadSeconds() - start);
        // Clears the text after the time is taken. QLineEdit reports a change only when the text
        // differs, so without this the next iteration would set the same text and filter nothing.
        filter.searchField()->setText(QString());

        start = threadSeconds();
        peerCount = peerQuery(db);
        peer.push_back(threadSeconds() - start);
    }
    sqlite3_close(db);
    // Timings only compare if both sides select equally many rows. A count of zero would mean that
    // the filter was measured on an empty result.
    if (ourCount != peerCount || ourCount == 0) {
        std::fprintf(stderr, "rows differ: ours %d, SQLite %d\n", ourCount, peerCount);
        std::abort();
    }
    // Above 1 means that the filter takes longer than the query: 3 ms against 2 ms gives 1.5.
    gRatio = median(ours) / median(peer);
    state.counters["ours_us"] = median(ours) * 1e6;
    state.counters["sqlite_us"] = median(peer) * 1e6;
    state.counters["rows"] = ourCount;
    state.counters["ratio_to_sqlite"] = gRatio;
}
// An odd count gives the median a true middle value, and a fixed one spares the trial runs that
// would build both stores again.
BENCHMARK(BM_FilterReleases)->Unit(benchmark::kMillisecond)->Iterations(101);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    // Must exist before the benchmark runs, since the filter's search field is a widget.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gRatio > 0)
        recordBenchRatio("of-interest filter, an entry and a text over 10,000 releases",
                         "one SQL query over plain tables in SQLite", gRatio, 2.0);
    return 0;
}
