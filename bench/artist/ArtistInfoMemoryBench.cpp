// The memory of the artist's Info: a program (artist_info_memory_probe) shows a window, then
// the artist page's Info section with its page, then closes it, and reads its process tree's
// memory (with the web engine's processes, if any) at each step; its peer is the same program
// showing the same HTML in a bare QWebEngineView. The two run as alternating pairs on the same cores.
// Rows: what Info adds to the tree (Pss, anonymous memory, Rss) over what the bare view adds,
// and the tree after Info closes over the tree before it opened (anonymous memory and Rss;
// Pss moves with the other programs on the machine). Printed beside them: the figures in MB
// and how many processes the tree holds with the view open and after it closed.
#include "support/BenchSummary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// One run of the probe: before, open and closed for Pss, anonymous and Rss (kB), then the
// processes open and closed.
struct ProbeRun
{
    double values[11] = {};
    bool ok = false;
    double added(int measure) const { return values[measure * 3 + 1] - values[measure * 3]; }
    double before(int measure) const { return values[measure * 3]; }
    double closed(int measure) const { return values[measure * 3 + 2]; }
};

ProbeRun runProbe(const char *side)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Settings of its own, without a Last.fm key: the Info section asks nobody.
    static QTemporaryDir settings;
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(ZV_INFO_PROBE), {QString::fromLatin1(side)});
    ProbeRun run;
    if (!probe.waitForFinished(120000) || probe.exitCode() != 0)
        return run;
    const QStringList fields
        = QString::fromUtf8(probe.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (fields.size() != 11)
        return run;
    for (int i = 0; i < 11; ++i)
        run.values[i] = fields.at(i).toDouble();
    run.ok = true;
    return run;
}

constexpr const char *kMeasures[] = {"Pss", "anonymous memory", "Rss"};
BenchPairs gAdded[3];
BenchPairs gClosed[2]; // anonymous, Rss: after closing over before opening
std::vector<ProbeRun> gInfoRuns, gBareRuns;

void BM_ArtistInfoOpenAndClose(benchmark::State &state)
{
    for (auto _ : state) {
        for (int pair = 0; pair < 7; ++pair) {
            ProbeRun info, bare;
            if (pair % 2 == 0) {
                info = runProbe("info");
                bare = runProbe("bare");
            } else {
                bare = runProbe("bare");
                info = runProbe("info");
            }
            if (!info.ok || !bare.ok) {
                state.SkipWithError("a probe did not show its page");
                return;
            }
            for (int m = 0; m < 3; ++m) {
                gAdded[m].ours.push_back(info.added(m));
                gAdded[m].peer.push_back(bare.added(m));
            }
            for (int m = 1; m < 3; ++m) {
                gClosed[m - 1].ours.push_back(info.closed(m));
                gClosed[m - 1].peer.push_back(info.before(m));
            }
            gInfoRuns.push_back(info);
            gBareRuns.push_back(bare);
        }
    }
    auto medianOf = [](const std::vector<ProbeRun> &runs, int index) {
        std::vector<double> values;
        for (const ProbeRun &run : runs)
            values.push_back(run.values[index]);
        return BenchPairs::median(values);
    };
    for (const auto &[name, runs] : {std::pair{"Info", &gInfoRuns}, std::pair{"bare", &gBareRuns}})
        std::printf("%s (MB, before/open/closed): Pss %.1f/%.1f/%.1f, anonymous %.1f/%.1f/%.1f, "
                    "Rss %.1f/%.1f/%.1f; processes open %.0f, after closing %.0f\n",
                    name, medianOf(*runs, 0) / 1024, medianOf(*runs, 1) / 1024,
                    medianOf(*runs, 2) / 1024, medianOf(*runs, 3) / 1024,
                    medianOf(*runs, 4) / 1024, medianOf(*runs, 5) / 1024,
                    medianOf(*runs, 6) / 1024, medianOf(*runs, 7) / 1024,
                    medianOf(*runs, 8) / 1024, medianOf(*runs, 9), medianOf(*runs, 10));
    state.counters["info_processes_after_close"] = medianOf(gInfoRuns, 10);
}
BENCHMARK(BM_ArtistInfoOpenAndClose)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gAdded[0].ours.empty())
        return 1;
    for (int m = 0; m < 3; ++m) {
        const QByteArray row
            = QStringLiteral("artist Info: what it adds to the tree (%1)")
                  .arg(QString::fromLatin1(kMeasures[m]))
                  .toUtf8();
        recordBenchPairs(row.constData(), "a bare QWebEngineView with the same HTML", gAdded[m],
                         1.2);
    }
    for (int m = 0; m < 2; ++m) {
        const QByteArray row = QStringLiteral("artist Info closed: the tree (%1)")
                                   .arg(QString::fromLatin1(kMeasures[m + 1]))
                                   .toUtf8();
        recordBenchPairs(row.constData(), "the tree before Info opened", gClosed[m], 1.15);
    }
    return 0;
}
