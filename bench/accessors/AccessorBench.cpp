// A chart of 100 tracks and a search of 1,000 results fetched from the sample store through
// the area accessors (send, envelope, model objects), each against fetching the same bytes
// with the curl command-line tool. The counter "ratio_to_curl" is the accessor's time per
// fetch divided by curl's. BM_SearchScaling shows how a search's cost grows with its results
// (1,000 and 10,000 results from a catalogue of 100,000 tracks, pages of 500).
// The search of 1,000 results also times its floor, for any client that reads a page before it
// asks for the next, as the accessors do: each page fetched by the HTTP client and parsed by
// libxml2 alone, page after page, with no model objects made.

#include "ZVChart.h"
#include "ZVChartAccessor.h"
#include "ZVRequestBuilder.h"
#include "ZVSearchAccessor.h"

#include "foundation/UserDefaults.h"

#include "support/BenchSampleStore.h"
#include "support/BenchSummary.h"
#include "support/TransferFloor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Points the store settings at a store's address.
void useStore(const QString &baseUrl)
{
    auto &defaults = zv::UserDefaults::standard();
    for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl"})
        defaults.setString(baseUrl, QString::fromLatin1(key));
    ZVRequestBuilder::setStoreWebSiteAddress(baseUrl);
}

QString gBaseUrl;
QString gLargeBaseUrl; // the store with 100,000 tracks
double gSearchRatio = 0;
double gSearchFloorRatio = 0;

class CountingDelegate : public QObject, public ZVAccessorDelegate
{
public:
    void requestDidFinish(ZVAccessor *, const QVariant &result, const QString &) override
    {
        if (result.canConvert<QVariantList>() && result.typeId() == QMetaType::QVariantList)
            objects += result.toList().size();
        else if (zvObjectFromVariant<ZVChart>(result))
            objects += zvObjectFromVariant<ZVChart>(result)->tracks().size();
    }
    void requestDidFail(ZVAccessor *, const zv::Error &, const QString &) override { ++failures; }
    int objects = 0;
    int failures = 0;
};

