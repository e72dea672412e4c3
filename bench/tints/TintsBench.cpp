// Row tints of a list's first screen vs. one direct SQL query. A list of 100,000 tracks over a
// store file with 5,000 crate and purchase entries; the first screen shows 40 rows, and each
// row asks whether its track is in a crate, bought, and can be bought (which also asks about
// its release). The peer answers the same flags for those 40 rows with one query.
#include "ZVCrateUtils.h"
#include "ZVExtensions.h"
#include "ZVItemState.h"
#include "ZVStoreStack.h"

#include "ZVRelease.h"
#include "ZVTrack.h"

#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"
#include "support/BenchApplication.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

namespace {

constexpr int kRows = 100000;
constexpr int kScreenRows = 40;
constexpr int kEntries = 5000;
constexpr qint64 kFirstTrack = 1000001;
constexpr qint64 kFirstRelease = 300001;

// The item rules' crate and purchase questions go to the store file; nothing plays.
class Application : public BenchApplication
{
public:
    explicit Application(zv::ManagedObjectContext &context)
        : BenchApplication(&context)
        , _context(context)
    {}
    bool crateContainsItem(const ZVItem &item) override
    {
        return ZVCrateUtils::crateContainsItem(item, _context);
    }
    bool hasItemAlreadyBeenPurchased(const ZVItem &item) override
    {
        return ZVCrateUtils::hasItemAlreadyBeenPurchased(item, _context);
    }

private:
    zv::ManagedObjectContext &_context;
};

struct Fixture
{
    std::unique_ptr<ZVStoreStack> stack;
    std::unique_ptr<Application> application;
    QList<ZVTrackPtr> rows;
    QList<ZVReleasePtr> releases;
    QString path;

    Fixture()
    {
        zv::UserDefaults::standard().setString(QStringLiteral("dj"),
                                               QStringLiteral("trackmoorUsername"));
        stack = std::make_unique<ZVStoreStack>();
        zv::ManagedObjectContext &context = *stack->managedObjectContext();
        path = stack->storePath();
        // Every 40th track is in a crate and every 40th (another one) bought: about one row
        // of each on the first screen, 2,500 entries of each in the file.
        for (int i = 0; i < kEntries / 2; ++i) {
            auto crate = context.insertNewObjectForEntity(QStringLiteral("TrackInCrate"));
            crate->setValue(kFirstTrack + i * 40 + 3, QStringLiteral("identifier"));
            auto bought = context.insertNewObjectForEntity(QStringLiteral("Purchased"));
            bought->setValue(kFirstTrack + i * 40 + 7, QStringLiteral("identifier"));
            bought->setValue(QStringLiteral("dj"), QStringLiteral("user"));
        }
        context.save();
        application = std::make_unique<Application>(context);
        ZVItemState::install();
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            if (i % 8 == 0) {
                auto release = std::make_shared<ZVRelease>();
                release->setIdentifier(kFirstRelease + i / 8);
                release->setIsValidTerritory(true);
                releases.append(release);
            }
            auto track = std::make_shared<ZVTrack>();
            track->setIdentifier(kFirstTrack + i);
            track->setIsValidTerritory(true);
            track->setReleaseInfo(releases.last());
            rows.append(track);
        }
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_ItemStateTints(benchmark::State &state)
{
    Fixture &f = fixture();
    int flagged = 0;
    for (auto _ : state) {
        flagged = 0;
        for (int row = 0; row < kScreenRows; ++row) {
            const ZVTrack &track = *f.rows[row];
            const bool inCrate = ZVItemState::isInCrate(track);
            const bool bought = ZVItemState::hasBeenPurchased(track);
            const bool buyable = ZVItemState::canPurchase(track);
            flagged += inCrate + bought + !buyable;
        }
        benchmark::DoNotOptimize(flagged);
    }
    state.counters["flagged"] = flagged;
}
BENCHMARK(BM_ItemStateTints)->Unit(benchmark::kMicrosecond);

void BM_OneSqlQuery(benchmark::State &state)
{
    Fixture &f = fixture();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(f.path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The same flags for the screen's tracks and their releases.
    QByteArray tracks;
    QByteArray releases;
    for (int row = 0; row < kScreenRows; ++row) {
        tracks += (row ? "," : "") + QByteArray::number(f.rows[row]->identifierValue().value());
        releases += (row ? "," : "")
                    + QByteArray::number(f.rows[row]->releaseInfo()->identifierValue().value());
    }
    const QByteArray sql = "SELECT 'c', identifier FROM \"TrackInCrate\" WHERE identifier IN ("
                           + tracks
                           + ") UNION ALL SELECT 'p', identifier FROM \"Purchased\" WHERE "
                             "user = 'dj' AND identifier IN ("
                           + tracks
                           + ") UNION ALL SELECT 'r', identifier FROM \"ReleaseInCrate\" WHERE "
                             "identifier IN ("
                           + releases + ")";
    int flagged = 0;
    for (auto _ : state) {
        // Prepared afresh each time: the first draw of a screen has nothing prepared.
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        flagged = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++flagged;
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(flagged);
    }
    state.counters["flagged"] = flagged;
    sqlite3_close(db);
}
BENCHMARK(BM_OneSqlQuery)->Unit(benchmark::kMicrosecond);

// Collects the mean real time of each run and prints the tints / query ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            _times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double tints = _times["BM_ItemStateTints"];
        const double query = _times["BM_OneSqlQuery"];
        if (tints > 0 && query > 0)
            std::printf("BM_ItemStateTints / BM_OneSqlQuery = %.2f\n", tints / query);
    }

private:
    std::map<std::string, double> _times;
};

} // namespace

int main(int argc, char **argv)
{
    // A private data folder: the store file is the benchmark's own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zarvel"));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ZVItemState::uninstall();
    benchmark::Shutdown();
    return 0;
}
