// Opening the 3 MB saved newsletter as the application does (the mail parsed on a worker, a
// viewer made and put in a window, its page loaded) against a bare QWebEngineView loading the
// mail's HTML part from a file. Both end at the same moment: the page has loaded and is laid
// out in full (its contents as tall as the same page settled). Both views are shown in windows
// of the same size on the same display and GL path.
//
// Like with like: each side loads once untimed first (the first use of its profile, renderer
// and fonts); the sides alternate in the order ABBA, so neither always follows the other;
// after each load its view is deleted and its renderer process is waited out, so no side is
// billed for the other's teardown. Wall time and CPU time (this process, which holds the GPU
// thread, plus the web engine's processes, which hold the renderer) are both medians; with
// ZV_BENCH_VERBOSE set each load is printed.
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
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

QTemporaryDir *g_folder = nullptr;

QString mailPath()
{
    return g_folder->filePath(QStringLiteral("big.eml"));
}

QString htmlPath()
{
    return g_folder->filePath(QStringLiteral("big.html"));
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The web engine's processes (the zygotes and renderers, children of its helper process):
// every descendant of this process with its user and system time so far, in seconds.
QHash<qint64, double> descendantsCpuSeconds()
{
    QHash<qint64, QList<qint64>> children;
    QHash<qint64, double> cpu;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses; utime and
        // stime are fields 14 and 15.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        children[fields.at(1).toLongLong()].append(pid);
        cpu.insert(pid, (fields.at(11).toDouble() + fields.at(12).toDouble())
                            / double(sysconf(_SC_CLK_TCK)));
    }
    QHash<qint64, double> tree;
    QList<qint64> pending = children.value(QCoreApplication::applicationPid());
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeLast();
        pending += children.value(pid);
        tree.insert(pid, cpu.value(pid));
    }
    return tree;
}

// CPU seconds the descendants spent since `before` (processes that are new count in full).
double descendantsCpuSince(const QHash<qint64, double> &before)
{
    double total = 0;
    const QHash<qint64, double> now = descendantsCpuSeconds();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        total += std::max(0.0, it.value() - before.value(it.key()));
    return total;
}

void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Sample
{
    double wall = -1; // negative: it did not load in time
    double cpu = 0;
    double settledHeight = 0;
};

// A view being opened: `watch` is to be called with the web view once it exists (at once, or
// later from the event loop), with the function that deletes it and whatever owns it.
using Watch = std::function<void(QWebEngineView *, std::function<void()>)>;
using Open = std::function<void(const Watch &)>;