// Seconds of one run of curl fetching the URLs; *ok tells whether curl succeeded.
double curlRunSeconds(const QStringList &urls, bool *ok)
{
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-f")};
    for (const QString &url : urls)
        arguments << QStringLiteral("-o") << QStringLiteral("/dev/null") << url;
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    curl.waitForFinished(30000);
    *ok = curl.exitCode() == 0;
    return timer.nsecsElapsed() / 1e9;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Seconds per run of curl fetching these URLs (median of several runs).
double curlSeconds(const QStringList &urls)
{
    std::vector<double> times;
    for (int run = 0; run < 15; ++run) {
        bool ok = false;
        times.push_back(curlRunSeconds(urls, &ok));
        if (!ok)
            std::fprintf(stderr, "curl failed\n");
    }
    return medianOf(times);
}

void reportRatio(benchmark::State &state, double accessorSeconds, double curl, int objects)
{
    state.counters["ratio_to_curl"] = accessorSeconds / curl;
    state.counters["curl_ms"] = curl * 1000.0;
    state.counters["objects"] = objects;
}

void BM_ChartOf100Tracks(benchmark::State &state)
{
    const QString url = gBaseUrl
                        + QStringLiteral("/catalog/charts/detail/id/500001?locale=en_US&format=xml"
                                         "&pageNumber=1");
    static const double curl = curlSeconds({url});
    CountingDelegate delegate;
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        delegate.objects = 0;
        timer.start();
        auto accessor = std::make_shared<ZVChartAccessor>(&delegate, false, false);
        accessor->chartDetailsWithIdentifier(500001);
        nanoseconds += timer.nsecsElapsed();
    }
    if (delegate.failures)
        state.SkipWithError("the chart request failed");
    reportRatio(state, nanoseconds / 1e9 / state.iterations(), curl, delegate.objects);
}
BENCHMARK(BM_ChartOf100Tracks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

QStringList searchOf1000Urls()
{
    QStringList urls;
    for (int page = 1; page <= 2; ++page)
        urls << gBaseUrl
                    + QStringLiteral("/catalog/search/?v=2.0&page=%1&perPage=500&facets=fieldType:"
                                     "track&query=lumen")
                          .arg(page);
    return urls;
}

// The search, curl and the floor take turns in every iteration, so that all three see the
// store and the machine in the same state; the ratios are of their medians. The time reported
// is the search's.
void BM_SearchOf1000Results(benchmark::State &state)
{
    // Two pages of 500 (the store's largest page); the accessor goes on to the second itself.
    const QStringList urls = searchOf1000Urls();
    CountingDelegate delegate;
    std::vector<double> search;
    std::vector<double> curl;
    std::vector<double> floor;
    QElapsedTimer timer;
    for (auto _ : state) {
        delegate.objects = 0;
        timer.start();
        auto accessor = std::make_shared<ZVSearchAccessor>(&delegate, false, false);
        accessor->setResultsPerPage(500);
        accessor->searchForTracksMatching(QStringLiteral("lumen"));
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        accessor.reset();
        search.push_back(seconds);
        state.PauseTiming();
        bool curlOk = false;
        curl.push_back(curlRunSeconds(urls, &curlOk));
        floor.push_back(transferAndBareParseSeconds(urls));
        state.ResumeTiming();
        if (delegate.failures || delegate.objects != 1000 || !curlOk || floor.back() < 0) {
            state.SkipWithError("the search, curl or the floor did not fetch all the results");
            return;
        }
    }
    const double curlMedian = medianOf(curl);
    reportRatio(state, medianOf(search), curlMedian, delegate.objects);
    state.counters["floor_ms"] = medianOf(floor) * 1000.0;
    state.counters["floor_ratio_to_curl"] = medianOf(floor) / curlMedian;
    state.counters["ratio_to_floor"] = medianOf(search) / medianOf(floor);
    gSearchRatio = medianOf(search) / curlMedian;
    gSearchFloorRatio = medianOf(floor) / curlMedian;
}
BENCHMARK(BM_SearchOf1000Results)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(31);

// "mix" matches about half of the large catalogue's tracks; the search stops at the limit.
void BM_SearchScaling(benchmark::State &state)
{
    const int results = int(state.range(0));
    QStringList urls;
    for (int page = 1; page <= results / 500; ++page)
        urls << gLargeBaseUrl
                    + QStringLiteral("/catalog/search/?v=2.0&page=%1&perPage=500&facets=fieldType:"
                                     "track&query=mix")
                          .arg(page);
    const double curl = curlSeconds(urls);
    useStore(gLargeBaseUrl);
    CountingDelegate delegate;
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        delegate.objects = 0;
        timer.start();
        auto accessor = std::make_shared<ZVSearchAccessor>(&delegate, false, false);
        accessor->setResultsPerPage(500);
        accessor->setResultLimit(results);
        accessor->searchForTracksMatching(QStringLiteral("mix"));
        nanoseconds += timer.nsecsElapsed();
    }
    useStore(gBaseUrl);
    if (delegate.failures || delegate.objects != results)
        state.SkipWithError("the search did not deliver all its results");
    reportRatio(state, nanoseconds / 1e9 / state.iterations(), curl, delegate.objects);
    state.counters["us_per_result"] = nanoseconds / 1e3 / state.iterations() / results;
}
BENCHMARK(BM_SearchScaling)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    QCoreApplication app(argc, argv);

    QProcess store;
    gBaseUrl = startBenchSampleStore(store);
    QProcess largeStore;
    gLargeBaseUrl = startBenchSampleStore(largeStore,
                                          {QStringLiteral("--tracks"), QStringLiteral("100000")});
    if (gBaseUrl.isEmpty() || gLargeBaseUrl.isEmpty())
        return 1;
    useStore(gBaseUrl);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopBenchSampleStore(store);
    stopBenchSampleStore(largeStore);
    if (gSearchRatio > 0)
        recordBenchRatio("search of 1,000 results (2 pages of 500)", "the curl tool, same URLs",
                         gSearchRatio, 1.5);
    if (gSearchFloorRatio > 0)
        recordBenchRatio("search of 1,000 results (informative): the floor, transfer and bare "
                         "libxml2 parse, page after page",
                         "the curl tool, same URLs", gSearchFloorRatio, 1.5);
    return 0;
}
