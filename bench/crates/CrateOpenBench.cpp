// Opening a crate of 10,000 track entries on the crate screen (a fresh context over the store
// file, the lists filled with the decoded items, sorted, and the crate's total worked out)
// against one SQL query in SQLite reading the same entries with their archived objects, in
// order. The counter "ratio_to_sqlite" is the opening's time divided by the query's; both run
// over the same file in the same run, the query right after each opening. The query reads the
// archived objects without decoding them, which the opening must do for its lists and total;
// "ratio_to_sqlite_decoding", for information, is measured against the same query that also
// decodes each archived object with our archive reader.
#include "ZVCrateController.h"
#include "AppControllerInterface.h"
#include "ZVCrateExtensions.h"
#include "ZVPlayerContentProvider.h"
#include "ZVStoreStack.h"

#include "ZVExtensions.h"
#include "ZVLabel.h"
#include "ZVTrack.h"

#include "foundation/KeyedUnarchiver.h"
#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"

#include "support/BenchApplication.h"
#include "support/BenchSummary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kEntries = 10000;
BenchPairs gPairs;
BenchPairs gDecodingPairs;

// The store file with one crate of kEntries track entries; its path.
QString makeStore()
{
    ZVStoreStack stack;
    stack.setSavesAfterEachChange(false);
    zv::ManagedObjectContext *context = stack.managedObjectContext();
    zv::ManagedObjectPtr crate = context->insertNewObjectForEntity(QStringLiteral("VirtualCrate"));
    crate->setValue(QStringLiteral("Bench"), QStringLiteral("name"));
    crate->setValue(QDateTime::currentDateTimeUtc(), QStringLiteral("dateCreated"));
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-kEntries);
    auto label = std::make_shared<ZVLabel>();
    label->setIdentifier(77);
    label->setName(QStringLiteral("Tidal Works"));
    for (int i = 0; i < kEntries; ++i) {
        auto track = std::make_shared<ZVTrack>();
        track->setIdentifier(1000000 + i);
        track->setName(QStringLiteral("Track %1").arg(i));
        track->setLabel(label);
        track->setPrice(1.49);
        // Release dates out of order, so the list's sort has work.
        track->setDateReleased(start.addDays((i * 7919) % kEntries));
        zv::ManagedObjectPtr entry
            = context->insertNewObjectForEntity(QStringLiteral("TrackInCrate"));
        entry->setValue(track->identifier(), QStringLiteral("identifier"));
        entry->setValue(zvObjectVariant(track), QStringLiteral("object"));
        entry->setValue(QStringLiteral("mp3"), QStringLiteral("audioFormat"));
        entry->setValue(start.addSecs(i), QStringLiteral("dateAddedToCrate"));
        entry->setObject(crate, QStringLiteral("virtualCrate"));
    }
    if (!context->save())
        std::fprintf(stderr, "the store could not be saved\n");
    return stack.storePath();
}

// Opens the crate as the screen does: a new context over the file, the crate made current
// and its lists filled (decoding and sorting the items), and its total.
double openSeconds(double *total)
{
    QElapsedTimer timer;
    timer.start();
    ZVStoreStack stack;
    zv::ManagedObjectContext *context = stack.managedObjectContext();
    BenchApplication application(context);
    const QList<zv::ManagedObjectPtr> crates
        = ZVExtensions::fetchAllForEntity(*context, QStringLiteral("VirtualCrate"));
    ZVCrateController &controller = ZVCrateController::sharedInstance();
    controller.setCrate(crates.value(0));
    controller.updateCrateView();
    *total = crates.isEmpty() ? 0 : ZVCrateExtensions::totalPrice(*crates.first());
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (controller.listControllerForSection(ZVCrateController::kTracksSection)->arrangedCount()
        != kEntries)
        std::fprintf(stderr, "the list holds the wrong number of rows\n");
    controller.setCrate(nullptr);
    controller.updateCrateView();
    return seconds;
}

// One query: the crate's entries with their archived objects, ordered; every row read (and,
// with decode, each archived object decoded).
double sqliteSeconds(const QString &path, qint64 *bytes, bool decode = false)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT \"identifier\", \"object\", \"audioFormat\" FROM \"TrackInCrate\" "
                       "WHERE \"virtualCrate\" = (SELECT \"_pk\" FROM \"VirtualCrate\" WHERE "
                       "\"name\" = ?) ORDER BY \"dateAddedToCrate\"",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, "Bench", -1, SQLITE_STATIC);
    *bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        *bytes += sqlite3_column_int64(statement, 0) > 0;
        *bytes += sqlite3_column_bytes(statement, 1);
        *bytes += sqlite3_column_bytes(statement, 2);
        if (decode) {
            const QByteArray archived(
                static_cast<const char *>(sqlite3_column_blob(statement, 1)),
                sqlite3_column_bytes(statement, 1));
            *bytes += zv::KeyedUnarchiver::unarchiveObjectWithData(archived).isValid();
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e9;
}

void BM_OpenCrateOf10000Entries(benchmark::State &state)
{
    const QString path = makeStore();
    double total = 0;
    qint64 bytes = 0;
    qint64 decodedBytes = 0;
    int pair = 0;
    for (auto _ : state) {
        // The opening and the queries take turns going first.
        double open = -1;
        const auto ours = [&] { return open = openSeconds(&total); };
        const bool paired
            = runBenchPair(gPairs, pair, ours, [&] { return sqliteSeconds(path, &bytes); });
        gDecodingPairs.ours.push_back(open);
        const double decoding = sqliteSeconds(path, &decodedBytes, true);
        gDecodingPairs.peer.push_back(decoding);
        ++pair;
        if (!paired || open < 0) {
            state.SkipWithError("the crate did not open");
            return;
        }
        state.SetIterationTime(open);
    }
    state.counters["ratio_to_sqlite"] = gPairs.ratio();
    state.counters["ratio_to_sqlite_decoding"] = gDecodingPairs.ratio();
    state.counters["total"] = total;
    state.counters["query_bytes"] = double(bytes);
}
BENCHMARK(BM_OpenCrateOf10000Entries)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kBenchMinimumPairs);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::UserDefaults::standard().setString(QStringLiteral("1"), QStringLiteral("currencyId"));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The issue sets no goal for this one; 5 marks where it would call for a look.
    if (gPairs.ratio() > 0)
        recordBenchPairs("crate of 10,000 entries opened, sorted and totalled",
                         "one SQLite query over the same rows", gPairs, 5.0);
    // For information: the same query decoding each archived object, as the opening must.
    if (gDecodingPairs.ratio() > 0)
        recordBenchPairs("crate of 10,000 entries opened (informative row)",
                         "the same query, each archived object decoded", gDecodingPairs, 5.0);
    return 0;
}
