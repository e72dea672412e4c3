// Rendering the artist information page (the template filled with an artist, 50 events and
// 10 similar artists, the biography through its allow-list, then loaded into the page of the
// artist views until it has loaded) against a bare QWebEngineView loading the same final HTML
// with the same base URL. Both views sit in the same window; each load makes a new view. The
// two take turns as alternating pairs; the ratio of their medians goes into the run's table.
#include "ZVArtistHtml.h"
#include "ZVArtistWebPage.h"

#include "LFMArtist.h"
#include "LFMEvent.h"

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

LFMArtistPtr g_artist;
LFMEventList g_events;
LFMArtistList g_similar;

void makeFixture()
{
    QString bio;
    for (int i = 0; i < 20; ++i)
        bio += QStringLiteral("Paragraph %1 with <a href=\"artist://Other+%1\">Other %1</a> and "
                              "<b>bold</b> text on <a href=\"label://Label+%1\">Label %1</a>.\n")
                   .arg(i);
    g_artist = std::make_shared<LFMArtist>(
        QVariantMap{{"name", "Bench Artist"}, {"mbid", "m"}, {"url", "https://x/music/Bench"}},
        QStringLiteral("https://x"));
    g_artist->setBio(LFMArtist::rewrittenBio(bio, QStringLiteral("https://x")));
    for (int i = 0; i < 50; ++i)
        g_events.append(std::make_shared<LFMEvent>(QVariantMap{
            {"title", QStringLiteral("Event %1").arg(i)},
            {"url", QStringLiteral("https://x/event/%1").arg(i)},
            {"startDate", "Sat, 16 Jan 2027 21:00:00"},
            {"venue", QVariantMap{{"location", QVariantMap{{"city", "Berlin"}, {"country", "Germany"}}}}}}));
    for (int i = 0; i < 10; ++i) {
        auto similar = std::make_shared<LFMArtist>();
        similar->setName(QStringLiteral("Similar %1").arg(i));
        g_similar.append(similar);
    }
}

// Seconds from making a view in the window to its page loaded; negative on failure.
template<class Load>
double loadOnce(QVBoxLayout *layout, Load load)
{
    QElapsedTimer timer;
    timer.start();
    auto view = std::make_unique<QWebEngineView>();
    layout->addWidget(view.get());
    QEventLoop loop;
    bool loaded = false;
    QObject::connect(view.get(), &QWebEngineView::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    load(view.get());
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    layout->removeWidget(view.get());
    return loaded ? seconds : -1;
}

BenchPairs g_pairs;

void BM_ArtistInfoPage(benchmark::State &state)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(900, 600);
    window.show();
    const QString html = ZVArtistHtml::infoPage(g_artist, g_events, g_similar);
    for (auto _ : state) {
        const bool ran = runBenchPairs(
            g_pairs, 10,
            [&] {
                return loadOnce(layout, [](QWebEngineView *view) {
                    auto *page = new ZVArtistWebPage(nullptr, view);
                    view->setPage(page);
                    page->showHtml(ZVArtistHtml::infoPage(g_artist, g_events, g_similar));
                });
            },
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
    makeFixture();
    // The engine starts its processes with the first page: neither side pays for that.
    {
        QWebEngineView warm;
        warm.resize(900, 600);
        warm.show();
        QEventLoop loop;
        QObject::connect(&warm, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        warm.setHtml(QStringLiteral("<html><body>warm</body></html>"), ZVArtistHtml::kBaseUrl);
        loop.exec();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_pairs.ratio() > 0)
        recordBenchPairs("BM_ArtistInfoPage", "QWebEngineView loading the same HTML", g_pairs,
                         1.5);
    return 0;
}
