// Opening the 3 MB saved newsletter (parsing the mail file and showing its HTML part until the
// page has loaded) against a bare QWebEngineView loading the same HTML from a file. Both views
// are shown in windows of the same size; each iteration makes a new view of each, in turn. The
// ratio of the two median times goes into the run's table.
#include "ZVHTMLMailViewerController.h"

#include "ZVView.h"

#include "desktop/WebEngineSetup.h"
#include "support/BenchSummary.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QTemporaryDir *g_folder = nullptr;
double g_viewerSeconds = 0;
double g_peerSeconds = 0;

QString mailPath()
{
    return g_folder->filePath(QStringLiteral("big.eml"));
}

QString htmlPath()
{
    return g_folder->filePath(QStringLiteral("big.html"));
}

void waitForLoad(QWebEnginePage *page)
{
    QEventLoop loop;
    QObject::connect(page, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

// Seconds to open the newsletter in a new viewer placed in the layout; negative when it did not
// load.
double g_parseSeconds = 0;

double openNewsletter(QVBoxLayout *layout)
{
    QElapsedTimer timer;
    timer.start();
    const auto parsed = ZVHTMLMailViewerController::parseFile(mailPath());
    g_parseSeconds = timer.nsecsElapsed() / 1e9;
    auto viewer = std::make_unique<ZVHTMLMailViewerController>(parsed);
    QWebEnginePage *page = viewer->webView()->page();
    QEventLoop loop;
    QObject::connect(page, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    layout->addWidget(viewer->view());
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const bool loaded = viewer->isWebViewLoaded();
    layout->removeWidget(viewer->view());
    return loaded ? seconds : -1;
}

// Seconds for a new bare web view in the layout to load the same HTML from a file.
double loadBareView(QVBoxLayout *layout)
{
    QElapsedTimer timer;
    timer.start();
    auto view = std::make_unique<QWebEngineView>();
    layout->addWidget(view.get());
    view->load(QUrl::fromLocalFile(htmlPath()));
    waitForLoad(view->page());
    const double seconds = timer.nsecsElapsed() / 1e9;
    layout->removeWidget(view.get());
    return seconds;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The viewer and the bare view take turns, each in a window of its own of the same size.
void BM_NewsletterOpen(benchmark::State &state)
{
    QWidget viewerWindow;
    auto *viewerLayout = new QVBoxLayout(&viewerWindow);
    viewerWindow.resize(1000, 700);
    viewerWindow.show();
    QWidget peerWindow;
    auto *peerLayout = new QVBoxLayout(&peerWindow);
    peerWindow.resize(1000, 700);
    peerWindow.show();
    std::vector<double> ours, peer;
    for (auto _ : state) {
        ours.push_back(openNewsletter(viewerLayout));
        peer.push_back(loadBareView(peerLayout));
        if (ours.back() < 0) {
            state.SkipWithError("the newsletter did not load");
            return;
        }
        state.SetIterationTime(ours.back());
    }
    g_viewerSeconds = medianOf(ours);
    g_peerSeconds = medianOf(peer);
    state.counters["bare_view_ms"] = g_peerSeconds * 1000;
    state.counters["parse_ms_of_last"] = g_parseSeconds * 1000;
    state.counters["ratio_to_bare_view"] = g_viewerSeconds / g_peerSeconds;
}
BENCHMARK(BM_NewsletterOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char **argv)
{
    zv::prepareWebEngineBeforeApplication();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    g_folder = &folder;
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(ZV_SOURCE_DIR "/tools/newsletters/make_newsletters.py"),
                           folder.path(), QStringLiteral("http://127.0.0.1:9"),
                           QStringLiteral("big")})
        != 0) {
        std::fprintf(stderr, "the newsletter fixture could not be made\n");
        return 1;
    }
    // The peer loads exactly the HTML the viewer shows.
    QFile html(htmlPath());
    if (!html.open(QIODevice::WriteOnly)
        || html.write(ZVHTMLMailViewerController::parseFile(mailPath()).html) <= 0)
        return 1;
    html.close();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_viewerSeconds > 0 && g_peerSeconds > 0)
        recordBenchRatio("saved newsletter of 3 MB: open to loaded",
                         "QWebEngineView loading the HTML file", g_viewerSeconds / g_peerSeconds,
                         1.5);
    return 0;
}
