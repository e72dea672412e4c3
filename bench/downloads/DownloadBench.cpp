// Twenty bought files of 10 MB each, fetched from the sample store by the download engine
// with "maxConcurrentDownloads" at 4 (file URL request, transfer into the download folder,
// rename, origin attribute), against the curl tool fetching the same file URLs into the same
// file system with --parallel --parallel-max 4. Both are timed side by side in each
// iteration; "throughput_ratio" is our bytes per second over curl's.

#include "ZVDownloader.h"

#include "ZVAccountAccessor.h"
#include "ZVDownload.h"
#include "ZVRelease.h"
#include "ZVRequestBuilder.h"
#include "ZVTrack.h"
#include "foundation/UserDefaults.h"

#include "support/BenchSampleStore.h"
#include "support/BenchSummary.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kFiles = 20;
constexpr qint64 kFileSize = 10 * 1024 * 1024;

QString gBaseUrl;
double gTimeRatio = 0;

class Collector : public QObject, public ZVAccessorDelegate
{
public:
    void requestDidFinish(ZVAccessor *, const QVariant &result, const QString &) override
    {
        for (const QVariant &value : result.toList())
            if (auto download = zv::archivableCast<ZVDownload>(value))
                downloads.append(download);
    }
    void requestDidFail(ZVAccessor *, const zv::Error &e, const QString &) override
    {
        std::fprintf(stderr, "store request failed: %s\n", qPrintable(e.localizedDescription()));
    }
    QList<ZVDownloadPtr> downloads;
};

QByteArray control(const QString &path, const QJsonObject &body)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-H"),
                QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-binary"),
                QString::fromUtf8(QJsonDocument(body).toJson()),
                gBaseUrl + QStringLiteral("/__control") + path});
    curl.waitForFinished(30000);
    return curl.readAllStandardOutput();
}

// Buys kFiles tracks of kFileSize bytes and answers their downloads.
QList<ZVDownloadPtr> buy()
{
    auto &defaults = zv::UserDefaults::standard();
    for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl"})
        defaults.setString(gBaseUrl, QString::fromLatin1(key));
    defaults.setString(QStringLiteral("dj"), QStringLiteral("trackmoorUsername"));
    ZVRequestBuilder::setStoreWebSiteAddress(gBaseUrl);
    Collector collector;
    std::make_shared<ZVAccountAccessor>(&collector, false, false)
        ->loginWithUser(QStringLiteral("dj"), QStringLiteral("secret"));
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), gBaseUrl + QStringLiteral("/__control/catalogue")});
    curl.waitForFinished(30000);
    const QJsonObject fixtures = QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
    // Twenty different tracks: the store numbers its tracks in a row from the first one. The
    // same track bought twice would get the same file name, which the engine rightly refuses
    // to replace.
    const QJsonArray sample = fixtures.value(QLatin1String("tracksSample")).toArray();
    if (sample.isEmpty() || fixtures.value(QLatin1String("tracks")).toInt() < kFiles)
        return {};
    QJsonArray ids;
    for (int i = 0; i < kFiles; ++i)
        ids.append(sample.first().toInteger() + i);
    const QJsonArray made
        = QJsonDocument::fromJson(
              control(QStringLiteral("/purchase"), {{"trackIds", ids}, {"fileSize", kFileSize}}))
              .object()
              .value(QLatin1String("downloadIds"))
              .toArray();
    auto accessor = std::make_shared<ZVAccountAccessor>(&collector, false, false);
    accessor->setUseCache(false);
    accessor->availableDownloads();
    QList<ZVDownloadPtr> bought;
    for (const QJsonValue &id : made)
        for (const ZVDownloadPtr &download : collector.downloads)
            if (download->identifier() == id.toInteger())
                bought.append(download);
    return bought;
}

class Delegate : public ZVDownloaderDelegate
{
public:
    void downloaderDidEnd(ZVDownloader *, const ZVDownloadPtr &) override { ++ended; }
    void downloaderDidFail(ZVDownloader *, const ZVDownloadPtr &d, const zv::Error &) override
    {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(d->message()));
        ++failed;
    }
    int ended = 0;
    int failed = 0;
};

// Whether folder holds kFiles files of kFileSize bytes (the run fetched everything).
bool holdsEveryFile(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    return files.size() == kFiles
           && std::all_of(files.cbegin(), files.cend(),
                          [](const QFileInfo &file) { return file.size() == kFileSize; });
}

