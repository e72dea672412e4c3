// Opening the 3 MB saved newsletter (parsing the mail file and showing its HTML part until the
// page has loaded) against a bare QWebEngineView loading the same HTML from a file. Both views
// are shown in a window of the same size; each iteration makes a new view. The ratio of the
// two mean times goes into the run's table.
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

#include <cstdio>
#include <memory>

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

void BM_NewsletterOpen(benchmark::State &state)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(1000, 700);
    window.show();
    QElapsedTimer timer;
    qint64 total = 0;
    for (auto _ : state) {
        timer.start();
        auto viewer = std::make_unique<ZVHTMLMailViewerController>(
            ZVHTMLMailViewerController::parseFile(mailPath()));
        QWebEnginePage *page = viewer->webView()->page();
        QEventLoop loop;
        QObject::connect(page, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        layout->addWidget(viewer->view());
        loop.exec();
        total += timer.nsecsElapsed();
        if (!viewer->isWebViewLoaded())
            state.SkipWithError("the newsletter did not load");
        layout->removeWidget(viewer->view());
    }
    g_viewerSeconds = double(total) / 1e9 / double(state.iterations());
}
BENCHMARK(BM_NewsletterOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WebViewLoadFile(benchmark::State &state)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(1000, 700);
    window.show();
    QElapsedTimer timer;
    qint64 total = 0;
    for (auto _ : state) {
        timer.start();
        auto view = std::make_unique<QWebEngineView>();
        layout->addWidget(view.get());
        view->load(QUrl::fromLocalFile(htmlPath()));
        waitForLoad(view->page());
        total += timer.nsecsElapsed();
        layout->removeWidget(view.get());
    }
    g_peerSeconds = double(total) / 1e9 / double(state.iterations());
}
BENCHMARK(BM_WebViewLoadFile)->Unit(benchmark::kMillisecond)->Iterations(5);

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
        recordBenchRatio("BM_NewsletterOpen", "QWebEngineView loading the HTML file",
                         g_viewerSeconds / g_peerSeconds, 1.5);
    return 0;
}
