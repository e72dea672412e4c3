// Twenty bought files of 10 MB each, fetched from the sample store by the download engine
// with "maxConcurrentDownloads" at 4 as a user starts them from the list (the release request
// of each first download, the file URL request, transfer into the download folder, rename,
// origin attribute), against the curl tool fetching the same file URLs into the same file
// system with --parallel --parallel-max 4. Both are timed in alternating pairs, and
// every file either side wrote is checked byte for byte against the store's; "throughput_ratio"
// is our bytes per second over curl's.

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
BenchPairs gPairs;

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

// The store's bytes of each download, in the order of the downloads (set by the first round).
QList<QByteArray> gExpected;

// Whether the folder holds exactly the given files, each with the store's bytes of its download.
bool holdsEveryFile(const QString &folder, const QStringList &paths)
{
    if (QDir(folder).entryList(QDir::Files).size() != kFiles || paths.size() != kFiles)
        return false;
    for (int i = 0; i < kFiles; ++i) {
        QFile file(paths.at(i));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        if (bytes.size() != kFileSize || (!gExpected.isEmpty() && bytes != gExpected.at(i)))
            return false;
    }
    return true;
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
    QStringList paths;
    for (const ZVDownloadPtr &download : downloads)
        paths.append(download->localFile());
    return delegate.failed || !holdsEveryFile(folder.path(), paths) ? -1 : elapsed;
}

// The curl tool fetches the same file URLs, four at a time, into a new folder beside ours. With
// expected, the files' bytes are kept there, in the order of the downloads.
qint64 fetchWithCurl(const QList<ZVDownloadPtr> &downloads, QList<QByteArray> *expected = nullptr)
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
    QStringList paths;
    for (int i = 0; i < kFiles; ++i)
        paths.append(QDir(folder.path()).filePath(QString::number(i)));
    if (expected) {
        for (const QString &path : std::as_const(paths)) {
            QFile file(path);
            expected->append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
    }
    const bool ok = curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0
                    && holdsEveryFile(folder.path(), paths);
    return ok ? elapsed : -1;
}

// Each download's release as the list of downloads gives it, before a first download asks for
// its details.
QList<ZVReleasePtr> listedReleases(const QList<ZVDownloadPtr> &downloads)
{
    QList<ZVReleasePtr> releases;
    for (const ZVDownloadPtr &download : downloads) {
        const ZVReleasePtr release = download->track() ? download->track()->releaseInfo() : nullptr;
        releases.append(release ? std::static_pointer_cast<ZVRelease>(release->copy()) : nullptr);
    }
    return releases;
}

// Puts the downloads back as the list gives them: every release as listed, not yet asked for.
void asListed(const QList<ZVDownloadPtr> &downloads, const QList<ZVReleasePtr> &releases)
{
    for (int i = 0; i < downloads.size(); ++i)
        if (downloads.at(i)->track() && releases.at(i))
            downloads.at(i)->track()->setReleaseInfo(
                std::static_pointer_cast<ZVRelease>(releases.at(i)->copy()));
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
    static const QList<ZVReleasePtr> releases = listedReleases(downloads);
    const bool releasesListed
        = std::all_of(releases.cbegin(), releases.cend(),
                      [](const ZVReleasePtr &r) { return r && !r->isComplete(); });
    if (!releasesListed) {
        state.SkipWithError("the list gave a download without its release, or a complete one");
        return;
    }
    // One untimed round of each first: the store's first answers (its threads, its caches)
    // would otherwise weigh on whichever side runs first. Curl's files of that round are the
    // bytes every later file is checked against, and ours of that round are checked too.
    asListed(downloads, releases);
    gExpected.clear();
    QList<QByteArray> expected;
    if (fetchWithEngine(downloads) < 0 || fetchWithCurl(downloads, &expected) < 0) {
        state.SkipWithError("the warm-up round failed");
        return;
    }
    gExpected = expected;
    asListed(downloads, releases);
    if (fetchWithEngine(downloads) < 0) {
        state.SkipWithError("our files differ from the store's");
        return;
    }
    // The pairs alternate which side goes first, so neither always meets the store just after
    // the other.
    for (auto _ : state) {
        const bool ran = runBenchPairs(
            gPairs, kBenchMinimumPairs,
            [&] {
                asListed(downloads, releases);
                return fetchWithEngine(downloads) / 1e9;
            },
            [&] { return fetchWithCurl(downloads) / 1e9; });
        if (!ran) {
            state.SkipWithError("a download or curl failed");
            return;
        }
    }
    const double ours = BenchPairs::median(gPairs.ours);
    const double curl = BenchPairs::median(gPairs.peer);
    state.counters["throughput_ratio"] = curl / ours;
    state.counters["ours_MBps"] = kFiles * kFileSize / ours / 1e6;
    state.counters["curl_MBps"] = kFiles * kFileSize / curl / 1e6;
}
BENCHMARK(BM_TwentyFilesFourAtATime)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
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
    if (gPairs.ratio() > 0)
        recordBenchPairs("downloads: 20 files of 10 MB, 4 at a time (time)",
                         "the curl tool, --parallel-max 4", gPairs, 1.0 / 0.95);
    return 0;
}