// Our engine fetches the downloads into a new folder; answers the time taken, or -1 when a
// download failed.
qint64 fetchWithEngine(const QList<ZVDownloadPtr> &downloads)
{
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-downloads-XXXXXX"));
    zv::UserDefaults::standard().setString(folder.path(), ZVDownloader::kDownloadLocationKey);
    Delegate delegate;
    ZVDownloader downloader(&delegate);
    QElapsedTimer timer;
    timer.start();
    for (const ZVDownloadPtr &download : downloads) {
        download->setLocalFile(QString());
        download->setStatus(ZVDownloader::Ready);
        downloader.download(download);
    }
    // Sleeps until an event comes (the variant with a time limit would spin).
    while (delegate.ended + delegate.failed < kFiles)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 elapsed = timer.nsecsElapsed();
    return delegate.failed || !holdsEveryFile(folder.path()) ? -1 : elapsed;
}

// The curl tool fetches the same file URLs, four at a time, into a new folder beside ours.
qint64 fetchWithCurl(const QList<ZVDownloadPtr> &downloads)
{
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-curl-XXXXXX"));
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--parallel"),
                          QStringLiteral("--parallel-max"), QStringLiteral("4")};
    int n = 0;
    for (const ZVDownloadPtr &download : downloads)
        arguments << QStringLiteral("-o") << QDir(folder.path()).filePath(QString::number(n++))
                  << download->url();
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), arguments);
    curl.waitForFinished(600000);
    const qint64 elapsed = timer.nsecsElapsed();
    const bool ok = curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0
                    && holdsEveryFile(folder.path());
    return ok ? elapsed : -1;
}

void BM_TwentyFilesFourAtATime(benchmark::State &state)
{
    static const QList<ZVDownloadPtr> downloads = buy();
    if (downloads.size() != kFiles) {
        state.SkipWithError("could not buy the files");
        return;
    }
    auto &defaults = zv::UserDefaults::standard();
    defaults.setInteger(4, ZVDownloader::kMaxConcurrentDownloadsKey);
    defaults.setObject(QVariantList{}, ZVDownloader::kFolderStructureKey);
    defaults.setBool(false, ZVDownloader::kUseAdvancedNamingKey);
    // The releases are known, as in the list after its first download: only the file URL is
    // asked for.
    for (const ZVDownloadPtr &download : downloads) {
        auto release = std::make_shared<ZVRelease>();
        release->setTracks({std::make_shared<ZVTrack>()});
        download->track()->setReleaseInfo(release);
    }
    // One untimed round of each first: the store's first answers (its threads, its caches)
    // would otherwise weigh on whichever side runs first.
    if (fetchWithEngine(downloads) < 0 || fetchWithCurl(downloads) < 0) {
        state.SkipWithError("the warm-up round failed");
        return;
    }
    qint64 oursNs = 0;
    qint64 curlNs = 0;
    bool curlFirst = false;
    for (auto _ : state) {
        // The order alternates, so neither side always meets the store just after the other.
        qint64 ours = 0;
        qint64 theirs = 0;
        if (curlFirst) {
            theirs = fetchWithCurl(downloads);
            ours = fetchWithEngine(downloads);
        } else {
            ours = fetchWithEngine(downloads);
            theirs = fetchWithCurl(downloads);
        }
        curlFirst = !curlFirst;
        if (ours < 0 || theirs < 0) {
            state.SkipWithError(ours < 0 ? "a download failed" : "curl failed");
            return;
        }
        oursNs += ours;
        curlNs += theirs;
    }
    gTimeRatio = double(oursNs) / double(curlNs);
    state.counters["throughput_ratio"] = 1.0 / gTimeRatio;
    state.counters["ours_MBps"] = kFiles * kFileSize / (oursNs / 1e9 / state.iterations()) / 1e6;
    state.counters["curl_MBps"] = kFiles * kFileSize / (curlNs / 1e9 / state.iterations()) / 1e6;
}
BENCHMARK(BM_TwentyFilesFourAtATime)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QProcess store;
    gBaseUrl = startBenchSampleStore(store);
    if (gBaseUrl.isEmpty())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopBenchSampleStore(store);
    if (gTimeRatio > 0)
        recordBenchRatio("downloads: 20 files of 10 MB, 4 at a time (time)",
                         "the curl tool, --parallel-max 4", gTimeRatio, 1.0 / 0.95);
    return 0;
}
