// Uploading a crate of 300 tracks to the sample store's cart (cart check, 300 adds, the line
// lists) against the curl command-line tool sending the same request sequence, read from the
// store's record, in one process. The counter "ratio_to_curl" is the upload's time divided by
// curl's; both run against the same store in the same run, the cart emptied before each.
#include "AppControllerInterface.h"
#include "support/BenchApplication.h"
#include "ZVCrateUploader.h"
#include "ZVCrateUtils.h"
#include "ZVStoreStack.h"

#include "ZVRequestBuilder.h"
#include "ZVTrack.h"

#include "foundation/UserDefaults.h"
#include "objectstore/ManagedObjectContext.h"

#include "support/BenchSampleStore.h"
#include "support/BenchSummary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kTracks = 300;
QString gBaseUrl;
BenchPairs gPairs;

// A control route of the store, through curl.
QByteArray control(const QString &method, const QString &path, const QByteArray &body = {})
{
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-X"), method};
    if (!body.isEmpty())
        arguments << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json")
                  << QStringLiteral("--data-binary") << QString::fromUtf8(body);
    arguments << gBaseUrl + QStringLiteral("/__control") + path;
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    curl.waitForFinished(30000);
    return curl.readAllStandardOutput();
}

// An empty cart and record, and the cart open without a session (curl carries none).
void resetStore()
{
    control(QStringLiteral("POST"), QStringLiteral("/reset"));
    control(QStringLiteral("POST"), QStringLiteral("/account"), R"({"requireSession": false})");
}

// Ends the event loop the upload runs in, as the application's own loop would wait.
class Finished : public QObject, public ZVCrateUploaderDelegate
{
public:
    void uploadDidStart(ZVCrateUploader *, const QString &, int, bool) override {}
    void uploadDidFinish(ZVCrateUploader *) override { end(false); }
    void uploadWasCancelled(ZVCrateUploader *) override { end(false); }
    void uploadDidFail(ZVCrateUploader *, const ZVItemPtr &) override { end(true); }

    void end(bool failure)
    {
        done = true;
        failed = failure;
        loop.quit();
    }
    QEventLoop loop;
    bool done = false;
    bool failed = false;
};

double uploadSeconds(const zv::ManagedObjectPtr &crate)
{
    Finished finished;
    ZVCrateUploader uploader(&finished);
    QElapsedTimer timer;
    timer.start();
    uploader.uploadCrate(crate);
    // Waits without spinning: processEvents with a time limit polls in a busy loop, taking
    // a core from the store and the transfers.
    if (!finished.done)
        finished.loop.exec();
    if (finished.failed)
        std::fprintf(stderr, "the upload failed\n");
    return timer.nsecsElapsed() / 1e9;
}

// The curl arguments sending every recorded request in order, one set per request.
QStringList replayArguments()
{
    const QJsonArray requests
        = QJsonDocument::fromJson(control(QStringLiteral("GET"), QStringLiteral("/requests")))
              .object()
              .value(QStringLiteral("requests"))
              .toArray();
    QStringList arguments;
    for (const QJsonValue &value : requests) {
        const QJsonObject request = value.toObject();
        if (!arguments.isEmpty())
            arguments << QStringLiteral("--next");
        arguments << QStringLiteral("-s") << QStringLiteral("-o") << QStringLiteral("/dev/null");
        const QString method = request.value(QStringLiteral("method")).toString();
        arguments << QStringLiteral("-X") << method;
        const QString body = request.value(QStringLiteral("body")).toString();
        if (!body.isEmpty())
            arguments << QStringLiteral("--data-binary") << body;
        const QString query = request.value(QStringLiteral("query")).toString();
        arguments << gBaseUrl + request.value(QStringLiteral("rawPath")).toString()
                         + (query.isEmpty() ? QString() : QStringLiteral("?") + query);
    }
    return arguments;
}

double curlSeconds(const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    curl.waitForFinished(120000);
    if (curl.exitCode() != 0)
        std::fprintf(stderr, "curl failed\n");
    return timer.nsecsElapsed() / 1e9;
}

// Tracks the cart takes without a question: inside the territory and not bought, read from
// the store's own catalogue generator (the same seed and size as the store started here).
QList<qint64> sellableTracks()
{
    QProcess python;
    python.setWorkingDirectory(QStringLiteral(ZV_SOURCE_DIR "/tools/sample-store"));
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import generator\n"
                                 "c = generator.Catalogue(2000, 1)\n"
                                 "ids = [t.id for t in c.tracks if not t.release.restricted "
                                 "and t.id > generator.TRACK_BASE + 8]\n"
                                 "print(' '.join(str(i) for i in ids[:%1]))")
                      .arg(kTracks)});
    python.waitForFinished(60000);
    QList<qint64> identifiers;
    for (const QByteArray &word : python.readAllStandardOutput().trimmed().split(' '))
        if (!word.isEmpty())
            identifiers.append(word.toLongLong());
    return identifiers;
}

void BM_UploadCrateOf300Tracks(benchmark::State &state)
{
    ZVStoreStack stack;
    stack.setSavesAfterEachChange(false);
    zv::ManagedObjectContext *context = stack.managedObjectContext();
    BenchApplication application(context);
    zv::ManagedObjectPtr crate = context->insertNewObjectForEntity(QStringLiteral("VirtualCrate"));
    crate->setValue(QStringLiteral("Bench"), QStringLiteral("name"));
    const QList<qint64> identifiers = sellableTracks();
    if (identifiers.size() < kTracks) {
        state.SkipWithError("the catalogue has too few tracks for sale");
        return;
    }
    for (const qint64 identifier : identifiers) {
        auto track = std::make_shared<ZVTrack>();
        track->setIdentifier(identifier);
        track->setName(QStringLiteral("track %1").arg(identifier));
        ZVCrateUtils::addToCrate(crate, track);
    }

    // One run to record the sequence curl replays.
    resetStore();
    uploadSeconds(crate);
    const QStringList replay = replayArguments();

    int pair = 0;
    for (auto _ : state) {
        // The two sides take turns going first; each starts from an empty cart.
        double upload = -1;
        const auto ours = [&] {
            resetStore();
            return upload = uploadSeconds(crate);
        };
        const auto peer = [&] {
            resetStore();
            return curlSeconds(replay);
        };
        if (!runBenchPair(gPairs, pair++, ours, peer)) {
            state.SkipWithError("the upload or the curl tool failed");
            return;
        }
        state.SetIterationTime(upload);
    }
    state.counters["ratio_to_curl"] = gPairs.ratio();
    state.counters["requests"] = double(replay.count(QStringLiteral("--next")) + 1);
}
BENCHMARK(BM_UploadCrateOf300Tracks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kBenchMinimumPairs);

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

    QProcess store;
    gBaseUrl = startBenchSampleStore(store);
    if (gBaseUrl.isEmpty())
        return 1;
    auto &defaults = zv::UserDefaults::standard();
    for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl"})
        defaults.setString(gBaseUrl, QString::fromLatin1(key));
    defaults.setString(QStringLiteral("mp3"), QStringLiteral("defaultAudioFormat"));
    ZVRequestBuilder::setStoreWebSiteAddress(gBaseUrl);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopBenchSampleStore(store);
    if (gPairs.ratio() > 0)
        recordBenchPairs("upload of a 300-track crate to the cart", "the curl tool, same requests",
                         gPairs, 3.0);
    return 0;
}