// Times one load: from `open` until the page has loaded and its contents reach `fullHeight`.
// Then the view goes, and its renderer process is waited out before the next load starts.
// Without a full height (the untimed first load) it waits for the layout to settle and gives
// its height.
Sample timeLoad(const Open &open, double fullHeight)
{
    Sample sample;
    QEventLoop loop;
    QPointer<QWebEngineView> view;
    std::function<void()> destroy;
    bool loaded = false;
    bool laidOut = false;
    const auto alive = std::make_shared<bool>(true);
    const Watch watch = [&, alive](QWebEngineView *made, std::function<void()> deleter) {
        if (!*alive) {
            deleter();
            return;
        }
        view = made;
        destroy = std::move(deleter);
        QWebEnginePage *page = made->page();
        QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
            loaded = ok;
            if (laidOut || fullHeight <= 0 || !ok)
                loop.quit();
        });
        QObject::connect(page, &QWebEnginePage::contentsSizeChanged, &loop,
                         [&](const QSizeF &size) {
                             if (fullHeight > 0 && size.height() >= fullHeight && !laidOut) {
                                 laidOut = true;
                                 if (loaded)
                                     loop.quit();
                             }
                         });
    };
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    const QHash<qint64, double> processesAtStart = descendantsCpuSeconds();
    const double cpuAtStart = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    open(watch);
    loop.exec();
    const double wall = timer.nsecsElapsed() / 1e9;
    const double ownCpu = processCpuSeconds() - cpuAtStart;
    const double enginesCpu = descendantsCpuSince(processesAtStart);
    const double cpu = ownCpu + enginesCpu;
    *alive = false;
    if (qEnvironmentVariableIsSet("ZV_BENCH_VERBOSE"))
        std::printf("wall %.0f ms, cpu %.0f ms (of it in the engine's processes %.0f ms)\n",
                    wall * 1000, cpu * 1000, enginesCpu * 1000);
    if (loaded && (laidOut || fullHeight <= 0)) {
        sample.wall = wall;
        sample.cpu = cpu;
    }
    if (fullHeight <= 0 && view) {
        spin(3000);
        sample.settledHeight = view->page()->contentsSize().height();
    }
    if (destroy)
        destroy();
    // Until the processes this load started (its renderer) have exited.
    QElapsedTimer gone;
    gone.start();
    const auto started = [&processesAtStart] {
        const QList<qint64> now = descendantsCpuSeconds().keys();
        return std::any_of(now.cbegin(), now.cend(),
                           [&](qint64 pid) { return !processesAtStart.contains(pid); });
    };
    while (started() && gone.elapsed() < 5000)
        spin(20);
    spin(100);
    return sample;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Sides
{
    std::vector<double> oursWall, oursCpu, peerWall, peerCpu;
};
Sides g_sides;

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

    // The viewer as the application opens it: parsed on a worker, its view placed when shown.
    const Open openViewer = [viewerLayout](const Watch &watch) {
        ZVHTMLMailViewerController::open(mailPath(), [viewerLayout, watch](auto *viewer) {
            viewerLayout->addWidget(viewer->view());
            // The viewer deletes its view.
            watch(viewer->webView(), [viewer] { delete viewer; });
        });
    };
    const Open openPeer = [peerLayout](const Watch &watch) {
        auto *view = new QWebEngineView;
        peerLayout->addWidget(view);
        watch(view, [view] { delete view; });
        view->load(QUrl::fromLocalFile(htmlPath()));
    };

    const double oursHeight = timeLoad(openViewer, 0).settledHeight;
    const double peerHeight = timeLoad(openPeer, 0).settledHeight;
    if (oursHeight <= 0 || peerHeight <= 0) {
        state.SkipWithError("the first loads did not lay out");
        return;
    }
    Sides sides;
    int index = 0;
    for (auto _ : state) {
        // A B B A: the viewer goes first in iterations 0, 3, 4, 7, 8, ...
        const bool oursFirst = (index % 4 == 0) || (index % 4 == 3);
        ++index;
        Sample ours, peer;
        if (oursFirst) {
            ours = timeLoad(openViewer, oursHeight);
            peer = timeLoad(openPeer, peerHeight);
        } else {
            peer = timeLoad(openPeer, peerHeight);
            ours = timeLoad(openViewer, oursHeight);
        }
        if (ours.wall < 0 || peer.wall < 0) {
            state.SkipWithError(ours.wall < 0 ? "the newsletter did not load"
                                              : "the bare view did not load");
            return;
        }
        sides.oursWall.push_back(ours.wall);
        sides.oursCpu.push_back(ours.cpu);
        sides.peerWall.push_back(peer.wall);
        sides.peerCpu.push_back(peer.cpu);
        state.SetIterationTime(ours.wall);
    }
    const double wall = medianOf(sides.oursWall) / medianOf(sides.peerWall);
    const double cpu = medianOf(sides.oursCpu) / medianOf(sides.peerCpu);
    state.counters["viewer_ms"] = medianOf(sides.oursWall) * 1000;
    state.counters["bare_view_ms"] = medianOf(sides.peerWall) * 1000;
    state.counters["viewer_cpu_ms"] = medianOf(sides.oursCpu) * 1000;
    state.counters["bare_view_cpu_ms"] = medianOf(sides.peerCpu) * 1000;
    state.counters["ratio_wall"] = wall;
    state.counters["ratio_cpu"] = cpu;
    g_sides = std::move(sides);
}
BENCHMARK(BM_NewsletterOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace

int main(int argc, char **argv)
{
    pinBenchCores();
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
    // The peer loads exactly the HTML part the viewer shows.
    QFile html(htmlPath());
    if (!html.open(QIODevice::WriteOnly)
        || html.write(ZVHTMLMailViewerController::parseFile(mailPath()).html) <= 0)
        return 1;
    html.close();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_sides.oursWall.empty()) {
        std::printf("newsletter open, CPU (this process and the renderer): %.2f\n",
                    medianOf(g_sides.oursCpu) / medianOf(g_sides.peerCpu));
        recordBenchPairs("saved newsletter of 3 MB: open to laid out",
                         "QWebEngineView loading the HTML file",
                         BenchPairs{g_sides.oursWall, g_sides.peerWall}, 1.5);
    }
    return 0;
}
