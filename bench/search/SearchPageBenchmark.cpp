// The store search page collecting 200 results: a search of every kind for the text with
// 1,000 results on a store of 100,000 tracks, from the search until the page's summary reads
// "(Limit Reached)" (eight pages of 25 sent, read, listed, sorted and sectioned, the first
// result's release shown beside the list), against its floor in the same process: the same
// eight URLs fetched by the HTTP client and parsed by libxml2 alone, one after the other. The
// two take turns in 31 pairs, each side first in every other pair, on the same cores. The page
// sits in a window on screen (offscreen platform). "ratio_to_floor" is the page's median time
// over the floor's; "page_main_cpu_ms" is the median CPU time the main
// thread spends in the page's searches (listing, layout and drawing).
#include "support/BenchSampleStore.h"
#include "support/BenchSummary.h"
#include "support/TransferFloor.h"

#include "ZVKeyValue.h"
#include "ZVRequestBuilder.h"
#include "ZVSearchController.h"
#include "ZVValueTransformers.h"
#include "ZVView.h"

#include "foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

QString gBaseUrl;
QString gQuery;
BenchPairs gPairs;

// The body curl fetches from the store's address plus path (empty when curl fails): the
// store's control routes, untimed.
QByteArray curlGet(const QString &path, bool post = false)
{
    QProcess curl;
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-f")};
    if (post)
        arguments << QStringLiteral("-X") << QStringLiteral("POST");
    curl.start(QStringLiteral("curl"), arguments << gBaseUrl + path);
    curl.waitForFinished(30000);
    return curl.exitCode() == 0 ? curl.readAllStandardOutput() : QByteArray();
}

// The CPU time the calling thread has used.
double mainThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the page's search until its summary reads "(Limit Reached)" or the search ends
// otherwise; whether the limit was reached.
bool searchToTheLimit(ZVSearchController &page)
{
    QEventLoop loop;
    const QMetaObject::Connection summary = QObject::connect(
        &page, &ZVSearchController::searchSummaryChanged, &loop, [&](const QString &text) {
            if (text.endsWith(QStringLiteral("(Limit Reached)")))
                loop.quit();
        });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (page.searchFinished())
            loop.quit();
    });
    poll.start(50);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    page.searchForAllMatching(gQuery);
    if (!page.searchFinished())
        loop.exec();
    QObject::disconnect(summary);
    return page.searchLimitReached();
}

// The paths of the search pages the store was asked for since its record was cleared.
QStringList recordedSearchUrls()
{
    QStringList urls;
    const QJsonArray requests
        = QJsonDocument::fromJson(curlGet(QStringLiteral("/__control/requests")))
              .object()
              .value(QStringLiteral("requests"))
              .toArray();
    for (const QJsonValue &request : requests) {
        const QJsonObject entry = request.toObject();
        if (entry.value(QStringLiteral("path")).toString() != QStringLiteral("/catalog/search/"))
            continue;
        // The record splits the target into the path as sent (which may carry "&name=value"
        // without a "?") and the query, which then begins with that part.
        const QString rawPath = entry.value(QStringLiteral("rawPath")).toString();
        QString query = entry.value(QStringLiteral("query")).toString();
        const qsizetype ampersand = rawPath.indexOf(u'&');
        if (ampersand >= 0)
            query = query.mid(rawPath.size() - ampersand - 1).mid(1);
        urls.append(gBaseUrl + rawPath + (query.isEmpty() ? QString() : u'?' + query));
    }
    return urls;
}

void BM_SearchPageTo200Results(benchmark::State &state)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    ZVSearchController page;
    layout->addWidget(page.view());
    window.resize(1000, 640);
    window.show();
    QApplication::processEvents();

    // One search first, recorded by the store: the floor fetches exactly the pages it asked for.
    curlGet(QStringLiteral("/__control/requests/clear"), true);
    if (!searchToTheLimit(page)) {
        state.SkipWithError("the search did not reach the limit");
        return;
    }
    const QStringList urls = recordedSearchUrls();
    if (urls.size() != 8) {
        state.SkipWithError("the search did not ask for eight pages");
        return;
    }
    std::printf("the floor fetches, one after another:\n");
    for (const QString &url : urls)
        std::printf("  %s\n", qPrintable(url));
    if (transferAndBareParseSeconds(urls) < 0) {
        state.SkipWithError("the floor could not fetch the pages");
        return;
    }

    std::vector<double> oursCpu;
    QElapsedTimer timer;
    bool reached = true;
    auto searchPage = [&] {
        const double cpuBefore = mainThreadCpuSeconds();
        timer.start();
        reached = searchToTheLimit(page) && reached;
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        oursCpu.push_back(mainThreadCpuSeconds() - cpuBefore);
        return seconds;
    };
    auto floorPass = [&] {
        const double seconds = transferAndBareParseSeconds(urls);
        // The store's record would otherwise grow with every run.
        curlGet(QStringLiteral("/__control/requests/clear"), true);
        return seconds;
    };
    for (auto _ : state) {
        if (!runBenchPairs(gPairs, 31, searchPage, floorPass)) {
            state.SkipWithError("the floor could not fetch the pages");
            return;
        }
        state.SetIterationTime(BenchPairs::median(gPairs.ours));
    }
    if (!reached || page.resultsArray().size() != ZVSearchController::kResultLimit) {
        state.SkipWithError("a search did not collect 200 results");
        return;
    }
    const double oursMedian = BenchPairs::median(gPairs.ours);
    const double floorMedian = BenchPairs::median(gPairs.peer);
    state.counters["ratio_to_floor"] = gPairs.ratio();
    state.counters["floor_ms"] = floorMedian * 1000.0;
    state.counters["page_ms"] = oursMedian * 1000.0;
    // The main thread's own time during the page's searches: it lists, lays out and draws.
    state.counters["page_main_cpu_ms"] = BenchPairs::median(oursCpu) * 1000.0;
    state.counters["results"] = double(page.resultsArray().size());
}
BENCHMARK(BM_SearchPageTo200Results)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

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
    gBaseUrl = startBenchSampleStore(store, {QStringLiteral("--tracks"), QStringLiteral("100000")});
    if (gBaseUrl.isEmpty())
        return 1;
    const QJsonObject catalogue
        = QJsonDocument::fromJson(curlGet(QStringLiteral("/__control/catalogue"))).object();
    const QJsonObject search1000 = catalogue.value(QStringLiteral("search1000")).toObject();
    gQuery = search1000.value(QStringLiteral("query")).toString();
    std::printf("search text \"%s\": %d results in a store of %d tracks\n", qPrintable(gQuery),
                search1000.value(QStringLiteral("count")).toInt(),
                catalogue.value(QStringLiteral("tracks")).toInt());
    if (gQuery.isEmpty()) {
        stopBenchSampleStore(store);
        return 1;
    }
    auto &defaults = zv::UserDefaults::standard();
    for (const char *key : {"apiUrl", "defaultUrl", "secureUrl", "dataUrl", "mediaUrl"})
        defaults.setString(gBaseUrl, QString::fromLatin1(key));
    ZVRequestBuilder::setStoreWebSiteAddress(gBaseUrl);
    zvInstallKeyPathAccessor();
    zvRegisterKitValueTransformers();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopBenchSampleStore(store);
    if (gPairs.ratio() > 0)
        recordBenchPairs("search page: 200 results (8 pages of 25, 100,000 tracks)",
                         "its floor: the 8 transfers and bare libxml2 parses", gPairs, 1.5);
    return 0;
}
