// Informative, beside the real program's start-up in bench_desktop: a probe of the application
// code without the session bus. Time from process start to the main window shown with the
// source list filled (the store's
// configuration and genres from the sample store), against a minimal Qt Widgets program
// showing an empty window. Both run as fresh processes on the offscreen platform, taking
// turns; the counter "ratio_to_minimal" is Zarvel's median time divided by the minimal one's.
// Zarvel finds its settings (the store's address, the licence agreed, the welcome seen) already
// in its settings file, as at a user's every start after the first, so the probe's own setup
// writes nothing while it is timed. A third program, the floor, takes its turn too: the window
// with a line of text that loads libcurl and fetches the same two answers, which is what any
// program showing the store's genres must do; the informative rows set Zarvel against it. A
// fourth, the table floor, is the least a user needs to see: that window with a table of text
// rows filled once the answers are in. Zarvel and the table floor run as alternating pairs on
// the same cores; that row has a goal, the others inform.
#include "support/BenchSampleStore.h"
#include "support/BenchSummary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

QString gBaseUrl;
double gRatio = 0;
double gFloorRatio = 0;
double gOverFloorRatio = 0;
BenchPairs gTablePairs;

// Writes Zarvel's settings file under configHome, pointing it at the store at baseUrl.
bool writeStartupSettings(const QString &configHome, const QString &baseUrl)
{
    const QString folder = configHome + QStringLiteral("/Zarvel");
    if (!QDir().mkpath(folder))
        return false;
    const QString url = baseUrl.toHtmlEscaped();
    const QString plist = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""
        " \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "\t<key>apiUrl</key>\n\t<string>%1</string>\n"
        "\t<key>defaultUrl</key>\n\t<string>%1</string>\n"
        "\t<key>hasSeenWelcome</key>\n\t<true/>\n"
        "\t<key>userHasAgreedLicense</key>\n\t<true/>\n"
        "</dict>\n</plist>\n").arg(url);
    QFile file(folder + QStringLiteral("/Zarvel.plist"));
    return file.open(QIODevice::WriteOnly) && file.write(plist.toUtf8()) > 0;
}

// Seconds from starting the probe to its "READY" line; negative on failure.
double timeToReady(const QString &program, const QStringList &arguments)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both draw offscreen. A display without a session bus (the virtual X server the bench
    // script starts) would have the D-Bus library try to start a bus through the display, which
    // a desktop session, whose bus is running, never does.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name),
                           home.filePath(QString::fromLatin1(name).toLower()));
    if (program == QStringLiteral(ZV_PROBE)
        && !writeStartupSettings(environment.value(QStringLiteral("XDG_CONFIG_HOME")), gBaseUrl))
        return -1;
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    probe.start(program, arguments);
    double seconds = -1;
    while (probe.waitForReadyRead(60000)) {
        if (probe.readAll().contains("READY")) {
            seconds = timer.nsecsElapsed() / 1e9;
            break;
        }
    }
    probe.waitForFinished(30000);
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StartupToFilledWindow(benchmark::State &state)
{
    std::vector<double> minimal;
    std::vector<double> floor;
    std::vector<double> zarvel;
    bool paired = true;
    for (auto _ : state) {
        for (int run = 0; run < 11; ++run) {
            minimal.push_back(timeToReady(QStringLiteral(ZV_MINIMAL), {}));
            floor.push_back(timeToReady(QStringLiteral(ZV_FLOOR), {gBaseUrl}));
            paired = runBenchPair(
                         gTablePairs, run,
                         [&] {
                             zarvel.push_back(timeToReady(QStringLiteral(ZV_PROBE), {gBaseUrl}));
                             return zarvel.back();
                         },
                         [&] {
                             return timeToReady(QStringLiteral(ZV_FLOOR),
                                                {gBaseUrl, QStringLiteral("--table")});
                         })
                     && paired;
        }
    }
    auto failed = [](const std::vector<double> &times) {
        return std::any_of(times.begin(), times.end(), [](double s) { return s < 0; });
    };
    if (!paired || failed(minimal) || failed(floor) || failed(zarvel)) {
        state.SkipWithError("a probe did not get ready");
        return;
    }
    state.counters["minimal_ms"] = median(minimal) * 1000;
    state.counters["floor_ms"] = median(floor) * 1000;
    state.counters["table_floor_ms"] = BenchPairs::median(gTablePairs.peer) * 1000;
    state.counters["zarvel_ms"] = median(zarvel) * 1000;
    state.counters["ratio_to_minimal"] = median(zarvel) / median(minimal);
    state.counters["floor_to_minimal"] = median(floor) / median(minimal);
    gRatio = median(zarvel) / median(minimal);
    gFloorRatio = median(floor) / median(minimal);
    gOverFloorRatio = median(zarvel) / median(floor);
}
BENCHMARK(BM_StartupToFilledWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    QCoreApplication app(argc, argv);
    QProcess store;
    gBaseUrl = startBenchSampleStore(store);
    if (gBaseUrl.isEmpty())
        return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopBenchSampleStore(store);
    if (gRatio > 0)
        recordBenchRatio("start-up (informative): the offscreen probe without the bus, to the "
                         "window with its genres",
                         "a minimal Qt Widgets window", gRatio, 2.5);
    if (gTablePairs.ratio() > 0)
        recordBenchPairs("start-up: the offscreen probe to the window with its genres",
                         "the table floor: a label and a table of text", gTablePairs, 1.3);
    if (gFloorRatio > 0) {
        recordBenchRatio("start-up (informative): the floor, a window with text that loads "
                         "libcurl and fetches the configuration and genres",
                         "a minimal Qt Widgets window", gFloorRatio, 2.5);
        recordBenchRatio("start-up (informative): the offscreen probe to the window with its "
                         "genres",
                         "the floor above", gOverFloorRatio, 2.5);
    }
    return 0;
}
