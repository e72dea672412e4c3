// Rendering the artist information page (the template filled with an artist, 50 events and
// 10 similar artists, the biography through its allow-list, then shown in the artist views'
// page and drawn) against a bare QWebEngineView loading the same final HTML with the same base
// URL until it has loaded. Both views sit in the same window; each load makes a new view. The
// two take turns as alternating pairs; the ratio of their medians goes into the run's table.
#include "ZVArtistHtml.h"
#include "ZVArtistHtmlView.h"

#include "ArtistInfoFixture.h"

#include "desktop/WebEngineSetup.h"
#include "support/BenchSummary.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <memory>

namespace {

ArtistInfoFixture g_fixture;

// Seconds from making a web view in the window to its page loaded; negative on failure.
template<class Load>
double loadOnce(QVBoxLayout *layout, Load load)
{
    QElapsedTimer timer;
    timer.start();
    auto view = std::make_unique<QWebEngineView>();
    layout->addWidget(view.get());
    const bool loaded = loadAndWait(view.get(), load);
    const double seconds = timer.nsecsElapsed() / 1e9;
    layout->removeWidget(view.get());
    return loaded ? seconds : -1;
}

// Seconds from making the artist views' page in the window to the page rendered and drawn.
double showOnce(QVBoxLayout *layout)
{
    QElapsedTimer timer;
    timer.start();
    auto view = std::make_unique<ZVArtistHtmlView>();
    layout->addWidget(view.get());
    view->showHtml(
        ZVArtistHtml::infoPage(g_fixture.artist, g_fixture.events, g_fixture.similar));
    view->repaint();
    const double seconds = timer.nsecsElapsed() / 1e9;
    layout->removeWidget(view.get());
    return seconds;
}

BenchPairs g_pairs;

void BM_ArtistInfoPage(benchmark::State &state)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(900, 600);
    window.show();
    const QString html
        = ZVArtistHtml::infoPage(g_fixture.artist, g_fixture.events, g_fixture.similar);
    for (auto _ : state) {
        const bool ran = runBenchPairs(
            g_pairs, 10,
            [&] { return showOnce(layout); },
            [&] {
                return loadOnce(layout, [&html](QWebEngineView *view) {
                    view->setHtml(html, ZVArtistHtml::kBaseUrl);
                });
            });
        if (!ran) {
            state.SkipWithError("a page did not load");
            return;
        }
    }
    state.counters["page_ms"] = BenchPairs::median(g_pairs.ours) * 1000;
    state.counters["bare_view_ms"] = BenchPairs::median(g_pairs.peer) * 1000;
}
BENCHMARK(BM_ArtistInfoPage)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
    zv::prepareWebEngineBeforeApplication();
    QApplication app(argc, argv);
    g_fixture = makeArtistInfoFixture();
    // The engine starts its processes with the first page: neither side pays for that.
    {
        QWebEngineView warm;
        warm.resize(900, 600);
        warm.show();
        loadAndWait(&warm, [](QWebEngineView *view) {
            view->setHtml(QStringLiteral("<html><body>warm</body></html>"), ZVArtistHtml::kBaseUrl);
        });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_pairs.ratio() > 0)
        recordBenchPairs("BM_ArtistInfoPage", "QWebEngineView loading the same HTML", g_pairs,
                         1.5);
    return 0;
}
